// The installed maps screen: which maps the catalogue makes outdated, the
// two update questions and their answers, where an opened map is shown,
// which map a deletion leaves on the map screen, the catalogue opened by
// itself once per process, and the inventory sent once with consent.
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapSections.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/testing/UITesting.h"
#include "store/ORVMapListRows.h"
#include "store/ORVMyMapsTableViewController.h"
#include "store/ORVRootMapsTableViewController.h"
#include "store/ORVStoreServices.h"
#include "store/StoreTestList.h"
#include "store/StoreTestSupport.h"

namespace storetest {
namespace {

// Drives the installed maps screen by tapping rows, answering alerts and deleting rows, then
// checks the active map, the alerts, the stored defaults and the calls recorded by the fixture.
// The fixture swaps the services' callbacks for recorders, so a tap's effect is read from its
// vectors and counters. Maps are installed first and the screen is created afterwards, since it
// lists what is in the storage. Tests that loop over cases drop the window and pump between
// passes, and clear the recorders they check, because the process flags, user defaults and active
// map outlive a single screen.
constexpr std::int64_t kUnlistedMapId = 7777;  // not in the catalogue: offered version 0

// A map screen that records where the list centres it.
class CentringMapScreen : public orvtest::MapScreenFake {
 public:
  // Keeps the coordinate and drops the animation flag, so a test can check both how often the list
  // centres the map and where.
  void setCenterCoordinateAnimated(const device::Coordinate& coordinate, bool) override {
    centres.push_back(coordinate);
  }
  std::vector<device::Coordinate> centres;
};

class MyMapsTest : public StoreTest {
 protected:
  // The base set-up runs first, because the steps after it build on the storage and services it
  // prepares.
  void SetUp() override {
    StoreTest::SetUp();
    // The flag for the catalogue that opens by itself belongs to the process, so an earlier test
    // in the same program would otherwise use it up.
    ORVMyMapsTableViewController::resetProcessFlagsForTesting();
    // The callbacks capture this fixture and write into its members, so they must not stay
    // installed after the test; TearDown resets them.
    ORVMyMapsServices::install(
        {.trackMapOpened = [this](
                               std::int64_t mapId,
                               const std::optional<device::Location>&) { opened.push_back(mapId); },
         .resetHotelSearch = [this] { ++hotelResets; }});
    // Starts from the installed set and replaces one member, which leaves the other services as
    // they were.
    auto services = ORVStoreServices::current();
    // Each call makes a new list and records it, so the size of catalogues counts how often the
    // screen asked for one.
    services.downloadMapsScreen = [this] {
      auto catalogue = std::make_shared<StoreTestList>("catalogue");
      catalogues.push_back(catalogue);
      return catalogue;
    };
    ORVStoreServices::install(services);
    // The defaults are shared by the process. Without consent the list sends no inventory, so
    // tests that look at other analytics events are not disturbed by it.
    auto& defaults = base::UserDefaults::standard();
    defaults.setBool(ORVMyMapsTableViewController::kUsageTrackingKey, false);
    defaults.setBool(ORVMyMapsTableViewController::kInventoryReportedKey, false);
  }
  // Removes the callbacks that point into this fixture before the base class takes down the rest.
  void TearDown() override {
    ORVMyMapsServices::reset();
    StoreTest::TearDown();
  }

