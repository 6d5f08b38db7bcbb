// The downloadable-maps catalogue driven as a user does, on a phone and a
// tablet: the level each filter opens (no states, 10 and 11 maps), titles
// and bar buttons, the index jump and no index beside a short list, each
// country's flag, headers with 5 and 6 sections, the
// tablet's search at lengths 0, 1 and 2 with the nine-map rule and late
// results, each pop-up once (the partner one holding back the invitation),
// the rows' selection and the download controller's answers; snapshots
// under build/test-output/store.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "booking/ORVThirdPartyPromoManager.h"
#include "catalogue/ListsTestSupport.h"
#include "catalogue/MapServerFixture.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapLoading.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"
#include "citygen/CatalogueDescription.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPromoWindow.h"
#include "places/ORVExtendedSearchThread.h"
#include "places/ORVHubMapSearchService.h"
#include "places/ui/ORVSearchBar.h"
#include "platform/base/Clock.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "store/ORVDownloadMapsTableViewController.h"
#include "store/ORVMapListRows.h"
#include "store/ORVSectionIndexView.h"
#include "store/ORVStoreServices.h"
#include "store/StoreTestSupport.h"
#include "support/BuildPaths.h"
#include "support/ScreenTexts.h"
#include "support/TempDir.h"

namespace {

using Catalogue = ORVDownloadMapsTableViewController;
using Strings = std::vector<std::string>;
using ::testing::Contains;
using ::testing::IsSupersetOf;

// The catalogue searches, recorded; the test delivers their results.
class DmFakeSearch final : public ORVCatalogueSearch {
 public:
  void setDelegate(std::weak_ptr<ORVSearchThreadDelegate> delegate) override {
    // Held weakly, so the fake does not keep a screen alive. Once the screen is gone, or has taken
    // its delegate back, the deliver methods do nothing.
    delegate_ = std::move(delegate);
  }
  void setCountry(std::optional<std::string> country) override {
    // "-" records a search without a country, which keeps it apart from a country id such as "DE"
    // in the same list.
    countries.push_back(country.value_or("-"));
  }
  // Both kinds of search go into one list with a prefix, so a test can check their order as well
  // as their texts: "map Po" followed by "place Po" means that the place search came after the map
  // search.
  void performSearchMap(std::string text) override { asked.push_back("map " + text); }
  void performSearchPlaceInMap(std::string text) override { asked.push_back("place " + text); }

  std::shared_ptr<ORVSearchThreadDelegate> delegate() const { return delegate_.lock(); }
  void deliverMaps(const ORVSectionedList<ORVMap>& sections) {
    // The delivery runs straight through on the caller's stack, so a test can check the screen on
    // the next line. The locked pointer keeps the delegate alive until the call returns.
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

// `count` catalogue-like maps named "Map 1", "Map 2", ... under "M".
ORVSectionedList<ORVMap> dmFoundMaps(int count) {
  // The section "M" comes into being with its first map, so a count of 0 gives a result without
  // sections, not one with an empty section.
  ORVSectionedList<ORVMap> sections;
  for (int i = 1; i <= count; ++i) {
    auto map = std::make_shared<ORVMap>();
    // Ids run from 1001 up, so three maps get 1001, 1002 and 1003. They stay apart from the small
    // ids of the sample catalogue's Austrian maps, such as 1 and 2.
    map->setMapId(1000 + i);
    map->setName("Map " + std::to_string(i));
    map->setName_localized("Map " + std::to_string(i));
    map->setVersion(46);
    map->setCountryNameLocalized(std::string("Portugal"));
    sections["M"].push_back(map);
  }
  return sections;
}

// Builds a place result whose `order` decides its rank in the list. The id stands both in the hit
// and in its map, and the two must agree; a test that needs a real catalogue map puts it in `map`
// afterwards.
std::shared_ptr<ORVHubMapSearchResult> dmPlaceHit(const std::string& place, double order,
                                                  const std::string& mapName) {
  auto hit = std::make_shared<ORVHubMapSearchResult>();
  hit->displayName = place;
  hit->stateCountry = "Porto, Portugal";
  hit->order = order;
  hit->mapId = 9001;
  hit->map = std::make_shared<ORVMap>();
  hit->map->setMapId(9001);
  hit->map->setName(mapName);
  hit->map->setName_localized(mapName);
  hit->map->setVersion(46);
  hit->map->setCountryNameLocalized(std::string("Portugal"));
  return hit;
}

// A plain screen that stands for the map detail.
class DmDetailScreen final : public ui::ViewController {
 public:
  explicit DmDetailScreen(ORVMapDetailRequest request) : request(std::move(request)) {}
  // Keeps the request it was opened with, so a test can read which map the selection handed over.
  ORVMapDetailRequest request;
};

// Runs the real catalogue screen inside a navigation controller, with the detail screen and the
// search replaced by recording ones. A test sets the device and the flags first, then calls show()
// for the root level, and reaches deeper levels by selecting rows found by name. The helpers turn
// the rows and headers into short strings, so that a whole level can be compared at once.
class CatalogueScreenTest : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Starts from the services that the base class has put in place and changes two of them. The
    // base SetUp must therefore run first, and the install call must follow the changes, since it
    // hands the edited set over.
    ORVStoreServices services = ORVStoreServices::current();
    services.mapDetailScreen = [](const ORVMapDetailRequest& request) {
      return std::make_shared<DmDetailScreen>(request);
    };
    services.downloadMapsScreen = [] { return std::make_shared<Catalogue>(); };
    ORVStoreServices::install(std::move(services));
    Catalogue::resetConstantListsForTesting();
    Catalogue::setCatalogueSearch(search_);
    useIdiom(ui::UserInterfaceIdiom::Phone);
  }
  void TearDown() override {
    // Lets go of the screens before the shared promotion and persistence objects are reset, so
    // that no screen held by this fixture is still there when they go. The base class, set up
    // first, is taken down last.
    navigation_.reset();
    ORVHubThirdPartyPromo::resetSharedInstanceForTesting();
    ORVHubPersistController::resetSharedInstanceForTesting();
    Catalogue::setCatalogueSearch(nullptr);
    Catalogue::resetConstantListsForTesting();
    StoreTest::TearDown();
  }

  void useIdiom(ui::UserInterfaceIdiom idiom) {
    // To be called before show(). The catalogue's static lists are reset with the device because
    // they depend on it: the index has 26 titles on a phone and 27 on a tablet, and a loop over
    // both devices must not carry one over to the other.
    useTablet(idiom == ui::UserInterfaceIdiom::Pad);
    Catalogue::resetConstantListsForTesting();
  }

  // The web events and page views recorded, in order.
  Strings events() const { return analytics->matching("web:"); }
  Strings pages() const { return analytics->matching("page:"); }

  // The partner application's download link among the program's settings.
  void withPartnerLink() {
    const std::string path = base::files::join(resourcesDirectory(), "Info.json");
    // An absent file counts as an empty object; otherwise the other settings in the file are kept
    // and just two keys are added or replaced.
    auto info = nlohmann::json::parse(base::files::readFile(path).value_or("{}"));
    info["PROMOTED_APP_SCHEME"] = "partnerapp";
    info["PROMOTED_APP_DOWNLOAD_LINK"] = "https://partner.test/get";
    // The file must be written before the shell is configured below, so that the new settings are
    // there to be read. A failed assertion here leaves only this helper; the calling test goes on
    // with the failure recorded.
    ASSERT_TRUE(base::files::writeFileAtomically(path, info.dump()));
    configureShell(cataloguetest::kMultiCityBundleId);
    useCatalogue(storetest::storeCatalogue());
  }

