// The phone's catalogue search driven as a user does: lengths 0, 1 and 2
// (a letter and a blank), the nine-map rule with the Hub on and off, the
// place rows' height and titles, results arriving off screen, late results
// after the text was shortened, a map's detail, the download question of a
// place hit, and a download answered by opening the map, which the side
// menu then shows; snapshots under build/test-output/store.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "places/ORVHubMapSearchService.h"
#include "places/ui/ORVSearchBar.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UITesting.h"
#include "store/ORVDownloadMapsTableViewController.h"
#include "store/ORVMapListRows.h"
#include "store/ORVSearchForMapsTableViewController.h"
#include "store/ORVStoreServices.h"
#include "store/StoreTestSupport.h"

namespace storetest {
namespace {

using Search = ORVSearchForMapsTableViewController;
using Strings = std::vector<std::string>;

// The catalogue searches, recorded; the test delivers their results.
class SfmFakeSearch final : public ORVCatalogueSearch {
 public:
  // The delegate is held weakly, so the fake does not keep a screen alive, and an empty pointer
  // detaches the screen. Tests read that back through delegate().
  void setDelegate(std::weak_ptr<ORVSearchThreadDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  void setCountry(std::optional<std::string> country) override {
    // A search without a country is recorded as "-", so the log tells it apart from one limited to
    // a named country.
    countries.push_back(country.value_or("-"));
  }
  // Both kinds of search go into one log with a prefix, so a test sees their order as well: {"map
  // Po", "place Po"} means the place search came second.
  void performSearchMap(std::string text) override { asked.push_back("map " + text); }
  void performSearchPlaceInMap(std::string text) override { asked.push_back("place " + text); }

  std::shared_ptr<ORVSearchThreadDelegate> delegate() const { return delegate_.lock(); }
  // Delivers at once on the caller's thread, and drops the results when no delegate is attached or
  // the screen is gone. The local shared pointer keeps the screen alive during the call.
  void deliverMaps(const ORVSectionedList<ORVMap>& sections) {
    if (auto d = delegate()) d->getMapSearchResultsFromThread(sections);
  }
  void deliverPlaces(const std::vector<std::shared_ptr<ORVHubMapSearchResult>>& results) {
    if (auto d = delegate()) d->getPlaceInMapSearchResultsFromThread(results);
  }

  Strings asked;
  Strings countries;

 private:
  std::weak_ptr<ORVSearchThreadDelegate> delegate_;
};

// The Hub's sync thread, counting the manual syncs asked for.
class SfmSyncThread final : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 3600; }
  // Counts the request and starts no sync.
  void manualAsyncWithHub() override { ++manualSyncs; }
  int manualSyncs = 0;
};

// `count` catalogue-like maps named "Map 1", "Map 2", ..., in two sections.
ORVSectionedList<ORVMap> sfmFoundMaps(int count) {
  ORVSectionedList<ORVMap> sections;
  // Maps 1 to 5 go under "M" and the rest under "N", so nine maps arrive as five and four. The
  // screen is expected to join them into one section in the same order. A count of 0 gives a list
  // without sections.
  for (int i = 1; i <= count; ++i) {
    auto map = std::make_shared<ORVMap>();
    // The id follows the number, so "Map 2" has the id 1002, which the detail test looks for.
    map->setMapId(1000 + i);
    map->setName("Map " + std::to_string(i));
    map->setName_localized("Map " + std::to_string(i));
    map->setVersion(46);
    map->setCountryNameLocalized(std::string("Portugal"));
    sections[i <= 5 ? "M" : "N"].push_back(map);
  }
  return sections;
}

// A place hit in Porto's catalogue map.
std::shared_ptr<ORVHubMapSearchResult> sfmPlaceHit(const std::string& place, double order) {
  auto hit = std::make_shared<ORVHubMapSearchResult>();
  hit->displayName = place;
  hit->stateCountry = "Porto, Portugal";
  // The rank among the hits: the screen is expected to show lower values first, whatever order
  // they arrive in.
  hit->order = order;
  hit->mapId = kPortoMapId;
  hit->map = ORVMapCatalogue::getDownloadMapWithMapID(kPortoMapId);
  return hit;
}

// A plain screen that stands for the map detail.
class SfmDetailScreen final : public ui::ViewController {
 public:
  // Keeps a copy of the request, so the test can read after the push what the list passed on.
  explicit SfmDetailScreen(ORVMapDetailRequest request) : request(std::move(request)) {}
  ORVMapDetailRequest request;
};

// Runs the real search screen against a fake catalogue search and a counting sync thread. Typing
// into bar_ reaches the fake, which records the question; the test hands results back through
// deliverMaps() and deliverPlaces(), then reads the rows from the screen's map manager, the titles
// from the screen and the events from the analytics log.
class MapSearchScreenTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ORVStoreServices services = ORVStoreServices::current();
    services.mapDetailScreen = [](const ORVMapDetailRequest& request) {
      return std::make_shared<SfmDetailScreen>(request);
    };
    ORVStoreServices::install(std::move(services));
    // The search and the sync thread are set on the classes and not on a screen, so they must be
    // in place before show() and be taken back in TearDown().
    ORVDownloadMapsTableViewController::setCatalogueSearch(search_);
    ORVHubSyncPolicyController::setSyncThread(syncThread_);
  }
  void TearDown() override {
    // The fixture lets go of the navigation stack while the search and the sync thread are still
    // set, and only then are those cleared, so that no later test meets this one's fakes. The base
    // class goes last.
    navigation_.reset();
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    ORVDownloadMapsTableViewController::setCatalogueSearch(nullptr);
    StoreTest::TearDown();
  }

  // The screen as the side menu opens it, in a navigation controller on
  // screen, with the keyboard up.
  std::shared_ptr<Search> show() {
    auto screen = Search::create(sideMenu_);
    navigation_ = showInNavigation(screen);
    screen->setFocusToSearchBar();
    ui::testing::pump();
    // Read anew on each call, so a test that loops over show() types into the newest screen's bar.
    bar_ = screen->tableSearchBar();
    EXPECT_TRUE(bar_);
    return screen;
  }

  // The table the user sees: the search display's while it shows.
  static std::shared_ptr<ui::TableView> shownTable(Search& screen) {
    const auto& display = screen.searchDisplayController();
    // While results show, they stand in a second table that belongs to the search display. A tap
    // or a row count on the screen's own table would then miss what the user sees.
    if (display && display->isShowingResults()) return display->searchResultsTableView();
    return screen.tableView();
  }

  static std::string nameOf(const ORVMapListEntry& row) {
    // A place hit holds a map as well, but the expected rows name it by its place ("Ribeira" and
    // not "Porto"), so this relies on map() giving nothing for a hit. A missing name reads "?", an
    // unknown kind of row "[?]".
    if (const auto map = ORVMapListRows::map(row)) return map->name_localized().value_or("?");
    if (const auto hit = ORVMapListRows::placeHit(row)) return hit->displayName.value_or("?");
    if (ORVMapListRows::loading(row)) return "[loading]";
    return "[?]";
  }
  // "key: name, name" per section, in display order.
  static Strings sections(Search& screen) {
    Strings out;
    const auto& manager = *screen.mapManager();
    for (const auto& key : manager.mapsKeys()) {
      std::string line = key + ":";
      // A key without an entry prints like one with no rows, as "{NAME}:". The lookup avoids at(),
      // which would throw for it.
      const auto found = manager.mapsDict().find(key);
      if (found != manager.mapsDict().end()) {
        for (const auto& row : found->second) line += " " + nameOf(row) + ",";
      }
      // Takes off the comma after the last row; an empty section ends in a colon and stays as it
      // is.
      if (line.back() == ',') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  // The section titles the shown table asks for.
  static Strings headers(Search& screen) {
    Strings out;
    auto table = shownTable(screen);
    const int count = static_cast<int>(screen.mapManager()->mapsKeys().size());
    // The titles are asked from the screen directly, one per key of the map manager, and a section
    // without a title reads "(none)".
    for (int section = 0; section < count; ++section) {
      out.push_back(screen.tableViewTitleForHeaderInSection(*table, section).value_or("(none)"));
    }
    return out;
  }

  // The log runs on through a test, so a test that loops has to clear it or expect the earlier
  // events too.
  Strings events() const { return analytics->matching("web:"); }

  // The download has ended with the question whether to download another map.
  static bool waitForContinueQuestion() {
    // The tag is checked because another alert, such as the download's progress, may be on top
    // before the question. The limit is given explicitly, since a whole download has to finish
    // first.
    return ui::testing::pumpUntil(
        [] {
          const auto alert = ui::testing::topAlert();
          return alert && alert->tag() == ORVDownloadController::kContinueQuestionTag;
        },
        60);
  }

  std::shared_ptr<SfmFakeSearch> search_ = std::make_shared<SfmFakeSearch>();
  std::shared_ptr<SfmSyncThread> syncThread_ = std::make_shared<SfmSyncThread>();
  std::shared_ptr<RecordingSideMenu> sideMenu_ = std::make_shared<RecordingSideMenu>();
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ORVSearchBar> bar_;
};

// An untouched screen has no sections at all, which differs from a search that found nothing and
// leaves an empty "{NAME}" section.
TEST_F(MapSearchScreenTest, OpensEmptyWithTheKeyboardUp) {
  auto screen = show();
  EXPECT_EQ(screen->title(), "Search Guides");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Search For Maps");
  EXPECT_EQ(bar_->placeholder(), "Search city or place");
  EXPECT_TRUE(sections(*screen).empty());
  EXPECT_TRUE(bar_->isEditingText());
  EXPECT_TRUE(ui::Keyboard::isVisible());
  // The menu button sends the keyboard away.
  screen->menuButtonPressed();
  ui::testing::pump();
  EXPECT_FALSE(bar_->isEditingText());
  EXPECT_FALSE(ui::Keyboard::isVisible());
}

// The length is counted before blanks are cut off, and the text searched for afterwards. "P" alone
// has length 1 and asks nothing, while "P " has length 2 and asks "map P". No results are
// delivered here, so the list stays empty and the spinner runs on wherever a search was started.
TEST_F(MapSearchScreenTest, TheTypedLengthDecidesWhetherToSearch) {
  struct Case {
    const char* label;
    const char* typed;
    Strings asked;
    std::string searchText;
    bool spinner;
  };
  const std::vector<Case> cases = {
      {"one letter empties the list", "P", {}, "P", false},
      {"two letters search", "Po", {"map Po"}, "Po", true},
      {"a letter and a blank search the letter", "P ", {"map P"}, "P", true},
      {"a blank and a letter search the letter", " P", {"map P"}, "P", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Only the questions are cleared; the recorded countries run on, and the check reads the last
    // one.
    search_->asked.clear();
    auto screen = show();
    ASSERT_TRUE(ui::testing::typeText(*bar_, c.typed));
    EXPECT_EQ(search_->asked, c.asked);
    EXPECT_EQ(screen->searchText(), c.searchText);
    EXPECT_EQ(bar_->getActivityIndicatorVisible(), c.spinner);
    EXPECT_TRUE(sections(*screen).empty());
    // The whole catalogue is searched.
    EXPECT_EQ(search_->countries.back(), "-");
  }
}

// Follows one screen through two deletions, the first followed by a new letter, the second while
// the spinner runs. Each clearing of the text logs one "x" event, and typing adds none, so the log
// holds one event after the first and two after the second.
TEST_F(MapSearchScreenTest, DeletingTheTextEmptiesTheListAndStopsPendingResults) {
  auto screen = show();
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Po"));
  search_->deliverMaps(sfmFoundMaps(2));
  // Two maps are few enough for the place search to start as well, so its section already stands
  // there with the loading row.
  ASSERT_EQ(sections(*screen), (Strings{"{NAME}: Map 1, Map 2", "{PLACE}: [loading]"}));
  // A shortened text empties the list without searching.
  ASSERT_TRUE(ui::testing::clearText(*bar_->searchField()));
  ASSERT_TRUE(ui::testing::typeText(*bar_, "P"));
  EXPECT_TRUE(sections(*screen).empty());
  EXPECT_EQ(events(), (Strings{"web:mapdownload|/search/|x|-1"}));

  ASSERT_TRUE(ui::testing::typeText(*bar_, "o"));
  // Switched on by hand, so the check below shows that deleting the text turns the spinner off,
  // whatever typing the letter did to it.
  bar_->setActivityIndicatorVisible(true);
  ASSERT_TRUE(ui::testing::clearText(*bar_->searchField()));
  EXPECT_TRUE(sections(*screen).empty());
  EXPECT_EQ(events(), (Strings{"web:mapdownload|/search/|x|-1", "web:mapdownload|/search/|x|-1"}));
  EXPECT_FALSE(bar_->getActivityIndicatorVisible());
  // The screen is detached from the search: nothing pending reaches it.
  EXPECT_FALSE(search_->delegate());
}

TEST_F(MapSearchScreenTest, NineMapsOrFewerAlsoLookForPlacesWhenTheHubIsEnabled) {
  struct Case {
    const char* label;
    int maps;
    bool hub;
    Strings sections;
    Strings asked;
  };
  // Nine is the largest count that still starts a place search and ten the first that does not.
  // Without the Hub there is neither a question nor a place section. With no maps found the
  // "{NAME}" section stays, empty, so the places are section 1 in that case too.
  const std::vector<Case> cases = {
      {"9 maps, Hub",
       9,
       true,
       {"{NAME}: Map 1, Map 2, Map 3, Map 4, Map 5, Map 6, Map 7, Map 8, Map 9",
        "{PLACE}: [loading]"},
       {"map Po", "place Po"}},
      {"10 maps, Hub",
       10,
       true,
       {"{NAME}: Map 1, Map 2, Map 3, Map 4, Map 5, Map 6, Map 7, Map 8, Map 9, Map 10"},
       {"map Po"}},
      {"9 maps, no Hub",
       9,
       false,
       {"{NAME}: Map 1, Map 2, Map 3, Map 4, Map 5, Map 6, Map 7, Map 8, Map 9"},
       {"map Po"}},
      {"no maps, Hub", 0, true, {"{NAME}:", "{PLACE}: [loading]"}, {"map Po", "place Po"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Set before the screen is made and the maps are delivered, since the result of the name
    // search decides on the place search.
    hubEnabled = c.hub;
    search_->asked.clear();
    auto screen = show();
    ASSERT_TRUE(ui::testing::typeText(*bar_, "Po"));
    search_->deliverMaps(sfmFoundMaps(c.maps));
    // The spinner stops with the maps, even when the places are still being looked for; from then
    // on the loading row stands for that search.
    EXPECT_FALSE(bar_->getActivityIndicatorVisible());
    EXPECT_EQ(sections(*screen), c.sections);
    EXPECT_EQ(search_->asked, c.asked);
    // "Searching..." stands under "Place in map" until the places arrive.
    const Strings titles =
        c.sections.size() == 2 ? Strings{"By Guide name", "Place in map"} : Strings{"(none)"};
    EXPECT_EQ(headers(*screen), titles);
    // The results show with their rows in the search display's table.
    const auto table = shownTable(*screen);
    // Makes sure the row count below is taken from the search display's table and not from the
    // screen's own.
    ASSERT_NE(table, screen->tableView());
    EXPECT_EQ(table->numberOfRowsInSection(0), c.maps);
  }
}

TEST_F(MapSearchScreenTest, PlaceHitsReplaceTheSearchingRowSixtyPointsHigh) {
  auto screen = show();
  const auto porto = ORVMapCatalogue::getDownloadMapWithMapID(kPortoMapId);
  ASSERT_TRUE(porto);
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Porto"));
  search_->deliverMaps({{"P", {porto}}});
  snapshot("map_search_searching_phone");
  // The hits arrive with ranks 2 and 1, so the expected order, Ribeira before Porto Cathedral,
  // shows that the screen sorts them.
  search_->deliverPlaces({sfmPlaceHit("Porto Cathedral", 2), sfmPlaceHit("Ribeira", 1)});
  EXPECT_EQ(sections(*screen), (Strings{"{NAME}: Porto", "{PLACE}: Ribeira, Porto Cathedral"}));
  EXPECT_EQ(headers(*screen), (Strings{"By Guide name", "Place in map"}));
  // The screen is visible, so the table takes the new rows at once and no reload is put off.
  EXPECT_FALSE(screen->reloadOnNextViewWillAppear());
  auto table = shownTable(*screen);
  EXPECT_EQ(table->numberOfRowsInSection(1), 2);
  // The place rows in section 1 get their own height, while the map rows in section 0 keep the
  // table's default.
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height, Search::kPlaceHitRowHeight);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height, table->rowHeight());
  ui::testing::pump();
  EXPECT_TRUE(ui::testing::findViewWithText(*table, "Ribeira"));
  // Arriving results must not end the editing, so the user can go on typing.
  EXPECT_TRUE(bar_->isEditingText());
  snapshot("map_search_places_phone");

  // Places alone (no map by name) stand under "Place in map"; a failed
  // place search leaves an empty section without a title.
  struct Case {
    const char* label;
    int maps;
    std::vector<std::shared_ptr<ORVHubMapSearchResult>> hits;
    Strings sections;
    Strings headers;
  };
  // A failed place search reaches the screen as an empty list of hits. The loading row goes and
  // the place section stays without rows, and then neither section has a title, even though a map
  // was found. With places alone both titles show, although the name section is empty.
  const std::vector<Case> cases = {
      {"places only",
       0,
       {sfmPlaceHit("Ribeira", 1)},
       {"{NAME}:", "{PLACE}: Ribeira"},
       {"By Guide name", "Place in map"}},
      {"failed place search", 1, {}, {"{NAME}: Map 1", "{PLACE}:"}, {"(none)", "(none)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The letter is added to the text already there, giving "Portox" and then "Portoxx". That
    // starts a new search, whose results replace the rows of the one before.
    ASSERT_TRUE(ui::testing::typeText(*bar_, "x"));
    search_->deliverMaps(sfmFoundMaps(c.maps));
    search_->deliverPlaces(c.hits);
    EXPECT_EQ(sections(*screen), c.sections);
    EXPECT_EQ(headers(*screen), c.headers);
  }
}

TEST_F(MapSearchScreenTest, PlacesArrivingOffScreenShowAtTheNextAppearance) {
  auto screen = show();
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Ri"));
  // With no map found the place search starts and stays open, so its answer can be delivered after
  // the screen is covered.
  search_->deliverMaps(sfmFoundMaps(0));
  // Pushed without animation, so the search screen is already covered when the places arrive.
  navigation_->pushViewControllerAnimated(std::make_shared<ui::ViewController>(), false);
  ui::testing::pump();
  search_->deliverPlaces({sfmPlaceHit("Ribeira", 1)});
  // Off screen the places are only noted with this flag. The next appearance reloads the table and
  // clears it, as the checks after the pop show.
  EXPECT_TRUE(screen->reloadOnNextViewWillAppear());
  navigation_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_FALSE(screen->reloadOnNextViewWillAppear());
  auto table = shownTable(*screen);
  ASSERT_EQ(table->numberOfSections(), 2);
  EXPECT_TRUE(ui::testing::findViewWithText(*table, "Ribeira"));
}

// Detaching from the search is not enough when a result is already on its way, so the screen
// itself must drop what no longer fits the text. The first case delivers both kinds late. In the
// second the maps came in time and only the places are late, so a loading row had already been
// shown.
TEST_F(MapSearchScreenTest, ResultsForAShortenedTextAreDropped) {
  struct Case {
    const char* label;
    bool mapsFirst;  // the maps by name came before the text was shortened
  };
  for (const Case c : {Case{"late maps", false}, Case{"late places", true}}) {
    SCOPED_TRACE(c.label);
    auto screen = show();
    ASSERT_TRUE(ui::testing::typeText(*bar_, "Po"));
    if (c.mapsFirst) search_->deliverMaps(sfmFoundMaps(2));
    ASSERT_TRUE(ui::testing::clearText(*bar_->searchField()));
    ASSERT_TRUE(ui::testing::typeText(*bar_, "P"));
    // The fake still holds the screen as its delegate, as a thread would
    // with a result under way.
    search_->setDelegate(screen);
    if (!c.mapsFirst) search_->deliverMaps(sfmFoundMaps(2));
    search_->deliverPlaces({sfmPlaceHit("Porto Cathedral", 1)});
    EXPECT_TRUE(sections(*screen).empty());
    EXPECT_FALSE(bar_->getActivityIndicatorVisible());
  }
}

TEST_F(MapSearchScreenTest, FoundMapsAreMarkedAgainstTheInstalledMaps) {
  installLocalMaps();
  auto screen = show();
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Sa"));
  ORVSectionedList<ORVMap> found;
  // The three catalogue records cover the three outcomes: installed, installed but outdated, and
  // offered.
  for (const auto id : {kViennaMapId, kSalzburgMapId, kPortoMapId}) {
    found["A"].push_back(ORVMapCatalogue::getDownloadMapWithMapID(id));
  }
  search_->deliverMaps(found);
  Strings marks;
  // at() throws when the section for the names is missing, so the test cannot pass by looping over
  // nothing.
  for (const auto& row : screen->mapManager()->mapsDict().at(Search::kNameResultsKey)) {
    const auto map = ORVMapListRows::map(row);
    marks.push_back(map->name_localized().value_or("?") +
                    (map->alreadyDownloaded() ? " installed" : " offered") +
                    (map->outdated() ? ", outdated" : ""));
  }
  EXPECT_EQ(marks, (Strings{"Vienna installed", "Salzburg installed, outdated", "Porto offered"}));
}

// A tablet shows the results in the search display alone: the screen's own
// table is cut off from the list while they show and joined again when the
// text is deleted.
TEST_F(MapSearchScreenTest, ATabletDetachesItsOwnTableWhileResultsShow) {
  useTablet(true);
  auto screen = show();
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Po"));
  search_->deliverMaps(sfmFoundMaps(2));
  // The table holds both pointers weakly. The screen is still held by this test, so an expired
  // pointer means that it was taken out of the table and not that the screen is gone.
  EXPECT_TRUE(screen->tableView()->dataSource().expired());
  EXPECT_TRUE(screen->tableView()->delegate().expired());
  ASSERT_TRUE(ui::testing::clearText(*bar_->searchField()));
  // Both must come back, or the screen's own table would stay without rows and deaf to taps after
  // the search.
  EXPECT_FALSE(screen->tableView()->dataSource().expired());
  EXPECT_FALSE(screen->tableView()->delegate().expired());
  EXPECT_TRUE(sections(*screen).empty());
}

TEST_F(MapSearchScreenTest, ATappedMapOpensItsDetail) {
  auto screen = show();
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Po"));
  search_->deliverMaps(sfmFoundMaps(2));
  // Section 0, row 1 is the second map found, "Map 2", whose id is 1002.
  ASSERT_TRUE(ui::testing::selectRow(*shownTable(*screen), {0, 1}));
  ui::testing::pump();
  EXPECT_EQ(events(), (Strings{"web:mapdownload|/search/|select a map|-1"}));
  auto detail = std::dynamic_pointer_cast<SfmDetailScreen>(navigation_->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->request.onServerMap->mapId(), 1002);
  EXPECT_EQ(detail->request.delegate.lock(), screen);
  EXPECT_EQ(detail->request.mapViewPresentationDelegate.lock(), sideMenu_);
}

TEST_F(MapSearchScreenTest, APlaceHitOffersItsMapForDownload) {
  struct Case {
    const char* label;
    bool tablet;
    const char* button;
    int manualSyncs;
    // What the side menu hears once the download is answered by "No".
    Strings sideMenuCalls;
  };
  // The number of syncs and the side menu's calls are not cleared between the cases. The expected
  // values hold because the cancelled case comes first and adds nothing; a new case has to count
  // what the earlier ones left.
  const std::vector<Case> cases = {
      {"phone, cancel", false, "Cancel", 0, {}},
      // On a tablet the list goes no further than marking the installed maps.
      {"tablet, download", true, "Download (21 MB)", 1, {"markTableViewForReloadOnNextAppearance"}},
  };
  // Called before the loop, because the tablet case runs a download of Porto to its end.
  servePorto();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    useTablet(c.tablet);
    analytics->events.clear();
    auto screen = show();
    ASSERT_TRUE(ui::testing::typeText(*bar_, "Ri"));
    search_->deliverMaps(sfmFoundMaps(0));
    search_->deliverPlaces({sfmPlaceHit("Ribeira", 1)});
    // The empty name section still counts as section 0, so the single place hit is row 0 of
    // section 1.
    ASSERT_TRUE(ui::testing::selectRow(*shownTable(*screen), {1, 0}));
    ui::testing::pump();
    const auto sheet = ui::testing::topActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(),
              "The \"Porto\" map contains the found place \"Ribeira\". \nDownload?");
    // The screen remembers the hit's map while the question is open.
    EXPECT_EQ(screen->map()->mapId(), kPortoMapId);
    if (!c.tablet) snapshot("map_search_download_question_phone");
    ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, c.button));
    const bool downloading = c.manualSyncs > 0;
    // Checked before the next pump, so the answer must start the download, or leave it alone, at
    // once.
    EXPECT_EQ(screen->dlController()->downloadMap() != nullptr, downloading);
    const std::string label = downloading ? "Download" : "Cancel";
    EXPECT_EQ(events(), (Strings{"web:mapdownload|/search/|select a place|-1",
                                 "web:mapdownload|/maplist/download/search/"
                                 "download_mapwithplace_action/|" +
                                     label + "|-1"}));
    // Accepting the download asks for one manual sync; cancelling asks for none.
    EXPECT_EQ(syncThread_->manualSyncs, c.manualSyncs);
    if (downloading) {
      // The download has to reach its closing question before it can be answered; until then
      // another alert may be on top.
      ASSERT_TRUE(waitForContinueQuestion());
      ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "No"));
    }
    ui::testing::pump();
    // On the tablet the side menu is told to mark its table and gets no launchMap call, unlike on
    // the phone in the next test.
    EXPECT_EQ(sideMenu_->calls, c.sideMenuCalls);
  }
}

