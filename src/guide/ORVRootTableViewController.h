#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "shell/ui/ORVUITableViewController.h"

class ORVGenericMapObject;
class ORVGuideStructure;

// One row of a list screen: a place (or address hit) or a guide node.
using ORVTableRow =
    std::variant<std::shared_ptr<ORVGenericMapObject>, std::shared_ptr<ORVGuideStructure>>;

// The common list screen of places: its rows (orvTableDataSet), the guide
// node whose list it shows and the cell layout: a place's name in a label
// that draws highlighted matches when showsHighlightedText() answers true,
// its category and district below; a guide node's name. Setting the rows
// does not reload the table. Main thread.
class ORVRootTableViewController : public ORVUITableViewController {
 public:
  static constexpr double kRowHeight = 52;

  ORVRootTableViewController();
  ~ORVRootTableViewController() override;

  const std::vector<ORVTableRow>& orvTableDataSet() const { return orvTableDataSet_; }
  void setOrvTableDataSet(std::vector<ORVTableRow> rows) { orvTableDataSet_ = std::move(rows); }
  const std::shared_ptr<ORVGuideStructure>& guideStructure() const { return guideStructure_; }
  void setGuideStructure(std::shared_ptr<ORVGuideStructure> node) {
    guideStructure_ = std::move(node);
  }
  // Whether rows show highlighted matches; subclasses answer.
  virtual bool showsHighlightedText() const { return false; }

  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;

 private:
  std::vector<ORVTableRow> orvTableDataSet_;
  std::shared_ptr<ORVGuideStructure> guideStructure_;
};