  // Installs a map of the catalogue's names (when the catalogue has it).
  std::shared_ptr<ORVMap> install(const std::string& baseName, std::int64_t mapId,
                                  std::int64_t version, const std::string& name,
                                  bool withStyleSheet = true) {
    return installMap(baseName, mapId, version, name, withStyleSheet);
  }
  // Reads the local maps anew at each call, so it also tells whether a deletion reached the
  // storage: a map that is gone gives null.
  static std::shared_ptr<ORVMap> installed(std::int64_t id) {
    for (const auto& map : ORVMapSections::flattened(ORVMapsList::getLocalMapsDictionary())) {
      if (map->mapId() == id) return map;
    }
    return nullptr;
  }
  // Three current maps, one per section: Munich (0), Salzburg (1), Vienna (2).
  void installThree() {
    install("munich", kMunichMapId, 46, "Munich");
    install("salzburg", kSalzburgMapId, 47, "Salzburg");
    install("vienna", kViennaMapId, 45, "Vienna");
  }
  // The presenter is passed on as a weak pointer, so a test that checks it later must hold its own
  // shared pointer. The navigation controller is kept in the fixture and replaced by the next
  // call.
  std::shared_ptr<ORVMyMapsTableViewController> open(
      std::weak_ptr<ORVMapViewPresentationDelegate> presenter = {}) {
    auto screen = std::make_shared<ORVMyMapsTableViewController>();
    screen->setMapViewPresentationDelegate(std::move(presenter));
    navigation = showInNavigation(screen);
    return screen;
  }
  // Gives -1 when no map is active, so that tests can compare this state like an id.
  static std::int64_t activeId() {
    const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
    return active ? active->mapId() : -1;
  }
  // Keeps the order of the maps, so comparing the result checks the order as well as the content.
  static std::vector<std::int64_t> ids(const std::vector<std::shared_ptr<ORVMap>>& maps) {
    std::vector<std::int64_t> result;
    for (const auto& map : maps) result.push_back(map->mapId());
    return result;
  }

  // Ids in the order in which the maps were opened. Nothing empties it within a test, so a test
  // clears it just before the step it checks.
  std::vector<std::int64_t> opened;
  // Counts on over several openings unless a test sets it back to 0.
  int hotelResets = 0;
  // Shared pointers keep a catalogue alive after it is closed and let a test compare it with the
  // controller on top.
  std::vector<std::shared_ptr<StoreTestList>> catalogues;
  std::shared_ptr<ui::NavigationController> navigation;
};

// --- Outdated maps ----------------------------------------------------------------------------

TEST_F(MyMapsTest, TheCatalogueTellsWhichMapsAreOutdated) {
  // One installed map: its version and style sheet as installed, and whether the list must then
  // call it outdated.
  struct Case {
    std::string name;
    std::int64_t id;
    std::int64_t version;
    bool styleSheet;
    bool outdated;
  };
  // Two separate causes are covered. Salzburg is behind, 40 against 47, while Munich has its
  // current version 46 and is outdated through the missing style sheet alone.
  const std::vector<Case> cases = {
      {"Vienna", kViennaMapId, 45, true, false},           // offered 45
      {"Salzburg", kSalzburgMapId, 40, true, true},        // offered 47
      {"Munich", kMunichMapId, 46, false, true},           // style sheet missing
      {"Liechtenstein", kUnlistedMapId, 45, true, false},  // not offered: nothing to update to
  };
  for (const auto& c : cases) {
    std::optional<citygen::MapConfig> config;
    if (!c.styleSheet) {
      // A style sheet no map writes, so that this map alone misses it.
      config = cataloguetest::viennaConfig();
      config->stylesheetName = "winter";
    }
    auto map = mapFiles(c.name, c.id, c.version, c.name, c.styleSheet, config);
    if (c.id == kUnlistedMapId) {
      // As an imported map is installed: its country's code, not its name.
      map->setCountry("LI");
      map->setCountryNameLocalized(std::nullopt);
    }
    if (c.id == kMunichMapId) {
      // A state without a name or code.
      map->setState("");
      map->setStateNameLocalized(std::nullopt);
      map->setCountryNameLocalized("Germany");
    }
    ASSERT_TRUE(ORVMapsList::saveToLocaleMaps(*map));
  }
  auto screen = open();
  std::vector<std::int64_t> expectedOutdated;
  // Walks the sections and their entries in the screen's own order, so expectedOutdated becomes
  // Munich, then Salzburg, and not the order of the cases, where Salzburg comes first.
  for (const auto& key : screen->mapManager()->mapsKeys()) {
    for (const auto& entry : screen->mapManager()->mapsDict().at(key)) {
      const auto map = ORVMapListRows::map(entry);
      for (const auto& c : cases) {
        if (c.id != map->mapId()) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map->outdated(), c.outdated);
        if (c.outdated) expectedOutdated.push_back(c.id);
      }
    }
  }
  EXPECT_EQ(ids(screen->outdatedMaps()), expectedOutdated) << "in list order";
  // Guards the comparison above, which would also hold for two empty lists if no installed map had
  // been found in the screen.
  EXPECT_EQ(expectedOutdated.size(), 2u);