// Phone: the downloaded map, opened, goes to the side menu, animated, after
// its list of installed maps was marked for rebuilding.
TEST_F(MapSearchScreenTest, AfterADownloadThePhonesSideMenuOpensTheMap) {
  servePorto();
  auto screen = show();
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Ri"));
  // An empty answer to the name search is needed first: it starts the place search and makes the
  // section the hit goes into.
  search_->deliverMaps(sfmFoundMaps(0));
  search_->deliverPlaces({sfmPlaceHit("Ribeira", 1)});
  ASSERT_TRUE(ui::testing::selectRow(*shownTable(*screen), {1, 0}));
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::topActionSheet());
  ASSERT_TRUE(
      ui::testing::pressActionSheetButton(*ui::testing::topActionSheet(), "Download (21 MB)"));
  ASSERT_TRUE(waitForContinueQuestion());
  // "No" to another download closes the question, and the list then goes on to show the map just
  // loaded.
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "No"));
  ui::testing::pump();
  // The order matters: the side menu is told about the new map before it is asked to open it. The
  // last part is the animation flag, YES here.
  EXPECT_EQ(sideMenu_->calls,
            (Strings{"markTableViewForReloadOnNextAppearance", "launchMap:9001:YES"}));
}

}  // namespace
}  // namespace storetest
