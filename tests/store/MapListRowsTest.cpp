// The rows of the map store's lists, per kind of object, the detail text of
// a map, and the side menu's outdated-map row.
#include <algorithm>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapLoading.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVHubMapSearchService.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/testing/UITesting.h"
#include "store/ORVMapListRows.h"
#include "store/ORVMapSearchTableViewCell.h"
#include "store/ORVMapUpdateTableViewCell.h"
#include "store/ORVRootMapsTableViewController.h"
#include "store/StoreTestList.h"
#include "store/StoreTestSupport.h"

namespace storetest {
namespace {

// A row object of no kind the lists know.
class StrangeRow : public ORVMapListSearchResult {
 public:
  // A null map leaves the row with nothing to draw from, so a list has only the object's type to
  // go by.
  std::shared_ptr<ORVMap> map() const override { return nullptr; }
};

// Shared ground for the row tests: catalogue maps with chosen marks, countries found by id, and a
// list on screen whose single cell can be inspected. Tests that need several rows build their own
// list and keep it in the same member.
class MapListRowsTest : public StoreTest {
 protected:
  // The catalogue record with the given marks.
  static std::shared_ptr<ORVMap> offered(std::int64_t id, bool installed = false,
                                         bool outdated = false) {
    // The id must be one the catalogue has, since the setters below are called on the result. Both
    // marks are written on each call, so leaving out an argument clears that mark instead of
    // keeping what the record had.
    auto map = ORVMapCatalogue::getDownloadMapWithMapID(id);
    EXPECT_TRUE(map) << id;
    map->setAlreadyDownloaded(installed);
    map->setOutdated(outdated);
    return map;
  }
  static std::shared_ptr<ORVMapCountry> countryNamed(const std::string& id) {
    const auto countries = ORVMapCatalogue::getCountriesDictionary();
    if (!countries) return nullptr;
    // The search goes through the list under each key and compares country ids, not keys or
    // displayed names. The first match is returned, and an id that is in none of the lists is
    // recorded as a test failure.
    for (const auto& [key, list] : *countries) {
      for (const auto& country : list) {
        if (country->countryID() == id) return country;
      }
    }
    ADD_FAILURE() << id;
    return nullptr;
  }
  // The list shown with one row, and that row's cell.
  std::shared_ptr<ui::TableViewCell> rowOf(const ORVMapListEntry& object) {
    // Each call replaces the previous list, so a row is never drawn by a list that has already
    // shown another case. After the call, list_ is the list that made the returned cell, which
    // lets a test put further questions to it.
    list_ = std::make_shared<StoreTestList>();
    showInNavigation(list_);
    list_->showRows({{"A", {object}}});
    ui::testing::pump();
    // The only object sits in the only section, hence section 0, row 0.
    return list_->tableView()->cellForRowAtIndexPath({0, 0});
  }
  // Compares pixels rather than image objects. A missing image counts as not showing the name, so
  // rows that expect no image are checked separately.
  static bool shows(const ui::Image& image, const std::string& name) {
    return image && image.samePixels(ui::imageNamed(name));
  }