  // The rows: an outdated map says so, a map the catalogue does not list
  // does not, and every map row has its detail button.
  auto& table = *screen->tableView();
  // The index paths below rest on this: section 0 holds Liechtenstein and section 1 Munich.
  ASSERT_EQ(table.numberOfSections(), 4);  // L, M, S, V
  auto unlisted = table.cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(unlisted);
  EXPECT_EQ(unlisted->textLabel()->text(), "Liechtenstein");
  EXPECT_EQ(unlisted->detailTextLabel()->text(), "Liechtenstein") << "not outdated, not \"LI\"";
  EXPECT_NE(unlisted->detailTextLabel()->textColor(),
            ORVRootMapsTableViewController::outdatedColor());
  EXPECT_EQ(unlisted->accessoryType(), ui::TableViewCellAccessoryType::DetailDisclosureButton);
  auto munich = table.cellForRowAtIndexPath({1, 0});
  ASSERT_TRUE(munich);
  // Munich's state was emptied above, so only the country follows the mark.
  EXPECT_EQ(munich->detailTextLabel()->text(), "(Outdated Map) Germany")
      << "no comma for a state without a name";
  EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, 0), 0.0);
  snapshot("my-maps-outdated-and-unlisted");

  // The toolbar's first item updates them all; with none outdated it is the logo.
  ASSERT_FALSE(screen->toolbarItems().empty());
  EXPECT_EQ(screen->toolbarItems().front()->title(), "Update all outdated Guides");
  // The items are set on the screen although the navigation controller keeps its toolbar hidden.
  EXPECT_TRUE(navigation->isToolbarHidden());
  for (const auto& c : cases) {
    // Removes Salzburg and Munich from the storage directly, which leaves Liechtenstein and
    // Vienna. The screen does not take part in this, so it has to be reloaded before its outdated
    // maps are checked.
    if (c.outdated) ORVMapsList::deleteFromLocalMapsWithMapID(c.id);
  }
  screen->reloadDataFromDB();
  EXPECT_TRUE(screen->outdatedMaps().empty());
  ASSERT_EQ(screen->toolbarItems().size(), 3u) << "the logo, a space and the phone's settings";
  EXPECT_TRUE(screen->toolbarItems().front()->customView());
}

// --- Update questions -------------------------------------------------------------------------

