#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/lists/ORVMapManager.h"
#include "places/ORVSearchThreadDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "store/ORVRootMapsTableViewController.h"

class ORVExtendedSearchThread;
class ORVSearchBar;
class ORVSectionIndexView;

// The catalogue searches the catalogue screen asks for: the shared search
// thread of the catalogue in the program (forThread), a fake in tests. The
// results come back through the delegate, on the main thread. Main thread.
class ORVCatalogueSearch {
 public:
  virtual ~ORVCatalogueSearch() = default;
  virtual void setDelegate(std::weak_ptr<ORVSearchThreadDelegate> delegate) = 0;
  // The country id (as the catalogue's maps carry it) the search by name is
  // limited to; nothing: all countries.
  virtual void setCountry(std::optional<std::string> country) = 0;
  // Post the searches without waiting.
  virtual void performSearchMap(std::string text) = 0;
  virtual void performSearchPlaceInMap(std::string text) = 0;

  // The searches of a running extended search thread.
  static std::shared_ptr<ORVCatalogueSearch> forThread(
      std::shared_ptr<ORVExtendedSearchThread> thread);
};

// The downloadable-maps catalogue, one level per screen: countries (on a
// tablet with the Hub enabled, the nearby maps' row first), a country's
// states, the map types of a country or state, and the maps of the chosen
// group; a tapped group opens the next level with the filter narrowed, a
// tapped map its detail. Levels that would offer no choice are skipped: a
// country without states opens on its map types, a group of 10 maps or
// fewer (or of one type) on its maps.
//
// A tablet searches the catalogue from the bar above the list: one
// character empties the list, two or more list the maps whose names match
// and, when there are 9 or fewer and the Hub is enabled, the maps that hold
// a place of that name (after a "Searching..." row). A phone has no search
// here (it has its own search screen).
//
// After it appears and after every finished sync, the screen may ask once
// per installation about the partner application's promotion, or else about
// inviting friends while that promotion runs.
//
// The list is built once, when the view loads; the installed and outdated
// marks are renewed when a map detail opened from here closes
// (compareWithLocalMapsAndRefresh) and by the search. Main thread.
class ORVDownloadMapsTableViewController : public ORVRootMapsTableViewController,
                                           public ORVMapListRefreshing,
                                           public ORVSearchThreadDelegate,
                                           public ui::SearchDisplayDelegate,
                                           public ui::SearchBarDelegate,
                                           public ui::AlertViewDelegate {
 public:
  static constexpr const char* kNibName = "ORVDownloadMapsTableViewController";
  static constexpr const char* kScreenName = "Country List";
  // Section keys.
  static constexpr const char* kNearbyKey = "";
  static constexpr const char* kAllMapsKey = "allmaps";
  static constexpr const char* kMapTypesKey = "maptypes";
  static constexpr const char* kNameResultsKey = "{NAME}";
  static constexpr const char* kPlaceResultsKey = "{PLACE}";
  // The index entry of the search bar.
  static constexpr const char* kSearchIndexTitle = "{search}";
  // Lists with fewer sections have no section headers and no section index.
  static constexpr std::size_t kMinSectionsForHeaders = 6;
  // A search by name that finds at most this many maps also looks for places.
  static constexpr std::size_t kMaxMapsForPlaceSearch = 9;
  static constexpr double kShowSearchViewDelay = 0.1;
  // The pop-ups, their tags and the user defaults that keep them from coming back.
  static constexpr int kInvitePopupTag = 1;
  static constexpr int kPartnerPopupTag = 2;
  static constexpr const char* kPartnerPopupShownKey = "didshowmappgratisalert";
  static constexpr const char* kInvitePopupShownKey = "didshowmktalert1";

  explicit ORVDownloadMapsTableViewController(std::string nibName = kNibName);
  ~ORVDownloadMapsTableViewController() override;

  // The catalogue searches of every catalogue screen; nothing: the search
  // thread started last when it is the catalogue's (ORVExtendedSearchThread),
  // else no search (typing two characters shows no results).
  static void setCatalogueSearch(std::shared_ptr<ORVCatalogueSearch> search);
  static std::shared_ptr<ORVCatalogueSearch> catalogueSearch();
  // The index titles and search keys are built once per process, on the
  // first load (by the device idiom then); tests switching idioms rebuild.
  static void resetConstantListsForTesting();

  // Outlets of the layout: the search bar (the table's header).
  const std::shared_ptr<ORVSearchBar>& tableSearchBar() const { return tableSearchBar_; }
  void setTableSearchBar(std::shared_ptr<ORVSearchBar> bar) { tableSearchBar_ = std::move(bar); }
  // The section index along the list's right edge.
  const std::shared_ptr<ORVSectionIndexView>& sectionIndexView() const { return sectionIndexView_; }

  bool promoPopUpActive() const { return promoPopUpActive_; }
  std::size_t currentSearchTextLength() const { return currentSearchTextLength_; }
  bool reloadOnNextViewWillAppear() const { return reloadOnNextViewWillAppear_; }
  const std::string& searchText() const { return searchText_; }

  std::optional<std::string> orv_nameForScreenTracking() const override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // The level's set-up: constant lists, list, title, bar buttons, search bar.
  void viewDidLoadInit();
  // Fill the list of the level chosen by the filter.
  void reloadDataFromDB() override;
  void reloadDownloadMapTypesFromDB();
  void reloadDownloadMapsFromDB();
  // The root's refresh button: the question whether to refresh the catalogue.
  void refreshDownloadListWithActionSheet();
  // Tablet: every level's "Done" pops to the root.
  void toggleBetweenThisAndMainView() override;
  // Re-marks the rows against the installed maps and reloads the table.
  void compareWithLocalMapsAndRefresh() override;
  // Pops this screen, animated.
  void closeAndRefreshDelegate();

  // Section index: the titles (none while searching, none at the map-type
  // level, none beside a list of fewer than kMinSectionsForHeaders
  // sections) and the section a touched title jumps to.
  std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(ui::TableView& tableView);
  int tableViewSectionForSectionIndexTitleAtIndex(ui::TableView& tableView,
                                                  const std::string& title, int index);
  // Scrolls the search bar at the top into view.
  void scrollAndShowSearchView();
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView& tableView,
                                                              int section) override;
  bool tableViewCanEditRowAtIndexPath(ui::TableView& tableView,
                                      const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                        const ui::IndexPath& indexPath) override;

  // Search.
  void searchDisplayControllerWillBeginSearch(ui::SearchDisplayController& c) override;
  void searchDisplayControllerDidLoadSearchResultsTableView(ui::SearchDisplayController& c,
                                                            ui::TableView& table) override;
  void searchDisplayControllerWillEndSearch(ui::SearchDisplayController& c) override;
  void searchBarTextDidChange(ui::SearchBar& bar, const std::string& text) override;
  void searchBarCancelButtonClicked(ui::SearchBar& bar) override;
  void placeInMaps();
  void getSearchResultsFromThread(const ORVSearchResults& results) override;
  void getMapSearchResultsFromThread(const ORVSectionedList<ORVMap>& sections) override;
  void getPlaceInMapSearchResultsFromThread(
      const std::vector<std::shared_ptr<ORVHubMapSearchResult>>& results) override;

  // Download controller.
  void finishedMapsDownloadDialogue() override;
  void downloadFailed() override;

  // Pop-ups.
  void showPromoPopupIfNeeded();
  void alertViewDidDismissWithButtonIndex(ui::AlertView& alert, int buttonIndex) override;

 protected:
  bool isSearchDisplayActive() const override;

 public:
  // The search display over the list (tablet), or null.
  const std::shared_ptr<ui::SearchDisplayController>& searchDisplayController() const {
    return searchDisplayController_;
  }

 private:
  bool isTablet() const;
  bool hubEnabled() const;
  void presentPromoPopup();
  // The results table of the search display, or null.
  std::shared_ptr<ui::TableView> searchResultsTable() const;
  // Makes this screen the main table's data source and delegate, or none.
  void connectMainTable(bool connected);
  void restoreSavedList();
  // Lays the section index along the table's right edge: now, and after the
  // bottom banner queued on the main queue.
  void layoutSectionIndex();
  void layoutSectionIndexAfterBanner();
  // Jumps the list to the section of a touched index title.
  void sectionIndexTouched(const std::string& title, int index);
  // Whether the level's list gets the section index: not the map-type
  // level, and only a list of at least kMinSectionsForHeaders sections.
  bool listTakesIndex();
  // Actions of the bar buttons.
  void refreshFromButton(ui::Object* sender);
  void doneFromButton(ui::Object* sender);

  std::shared_ptr<ORVSearchBar> tableSearchBar_;
  // Tablet only: the search over the list.
  std::shared_ptr<ui::SearchDisplayController> searchDisplayController_;
  // The menu button's observers (a phone's root level).
  std::vector<base::ObserverToken> menuObservers_;
  std::shared_ptr<ORVSectionIndexView> sectionIndexView_;
  bool promoPopUpActive_ = false;
  std::size_t currentSearchTextLength_ = 0;
  bool reloadOnNextViewWillAppear_ = false;
  ORVMapListDictionary searchSavedMapsDict_;
  std::vector<std::string> searchSavedMapsKeys_;
  std::string searchText_;
};