  // Holds the list after rowOf returns, because the tests go on to use its table and its answers
  // about rows.
  std::shared_ptr<StoreTestList> list_;
};

// Detail colour expected of map rows that are not outdated. The outdated row takes its colour from
// the controller instead.
const ui::Color kGrey = ui::Color::white(0.5);

// One row per kind: reuse identifier, image, texts and colours.
TEST_F(MapListRowsTest, EachKindHasItsRow) {
  auto hit = std::make_shared<ORVHubMapSearchResult>();
  hit->displayName = "Bolsa";
  hit->stateCountry = "Porto, Portugal";
  hit->map = offered(kPortoMapId);
  // Copies the hit itself and not just the pointer, so giving the copy another map leaves the
  // first hit on Porto. The place name and its region stay equal in both.
  auto outdatedHit = std::make_shared<ORVHubMapSearchResult>(*hit);
  outdatedHit->map = offered(kSalzburgMapId, true, true);
  auto here = std::make_shared<ORVHubNearByMapSearchResult>();
  // With this mark set the row is expected to say "you are on this map!" in place of a distance,
  // even though a distance of 0 is also given.
  here->youAreHere = true;
  here->distance = 0;
  here->map = offered(kPortoMapId);
  auto away = std::make_shared<ORVHubNearByMapSearchResult>();
  away->distance = 1540;
  away->map = offered(kViennaMapId, true);
  // Left without a text on purpose: the row then has to fall back to "Searching...", while the
  // next object supplies its own.
  auto searching = std::make_shared<ORVMapLoading>();
  auto loadingText = std::make_shared<ORVMapLoading>();
  loadingText->setText("Looking for places");
  auto type = std::make_shared<ORVMapType>();
  type->setName_localized("Hiking maps");
  auto state = std::make_shared<ORVMapState>(kCalifornia, "California", "California");

  struct Case {
    const char* what;
    ORVMapListEntry object;
    const char* identifier;
    std::string image;  // "" none
    std::string text;
    std::string detail;
    // Without a colour the detail label is not looked at, so the empty detail texts in those cases
    // are placeholders and not expectations.
    std::optional<ui::Color> detailColour;
    ui::TableViewCellAccessoryType accessory = ui::TableViewCellAccessoryType::None;
  };
  // Takes the distance from the formatter, so the case pins down the " away" ending and not how
  // 1540 is written out.
  const std::string away1540 = ORVGenericMapObject::distanceFormatter(1540).value_or("?") + " away";
  // Maps and nearby maps share c9, and their icon follows the marks: plain when offered,
  // downloaded when installed, refresh when outdated as well. Country "PT" expects the image "pt"
  // in lower case, and the country without an ISO code expects no image at all.
  const Case cases[] = {
      {"offered map", ORVMapListRows::entry(offered(kGrossglocknerId)), "c9", "MapListIconVector",
       "Grossglockner hiking map", "Austria", kGrey},
      {"installed map", ORVMapListRows::entry(offered(kMunichMapId, true)), "c9",
       "MapListIconDownloadedVector", "Munich", "Bavaria, Germany", kGrey},
      {"outdated installed map", ORVMapListRows::entry(offered(kSalzburgMapId, true, true)), "c9",
       "MapListIconRefresh", "Salzburg", "(Outdated Map) Austria",
       ORVRootMapsTableViewController::outdatedColor()},
      {"country with ISO code", ORVMapListRows::entry(countryNamed("PT")), "c11", "pt", "Portugal",
       "", std::nullopt},
      {"country without ISO code", ORVMapListRows::entry(countryNamed(kCountryWithoutIso)), "c11",
       "", "Kosovo", "", std::nullopt},
      {"map type", ORVMapListRows::entry(type), "c12", "MapsDirectory", "Hiking maps", "",
       std::nullopt, ui::TableViewCellAccessoryType::DisclosureIndicator},
      {"state", ORVMapListRows::entry(state), "c10", "MapsDirectory", "California", "",
       std::nullopt},
      {"nearby entry", ORVMapListRows::nearest(), "c13", "nearby_guides_pin", "Nearby Maps", "",
       std::nullopt},
      {"nearby map with the position", ORVMapListRows::entry(here), "c9", "MapListIconVector",
       "Porto", "you are on this map!", kGrey},
      {"nearby map away", ORVMapListRows::entry(away), "c9", "MapListIconDownloadedVector",
       "Vienna", away1540, kGrey},
      {"loading", ORVMapListRows::entry(searching), "c14", "", "Searching...", "", std::nullopt},
      {"loading with a text", ORVMapListRows::entry(loadingText), "c14", "", "Looking for places",
       "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cell = rowOf(c.object);
    // A missing cell ends the whole test here, because the checks below dereference it.
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), c.identifier);
    if (c.image.empty()) {
      EXPECT_FALSE(cell->imageView()->image());
    } else {
      EXPECT_TRUE(shows(cell->imageView()->image(), c.image));
    }
    EXPECT_EQ(cell->textLabel()->text(), c.text);
    if (c.detailColour) {
      EXPECT_EQ(cell->detailTextLabel()->text(), c.detail);
      EXPECT_EQ(cell->detailTextLabel()->textColor(), *c.detailColour);
    }
    EXPECT_EQ(cell->accessoryType(), c.accessory);
    // Both conditions are needed: the nearby cases use c9 too, so the identifier alone does not
    // make a row editable. Whether the map is installed plays no part in the expectation.
    EXPECT_EQ(list_->tableViewCanEditRowAtIndexPath(*list_->tableView(), {0, 0}),
              std::string(c.identifier) == "c9" &&
                  ORVMapListRows::kindOf(c.object) == ORVMapListRows::Kind::kMap);
  }