TEST_F(MyMapsTest, TheUpdateQuestionsAndTheirAnswers) {
  install("salzburg", kSalzburgMapId, 40, "Salzburg");              // outdated: offered 47
  install("grossglockner", kGrossglocknerId, 29, "Grossglockner");  // a new download
  install("vienna", kViennaMapId, 45, "Vienna");                    // current
  // One tap and its answer. A tag of 0 goes with an empty answer, since no alert is there to
  // press.
  struct Case {
    std::int64_t id;
    int tag;  // 0: no question
    std::string answer;
    bool opens;
    bool downloads;
  };
  // The two questions differ in what Later means: Salzburg opens in its old version, while
  // Grossglockner stays closed. Yes opens neither and starts the download. As that download fails,
  // the installed maps stay as they are for the cases that follow.
  const std::vector<Case> cases = {
      {kViennaMapId, 0, "", true, false},
      {kSalzburgMapId, ORVMyMapsTableViewController::kUpdateQuestionTag, "Later", true, false},
      {kSalzburgMapId, ORVMyMapsTableViewController::kUpdateQuestionTag, "Yes", false, true},
      {kGrossglocknerId, ORVMyMapsTableViewController::kForcedUpdateQuestionTag, "Later", false,
       false},
      {kGrossglocknerId, ORVMyMapsTableViewController::kForcedUpdateQuestionTag, "Yes", false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.answer);
    opened.clear();
    // Removed for every case, so that finding the key afterwards proves that this case's answer
    // wrote it.
    base::UserDefaults::standard().removeObjectForKey(
        ORVRootMapsTableViewController::kLastMapUpdateKey);
    auto screen = open();
    const auto& keys = screen->mapManager()->mapsKeys();
    // Section -1 stands for not found and is caught by the assertion after the loop, before a row
    // is tapped.
    ui::IndexPath row{-1, 0};
    for (int s = 0; s < static_cast<int>(keys.size()); ++s) {
      // Looking at the first entry is enough, because the three maps begin with G, S and V and so
      // have a section each.
      const auto map = ORVMapListRows::map(screen->mapManager()->mapsDict().at(keys[s]).front());
      if (map->mapId() == c.id) row = {s, 0};
    }
    ASSERT_GE(row.section, 0);
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), row));
    ui::testing::pump();
    const auto alert = ui::testing::topAlert();
    if (c.tag == 0) {
      EXPECT_FALSE(alert);
    } else {
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->tag(), c.tag);
      EXPECT_EQ(alert->title(), "There is an updated version of the " +
                                    installed(c.id)->name_localized().value_or("") +
                                    " map available. Do you want to download it now?");
      EXPECT_EQ(alert->message(), "");
      EXPECT_EQ(alert->buttonTitleAtIndex(0), "Later");
      EXPECT_EQ(alert->buttonTitleAtIndex(1), "Yes");
      EXPECT_EQ(screen->waitingMap()->mapId(), c.id);
      ASSERT_TRUE(ui::testing::pressAlertButton(*alert, c.answer));
      ui::testing::pump();
    }
    EXPECT_EQ(opened, c.opens ? std::vector<std::int64_t>{c.id} : std::vector<std::int64_t>{});
    if (c.opens) {
      EXPECT_EQ(activeId(), c.id);
    }
    // The date of the last update question is stored for one case in five, the ordinary question
    // answered with Later. The forced question leaves the key absent with either answer.
    EXPECT_EQ(base::UserDefaults::standard()
                  .objectForKey(ORVRootMapsTableViewController::kLastMapUpdateKey)
                  .has_value(),
              c.tag == ORVMyMapsTableViewController::kUpdateQuestionTag && c.answer == "Later");
    // May be null when nothing is being downloaded, which the next check counts as no download of
    // this map.
    const auto download = screen->dlController()->downloadMap();
    EXPECT_EQ(download && download->mapId() == c.id, c.downloads);
    if (c.downloads) {
      EXPECT_TRUE(screen->dlController()->abortBeforeContinueMapDownloadDialog());
      // Nothing is served: the download fails with an alert. The progress
      // alert is on screen at once, so the wait is for the download's end;
      // a download left running would show its failure in a later case.
      const auto controller = screen->dlController();
      EXPECT_TRUE(ui::testing::pumpUntil(
          [&] {
            const auto top = ui::testing::topAlert();
            return !controller->downloadMap() && top &&
                   top->tag() != ORVDownloadController::kMapProgressAlertTag;
          },
          30));
      const auto failure = ui::testing::topAlert();
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->buttonTitleAtIndex(0), "Ok");
    }
    // Closes alerts until none is left, since one may lie under another. A leftover would be taken
    // for the next case's question, or break the case that expects none.
    while (const auto left = ui::testing::topAlert()) {
      left->dismissWithClickedButtonIndexAnimated(left->cancelButtonIndex(), false);
      ui::testing::pump();
    }
    window.reset();
    ui::testing::pump();
  }
}

// --- Opening a map ----------------------------------------------------------------------------