  // A catalogue level in its own navigation controller, on screen.
  std::shared_ptr<Catalogue> show(std::shared_ptr<ORVMapCountry> country = nullptr,
                                  std::shared_ptr<ORVMapState> state = nullptr,
                                  std::shared_ptr<ORVMapType> type = nullptr) {
    // With three nulls this is the root level. Country, state and type are set before the screen
    // is shown, since they decide which rows it loads. The assignment to `navigation_` also drops
    // the fixture's hold on an earlier stack.
    auto screen = std::make_shared<Catalogue>();
    screen->setCountry(std::move(country));
    screen->setState(std::move(state));
    screen->setMaptype(std::move(type));
    navigation_ = showInNavigation(screen);
    return screen;
  }

  // The first row object of that kind whose localised name is `name` on the screen.
  static ORVMapListEntry rowNamed(Catalogue& screen, const std::string& name) {
    // Walks the dictionary, not the displayed key order, so for a name that occurs twice the
    // dictionary's order decides which row is found.
    for (const auto& [key, rows] : screen.mapManager()->mapsDict()) {
      for (const auto& row : rows) {
        if (nameOf(row) == name) return row;
      }
    }
    // Records a failure without ending the test, as a function with a return value cannot use
    // ASSERT. The caller goes on with an empty entry.
    ADD_FAILURE() << "no row " << name;
    return ORVMapListEntry{};
  }
  static std::string nameOf(const ORVMapListEntry& row) {
    // Tries the row kinds one after the other. "?" means a known kind without a name, while a
    // bracketed word marks a row that has no name of its own, so neither can pass for a real
    // title.
    if (const auto map = ORVMapListRows::map(row)) return map->name_localized().value_or("?");
    if (const auto country = ORVMapListRows::country(row)) {
      return country->name_localized().value_or("?");
    }
    if (const auto state = ORVMapListRows::state(row)) return state->name_localized().value_or("?");
    if (const auto type = ORVMapListRows::mapType(row)) return type->name_localized().value_or("?");
    if (const auto hit = ORVMapListRows::placeHit(row)) return hit->displayName.value_or("?");
    if (ORVMapListRows::loading(row)) return "[loading]";
    if (ORVMapListRows::kindOf(row) == ORVMapListRows::Kind::kNearest) return "[nearby]";
    return "[?]";
  }
  // "key: name, name" per section, in display order.
  static Strings sections(Catalogue& screen) {
    Strings out;
    const auto& manager = *screen.mapManager();
    // The keys give the display order and the dictionary gives the rows. Vienna under "V" becomes
    // "V: Vienna," and then, with the last comma cut, "V: Vienna". A section without rows stays as
    // its key and colon, as in "{NAME}:".
    for (const auto& key : manager.mapsKeys()) {
      std::string line = key + ":";
      const auto found = manager.mapsDict().find(key);
      if (found != manager.mapsDict().end()) {
        for (const auto& row : found->second) line += " " + nameOf(row) + ",";
      }
      if (line.back() == ',') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  static std::shared_ptr<ORVMapCountry> countryNamed(Catalogue& screen, const std::string& name) {
    return ORVMapListRows::country(rowNamed(screen, name));
  }

  static Strings headers(Catalogue& screen, ui::TableView& table) {
    // Asks the screen as the table would. "(none)" stands for no header at all, which differs from
    // the empty title that the tablet's nearby section returns. The table is a parameter because
    // the search results have a table of their own.
    Strings out;
    const int count = static_cast<int>(screen.mapManager()->mapsKeys().size());
    for (int section = 0; section < count; ++section) {
      out.push_back(screen.tableViewTitleForHeaderInSection(table, section).value_or("(none)"));
    }
    return out;
  }

  // The promotion windows, open or closed; the partner's promotion is of the
  // kind that has texts (its application store).
  void promotionWindows(bool partnerOpen, bool inviteOpen) {
    // The two flags decide which windows are open. The kind of promotion is set even when the
    // partner's window is closed, so the cases differ in the flags alone.
    thirdPartyPromo = partnerOpen;
    freeAppPromo = inviteOpen;
    ORVThirdPartyPromo kind;
    kind.promotype = ORVThirdPartyPromoManager::kPartnerStorePromotion;
    ORVHubThirdPartyPromo::sharedInstance()->setValues(kind);
  }

  // Every test gets a new fixture and so an empty record, but cases looped over inside one test
  // share this object and must clear `asked` themselves.
  std::shared_ptr<DmFakeSearch> search_ = std::make_shared<DmFakeSearch>();
  std::shared_ptr<ui::NavigationController> navigation_;
};

// --- Levels --------------------------------------------------------------------------

TEST_F(CatalogueScreenTest, TheFilterChoosesTheLevelAndItsTitle) {
  struct Case {
    const char* label;
    ui::UserInterfaceIdiom idiom;
    // Rows to tap from the root, in order.
    Strings path;
    std::string title;
    Strings sections;
  };
  const auto phone = ui::UserInterfaceIdiom::Phone;
  const auto tablet = ui::UserInterfaceIdiom::Pad;
  const Strings countries = {"A: Austria", "F: France",   "G: Germany",      "J: Japan",
                             "K: Kosovo",  "P: Portugal", "U: United States"};
  // The nearby row lives under an empty key, hence the line that begins with the colon; it comes
  // before the countries.
  Strings tabletRoot = {": [nearby]"};
  tabletRoot.insert(tabletRoot.end(), countries.begin(), countries.end());
  const Strings types = {"allmaps: All Maps", "maptypes: City maps, Hiking maps"};
  const std::string caTrails =
      "C: CA Trails 1 hiking map, CA Trails 2 hiking map, CA Trails 3 hiking map";
  const std::string nyTrails =
      "N: NY Trails 1 hiking map, NY Trails 2 hiking map, NY Trails 3 hiking map";
  // The limit lies between 10 and 11 maps. New York has 1 + 1 + 1 + 4 + 1 + 1 + 1 = 10 and lists
  // them directly; California has 3 + 1 + 1 + 1 + 1 + 4 = 11 of two types and first asks for the
  // type. Austria also has two types, but with 3 maps it goes straight to them.
  const std::vector<Case> cases = {
      {"phone root", phone, {}, "Download Guides", countries},
      {"tablet root with the nearby row", tablet, {}, "Download Guides", tabletRoot},
      {"states, one without a row of its own",
       phone,
       {"Germany"},
       "Germany",
       {"allmaps: All Maps", "B: Bavaria, Berlin", "N: NW"}},
      {"no states, 3 maps: the maps",
       phone,
       {"Austria"},
       "Austria",
       {"G: Grossglockner hiking map", "S: Salzburg", "V: Vienna"}},
      {"a state of 11 maps of two types: the types",
       phone,
       {"United States", "California"},
       "California",
       types},
      {"a state of 10 maps: the maps",
       phone,
       {"United States", "New York"},
       "New York",
       {"A: Albany", "B: Buffalo", "I: Ithaca",
        "N: NY Trails 1 hiking map, NY Trails 2 hiking map, NY Trails 3 hiking map, New York City",
        "R: Rochester", "S: Syracuse", "Y: Yonkers"}},
      {"a state of 2 maps",
       phone,
       {"Germany", "Bavaria"},
       "Bavaria",
       {"B: Bavarian Alps hiking map", "M: Munich"}},
      {"all maps of a country: its types",
       phone,
       {"United States", "All Maps"},
       "United States",
       types},
      {"a type under all maps",
       phone,
       {"United States", "All Maps", "Hiking maps"},
       "Hiking maps - United States",
       {caTrails, nyTrails}},
      {"a type of a state",
       phone,
       {"United States", "California", "Hiking maps"},
       "Hiking maps - California",
       {caTrails}},
      {"all types of a state",
       phone,
       {"United States", "California", "All Maps"},
       "California",
       {caTrails, "F: Fresno", "L: Los Angeles", "M: Monterey", "O: Oakland",
        "S: Sacramento, San Diego, San Francisco, Santa Barbara"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    useIdiom(c.idiom);
    auto screen = show();
    for (const auto& name : c.path) {
      // The row is looked up on the screen reached so far, so `path` reads as a user's taps.
      // Pumping lets the push finish before the top screen is read.
      screen->handleSelection(rowNamed(*screen, name));
      ui::testing::pump();
      // The cast gives null if the tap opened something other than a catalogue level, and the
      // assertion then names the step that went astray.
      screen = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
      ASSERT_TRUE(screen) << name;
    }
    EXPECT_EQ(screen->title(), c.title);
    EXPECT_EQ(sections(*screen), c.sections);
    EXPECT_EQ(screen->orv_nameForScreenTracking(), "Country List");
  }
}

TEST_F(CatalogueScreenTest, TheBarButtonsAndTheSearchBarFollowTheDeviceAndTheLevel) {
  struct Case {
    const char* label;
    ui::UserInterfaceIdiom idiom;
    bool root;
    std::optional<ui::BarButtonSystemItem> left;
    std::optional<ui::BarButtonSystemItem> right;
    bool searchBar;
    std::string placeholder;
  };
  const auto phone = ui::UserInterfaceIdiom::Phone;
  const auto tablet = ui::UserInterfaceIdiom::Pad;
  const std::vector<Case> cases = {
      {"phone root", phone, true, std::nullopt, ui::BarButtonSystemItem::Refresh, false, ""},
      {"tablet root", tablet, true, ui::BarButtonSystemItem::Refresh, ui::BarButtonSystemItem::Done,
       true, "Search city or place"},
      {"tablet country", tablet, false, std::nullopt, ui::BarButtonSystemItem::Done, true,
       "Search Germany"},
      {"phone country", phone, false, std::nullopt, std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    useIdiom(c.idiom);
    auto screen = show();
    if (!c.root) {
      screen->handleSelection(rowNamed(*screen, "Germany"));
      ui::testing::pump();
      screen = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
      ASSERT_TRUE(screen);
    }
    const auto item = screen->navigationItem();
    const auto left = item->leftBarButtonItem();
    const auto right = item->rightBarButtonItem();
    if (c.left) {
      ASSERT_TRUE(left);
      EXPECT_EQ(left->systemItem(), c.left);
    } else if (left) {
      // A phone's root does have a left button, the menu. This table speaks only of system items,
      // so here it is enough that the button is not Refresh; the menu button has its own test.
      EXPECT_FALSE(left->systemItem() == ui::BarButtonSystemItem::Refresh);
    }
    if (c.right) {
      ASSERT_TRUE(right);
      EXPECT_EQ(right->systemItem(), c.right);
    } else {
      EXPECT_FALSE(right);
    }
    // The bar must be in the table's header as well as known to the screen: a bar created but not
    // installed, or a header without a bar, fails one of the two lines.
    EXPECT_EQ(screen->tableView()->tableHeaderView() != nullptr, c.searchBar);
    EXPECT_EQ(screen->tableSearchBar() != nullptr, c.searchBar);
    if (c.searchBar) {
      EXPECT_EQ(screen->tableSearchBar()->placeholder(), c.placeholder);
    }
    EXPECT_TRUE(screen->tableView()->alwaysBounceVertical());
  }
}

TEST_F(CatalogueScreenTest, DoneOnATabletPopsToTheRoot) {
  useIdiom(ui::UserInterfaceIdiom::Pad);
  auto root = show();
  root->handleSelection(rowNamed(*root, "Germany"));
  ui::testing::pump();
  auto states = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  ASSERT_TRUE(states);
  states->handleSelection(rowNamed(*states, "Bavaria"));
  ui::testing::pump();
  // The root, Germany's states and Bavaria's maps. With two levels above the root, popping to the
  // root can be told from popping a single level, which would leave 2.
  ASSERT_EQ(navigation_->viewControllers().size(), 3u);
  auto types = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  ASSERT_TRUE(types && types->navigationItem()->rightBarButtonItem());
  ASSERT_TRUE(ui::testing::tapBarItem(*types->navigationItem()->rightBarButtonItem()));
  ui::testing::pump();
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

TEST_F(CatalogueScreenTest, WithoutACatalogueTheRootShowsNothingNotEvenTheNearbyRow) {
  useIdiom(ui::UserInterfaceIdiom::Pad);
  // Closed before the file is removed: on POSIX systems an open database stays readable after its
  // file is deleted, and the level would still find its rows.
  ORVMapCatalogue::closeDBDownload();
  std::filesystem::remove(cataloguePath());
  auto screen = show();
  EXPECT_TRUE(sections(*screen).empty());
}

TEST_F(CatalogueScreenTest, TheRefreshButtonRefreshesTheCatalogueAndTheLevelKeepsItsList) {
  // The refreshed catalogue lacks the United States.
  serve("/indexed/v6/LumivoDownloadList_60.sqlite",
        cataloguetest::catalogueFile(cataloguetest::sampleCatalogue(), scratch));
  auto screen = show();
  // Taken before the refresh, to compare with the same screen afterwards: the open level must keep
  // its rows even though the catalogue beneath it has changed.
  const Strings level = sections(*screen);
  const auto refresh = screen->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(refresh);
  ASSERT_TRUE(ui::testing::tapBarItem(*refresh));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Update the list of available maps now (requires Internet)?");
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Update"));
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] {
        // The overlay must exist and have left its parent view. Before it is created the condition
        // is false, so the wait cannot end before the refresh has begun.
        const auto overlay = screen->dlController()->activityIndicatorView();
        return overlay && !overlay->view()->superview();
      },
      20));
  EXPECT_FALSE(ui::testing::topAlert());
  EXPECT_EQ(sections(*screen), level);
  // A level opened afterwards reads the refreshed catalogue.
  auto again = show();
  // The last section was "U: United States" before; with that country gone from the new catalogue,
  // "P" closes the list.
  EXPECT_EQ(sections(*again).back(), "P: Portugal");
}

TEST_F(CatalogueScreenTest, APhonesRootLevelHasTheMenuButtonAndADeeperOneNone) {
  auto root = show();
  // Asks for the list of left items, not the single one, and only whether it is empty: what the
  // menu button looks like is left open.
  EXPECT_FALSE(root->navigationItem()->leftBarButtonItems().empty());
  root->handleSelection(rowNamed(*root, "Austria"));
  ui::testing::pump();
  auto maps = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  ASSERT_TRUE(maps);
  EXPECT_TRUE(maps->navigationItem()->leftBarButtonItems().empty());
}

// --- Index and headers --------------------------------------------------------------

TEST_F(CatalogueScreenTest, TheIndexJumpsByPositionNotToTheLetterAnywhere) {
  struct Case {
    const char* label;
    ui::UserInterfaceIdiom idiom;
    std::string title;
    int section;
  };
  const auto phone = ui::UserInterfaceIdiom::Phone;
  const auto tablet = ui::UserInterfaceIdiom::Pad;
  // New York's maps: "A", "B", "I", "N", "R", "S", "Y".
  const std::vector<Case> cases = {
      {"A at position 0 finds A", phone, "A", 0},
      {"B at position 1 finds B", phone, "B", 1},
      {"C at position 2 finds no C below section 2 and falls back to B", phone, "C", 1},
      {"I at position 8 is looked for from the last section down", phone, "I", 2},
      {"T falls back to S", phone, "T", 5},
      {"Z falls back to Y", phone, "Z", 6},
      {"tablet: the search entry", tablet, "{search}", 0},
      {"tablet: A at position 1 finds A below", tablet, "A", 0},
      {"tablet: B at position 2", tablet, "B", 1},
      {"tablet: N at position 14", tablet, "N", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    useIdiom(c.idiom);
    auto root = show();
    root->handleSelection(rowNamed(*root, "United States"));
    ui::testing::pump();
    auto states = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
    ASSERT_TRUE(states);
    states->handleSelection(rowNamed(*states, "New York"));
    ui::testing::pump();
    auto screen = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->mapManager()->mapsKeys(), (Strings{"A", "B", "I", "N", "R", "S", "Y"}));
    auto& table = *screen->tableView();
    const auto titles = screen->sectionIndexTitlesForTableView(table);
    ASSERT_TRUE(titles);
    // The tablet's extra entry is "{search}" at the front, which moves the letters up by one: N is
    // at position 13 on a phone and at 14 on a tablet.
    ASSERT_EQ(titles->size(), c.idiom == tablet ? 27u : 26u);
    // Taken from the titles that the screen itself returned, so that the title and the position
    // passed on belong together as they would in a real touch.
    const auto position = std::find(titles->begin(), titles->end(), c.title) - titles->begin();
    EXPECT_EQ(screen->tableViewSectionForSectionIndexTitleAtIndex(table, c.title,
                                                                  static_cast<int>(position)),
              c.section);
  }
}

TEST_F(CatalogueScreenTest, TouchingTheIndexScrollsToTheSectionAndTheMapTypesHaveNoIndex) {
  auto root = show();
  // California: two sections of types, no index.
  root->handleSelection(rowNamed(*root, "United States"));
  ui::testing::pump();
  std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController())
      ->handleSelection(rowNamed(
          *std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController()), "California"));
  ui::testing::pump();
  auto types = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  ASSERT_TRUE(types);
  // California opens on its types, whose sections are keyed "allmaps" and "maptypes" and not by
  // letters, so there is nothing for an index to jump to.
  EXPECT_FALSE(types->sectionIndexTitlesForTableView(*types->tableView()));
  EXPECT_TRUE(types->sectionIndexView()->isHidden());

  // New York's maps: touching "Y" brings its section into view.
  navigation_->popToRootViewControllerAnimated(false);
  ui::testing::pump();
  root->handleSelection(rowNamed(*root, "United States"));
  ui::testing::pump();
  auto states = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  states->handleSelection(rowNamed(*states, "New York"));
  ui::testing::pump();
  auto maps = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  ASSERT_TRUE(maps);
  auto index = maps->sectionIndexView();
  ASSERT_FALSE(index->isHidden());
  ASSERT_EQ(index->titles().size(), 26u);
  // Entry 24 counted from A at 0 is Y. The tap goes to the middle of its rectangle, converted to
  // window coordinates, so it takes the same way through hit testing as a finger.
  const ui::Rect w = index->rectForTitleAtIndex(24);
  const ui::Point inWindow =
      index->convertPointToView({w.x + w.width / 2, w.y + w.height / 2}, nullptr);
  ASSERT_TRUE(ui::testing::tapAtPoint(*window, inWindow));
  ui::testing::pump();
  auto& table = *maps->tableView();
  // Seven sections make the last one number 6. The check that it is "Y" secures that the offset
  // below comes from the section that was touched.
  const int wSection = static_cast<int>(maps->mapManager()->mapsKeys().size()) - 1;
  EXPECT_EQ(maps->mapManager()->mapsKeys()[static_cast<std::size_t>(wSection)], "Y");
  EXPECT_GT(table.contentOffset().y, 0);
  // The first index entry (the search bar's on a tablet) brings the top back.
  maps->tableViewSectionForSectionIndexTitleAtIndex(table, "{search}", 0);
  // Waits for the offset to reach 0 instead of reading it right after the call, so a scroll that
  // takes several frames passes too.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return table.contentOffset().y == 0; }));
  snapshot("catalogue_maps_phone");
}

// The index helps only where the list is grouped under letter headers, as
// from six sections on: a shorter list has neither.
TEST_F(CatalogueScreenTest, AListTooShortForHeadersHasNoIndex) {
  struct Case {
    const char* label;
    Strings path;
    std::size_t sections;
  };
  const std::vector<Case> cases = {
      {"Porto alone", {"Portugal"}, 1},
      {"the United States' states", {"United States"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto screen = show();
    // Walks down as a user would. The second case ends at "allmaps", "C" and "N", the three
    // sections of the United States.
    for (const auto& name : c.path) {
      screen->handleSelection(rowNamed(*screen, name));
      ui::testing::pump();
      screen = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
      ASSERT_TRUE(screen);
    }
    ASSERT_EQ(screen->mapManager()->mapsKeys().size(), c.sections);
    EXPECT_FALSE(screen->sectionIndexTitlesForTableView(*screen->tableView()));
    EXPECT_FALSE(ui::testing::isOnScreen(*screen->sectionIndexView()));
    // Builds as many "(none)" entries as there are sections, so for three states' sections it
    // expects three missing headers, and an empty title would not do.
    EXPECT_EQ(headers(*screen, *screen->tableView()), Strings(c.sections, "(none)"));
  }
  snapshot("catalogue_states_no_index_phone");
}

// The catalogue the map server of make run offers (Liechtenstein, Monaco and
// Portugal): each country's row has its flag, and its three rows no index.
TEST_F(CatalogueScreenTest, TheLocalMapServersCountriesEachShowTheirFlag) {
  citygen::Status status;
  // Reads the description from the source tree, not a copy made for the test, so a change to that
  // file that loses a flag or adds a country shows up here.
  const auto catalogue = citygen::loadCatalogueDescription(
      std::string(ORV_SOURCE_DIR) + "/data/osm/demo-catalogue.json", status);
  ASSERT_TRUE(catalogue) << status.error();
  // Must come before show(), because a level reads its rows when it opens; a screen already open
  // would keep its old list.
  useCatalogue(*catalogue);
  auto root = show();
  ASSERT_EQ(sections(*root), (Strings{"L: Liechtenstein", "M: Monaco", "P: Portugal"}));
  auto& table = *root->tableView();
  for (int section = 0; section < 3; ++section) {
    const auto cell = table.cellForRowAtIndexPath(ui::IndexPath::forRow(0, section));
    ASSERT_TRUE(cell);
    SCOPED_TRACE(cell->textLabel()->text());
    EXPECT_TRUE(cell->imageView()->image()) << "no flag";
  }
  EXPECT_FALSE(root->sectionIndexTitlesForTableView(table));
  EXPECT_FALSE(ui::testing::isOnScreen(*root->sectionIndexView()));
  snapshot("catalogue_local_server_phone");
}

TEST_F(CatalogueScreenTest, TheIndexEndsAboveTheTabletsBottomBanner) {
  useIdiom(ui::UserInterfaceIdiom::Pad);
  // An open invitation window brings both the banner and the pop-up. The key set below suppresses
  // the pop-up alone, so the banner can be measured with no alert over it.
  freeAppPromo = true;
  // The pop-up was answered before; the banner stays.
  base::UserDefaults::standard().setBool(Catalogue::kInvitePopupShownKey, true);
  auto screen = show();
  ui::testing::pump();
  ASSERT_TRUE(screen->banner());
  const ui::Rect table = screen->tableView()->frame();
  const ui::Rect index = screen->sectionIndexView()->frame();
  // The index ends exactly where the table ends, and the next check puts that edge at or above the
  // banner's top. Together they show that the banner shortens the table and the index follows.
  EXPECT_EQ(index.y + index.height, table.y + table.height);
  EXPECT_LE(index.y + index.height, screen->banner()->frame().y);
  snapshot("catalogue_root_banner_tablet");
}

TEST_F(CatalogueScreenTest, SlidingOverTheIndexJumpsOncePerTitle) {
  auto index = std::make_shared<ORVSectionIndexView>();
  EXPECT_TRUE(index->isHidden());
  index->setFrame({0, 0, ORVSectionIndexView::kWidth, 200});
  index->setTitles({"{search}", "A", "B", "C", "D"});
  EXPECT_FALSE(index->isHidden());
  // Five titles of 16 points centred in 200: from 60 to 140.
  struct Case {
    double y;
    std::optional<int> index;
  };
  // Checks both edges. 60 is the first point of entry 0 and 59 is just outside; 99 gives (99 - 60)
  // / 16 = 2.4, so entry 2; 139.5 is still entry 4, while 140 is already past the end.
  for (const auto& c :
       std::vector<Case>{{59, std::nullopt}, {60, 0}, {99, 2}, {139.5, 4}, {140, std::nullopt}}) {
    EXPECT_EQ(index->indexAtPoint({10, c.y}), c.index) << c.y;
  }
  Strings touched;
  index->setHandler([&touched](const std::string& title, int position) {
    touched.push_back(title + "@" + std::to_string(position));
  });
  auto holder = std::make_shared<ui::ViewController>();
  holder->view()->addSubview(index);
  window = ui::testing::showInWindow(holder);
  // From the middle (B) down by two titles, in eight small steps.
  ASSERT_TRUE(ui::testing::pan(*index, {0, 32}, 8));
  // The pan runs from y 100 to 132 in steps of 4. B covers 92 to 108, C 108 to 124 and D 124 to
  // 140, so nine points give three calls: staying on a title does not report it again.
  EXPECT_EQ(touched, (Strings{"B@2", "C@3", "D@4"}));
}

TEST_F(CatalogueScreenTest, HeadersAppearFromSixSectionsAndNeverForAllMaps) {
  useIdiom(ui::UserInterfaceIdiom::Pad);
  auto screen = show();
  auto& table = *screen->tableView();
  // The tablet's root: the nearby row and seven countries.
  EXPECT_EQ(headers(*screen, table), (Strings{"", "A", "F", "G", "J", "K", "P", "U"}));
  struct Case {
    const char* label;
    Strings keys;
    Strings headers;
  };
  // "allmaps" counts towards the six although it gets no header itself: five keys with it give no
  // headers, six give five letters.
  const std::vector<Case> cases = {
      {"five sections",
       {"allmaps", "A", "B", "C", "D"},
       {"(none)", "(none)", "(none)", "(none)", "(none)"}},
      {"six sections", {"allmaps", "A", "B", "C", "D", "E"}, {"(none)", "A", "B", "C", "D", "E"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ORVMapListDictionary dict;
    // The sections need no rows, as the headers depend on the keys alone. Writing to the manager
    // directly gives exact counts that the sample catalogue does not offer.
    for (const auto& key : c.keys) dict[key] = {};
    screen->mapManager()->setMapsDict(dict);
    screen->mapManager()->setMapsKeys(c.keys);
    EXPECT_EQ(headers(*screen, table), c.headers);
  }
}

// --- Selection and the download controller's answers ---------------------------------

TEST_F(CatalogueScreenTest, SelectingRowsOpensTheirScreensAndOutsideRowsAreIgnored) {
  auto root = show();
  root->handleSelection(rowNamed(*root, "Austria"));
  ui::testing::pump();
  auto maps = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  ASSERT_TRUE(maps);
  EXPECT_EQ(maps->country()->name_localized(), "Austria");
  auto& table = *maps->tableView();
  // Sections "G", "S", "V"; nothing happens outside them.
  maps->tableViewDidSelectRowAtIndexPath(table, {3, 0});
  maps->tableViewDidSelectRowAtIndexPath(table, {0, 1});
  ui::testing::pump();
  EXPECT_EQ(navigation_->topViewController(), maps);
  EXPECT_TRUE(events().empty());

  ASSERT_TRUE(ui::testing::selectRow(table, {2, 0}));
  ui::testing::pump();
  auto detail = std::dynamic_pointer_cast<DmDetailScreen>(navigation_->topViewController());
  ASSERT_TRUE(detail);
  // The chosen map arrives as the server's map, and with nothing installed there is no downloaded
  // one beside it. Id 1 is Vienna, the single row of section 2.
  ASSERT_TRUE(detail->request.onServerMap);
  EXPECT_EQ(detail->request.onServerMap->mapId(), 1);
  EXPECT_FALSE(detail->request.downloadedMap);
  EXPECT_EQ(events(), (Strings{"web:mapdownload|/search/|select a map|-1"}));
  // The row does not stay selected, so on the way back from the detail nothing is highlighted.
  EXPECT_TRUE(table.indexPathForSelectedRow() == std::nullopt);
  EXPECT_FALSE(maps->tableViewCanEditRowAtIndexPath(table, {2, 0}));
}

TEST_F(CatalogueScreenTest, TheMapsAreMarkedAndADetailClosingMarksThemAgain) {
  // Vienna installed at the offered version, Salzburg at version 29.
  installLocalMaps();
  auto root = show();
  root->handleSelection(rowNamed(*root, "Austria"));
  ui::testing::pump();
  auto maps = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  ASSERT_TRUE(maps);
  // These pointers are kept through the whole test. The later checks read the same objects, so
  // they also show that marking again changes the rows in place and does not replace them.
  auto vienna = ORVMapListRows::map(rowNamed(*maps, "Vienna"));
  auto salzburg = ORVMapListRows::map(rowNamed(*maps, "Salzburg"));
  auto grossglockner = ORVMapListRows::map(rowNamed(*maps, "Grossglockner hiking map"));
  EXPECT_TRUE(vienna->alreadyDownloaded());
  EXPECT_FALSE(vienna->outdated());
  EXPECT_TRUE(salzburg->alreadyDownloaded());
  EXPECT_TRUE(salzburg->outdated());
  EXPECT_FALSE(grossglockner->alreadyDownloaded());
  snapshot("catalogue_maps_installed_phone");
  // Salzburg is deleted from its detail; closing the detail marks the rows again.
  executeOnMapsList("DELETE FROM MAPS WHERE MAP_ID = 2");
  maps->compareWithLocalMapsAndRefresh();
  EXPECT_FALSE(salzburg->alreadyDownloaded());
  EXPECT_FALSE(salzburg->outdated());
  EXPECT_TRUE(vienna->alreadyDownloaded());
}

TEST_F(CatalogueScreenTest, AFinishedOrFailedDownloadPopsTheScreen) {
  // Both outcomes lead back by one level, to the root. A fresh stack per outcome keeps the second
  // from starting on the root that the first has popped to.
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed" : "finished");
    auto root = show();
    root->handleSelection(rowNamed(*root, "Austria"));
    ui::testing::pump();
    auto maps = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
    ASSERT_TRUE(maps);
    if (failed) {
      maps->downloadFailed();
    } else {
      maps->finishedMapsDownloadDialogue();
    }
    ui::testing::pump();
    EXPECT_EQ(navigation_->topViewController(), root);
  }
}

// --- The tablet's search ----------------------------------------------------------------

class CatalogueSearchTest : public CatalogueScreenTest {
 protected:
  void SetUp() override {
    // The base class selects the phone, so the tablet has to be chosen after it.
    CatalogueScreenTest::SetUp();
    useIdiom(ui::UserInterfaceIdiom::Pad);
  }
  std::shared_ptr<Catalogue> searchAtRoot() {
    auto screen = show();
    // Also points `bar_` at the root's search bar. A test that goes on to a deeper level must
    // fetch that screen's bar again, or it would type into the one left behind.
    bar_ = screen->tableSearchBar();
    EXPECT_TRUE(bar_);
    return screen;
  }
  std::shared_ptr<ORVSearchBar> bar_;
};

// The typed length decides: 0 shows the level, 1 shows an empty list without asking anyone, and
// from 2 on each change starts a search. Typing "P" must therefore leave `asked` empty while the
// search display is already active.
TEST_F(CatalogueSearchTest, OneCharacterEmptiesTheListNoneRestoresItTwoSearch) {
  auto screen = searchAtRoot();
  const Strings level = sections(*screen);
  ASSERT_TRUE(ui::testing::typeText(*bar_, "P"));
  EXPECT_TRUE(screen->searchDisplayController()->isActive());
  EXPECT_EQ(pages(), (Strings{"page:/maplist/download/search"}));
  EXPECT_TRUE(sections(*screen).empty());
  EXPECT_FALSE(screen->sectionIndexTitlesForTableView(*screen->tableView()));
  EXPECT_TRUE(search_->asked.empty());

  ASSERT_TRUE(ui::testing::clearText(*bar_->searchField()));
  EXPECT_EQ(sections(*screen), level);
  EXPECT_EQ(events(), (Strings{"web:mapdownload|/search/|x|-1"}));

  // The typed length counts: " P" searches "P".
  ASSERT_TRUE(ui::testing::typeText(*bar_, " Po"));
  // " " has length 1 and asks nothing, " P" has length 2 and asks for "P", " Po" has length 3 and
  // asks for "Po". Blanks are trimmed from the text that is searched but still count in the
  // length.
  EXPECT_EQ(search_->asked, (Strings{"map P", "map Po"}));
  EXPECT_EQ(screen->searchText(), "Po");
  EXPECT_EQ(screen->currentSearchTextLength(), 3u);
  EXPECT_TRUE(bar_->getActivityIndicatorVisible());
  // At the root the search covers every country.
  EXPECT_EQ(search_->countries.back(), "-");
}

TEST_F(CatalogueSearchTest, NineMapsOrFewerAlsoLookForPlacesWhenTheHubIsEnabled) {
  struct Case {
    const char* label;
    int maps;
    bool hub;
    Strings sections;
    Strings asked;
  };
  // The limit is nine maps: 9 start a place search and add its loading row, 10 do not. Without the
  // Hub even a single map does not. Zero maps keep an empty name section above the places.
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
      {"1 map, no Hub", 1, false, {"{NAME}: Map 1"}, {"map Po"}},
      {"no maps, Hub", 0, true, {"{NAME}:", "{PLACE}: [loading]"}, {"map Po", "place Po"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    hubEnabled = c.hub;
    // The fake is shared by the cases, so the searches of the case before have to go first.
    search_->asked.clear();
    auto screen = searchAtRoot();
    ASSERT_TRUE(ui::testing::typeText(*bar_, "Po"));
    search_->deliverMaps(dmFoundMaps(c.maps));
    // The bar's indicator stops when the maps arrive, even in the cases where the place search is
    // still running; that one is shown by the loading row.
    EXPECT_FALSE(bar_->getActivityIndicatorVisible());
    EXPECT_EQ(sections(*screen), c.sections);
    EXPECT_EQ(search_->asked, c.asked);
    // The main table shows nothing of the results while they show.
    EXPECT_TRUE(screen->tableView()->dataSource().expired());
  }
}

TEST_F(CatalogueSearchTest, PlaceResultsReplaceTheSearchingRowSortedByOrder) {
  auto screen = searchAtRoot();
  const auto porto = ORVMapCatalogue::getDownloadMapWithMapID(storetest::kPortoMapId);
  ASSERT_TRUE(porto);
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Porto"));
  // The maps arrive under the letter "P" but are listed under "{NAME}": the sections of a search
  // result are not those of the catalogue.
  search_->deliverMaps({{"P", {porto}}});
  auto results = screen->searchDisplayController()->searchResultsTableView();
  auto& table = *results;
  EXPECT_EQ(sections(*screen), (Strings{"{NAME}: Porto", "{PLACE}: [loading]"}));
  EXPECT_EQ(headers(*screen, table), (Strings{"By Guide name", "Place in map"}));
  snapshot("catalogue_search_searching_tablet");
  auto ribeira = dmPlaceHit("Ribeira", 1, "Porto");
  auto square = dmPlaceHit("Porto Cathedral", 2, "Porto");
  // Replaces the made-up map with the catalogue's own, so the place rows refer to a map that
  // really is on offer.
  ribeira->map = porto;
  square->map = porto;
  // Delivered as 2, 1 and expected as 1, 2: the order of arrival must not decide the order of the
  // rows.
  search_->deliverPlaces({square, ribeira});
  EXPECT_EQ(sections(*screen), (Strings{"{NAME}: Porto", "{PLACE}: Ribeira, Porto Cathedral"}));
  EXPECT_EQ(headers(*screen, table), (Strings{"By Guide name", "Place in map"}));
  EXPECT_FALSE(screen->reloadOnNextViewWillAppear());
  snapshot("catalogue_search_tablet");

  // Places that arrive after the text was cut to one character stand alone.
  ASSERT_TRUE(ui::testing::clearText(*bar_->searchField()));
  // Starts a second round that finds no maps, which starts a place search. Cutting the text to "R"
  // then empties the list while that answer is still on its way.
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Ri"));
  search_->deliverMaps(dmFoundMaps(0));
  ASSERT_TRUE(ui::testing::clearText(*bar_->searchField()));
  ASSERT_TRUE(ui::testing::typeText(*bar_, "R"));
  EXPECT_TRUE(sections(*screen).empty());
  search_->deliverPlaces({ribeira});
  EXPECT_EQ(sections(*screen), (Strings{"{PLACE}: Ribeira"}));
  // The name section is gone with the shorter text, so the place header moves from section 1 to
  // section 0. Headers must follow the keys and not a fixed position.
  EXPECT_EQ(headers(*screen, table), (Strings{"Place in map"}));
}

TEST_F(CatalogueSearchTest, LateOrShortenedResultsLeaveTheListAlone) {
  auto screen = searchAtRoot();
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Po"));
  // The user deletes a character before the maps arrive.
  ASSERT_TRUE(ui::testing::clearText(*bar_->searchField()));
  // The text is now one character long, so the answer to "Po" is no longer wanted and its three
  // maps are dropped. The indicator must stop all the same, as nothing else will arrive to stop
  // it.
  ASSERT_TRUE(ui::testing::typeText(*bar_, "P"));
  search_->deliverMaps(dmFoundMaps(3));
  EXPECT_TRUE(sections(*screen).empty());
  EXPECT_FALSE(bar_->getActivityIndicatorVisible());

  // Places arriving while the screen is not visible reload on its return.
  ASSERT_TRUE(ui::testing::typeText(*bar_, "o"));
  search_->deliverMaps(dmFoundMaps(2));
  auto detail = std::make_shared<ui::ViewController>();
  navigation_->pushViewControllerAnimated(detail, false);
  ui::testing::pump();
  search_->deliverPlaces({dmPlaceHit("Porto Cathedral", 1, "Porto")});
  // The hidden screen only notes that a reload is due. Coming back makes use of the note and
  // clears it, so a later return does not reload once more.
  EXPECT_TRUE(screen->reloadOnNextViewWillAppear());
  navigation_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_FALSE(screen->reloadOnNextViewWillAppear());
}

TEST_F(CatalogueSearchTest, EndingTheSearchRestoresTheLevelAndCancelStopsDelivery) {
  auto root = searchAtRoot();
  // The root's eight sections get their index back when the search ends.
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Po"));
  EXPECT_TRUE(root->sectionIndexView()->titles().empty());
  // Twelve maps are above the limit of nine, so no place search is left open when the search is
  // cancelled.
  search_->deliverMaps(dmFoundMaps(12));
  ASSERT_TRUE(bar_->cancelButton());
  ASSERT_TRUE(ui::testing::tap(*bar_->cancelButton()));
  ui::testing::pump();
  EXPECT_FALSE(root->searchDisplayController()->isActive());
  // The whole tablet index is back: 26 letters and the search entry.
  EXPECT_EQ(root->sectionIndexView()->titles().size(), 27u);

  root->handleSelection(rowNamed(*root, "Germany"));
  ui::testing::pump();
  auto screen = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  ASSERT_TRUE(screen);
  // The pushed level has its own bar; the pointer still held the root's.
  bar_ = screen->tableSearchBar();
  const Strings level = sections(*screen);
  ASSERT_TRUE(ui::testing::typeText(*bar_, "Mu"));
  // Below the root the search keeps to the level's country: the id that the
  // catalogue's maps name it by.
  EXPECT_EQ(search_->countries.back(), "DE");
  search_->deliverMaps(dmFoundMaps(12));
  ASSERT_TRUE(bar_->cancelButton());
  ASSERT_TRUE(ui::testing::tap(*bar_->cancelButton()));
  ui::testing::pump();
  EXPECT_FALSE(screen->searchDisplayController()->isActive());
  EXPECT_EQ(events().back(), "web:mapdownload|/search/|cancel|-1");
  // Cancelling takes the delegate away, so an answer that comes later reaches no one and cannot
  // overwrite the restored level. The main table gets its data source back at the same time.
  EXPECT_FALSE(search_->delegate());
  EXPECT_EQ(sections(*screen), level);
  EXPECT_FALSE(screen->tableView()->dataSource().expired());
  // Germany's maps are too few for letter headers: no index comes back.
  EXPECT_LT(level.size(), Catalogue::kMinSectionsForHeaders);
  EXPECT_TRUE(screen->sectionIndexView()->titles().empty());
}

// The search on the program's search thread of the catalogue.
class CatalogueThreadSearchTest : public CatalogueSearchTest {
 protected:
  void SetUp() override {
    CatalogueSearchTest::SetUp();
    // The thread is given its catalogue before it starts. Only then is the fake that the base
    // class installed taken out, so that the screen turns to this thread for its searches.
    thread_->setDownloadableMapsListDB(cataloguePath());
    thread_->start();
    // As in the program: the catalogue's search thread is the one started last.
    Catalogue::setCatalogueSearch(nullptr);
  }
  void TearDown() override {
    Catalogue::setCatalogueSearch(nullptr);
    // Stopped before the base class clears up, so that the thread does no more work on a catalogue
    // that is being taken down.
    thread_->stop();
    CatalogueSearchTest::TearDown();
  }
  // Runs the search due and delivers its result.
  void settle() {
    // One search takes two waits: the delay before it runs and the delay before its result is
    // handed over. The virtual clock steps over each; settling on both sides of the step lets the
    // thread take in the request and then act on the new time, and the pump runs what reached the
    // main loop.
    for (const double step : {ORVExtendedSearchThread::kCatalogueSearchDelay,
                              ORVExtendedSearchThread::kCatalogueDeliveryDelay}) {
      thread_->settleForTesting();
      clock_.advance(step);
      thread_->settleForTesting();
      ui::testing::pump();
    }
  }

  // The order of these three matters. The thread is created after the clock override and destroyed
  // before it, and the clock itself, which the override refers to, goes last.
  base::VirtualClock clock_{1'700'000'000.0};
  base::ScopedClockOverride clockOverride_{clock_};
  std::shared_ptr<ORVExtendedSearchThread> thread_ = std::make_shared<ORVExtendedSearchThread>();
};

TEST_F(CatalogueThreadSearchTest, TheSearchFindsTheMapsOfTheLevelsCountry) {
  struct Case {
    const char* label;
    std::string country;  // empty: the root
    std::string text;
    Strings sections;
  };
  const std::vector<Case> cases = {
      {"root", "", "Mu", {"{NAME}: Munich", "{PLACE}:"}},
      {"Germany", "Germany", "Mu", {"{NAME}: Munich", "{PLACE}:"}},
      {"Austria", "Austria", "Mu", {"{NAME}:", "{PLACE}:"}},
      {"United States",
       "United States",
       "San",
       // Blanks fold away: "Los Angeles" holds "san".
       {"{NAME}: Los Angeles, San Diego, San Francisco, Santa Barbara"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // San finds four maps, few enough for a place search. Turning the Hub off for this case leaves
    // the name section alone; in the others the finished place search shows as an empty "{PLACE}:"
    // without its loading row.
    hubEnabled = c.country != "United States";
    auto screen = searchAtRoot();
    if (!c.country.empty()) {
      screen->handleSelection(rowNamed(*screen, c.country));
      ui::testing::pump();
      screen = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
      ASSERT_TRUE(screen);
      bar_ = screen->tableSearchBar();
    }
    ASSERT_TRUE(ui::testing::typeText(*bar_, c.text));
    // The first call settles the map search. Its result may start a place search, which needs the
    // same two waits again, hence the second call.
    settle();
    // The place search (no Hub search here: nothing found) follows.
    settle();
    EXPECT_EQ(sections(*screen), c.sections);
    EXPECT_FALSE(bar_->getActivityIndicatorVisible());
  }
}

// --- Pop-ups ------------------------------------------------------------------------

TEST_F(CatalogueScreenTest, EachPopupComesOnceAndThePartnerOneHoldsBackTheInvitation) {
  struct Case {
    const char* label;
    bool hub;
    bool partnerOpen;
    bool inviteOpen;
    bool partnerShown;
    bool inviteShown;
    // The alert: "tag|title|message|buttons" or "none".
    std::string alert;
  };
  const std::string partner =
      "2||Want great paid apps for Free? Download Appsfire now!|No thanks,Download";
  const std::string invite =
      "1|Orvane is free today! Invite your friends to get it for free too.||No thanks,Invite";
  // With both windows open the partner's pop-up wins. Once it has been shown, its open window
  // still holds back the invitation, so the third case has no alert at all. The partner's text is
  // the alert's message and the invitation's is its title, which is why the double bar sits in
  // different places.
  const std::vector<Case> cases = {
      {"partner window", true, true, false, false, false, partner},
      {"both windows: the partner's", true, true, true, false, false, partner},
      {"partner shown before: no invitation either", true, true, true, true, false, "none"},
      {"invitation window", true, false, true, false, false, invite},
      {"invitation shown before", true, false, true, false, true, "none"},
      {"no Hub", false, true, true, false, false, "none"},
      {"no window", true, false, false, false, false, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the alerts of the case before. The shown keys and the windows are then set before
    // show(), because the question is asked as the screen appears.
    ui::testing::resetForTesting();
    auto& defaults = base::UserDefaults::standard();
    defaults.setBool(Catalogue::kPartnerPopupShownKey, c.partnerShown);
    defaults.setBool(Catalogue::kInvitePopupShownKey, c.inviteShown);
    hubEnabled = c.hub;
    promotionWindows(c.partnerOpen, c.inviteOpen);
    auto screen = show();
    ui::testing::pump();
    const auto alert = ui::testing::topAlert();
    std::string seen = "none";
    if (alert) {
      seen = std::to_string(alert->tag()) + "|" + alert->title() + "|" + alert->message() + "|";
      for (int i = 0; i < alert->numberOfButtons(); ++i) {
        seen += (i ? "," : "") + alert->buttonTitleAtIndex(i);
      }
    }
    EXPECT_EQ(seen, c.alert);
    EXPECT_EQ(screen->promoPopUpActive(), alert != nullptr);
    if (!alert) continue;
    // Two cases show the partner's alert; the extra condition takes the picture in the first of
    // them only.
    if (c.alert == partner && !c.inviteOpen) snapshot("catalogue_partner_popup_phone");
    if (c.alert == invite) snapshot("catalogue_invite_popup_phone");
    // Once answered, neither another appearance nor a sync asks again.
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, 0));
    ui::testing::pump();
    EXPECT_FALSE(screen->promoPopUpActive());
    // The two occasions on which the question could come up again, a finished sync and another
    // appearance. The pump lets a wrongly raised alert show before the check.
    base::NotificationCenter::defaultCenter().post("syncFinished");
    screen->viewDidAppear(false);
    ui::testing::pump();
    EXPECT_FALSE(ui::testing::topAlert());
    // In the cases that get this far, an open partner window means that the partner's pop-up was
    // the one answered, so its key must be set; otherwise it is the invitation's.
    if (c.partnerOpen) {
      EXPECT_TRUE(defaults.boolForKey(Catalogue::kPartnerPopupShownKey));
    } else {
      EXPECT_TRUE(defaults.boolForKey(Catalogue::kInvitePopupShownKey));
    }
  }
}

TEST_F(CatalogueScreenTest, AFinishedSyncAsksWhenAWindowOpenedMeanwhile) {
  // Both windows are closed when the screen appears, which rules out that the alert checked below
  // comes from the first appearance.
  promotionWindows(false, false);
  auto screen = show();
  ui::testing::pump();
  EXPECT_FALSE(ui::testing::topAlert());
  promotionWindows(false, true);
  base::NotificationCenter::defaultCenter().post("syncFinished");
  ui::testing::pump();
  const auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), Catalogue::kInvitePopupTag);
  // While it shows, another sync asks nothing more.
  base::NotificationCenter::defaultCenter().post("syncFinished");
  // The shown key alone is not what is tested here: the first alert has not been answered, and the
  // count must stay at one.
  ui::testing::pump();
  EXPECT_EQ(ui::testing::visibleAlerts().size(), 1u);
}

TEST_F(CatalogueScreenTest, ThePopupsAnswersInviteOpenTheLinkOrTrackTheRefusal) {
  // Without the link in the settings, the partner's download button would have no address to open.
  withPartnerLink();
  struct Case {
    const char* label;
    bool partner;
    int button;
    Strings pages;
    std::size_t urls;
    bool inviting;
  };
  const std::vector<Case> cases = {
      {"invite", false, 1, {"page:/maplist/download/inviteuseralert/ok"}, 0, true},
      {"no thanks to the invitation",
       false,
       0,
       {"page:/maplist/download/inviteuseralert/cancel"},
       0,
       false},
      {"download the partner's app", true, 1, {}, 1, false},
      {"no thanks to the partner", true, 0, {}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ui::testing::resetForTesting();
    auto& defaults = base::UserDefaults::standard();
    defaults.setBool(Catalogue::kPartnerPopupShownKey, false);
    defaults.setBool(Catalogue::kInvitePopupShownKey, false);
    // Opens exactly one of the two windows, so `partner` also tells which alert the button belongs
    // to.
    promotionWindows(c.partner, !c.partner);
    analytics->events.clear();
    auto screen = show();
    ui::testing::pump();
    const auto alert = ui::testing::topAlert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, c.button));
    ui::testing::pump();
    // Only the invitation's answers are recorded as page views, one for each button; the partner's
    // leave the list empty whichever button is pressed.
    EXPECT_EQ(pages(), c.pages);
    // Counts the links opened in this case alone: the last case expects 0 after the one before it
    // expected 1, so the reset at the top of the loop has to clear the record.
    EXPECT_EQ(ui::Application::sharedApplication().openedURLs().size(), c.urls);
    EXPECT_EQ(screen->inviteFriendsController() != nullptr, c.inviting);
    EXPECT_FALSE(screen->promoPopUpActive());
  }
}

// --- Snapshots ------------------------------------------------------------------------

TEST_F(CatalogueScreenTest, SnapshotsOfTheLevels) {
  const Strings countries = {"Austria", "France",   "Germany",      "Japan",
                             "Kosovo",  "Portugal", "United States"};
  hubEnabled = false;
  auto root = show();
  // The texts are checked before each picture is taken, so a level that draws nothing fails here
  // and does not depend on someone looking at the snapshot.
  EXPECT_THAT(orvtest::textsOnScreen(*window), IsSupersetOf(countries));
  EXPECT_THAT(orvtest::textsOnScreen(*window), Contains("Download Guides")) << "the title";
  snapshot("catalogue_root_phone");
  root->handleSelection(rowNamed(*root, "United States"));
  ui::testing::pump();
  EXPECT_THAT(orvtest::textsOnScreen(*window),
              IsSupersetOf({"United States", "California", "New York"}));
  snapshot("catalogue_states_phone");
  auto states = std::dynamic_pointer_cast<Catalogue>(navigation_->topViewController());
  ASSERT_TRUE(states);
  states->handleSelection(rowNamed(*states, "California"));
  ui::testing::pump();
  EXPECT_THAT(orvtest::textsOnScreen(*window),
              IsSupersetOf({"California", "All Maps", "City maps", "Hiking maps"}));
  snapshot("catalogue_types_phone");

  // Clears what the phone part left on screen before the device changes; the tablet's root then
  // opens on a stack of its own.
  ui::testing::resetForTesting();
  useIdiom(ui::UserInterfaceIdiom::Pad);
  hubEnabled = true;
  show();
  EXPECT_THAT(orvtest::textsOnScreen(*window), IsSupersetOf(countries));
  snapshot("catalogue_root_tablet");
}

}  // namespace
