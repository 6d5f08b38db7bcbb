#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Location.h"
#include "platform/ui/AlertView.h"
#include "store/ORVRootMapsTableViewController.h"

namespace ui {
class ImageView;
}

// What the installed maps screen uses beyond the store's services: the
// "open: map" event (also stored as a Hub event) and the reset of the hotel
// search when another map opens. Empty members keep their defaults (the
// analytics facade, the hotel booking manager). Main thread.
struct ORVMyMapsServices {
  std::function<void(std::int64_t mapId, const std::optional<device::Location>& location)>
      trackMapOpened;
  std::function<void()> resetHotelSearch;

  static ORVMyMapsServices current();
  static void install(ORVMyMapsServices services);
  static void reset();
};

// The maps installed on the device, by the first letter of their names: a
// tapped map opens (on the tablet's map screen, which stays under the list,
// or on a phone on a new map screen pushed over the list), unless it is
// outdated (the update question: "Later" opens it) or needs a new download
// (a version below 30, or an indexed map without its style sheet: the forced
// question, whose "Later" opens nothing). The accessory button opens the
// map's detail; swiping deletes the map (its files and its tiles). The add
// button opens the catalogue, and the first appearance in a process with
// nothing installed opens it by itself.
//
// Deleting a map keeps the active map unless it was the one deleted; on a
// tablet the map of the row before the deleted active one then opens (the
// map screen centres on 0, 0 when the deleted map was the only one).
//
// The inventory of installed maps goes to the analytics once per
// installation, and only with usage tracking on ("usagetrnew", "mpivtr").
// Main thread.
class ORVMyMapsTableViewController : public ORVRootMapsTableViewController,
                                     public ui::AlertViewDelegate {
 public:
  static constexpr const char* kNibName = "ORVMyMapsTableViewController_iPhone";
  static constexpr const char* kScreenName = "My Maps List";
  static constexpr int kUpdateQuestionTag = 18;
  static constexpr int kForcedUpdateQuestionTag = 19;
  // Maps below this version are downloaded again before they open.
  static constexpr std::int64_t kMinimumOpenVersion = 30;
  // User defaults.
  static constexpr const char* kUsageTrackingKey = "usagetrnew";
  static constexpr const char* kSearchLocationAtStartKey = "searchlocationatstartkey";
  static constexpr const char* kInventoryReportedKey = "mpivtr";
  // The hint's arrow: with maps (pull the list down to see the hint) and without.
  static constexpr const char* kHintArrowsImage = "HintDoubleArrowsIcon.png";
  static constexpr const char* kHintArrowImage = "HintArrowIcon.png";

  explicit ORVMyMapsTableViewController(std::string nibName = kNibName);
  ~ORVMyMapsTableViewController() override;

  // The installed maps found outdated by the last reload, in list order.
  const std::vector<std::shared_ptr<ORVMap>>& outdatedMaps() const { return outdatedMaps_; }
  // Outlets of the layout: the hint above the list and its arrow.
  const std::shared_ptr<ui::View>& hintView() const { return hintView_; }
  void setHintView(std::shared_ptr<ui::View> view) { hintView_ = std::move(view); }
  const std::shared_ptr<ui::ImageView>& hintArrowView() const { return hintArrowView_; }
  void setHintArrowView(std::shared_ptr<ui::ImageView> view) { hintArrowView_ = std::move(view); }
  // The map of the update question shown last, until it is answered with "Later".
  const std::shared_ptr<ORVMap>& waitingMap() const { return waitingMap_; }
  // The process-wide flags: the phone's start (the active map opened) and
  // the first appearance.
  static void resetProcessFlagsForTesting();

  std::optional<std::string> orv_nameForScreenTracking() const override;
  void viewDidUnload() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // With sections the hint lies above the visible list; without, all insets are 0.
  void updateTableViewContentInset();
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // Download controller: a finished update resets the map screen's tiles;
  // every end reloads the list.
  void finishedMapsDownloadDialogue() override;
  void finishedMapsListDownloadDialogue() override {}
  void canceledDownload() override;
  void downloadFailed() override;

  // The answers of the update questions (tags 18 and 19).
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
  void createUpdatedMapAlertWithMap(const std::shared_ptr<ORVMap>& map);
  void createMapUpdateForceAlertWithMap(const std::shared_ptr<ORVMap>& map);
  void updateAllMapsTapped();
  // The toolbar items: the update-all button (with outdated maps) or the
  // logo, a flexible space, and on a phone the settings button.
  void setUpToolbar();
  void reloadDataFromDB() override;
  // Opens the catalogue: pushed on a tablet, presented on a phone.
  void tappedAddButton();
  void setEditingAnimated(bool editing, bool animated) override;
  // Makes `map` the active map and shows it at its saved position (zoom 12
  // to 18, else 13) or at its centre at zoom 13.
  void launchMapAnimated(const std::shared_ptr<ORVMap>& map, bool animated);

  void tableViewAccessoryButtonTappedForRowWithIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  // The row before `indexPath` (the last of the previous section for a
  // first row; for the very first row the first of the next section when
  // the first section holds one map); nothing for a negative index path.
  std::optional<ui::IndexPath> tableViewPreviousRow(ui::TableView& tableView,
                                                    const ui::IndexPath& indexPath);
  void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView& tableView,
                                                    ui::TableViewCellEditingStyle style,
                                                    const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView,
                                                          int section) override;

 private:
  void showUpdateQuestion(const std::shared_ptr<ORVMap>& map, int tag);
  void reloadAll();

  std::vector<std::shared_ptr<ORVMap>> outdatedMaps_;
  std::shared_ptr<ui::View> hintView_;
  std::shared_ptr<ui::ImageView> hintArrowView_;
  std::shared_ptr<ORVMap> waitingMap_;
};