TEST_F(MyMapsTest, AnOpenedMapShowsAtItsSavedPlaceOrItsCentre) {
  useTablet(true);
  auto vienna = install("vienna", kViennaMapId, 45, "Vienna");
  const device::Coordinate centre = installed(kViennaMapId)->center();
  // The map's centre lies south of its middle: at zoom 12 the tablet's view
  // centred near it reaches past the southern edge, and opens settled onto
  // the map, north of the saved place.
  struct Case {
    // A latitude of 0 stands for no saved place. lastZoom is what was saved, zoom what the map
    // must open with.
    double lastLatitude;
    float lastZoom;
    double zoom;
    bool pastTheEdge = false;
  };
  // Saved zooms of 12, 16 and 18 are kept, while 11 and 19 both give 13, not the nearest zoom that
  // is kept. Without a saved place the saved 15 is ignored too, and the map opens at 13.
  for (const Case c :
       {Case{0, 15, 13}, Case{centre.latitude + 0.001, 11, 13},
        Case{centre.latitude + 0.001, 19, 13}, Case{centre.latitude + 0.001, 16, 16},
        Case{centre.latitude + 0.001, 12, 12, true}, Case{centre.latitude + 0.001, 18, 18}}) {
    SCOPED_TRACE(std::to_string(c.lastLatitude) + " zoom " + std::to_string(c.lastZoom));
    auto saved = installed(kViennaMapId);
    saved->setLastLatitude(c.lastLatitude);
    // Set even when the latitude is 0. The longitude expected in that case is the centre's, which
    // shows that a latitude of 0 discards the whole saved place.
    saved->setLastLongitude(centre.longitude + 0.001);
    saved->setLastZoom(c.lastZoom);
    // Stored before the list is created, as the tap below has to find the place among the
    // installed maps.
    ASSERT_TRUE(ORVMapsList::saveCoords(*saved));

    // Each case starts as a fresh map screen without a map.
    ORVMapViewController::resetProcessFlagsForTesting();
    ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
    auto mapScreen = ORVMapViewController::create();
    window = ui::testing::showInWindow(mapScreen);
    ui::testing::pump();
    auto screen = std::make_shared<ORVMyMapsTableViewController>();
    // On a tablet this existing map screen shows the map, with the list presented over it, so the
    // checks below read the zoom and place from mapScreen.
    screen->setMapViewPresentationDelegate(mapScreen);
    auto nav = std::make_shared<ui::NavigationController>(screen);
    mapScreen->presentViewControllerAnimatedCompletion(nav, false);
    ui::testing::pump();
    opened.clear();
    hotelResets = 0;
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
    ui::testing::pump();
    EXPECT_EQ(opened, std::vector<std::int64_t>{kViennaMapId});
    EXPECT_EQ(hotelResets, 1);
    EXPECT_EQ(activeId(), kViennaMapId);
    EXPECT_TRUE(screen->tableView()->indexPathForSelectedRow()) << "a tablet keeps the selection";
    ASSERT_TRUE(mapScreen->mapView());
    EXPECT_NEAR(mapScreen->mapView()->zoom(), c.zoom, 0.01);
    const device::Coordinate shown = mapScreen->mapView()->centerCoordinate();
    if (c.pastTheEdge) {
      const ORVMapTiledScrollView& view = *mapScreen->mapView();
      // The saved place is 0.001 degrees north of the centre, so the view must settle more than
      // 0.002 degrees north of the centre.
      EXPECT_GT(shown.latitude, c.lastLatitude + 1e-3);
      // The offset grows downwards, so its maximum means that the view is scrolled to the southern
      // end.
      EXPECT_NEAR(view.bounds().y, view.maximumContentOffset().y, 0.5) << "on the southern edge";
    } else {
      // The tolerance is a tenth of the 0.001 degrees between the saved place and the centre, so
      // one cannot pass for the other.
      EXPECT_NEAR(shown.latitude, c.lastLatitude == 0 ? centre.latitude : c.lastLatitude, 1e-4);
    }
    EXPECT_NEAR(shown.longitude, c.lastLatitude == 0 ? centre.longitude : centre.longitude + 0.001,
                1e-4);
    EXPECT_EQ(mapScreen->presentedViewController(), nav) << "the list stays open";
    window.reset();
    ui::testing::pump();
  }
  (void)vienna;
}

// A phone opens the map on a new map screen pushed over the list, and starts
// the location updates when the user asked for them at start.
TEST_F(MyMapsTest, APhoneOpensTheMapOnANewMapScreen) {
  install("vienna", kViennaMapId, 45, "Vienna");
  int locationStarts = 0;
  // Copies the current services, so the fixture's catalogue callback stays in place beside the new
  // one.
  auto services = ORVStoreServices::current();
  services.startUpdatingLocation = [&] { ++locationStarts; };
  ORVStoreServices::install(services);
  for (const bool searchLocation : {false, true}) {
    SCOPED_TRACE(searchLocation);
    base::UserDefaults::standard().setBool(ORVMyMapsTableViewController::kSearchLocationAtStartKey,
                                           searchLocation);
    locationStarts = 0;
    opened.clear();
    auto screen = open();
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
    ui::testing::pump();
    EXPECT_EQ(opened, std::vector<std::int64_t>{kViennaMapId});
    EXPECT_EQ(activeId(), kViennaMapId);
    // The cast gives null if the list is still on top, so this checks that a map screen was
    // pushed.
    EXPECT_TRUE(std::dynamic_pointer_cast<ORVMapViewController>(navigation->topViewController()));
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow()) << "a phone deselects the row";
    EXPECT_EQ(locationStarts, searchLocation ? 1 : 0);
    // Not set back between the passes: one opening makes it 1 after the first pass and 2 after the
    // second.
    EXPECT_EQ(hotelResets, searchLocation ? 2 : 1);
    window.reset();
    ui::testing::pump();
  }
}