  // The loading row spins and cannot be highlighted.
  const auto loading = rowOf(ORVMapListRows::entry(searching));
  const auto spinner =
      std::dynamic_pointer_cast<ui::ActivityIndicatorView>(loading->accessoryView());
  // The cast yields null for a missing accessory view as well as for one of another type, so this
  // one check covers both.
  ASSERT_TRUE(spinner);
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_EQ(loading->selectionStyle(), ui::TableViewCellSelectionStyle::None);

  // A place hit: the three lines of the search cell.
  for (const auto& [what, object, icon, third] :
       {std::tuple{"place hit", hit, "MapListIconVector", "on Porto, Portugal map"},
        std::tuple{"place hit on an outdated map", outdatedHit, "MapListIconRefresh",
                   "on Salzburg, (Outdated Map) Austria map"}}) {
    SCOPED_TRACE(what);
    // The list hands back a plain cell, and the three lines exist only on the search cell, so the
    // type has to be established first.
    const auto cell =
        std::dynamic_pointer_cast<ORVMapSearchTableViewCell>(rowOf(ORVMapListRows::entry(object)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "c15");
    EXPECT_TRUE(shows(cell->myImageView()->image(), icon));
    EXPECT_EQ(cell->firstLine()->text(), "Bolsa");
    EXPECT_EQ(cell->firstLine()->font().size, 17);
    EXPECT_EQ(cell->secondLine()->text(), "Porto, Portugal");
    // This line describes the map, while the second describes the place. For the outdated hit, the
    // name "Salzburg" and the detail "(Outdated Map) Austria" are set between "on" and "map",
    // although the place itself is still in "Porto, Portugal".
    EXPECT_EQ(cell->thirdLine()->text(), third);
  }
}

// An object of no known kind gets an empty row that does nothing.
TEST_F(MapListRowsTest, AnUnknownObjectGetsAnEmptyRow) {
  // The entry is made from a base class pointer, so its static type says nothing about the kind
  // and kindOf has to judge the object itself.
  const ORVMapListEntry strange =
      std::shared_ptr<ORVMapListSearchResult>(std::make_shared<StrangeRow>());
  EXPECT_EQ(ORVMapListRows::kindOf(strange), ORVMapListRows::Kind::kUnknown);
  const auto cell = rowOf(strange);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), ORVRootMapsTableViewController::kUnknownCellIdentifier);
  EXPECT_EQ(cell->textLabel()->text(), "");
  EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
}

