#pragma once

#include <memory>
#include <optional>
#include <string>

#include "guide/screens/ORVMapsPOITableViewController.h"

// The guide start screen, "Top Places": a row that opens the city's hotels,
// a row that opens the tours partner's offers, and the city's top places by
// score, loaded page by page (its second list, built once for its map). It
// shows these three sections only once `showTopPlacesInSection` is set and
// while there is an active map. In a guide edition, at the root of its
// navigation, it carries the city header. Everything else is the guide list
// screen's. Main thread.
class ORVGuideTableViewController : public ORVMapsPOITableViewController {
 public:
  static constexpr const char* kScreenName = "Top places screen";
  static constexpr std::int64_t kTopPlacesId = 28;
  static constexpr double kPartnerRowHeight = 50;

  ORVGuideTableViewController(std::shared_ptr<ORVGuideStructure> node, std::shared_ptr<ORVMap> map);
  ~ORVGuideTableViewController() override;

  std::optional<std::string> orv_nameForScreenTracking() const override { return kScreenName; }
  std::string screenDescriptor() const override { return kScreenName; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;
  std::optional<double> tableViewHeightForFooterInSection(ui::TableView& tableView,
                                                          int section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;

 protected:
  bool isGuideStartScreen() const override { return true; }

 private:
  // The hotels node: the first row, when it is the hotels category.
  std::shared_ptr<ORVGuideStructure> hotelsNode() const;
  // The second list's places as rows, as far as they are loaded.
  void readTopPlaces();
};