// --- Deleting maps ----------------------------------------------------------------------------

TEST_F(MyMapsTest, ThePreviousRow) {
  // The screen is never shown. The test fills its map manager by hand, so the row is worked out
  // from the section sizes alone, without installed maps.
  auto screen = std::make_shared<ORVMyMapsTableViewController>();
  auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, 320, 480}, ui::TableViewStyle::Plain);
  const auto map = [] { return ORVMapListRows::entry(std::make_shared<ORVMap>()); };
  struct Case {
    std::vector<int> rows;  // per section
    ui::IndexPath row;
    std::optional<ui::IndexPath> previous;
  };
  // Within a section the row above is given, and from a section's first row the last row of the
  // section before: with sizes 3 and 1, {1, 0} gives {0, 2}. The first row of all stays {0, 0} if
  // its section has more rows, else it gives {1, 0}. That holds for a single row too, so the
  // result can name a section that does not exist. Negative indices give nothing.
  const std::vector<Case> cases = {
      {{2}, {0, 1}, ui::IndexPath{0, 0}},    {{1, 3}, {1, 0}, ui::IndexPath{0, 0}},
      {{3, 1}, {1, 0}, ui::IndexPath{0, 2}}, {{1, 1}, {0, 0}, ui::IndexPath{1, 0}},
      {{2, 1}, {0, 0}, ui::IndexPath{0, 0}}, {{1}, {0, 0}, ui::IndexPath{1, 0}},
      {{1}, {-1, 0}, std::nullopt},          {{1}, {0, -1}, std::nullopt},
  };
  for (const auto& c : cases) {
    ORVMapListDictionary dict;
    std::vector<std::string> keys;
    for (std::size_t s = 0; s < c.rows.size(); ++s) {
      keys.push_back(std::string(1, static_cast<char>('A' + s)));
      // Only the number of entries matters, so they all hold blank maps. Adding the first entry
      // also creates the section in the dictionary.
      for (int r = 0; r < c.rows[s]; ++r) dict[keys.back()].push_back(map());
    }
    // Dictionary and keys are set together, because the keys give the sections their order and are
    // used to look up the entries.
    screen->mapManager()->setMapsDict(dict);
    screen->mapManager()->setMapsKeys(keys);
    const auto previous = screen->tableViewPreviousRow(*table, c.row);
    EXPECT_EQ(previous.has_value(), c.previous.has_value()) << c.row.section << "," << c.row.row;
    // Reads the two values only if both exist; a mismatch has already been reported above.
    if (previous && c.previous) {
      EXPECT_EQ(previous->section, c.previous->section);
      EXPECT_EQ(previous->row, c.previous->row);
    }
  }
}