// Place hits are 60 points high only in a search's second section.
TEST_F(MapListRowsTest, PlaceHitsAreTallInASearchsPlaceSection) {
  auto hit = std::make_shared<ORVHubMapSearchResult>();
  hit->map = offered(kPortoMapId);
  list_ = std::make_shared<StoreTestList>();
  showInNavigation(list_);
  list_->showRows(
      {{"{NAME}", {ORVMapListRows::entry(offered(kViennaMapId))}},
       {"{PLACE}",
        {ORVMapListRows::entry(hit), ORVMapListRows::entry(offered(kGrossglocknerId))}}});
  auto& table = *list_->tableView();
  // Read from the table, so the comparisons hold whatever the ordinary row height is.
  const double plain = table.rowHeight();
  // Has to come before search is switched on: the same hit in the same section is still of plain
  // height.
  EXPECT_EQ(list_->tableViewHeightForRowAtIndexPath(table, {1, 0}), plain);
  list_->setSearchDisplayActive(true);
  // Now the hit at section 1, row 0 is tall. The map beside it at row 1 and the map in section 0
  // stay plain, so neither an active search nor the section is enough without a place hit.
  EXPECT_EQ(list_->tableViewHeightForRowAtIndexPath(table, {1, 0}), 60);
  EXPECT_EQ(list_->tableViewHeightForRowAtIndexPath(table, {1, 1}), plain);
  EXPECT_EQ(list_->tableViewHeightForRowAtIndexPath(table, {0, 0}), plain);
}

// The list puts "(Outdated Map)" before the place, while the side menu leaves it out. With a state
// the text reads "Bavaria, Germany", without one just the country, as in "Austria".
TEST_F(MapListRowsTest, DetailTextNamesOutdatedStateAndCountry) {
  struct Case {
    std::int64_t id;
    bool outdated;
    const char* list;
    const char* sideMenu;
  } cases[] = {{kMunichMapId, false, "Bavaria, Germany", "Bavaria, Germany"},
               {kMunichMapId, true, "(Outdated Map) Bavaria, Germany", "Bavaria, Germany"},
               {kPristinaMapId, false, "Kosovo", "Kosovo"},
               {kViennaMapId, true, "(Outdated Map) Austria", "Austria"}};
  for (const auto& c : cases) {
    // Each map is marked installed, so within the two Munich cases only the outdated mark changes.
    const auto map = offered(c.id, true, c.outdated);
    EXPECT_EQ(ORVRootMapsTableViewController::detailTextForMap(*map), c.list) << c.id;
    EXPECT_EQ(ORVMapUpdateTableViewCell::detailTextForMap(*map), c.sideMenu) << c.id;
  }
}

