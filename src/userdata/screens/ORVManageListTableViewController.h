#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/device/Location.h"
#include "shell/ui/ORVUITableViewController.h"

class ORVHubList;
class ORVMap;
class ORVMapObject;
class ORVMapViewPresentationDelegate;
namespace ui {
class Button;
}

// The user's lists in one of two modes. Overview ("Lists", openedFromMapView):
// "Saved Places" and "Notes" with their counts, then the personal lists with
// theirs and "Create a List"; a row opens its list screen, a list's detail
// button "Edit List". Add to list (for currentMapObject): the personal lists
// with a check button each that shows and toggles the place's membership,
// then "Create a List". Counts are for filterToMap, or for every map without
// one. Changes of lists, memberships, notes and pins refresh the lists, the
// table and the counts at once while the screen shows (a toggle of this
// screen is followed by one such refresh, after it), else when it shows
// next. Leaving the screen while the place is in exactly one list makes that
// list the last list. Main thread.
class ORVManageListTableViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kNibName = "ORVManageListTableViewController";
  static constexpr double kCreateRowHeight = 44;
  static constexpr double kListRowHeight = 52;
  static constexpr double kAddToListIndentation = 45;
  static constexpr const char* kLastListKey = "lastlist";

  ORVManageListTableViewController();
  ~ORVManageListTableViewController() override;

  // --- Set by the opener before the view loads -----------------------------------------
  bool openedFromMapView() const { return openedFromMapView_; }
  void setOpenedFromMapView(bool value) { openedFromMapView_ = value; }
  bool openedFromWikiView() const { return openedFromWikiView_; }
  void setOpenedFromWikiView(bool value) { openedFromWikiView_ = value; }
  // The article viewer that opened the screen; kept for the opener.
  const std::weak_ptr<void>& wikiViewControllerDelegate() const { return wikiViewDelegate_; }
  void setWikiViewControllerDelegate(std::weak_ptr<void> viewer) {
    wikiViewDelegate_ = std::move(viewer);
  }
  const std::shared_ptr<ORVMapObject>& currentMapObject() const { return currentMapObject_; }
  void setCurrentMapObject(std::shared_ptr<ORVMapObject> place) {
    currentMapObject_ = std::move(place);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  const device::Coordinate& centerCoordinate() const { return centerCoordinate_; }
  void setCenterCoordinate(const device::Coordinate& centre) { centerCoordinate_ = centre; }
  const std::shared_ptr<ORVMap>& filterToMap() const { return filterToMap_; }
  // Another map recomputes the counts once the view is loaded.
  void setFilterToMap(std::shared_ptr<ORVMap> map);

  // --- State ------------------------------------------------------------------------------
  const std::vector<std::shared_ptr<ORVHubList>>& lists() const { return lists_; }
  const std::shared_ptr<ORVHubList>& lastSelectedList() const { return lastSelectedList_; }
  int smartListSection() const { return smartListSection_; }
  int listsSection() const { return listsSection_; }
  int numberOfSections() const { return numberOfSections_; }
  std::int64_t smartListObjectCount() const { return smartListObjectCount_; }
  std::int64_t pinnedObjectCount() const { return pinnedObjectCount_; }
  bool reloadOnNextViewWillAppear() const { return reloadOnNextViewWillAppear_; }
  bool cellUpdateInProgress() const { return cellUpdateInProgress_; }

  // --- Operations ------------------------------------------------------------------------
  void setupSections();
  // Recomputes the notes, saved-places and list counts.
  virtual void configureListItemCounts();
  // Reads the lists again, reloads the table and recomputes the counts on
  // the main run loop (requests made before it runs are answered by one
  // refresh); off screen the screen is marked for its next appearance.
  void refreshLists();
  void mapObjectDidChangeNotification();
  // Toggles the place's membership of the list, showing it on the button.
  void updateMapObjectForListAndRefresh(ORVMapObject& place,
                                        const std::shared_ptr<ORVHubList>& list,
                                        ui::Button* button);
  void leftSidedButtonPressed(ui::Button& button);
  static void setLeftSidedButtonImage(ui::Button& button, bool checkmark, bool animated);
  // Whether the list screens opened from here show only the map at the centre.
  bool shouldFilterPresentedViewsToCurrentMap() const;
  void closeListManagement();

  std::optional<std::string> orv_nameForScreenTracking() const override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidUnload() override;

  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;
  void tableViewAccessoryButtonTappedForRowWithIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(ui::TableView& tableView,
                                      const ui::IndexPath& indexPath) override;

 private:
  bool isListsSection(int section) const { return section == listsSection_; }
  // The list of a row of the lists section; null for "Create a List".
  std::shared_ptr<ORVHubList> listAt(int row) const;
  std::string itemsText(std::int64_t count) const;
  // The map at the centre (the active map when none lies there).
  std::shared_ptr<ORVMap> mapAtCenter() const;
  void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
  void trackPageView(const std::string& page) const;
  void reloadListsNow();

  bool openedFromMapView_ = false;
  bool openedFromWikiView_ = false;
  std::weak_ptr<void> wikiViewDelegate_;
  std::shared_ptr<ORVMapObject> currentMapObject_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  device::Coordinate centerCoordinate_{};
  std::shared_ptr<ORVMap> filterToMap_;
  std::vector<std::shared_ptr<ORVHubList>> lists_;
  std::shared_ptr<ORVHubList> lastSelectedList_;
  int smartListSection_ = 0;
  int listsSection_ = 1;
  int numberOfSections_ = 2;
  std::int64_t smartListObjectCount_ = 0;
  std::int64_t pinnedObjectCount_ = 0;
  bool reloadOnNextViewWillAppear_ = false;
  bool cellUpdateInProgress_ = false;
  bool sectionsSet_ = false;
  std::vector<base::ObserverToken> observers_;
};