// On a tablet: deleting the active map opens the map of the row before it;
// deleting another map leaves the active one; deleting the only map centres
// the map screen on 0, 0.
TEST_F(MyMapsTest, ATabletDeletionKeepsOrReplacesTheActiveMap) {
  useTablet(true);
  struct Case {
    std::string what;
    std::int64_t active;
    ui::IndexPath deleted;
    std::int64_t activeAfter;
    bool opensAnother;
  };
  // Deleting Munich leads to Vienna, not Salzburg. The row before {0, 0} is given as {1, 0} when
  // its section empties, and once Munich is gone the sections are Salzburg 0 and Vienna 1, so {1,
  // 0} is Vienna.
  const std::vector<Case> cases = {
      {"the active last map: the row before", kViennaMapId, {2, 0}, kSalzburgMapId, true},
      {"the active first map: the next section's", kMunichMapId, {0, 0}, kViennaMapId, true},
      {"another map: the active stays", kViennaMapId, {1, 0}, kViennaMapId, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Installed again for each case, because the end of the loop removes all three.
    installThree();
    auto mapScreen = ORVMapViewController::create();
    window = ui::testing::showInWindow(mapScreen);
    ui::testing::pump();
    auto screen = std::make_shared<ORVMyMapsTableViewController>();
    screen->setMapViewPresentationDelegate(mapScreen);
    mapScreen->presentViewControllerAnimatedCompletion(
        std::make_shared<ui::NavigationController>(screen), false);
    ui::testing::pump();
    // Set once the screens are up and before the recorders are cleared, so that what they hold
    // afterwards comes from the deletion.
    ORVMapDatabasePool::sharedInstance()->setActiveMap(installed(c.active));
    opened.clear();
    analytics->events.clear();
    // Fetched before the deletion. Afterwards the same index path belongs to another map or to
    // none, while this pointer still gives the id and the log description.
    const auto deleted = ORVMapListRows::map(*screen->objectAtIndexPath(c.deleted));
    ASSERT_TRUE(ui::testing::deleteRow(*screen->tableView(), c.deleted));
    ui::testing::pump();
    EXPECT_FALSE(installed(deleted->mapId()));
    // Compares the whole list of matches, so a second report of the same deletion would fail as
    // well.
    EXPECT_EQ(
        analytics->matching("web:map_files|delete_map|"),
        std::vector<std::string>{"web:map_files|delete_map|" + deleted->logDescription() + "|-1"});
    EXPECT_EQ(activeId(), c.activeAfter);
    EXPECT_EQ(opened, c.opensAnother ? std::vector<std::int64_t>{c.activeAfter}
                                     : std::vector<std::int64_t>{});
    // Three sections become two, as a section that loses its only map goes with it.
    EXPECT_EQ(screen->tableView()->numberOfSections(), 2);
    window.reset();
    ui::testing::pump();
    // Leaves no map behind, so the next case starts from its own three and the part after the loop
    // really has a single one.
    for (const auto id : {kMunichMapId, kSalzburgMapId, kViennaMapId}) {
      ORVMapsList::deleteFromLocalMapsWithMapID(id);
    }
  }

  // The only map: no other opens, the map screen centres on 0, 0 and the
  // list shows the hint with its single arrow and no edit button.
  install("vienna", kViennaMapId, 45, "Vienna");
  ORVMapDatabasePool::sharedInstance()->setActiveMap(installed(kViennaMapId));
  // Held here because the screen gets it only as a weak pointer.
  auto presenter = std::make_shared<CentringMapScreen>();
  auto screen = open(presenter);
  // Checks that the edit button is there while a map is listed, so that its absence later is an
  // effect of the deletion.
  EXPECT_TRUE(screen->navigationItem()->leftBarButtonItem());
  opened.clear();
  ASSERT_TRUE(ui::testing::deleteRow(*screen->tableView(), {0, 0}));
  ui::testing::pump();
  ASSERT_EQ(presenter->centres.size(), 1u);
  EXPECT_EQ(presenter->centres[0].latitude, 0);
  EXPECT_EQ(presenter->centres[0].longitude, 0);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(activeId(), -1);
  EXPECT_EQ(screen->tableView()->numberOfSections(), 0);
  EXPECT_FALSE(screen->navigationItem()->leftBarButtonItem());
  // With maps in the list the inset is minus the hint's height, which keeps the hint above the
  // visible part; 0 brings it into view.
  EXPECT_EQ(screen->tableView()->contentInset().top, 0);
}

// On a phone nothing opens after a deletion; the active map stays unless
// it was the one deleted.
TEST_F(MyMapsTest, APhoneDeletionKeepsTheActiveMapUnlessItWasDeleted) {
  // Vienna is the active map in both passes. The first deletes Salzburg beside it, the second
  // Vienna itself.
  for (const auto deletedId : {kSalzburgMapId, kViennaMapId}) {
    SCOPED_TRACE(deletedId);
    install("salzburg", kSalzburgMapId, 47, "Salzburg");
    install("vienna", kViennaMapId, 45, "Vienna");
    ORVMapDatabasePool::sharedInstance()->setActiveMap(installed(kViennaMapId));
    auto screen = open(std::make_shared<RecordingSideMenu>());
    ASSERT_EQ(screen->tableView()->numberOfSections(), 2);
    EXPECT_EQ(screen->tableView()->contentInset().top, -screen->hintView()->frame().height)
        << "the hint lies above the list";
    opened.clear();
    // Salzburg is in section 0 and Vienna in section 1, by their initials.
    ASSERT_TRUE(
        ui::testing::deleteRow(*screen->tableView(), {deletedId == kSalzburgMapId ? 0 : 1, 0}));
    ui::testing::pump();
    EXPECT_EQ(activeId(), deletedId == kViennaMapId ? -1 : kViennaMapId);
    EXPECT_TRUE(opened.empty());
    // Only the list is on the stack, so no map screen was pushed.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    window.reset();
    ui::testing::pump();
    ORVMapsList::deleteFromLocalMapsWithMapID(kSalzburgMapId);
    ORVMapsList::deleteFromLocalMapsWithMapID(kViennaMapId);
  }
}

// --- Appearing --------------------------------------------------------------------------------

// With nothing installed the first appearance in the process opens the
// catalogue (pushed on a tablet, presented on a phone); later appearances,
// also of new lists, do not.
TEST_F(MyMapsTest, TheFirstEmptyAppearanceOpensTheCatalogueOnce) {
  for (const bool tablet : {true, false}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    useTablet(tablet);
    // Gives the phone pass a first appearance of its own; otherwise the tablet pass would have
    // used up the only one.
    ORVMyMapsTableViewController::resetProcessFlagsForTesting();
    catalogues.clear();
    auto screen = open();
    ui::testing::pump();
    ASSERT_EQ(catalogues.size(), 1u);
    if (tablet) {
      EXPECT_EQ(navigation->topViewController(), catalogues[0]);
      // The list has to be back on top before the hint is checked, by the back button here and by
      // dismissing on a phone.
      ASSERT_TRUE(ui::testing::tapBackButton(*navigation));
      ui::testing::pump();
      EXPECT_EQ(navigation->topViewController(), screen);
    } else {
      // On a phone the catalogue comes inside a navigation controller of its own, so it is looked
      // up one level deeper.
      const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(
          navigation->presentedViewController());
      ASSERT_TRUE(presented);
      EXPECT_EQ(presented->topViewController(), catalogues[0]);
      screen->dismissViewControllerAnimatedCompletion(false);
      ui::testing::pump();
    }
    EXPECT_EQ(screen->hintArrowView()->image().isNull(), false);
    EXPECT_EQ(screen->tableView()->contentInset().top, 0);
    window.reset();
    // A new list with still nothing installed: only the process flag keeps it from opening the
    // catalogue a second time.
    open();
    ui::testing::pump();
    EXPECT_EQ(catalogues.size(), 1u) << "once per process";
    window.reset();
    ui::testing::pump();
  }
}

// Sending needs consent and an inventory not yet reported. It happens while the list appears, so
// both defaults are set before the screen is opened.
TEST_F(MyMapsTest, TheInventoryIsSentOnceAndOnlyWithConsent) {
  install("salzburg", kSalzburgMapId, 47, "Salzburg");
  install("vienna", kViennaMapId, 45, "Vienna");
  struct Case {
    bool consent;
    bool reported;
    std::size_t events;
  };
  // The case that sends comes last and expects two events, one for each installed map. The others
  // lack consent or are already marked as reported.
  for (const Case c : {Case{false, false, 0}, Case{true, true, 0}, Case{true, false, 2}}) {
    SCOPED_TRACE(std::to_string(c.consent) + std::to_string(c.reported));
    auto& defaults = base::UserDefaults::standard();
    defaults.setBool(ORVMyMapsTableViewController::kUsageTrackingKey, c.consent);
    defaults.setBool(ORVMyMapsTableViewController::kInventoryReportedKey, c.reported);
    analytics->events.clear();
    auto screen = open();
    const auto sent = analytics->matching("web:map_files|map_in_inventory|");
    EXPECT_EQ(sent.size(), c.events);
    if (c.events == 2) {
      // The events follow the list's order, so Salzburg comes before Vienna.
      EXPECT_EQ(sent[0], "web:map_files|map_in_inventory|" +
                             installed(kSalzburgMapId)->logDescription() + "|-1");
      EXPECT_TRUE(defaults.boolForKey(ORVMyMapsTableViewController::kInventoryReportedKey));
      // Lets the same screen appear again without clearing the events, so a count that stays at 2
      // means that nothing more was sent.
      screen->viewWillAppear(false);
      EXPECT_EQ(analytics->matching("web:map_files|map_in_inventory|").size(), 2u) << "once";
    }
    window.reset();
    ui::testing::pump();
  }
}

}  // namespace
}  // namespace storetest
