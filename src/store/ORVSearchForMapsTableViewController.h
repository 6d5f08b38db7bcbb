#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVSearchThreadDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "store/ORVRootMapsTableViewController.h"

class ORVSearchBar;

// The phone's catalogue search: while the user types, the catalogue is
// searched for maps whose name holds the text and, when 9 or fewer match
// and the Hub is enabled, the Hub for the maps that hold a place of that
// name ("Searching..." until they come). One character empties the list,
// none empties it and detaches the screen from the search. A tapped map
// opens its detail; a tapped place offers to download its map, which, once
// downloaded and opened, the side menu shows.
//
// The screen's one search bar (the table's header) is its search display's
// bar; the results show in the search display's table while the bar holds
// text. The searches run on the catalogue search thread
// (ORVDownloadMapsTableViewController::catalogueSearch) and answer on the
// main thread. Main thread.
class ORVSearchForMapsTableViewController : public ORVRootMapsTableViewController,
                                            public ORVMapListRefreshing,
                                            public ORVSearchThreadDelegate,
                                            public ui::SearchDisplayDelegate,
                                            public ui::SearchBarDelegate {
 public:
  static constexpr const char* kNibName = "ORVSearchForMapsTableViewController";
  static constexpr const char* kScreenName = "Search For Maps";
  // Section keys: maps by name, then place hits.
  static constexpr const char* kNameResultsKey = "{NAME}";
  static constexpr const char* kPlaceResultsKey = "{PLACE}";
  // A search by name that finds at most this many maps also looks for places.
  static constexpr std::size_t kMaxMapsForPlaceSearch = 9;
  // The download question of a place hit.
  static constexpr int kPlaceMapSheetTag = 16;

  explicit ORVSearchForMapsTableViewController(std::string nibName = kNibName);
  ~ORVSearchForMapsTableViewController() override;

  // The screen as the side menu opens it, with the side menu as its
  // presentation delegate; the side menu calls setFocusToSearchBar() once
  // its drawer has closed.
  static std::shared_ptr<ORVSearchForMapsTableViewController> create(
      std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate);

  // Outlet of the layout: the search bar with its spinner.
  const std::shared_ptr<ORVSearchBar>& tableSearchBar() const { return tableSearchBar_; }
  void setTableSearchBar(std::shared_ptr<ORVSearchBar> bar) { tableSearchBar_ = std::move(bar); }
  const std::shared_ptr<ui::SearchDisplayController>& searchDisplayController() const {
    return searchDisplayController_;
  }
  // The trimmed text searched for, and the typed length at the last change.
  const std::string& searchText() const { return searchText_; }
  std::size_t currentSearchTextLength() const { return currentSearchTextLength_; }
  bool reloadOnNextViewWillAppear() const { return reloadOnNextViewWillAppear_; }
  // The map of the place hit whose download question is open.
  const std::shared_ptr<ORVMap>& map() const { return map_; }

  std::optional<std::string> orv_nameForScreenTracking() const override;
  void viewDidLoad() override;
  void viewDidUnload() override;
  void viewWillAppear(bool animated) override;

  // The keyboard goes (search key, scrolling, a tap on the list).
  void hideKeyboard();
  void searchBarSearchButtonClicked(ui::SearchBar& bar) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  // The keyboard comes up for the search bar.
  void setFocusToSearchBar();
  // Re-marks the rows against the installed maps and reloads (a map detail
  // closing).
  void compareWithLocalMapsAndRefresh() override;

  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView& tableView,
                                                              int section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(ui::TableView& tableView,
                                      const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  // Search.
  void searchBarTextDidChange(ui::SearchBar& bar, const std::string& text) override;
  void searchDisplayControllerDidLoadSearchResultsTableView(ui::SearchDisplayController& c,
                                                            ui::TableView& table) override;
  void getSearchResultsFromThread(const ORVSearchResults& results) override { (void)results; }
  void getMapSearchResultsFromThread(const ORVSectionedList<ORVMap>& sections) override;
  void getPlaceInMapSearchResultsFromThread(
      const std::vector<std::shared_ptr<ORVHubMapSearchResult>>& results) override;
  // Asks the Hub for the maps holding a place named as the search text.
  void placeInMaps();
  // No pending result reaches the screen any more; the spinner goes.
  void cancelSearchRequest();

  // The menu button: the keyboard goes, the drawer's side menu opens.
  void menuButtonPressed();

  // Download controller: a downloaded map the user opens goes to the side
  // menu (phone), animated; the side menu rebuilds its installed maps.
  void finishedMapsDownloadDialogue() override {}
  void dismissDownloadViewAndShowMap(const std::shared_ptr<ORVMap>& map) override;
  void markMyGuidesListForReload();

  // The place hit's download question.
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;

 protected:
  bool isSearchDisplayActive() const override;

 private:
  bool isTablet() const;
  // Reloads the list shown: the search display's table while it shows, and
  // the screen's own.
  void reloadList();
  // Makes this screen the screen table's data source and delegate, or none.
  void connectMainTable(bool connected);

  std::shared_ptr<ORVSearchBar> tableSearchBar_;
  std::shared_ptr<ui::SearchDisplayController> searchDisplayController_;
  std::vector<base::ObserverToken> menuObservers_;
  std::string searchText_;
  std::size_t currentSearchTextLength_ = 0;
  std::shared_ptr<ORVMap> map_;
  std::string mapDownloadTitle_;
  bool reloadOnNextViewWillAppear_ = false;
};