// The side menu's row: "OUTDATED" for a map that needs a new download,
// "UPDATE" otherwise.
TEST_F(MapListRowsTest, SideMenuRowTellsANewDownloadFromAnUpdate) {
  const auto local = installLocalMaps();
  auto updatable = offered(kViennaMapId, true, true);
  updatable->setVersion(40);
  // The "UPDATE" case rests on this file being present. Checking it first makes a broken setup
  // show here and not as a wrong button title.
  ASSERT_TRUE(local.current->existStyleSheetLocally());
  struct Case {
    const char* what;
    std::shared_ptr<ORVMap> map;
    const char* title;
    bool dimmed;
  } cases[] = {{"version 29", local.version29, "OUTDATED", true},
               {"style sheet missing", local.styleless, "OUTDATED", true},
               {"version 45 with its style sheet", local.current, "UPDATE", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh cell for each case keeps the colours and title of the previous one from passing a
    // check by accident.
    auto cell = ui::Nib::loadFirst<ORVMapUpdateTableViewCell>("ORVMapUpdateTableViewCell", nullptr);
    // The button comes from the nib, so its connection is verified before bind and the checks
    // below rely on it.
    ASSERT_TRUE(cell && cell->updateButton());
    cell->bind(*c.map);
    EXPECT_EQ(cell->primaryLabel()->text(), c.map->name_localized().value_or(""));
    EXPECT_TRUE(cell->primaryLabel()->adjustsFontSizeToFitWidth());
    EXPECT_EQ(cell->secondaryLabel()->text(), ORVMapUpdateTableViewCell::detailTextForMap(*c.map));
    EXPECT_EQ(cell->updateButton()->titleForState(ui::kControlStateNormal), c.title);
    EXPECT_EQ(cell->updateButton()->titleLabel()->font().size, 14);
    // Rows titled "OUTDATED" use one grey for both labels and the button title. The "UPDATE" row
    // has a different colour for each label and a bordered button.
    if (c.dimmed) {
      EXPECT_EQ(cell->primaryLabel()->textColor(), ui::Color::white(0.7));
      EXPECT_EQ(cell->secondaryLabel()->textColor(), ui::Color::white(0.7));
      EXPECT_EQ(cell->updateButton()->titleColorForState(ui::kControlStateNormal),
                ui::Color::white(0.7));
    } else {
      EXPECT_EQ(cell->primaryLabel()->textColor(), ui::Color::white(1));
      EXPECT_EQ(cell->secondaryLabel()->textColor(), ui::Color::white(1, 0.6));
      EXPECT_TRUE(shows(cell->updateButton()->backgroundImageForState(ui::kControlStateNormal),
                        "stretchable_button_border_white"));
    }
  }
}

// The test catalogue has what the store's levels tell apart.
TEST_F(MapListRowsTest, TestCatalogueHoldsTheLevelCases) {
  const auto kosovo = countryNamed(kCountryWithoutIso);
  const auto us = countryNamed(kUnitedStates);
  const auto portugal = countryNamed("PT");
  ASSERT_TRUE(kosovo && us && portugal);
  EXPECT_FALSE(kosovo->isocode());
  EXPECT_EQ(us->isocode(), "US");
  // Portugal must give an empty dictionary, not a null one, since the result is dereferenced
  // directly.
  EXPECT_TRUE(ORVMapCatalogue::getStatesForCountryDictionary(*portugal)->empty());

  const ORVMapState california(kCalifornia, "California", "California");
  const ORVMapState newYork(kNewYork, "New York", "New York");
  const auto californiaTypes =
      ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(us.get(), &california);
  ASSERT_TRUE(californiaTypes);
  // Confirms the key first, because at() on the next line throws for a missing one.
  ASSERT_EQ(californiaTypes->count(ORVMapCatalogue::kMapTypesKey), 1u);
  EXPECT_EQ(californiaTypes->at(ORVMapCatalogue::kMapTypesKey).size(), 2u);
  const auto newYorkTypes =
      ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(us.get(), &newYork);
  ASSERT_TRUE(newYorkTypes);
  // A state without map types still yields a dictionary, which is empty. Callers can thus tell it
  // from California, which has two types under the key.
  EXPECT_TRUE(newYorkTypes->empty());
}

// The installed maps: one current, one of version 29, one without its style sheet.
TEST_F(MapListRowsTest, LocalMapsAreCurrentOldAndStyleless) {
  const auto local = installLocalMaps();
  ORVMapManager manager;
  // The maps have to be installed before this call, and the counts below are read after it, as it
  // loads the manager's data from the database.
  manager.reloadDLMapsDataFromDB();
  ASSERT_EQ(manager.numberOfDownloadedfMaps(), 3);
  std::vector<std::int64_t> outdated;
  for (const auto& map : manager.outdatedMaps()) outdated.push_back(map->mapId());
  // Sorting makes the comparison independent of the order in which the manager returns the maps.
  // The expected ids must therefore be listed in ascending order, with Salzburg's before Munich's.
  std::sort(outdated.begin(), outdated.end());
  EXPECT_EQ(outdated, (std::vector<std::int64_t>{kSalzburgMapId, kMunichMapId}));
  EXPECT_TRUE(local.current->existStyleSheetLocally());
  EXPECT_FALSE(local.styleless->existStyleSheetLocally());
  EXPECT_EQ(local.styleless->countryNameLocalized(), "Germany");
}

}  // namespace
}  // namespace storetest
