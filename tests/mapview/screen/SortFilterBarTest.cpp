// The sort and filter bar over the map search's results: the sort fields by
// map kind and position, the categories offered (by count, cut to ten,
// special and top-level ids skipped), the bar in the result table's header,
// a sort change re-running the search on a map with a place index and only
// re-ordering otherwise, and a tapped category searched by its name.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "MapScreenTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "citygen/OsmCategories.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVHorizontalScrollBarViewController.h"
#include "mapview/screen/ORVViewControllerWithSearchBar.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "places/ORVSearchThread.h"
#include "places/SearchThreadFakes.h"
#include "places/ui/ORVSearchTableController.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "support/BuildPaths.h"

namespace mapscreentest {
namespace {

using placestest::FakePlace;
using Ids = std::vector<std::int64_t>;

// Makes a fake place with an id of its own, so that two places in one answer stay distinct.
std::shared_ptr<ORVMapObject> barPlace(const std::string& name, std::int64_t id) {
  auto p = FakePlace::make(name);
  p->setUniqueId(id);
  return p;
}

// Without typeIds the node has no id list at all, which is not the same as an empty list: the
// categories are then taken from its children. subObjectCounts is the number of places that
// decides whether such a child is considered.
std::shared_ptr<ORVGuideStructure> node(std::int64_t id, std::optional<Ids> typeIds = std::nullopt,
                                        std::int64_t subObjectCounts = 0) {
  auto n = std::make_shared<ORVGuideStructure>();
  n->setDatabase_id(id);
  n->setName("node " + std::to_string(id));
  n->setMapObjectObjTypeIDs(std::move(typeIds));
  n->setSubObjectCounts(subObjectCounts);
  return n;
}

// Adds a category database and a running location service to the search fixture. A test gives the
// map and the position, shows the screen, types, sets the category node on the result table and
// then calls settle() to let the search finish.
class SortFilterBarTest : public MapSearchTest {
 protected:
  void SetUp() override {
    MapSearchTest::SetUp();
    citygen::Status status;
    auto categories = citygen::OsmCategories::load(
        std::string(ORV_SOURCE_DIR) + "/data/osm/categories.json", status);
    ASSERT_TRUE(categories) << status.error();
    // The database is written into the resources directory before the type factory is reset, so
    // the next shared instance finds it there. In the other order an instance could be made
    // without these names.
    status = categories->writeDatabase(resourcesDir() + "/category_names.sqlite");
    ASSERT_TRUE(status.ok()) << status.error();
    ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
  }
  void TearDown() override {
    // The screen goes first, while the factory and the base fixture it works with are still there.
    // The factory is then reset so that no later test gets an instance that read this test's
    // database.
    screen_.reset();
    ORVMapObjectTypeFactory::resetSharedInstanceForTesting();
    MapSearchTest::TearDown();
  }

  // Needs the location service started in SetUp(). A failed assertion ends this helper, not the
  // test that called it.
  void givePosition() {
    device::Location here;
    here.coordinate = {41.1456, -8.6107};
    here.horizontalAccuracy = 10;
    location_->deliverLocation(here);
    ASSERT_TRUE(ORVCLLocation::sharedInstance()->currentLocation());
  }
  void show() {
    screen_ = ORVViewControllerWithSearchBar::create<ORVViewControllerWithSearchBar>();
    present(screen_);
  }
  void type(const std::string& text) { typeOnPhone(text); }

  // The category tree of a search: counts on the grandparent, the node the
  // result list shows, its children.
  std::shared_ptr<ORVGuideStructure> categoryTree() {
    // The root is kept in a member because the counts are stored on it while the caller is handed
    // its child. A local variable would leave nobody holding the root after the return.
    tree_ = node(0);
    auto shown = node(10);
    tree_->addSubStructure(shown);
    std::map<std::int64_t, std::int64_t> counts;
    std::int64_t n = 1;
    // Counts follow the position in this list: 101 gets 1, 2011 gets 4, 1024 gets 13. The ids that
    // must not be offered, 104, 2021 and 1, get 15 to 17, the largest, so a wrongly offered one
    // would head the result.
    for (const std::int64_t id : {101, 102, 103, 2011, 2012, 1011, 1012, 1031, 1032, 1021, 1022,
                                  1023, 1024, 1041, 104, 2021, 1}) {
      counts[id] = n++;
    }
    counts.erase(1041);  // an absent count reads as 0
    tree_->setAllCategoriesCount(counts);
    // A leaf with ids: the top-level id 1 and the special 100002 are skipped.
    shown->addSubStructure(node(11, Ids{1, 101, 102, 103, 100002}));
    // A node without ids: its children with two places or more, biggest first.
    auto food = node(12);
    // Child 121 has one place and misses the minimum of two, so 2021 is left out. Child 100001 has
    // the most places, 9, but is skipped for its id, which leaves child 122 with 2011 and 2012.
    food->addSubStructure(node(121, Ids{2021}, 1));
    food->addSubStructure(node(122, Ids{2011, 2012}, 5));
    food->addSubStructure(node(100001, Ids{2022}, 9));
    shown->addSubStructure(food);
    // An "Other" node is never offered.
    shown->addSubStructure(node(100001, Ids{104}));
    shown->addSubStructure(node(13, Ids{1011, 1012, 1031, 1032, 1021, 1022, 1023, 1024, 1041}));
    return shown;
  }

  std::shared_ptr<ORVViewControllerWithSearchBar> screen_;
  std::shared_ptr<ORVGuideStructure> tree_;
};

TEST_F(SortFilterBarTest, TheSortFieldsFollowTheMapKindAndThePosition) {
  struct Case {
    const char* name;
    std::int64_t version;
    bool position;
    // No value means that there are no sort fields, which the screen reports differently from an
    // empty list.
    std::optional<std::vector<std::string>> fields;
    // The index of "Relevance" in the fields: 1 when it is second, -1 when the fields do not
    // contain it, and 0 in the case without fields.
    std::int64_t relevance;
  };
  const Case cases[] = {
      {"database map, no position", 39, false, std::vector<std::string>{"Name"}, -1},
      {"database map, position", 39, true, std::vector<std::string>{"Name", "Distance"}, -1},
      {"index map, position", 44, true, std::vector<std::string>{"Distance", "Relevance"}, 1},
      {"index map, no position", 44, false, std::nullopt, 0},
  };
  // One screen serves all cases. It has to work the answers out again from the current map and
  // position at each question.
  show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useMap(c.version);
    if (c.position) givePosition();
    // An error takes away the position that an earlier case delivered. The last case needs this,
    // as it follows one with a position.
    if (!c.position) location_->deliverError({});
    EXPECT_EQ(screen_->horizontalScrollBarGetSortBarFields(), c.fields);
    EXPECT_EQ(screen_->relevanceSortOptionIndex(), c.relevance);
    // No category node is set here, so the sort fields alone decide: a single field leaves nothing
    // to choose and gives no bar, two are enough.
    EXPECT_EQ(screen_->shouldDisplaySortAndFilterBar(), c.fields && c.fields->size() >= 2);
  }
}

TEST_F(SortFilterBarTest, CategoriesAreOfferedByCountCutToTenWithoutSpecialOrTopLevelIds) {
  show();
  // The node is set directly, no search is run. The types are computed from it when asked for.
  screen_->searchTableController()->setGuideStructure(categoryTree());
  const auto types = screen_->horizontalScrollBarGetTypes();
  ASSERT_TRUE(types);
  // There are 14 candidates: three from the first leaf, two from the food node and nine from the
  // last leaf. The cut to ten drops 1041 with 0 and 101, 102 and 103 with 1 to 3.
  std::vector<std::int64_t> ids;
  std::vector<std::int64_t> counts;
  for (const auto& t : *types) {
    ids.push_back(t->categoryID());
    counts.push_back(t->objectCount());
  }
  // Offered: 101 102 103 (leaf), 2011 2012 (the food node's big child),
  // 1011 … 1041 (leaf); by count (their order in the counts table, 1041
  // without a count), the ten largest.
  EXPECT_EQ(ids, (Ids{1024, 1023, 1022, 1021, 1032, 1031, 1012, 1011, 2012, 2011}));
  EXPECT_EQ(counts, (Ids{13, 12, 11, 10, 9, 8, 7, 6, 5, 4}));
  EXPECT_EQ(screen_->mapObjectTypes(), types);
  EXPECT_TRUE(screen_->shouldDisplaySortAndFilterBar()) << "ten categories to offer";

  // Without a node there is no value at all, and the list kept from the call before is cleared
  // too.
  screen_->searchTableController()->setGuideStructure(nullptr);
  EXPECT_FALSE(screen_->horizontalScrollBarGetTypes());
  EXPECT_FALSE(screen_->mapObjectTypes());
}

TEST_F(SortFilterBarTest, OnAnIndexMapTheBarHeadsTheResultsAndASortChangeSearchesAgain) {
  useMap(44);
  givePosition();
  // The answer is stored under the lower-case text, since the search normalises what is typed
  // below as "Ribeira".
  engines_.search->answer("ribeira",
                          {barPlace("Cais da Ribeira", 1), barPlace("Praça da Ribeira", 2)});
  show();
  type("Ribeira");
  // Set after typing and before settle(), so the categories are there when the results arrive and
  // the bar is built.
  screen_->searchTableController()->setGuideStructure(categoryTree());
  settle();
  ASSERT_EQ(screen_->searchTableController()->orvTableDataSet().size(), 2u);
  const auto bar = screen_->scrollAndFilterBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(resultTable().tableHeaderView(), bar->view());
  // On an index map with a position the fields are "Distance" and "Relevance", so segment 1 is the
  // relevance.
  EXPECT_EQ(bar->selectedSegmentedControlState(), 1);
  ASSERT_TRUE(bar->sortControl());
  EXPECT_EQ(bar->sortControl()->numberOfSegments(), 2);
  ASSERT_TRUE(bar->typeArray());
  EXPECT_EQ(bar->typeArray()->size(), 10u);
  EXPECT_EQ(bar->horizontalScrollBar()->contentOffset().x, 2 * bar->segmentedControlPadding() + 240)
      << "opens on the categories";
  snapshot(*window_, "phone_search_results_bar.png");

  // Distance (segment 0): the thread searches from the position again; a
  // position outside the active map gives the map's centre.
  map_->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(41.2, -8.7, 41.1, -8.5, 10,
                                                                         18);
  // Forgets the queries recorded so far, so what is found below comes from the sort change alone.
  engines_.search->clear();
  // The bar opens scrolled to its categories. It is moved back to the start so that the sort
  // control is in sight for the tap.
  bar->horizontalScrollBar()->setContentOffset({0, 0});
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::selectSegment(*bar->sortControl(), 0));
  EXPECT_EQ(bar->selectedSegmentedControlState(), 0);
  settle();
  EXPECT_EQ(engines_.search->nameQueries(), std::vector<std::string>{"ribeira"});
  ASSERT_EQ(engines_.search->nameLocations().size(), 1u);
  ASSERT_TRUE(engines_.search->nameLocations()[0]);
  // The map's bounds run from 41.1 to 41.2 and from -8.7 to -8.5, so the position 41.1456, -8.6107
  // lies inside and is used as it is.
  EXPECT_NEAR(engines_.search->nameLocations()[0]->latitude, 41.1456, 1e-9);

  // These bounds, 48.1 to 48.3 and 16.2 to 16.5, leave the position outside.
  map_->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(48.3, 16.2, 48.1, 16.5, 10,
                                                                         18);
  engines_.search->clear();
  bar->horizontalScrollBar()->setContentOffset({0, 0});
  ui::testing::pump();
  // Each change searches again; the last one from the map's centre.
  ASSERT_TRUE(ui::testing::selectSegment(*bar->sortControl(), 1));
  ASSERT_TRUE(ui::testing::selectSegment(*bar->sortControl(), 0));
  settle();
  const auto locations = engines_.search->nameLocations();
  // Two changes were made, so there may be more than one recorded location; the last one belongs
  // to the distance.
  ASSERT_FALSE(locations.empty());
  ASSERT_TRUE(locations.back());
  EXPECT_EQ(locations.back()->latitude, map_->centerLocation().coordinate.latitude);
  EXPECT_EQ(locations.back()->longitude, map_->centerLocation().coordinate.longitude);
  EXPECT_NE(locations.back()->latitude, 41.1456);
}

TEST_F(SortFilterBarTest, OnADatabaseMapASortChangeOnlyReordersTheRows) {
  givePosition();
  auto near = barPlace("Zé da Esquina", 1);
  auto far = barPlace("Adega Leonor", 2);
  near->setLocation(device::Location{{41.1457, -8.6107}});
  far->setLocation(device::Location{{41.20, -8.70}});
  // The answer lists the far place first. If the rows then show the near one first, they were
  // sorted by distance and not left in the order of the answer.
  engines_.search->answer("tasca", {far, near});
  show();
  type("Tasca");
  screen_->searchTableController()->setGuideStructure(categoryTree());
  settle();
  const auto bar = screen_->scrollAndFilterBar();
  ASSERT_TRUE(bar) << "categories to offer";
  // State 1 is the distance on a database map.
  auto rows = placesOf(screen_->searchTableController()->orvTableDataSet());
  EXPECT_EQ(rows, (ORVSearchResults{near, far}));
  // After this an empty list of queries proves that the change of segment worked on the rows
  // already there.
  engines_.search->clear();
  bar->horizontalScrollBar()->setContentOffset({0, 0});
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::selectSegment(*bar->sortControl(), 0));
  settle();
  EXPECT_TRUE(engines_.search->nameQueries().empty()) << "no new search";
  rows = placesOf(screen_->searchTableController()->orvTableDataSet());
  EXPECT_EQ(rows, (ORVSearchResults{far, near})) << "by the map's order, then by name";

  // A layout's two-segment control: 1 by distance, 0 by the map's order.
  ui::SegmentedControl control({"Name", "Distance"});
  // This control stands outside the bar, so the handler is called by hand after each change.
  // Besides ordering the rows it stores the choice: false for distance, true for the map's order.
  control.setSelectedSegmentIndex(1);
  screen_->sortOrderSegmentedControllChanged(&control);
  EXPECT_EQ(placesOf(screen_->searchTableController()->orvTableDataSet()),
            (ORVSearchResults{near, far}));
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey("searchorderkey"));
  control.setSelectedSegmentIndex(0);
  screen_->sortOrderSegmentedControllChanged(&control);
  EXPECT_EQ(placesOf(screen_->searchTableController()->orvTableDataSet()),
            (ORVSearchResults{far, near}));
  EXPECT_TRUE(base::UserDefaults::standard().boolForKey("searchorderkey"));
}

TEST_F(SortFilterBarTest, ATappedCategoryIsSearchedByItsName) {
  givePosition();
  engines_.search->answer("ribeira",
                          {barPlace("Cais da Ribeira", 1), barPlace("Praça da Ribeira", 2)});
  show();
  type("Ribeira");
  screen_->searchTableController()->setGuideStructure(categoryTree());
  settle();
  const auto bar = screen_->scrollAndFilterBar();
  ASSERT_TRUE(bar);
  // The categories are sorted by count, so this is 1024 with 13. It is taken before the tap, which
  // changes the search.
  const auto first = (*screen_->mapObjectTypes())[0];
  engines_.search->clear();
  const auto column = bar->visibleColumn(2, 1);
  ASSERT_TRUE(column) << "the first category is in sight";
  ASSERT_TRUE(ui::testing::tap(*column));
  // The tap is checked in two stages: the text, the dropped node and the event at once, the query
  // itself after settle().
  EXPECT_EQ(screen_->lastFilteredObject(), first);
  EXPECT_EQ(screen_->mySearchController()->searchBar()->text(), first->nameLocalized());
  EXPECT_FALSE(screen_->searchTableController()->guideStructure()) << "the category node is left";
  const auto queued = events_->queue();
  ASSERT_FALSE(queued.empty());
  EXPECT_EQ(queued.back().name, "tap: suggested search");
  // The empty default turns a missing property into a failed comparison instead of an exception.
  EXPECT_EQ(queued.back().properties.value("Orvane search query", ""), first->nameLocalized());
  settle();
  // The engine is asked with the normalised name, while the search bar and the event keep the name
  // as it is shown.
  EXPECT_EQ(engines_.search->nameQueries(),
            std::vector<std::string>{ORVSearchThread::normalizeSearchText(first->nameLocalized())});
}

TEST_F(SortFilterBarTest, AChosenCategoryRowIsSearchedByNameWithItsNodeAsTheList) {
  givePosition();
  show();
  type("Restau");
  // The node in use before the choice. It must turn up again as mapGuideStructure() once the row
  // is chosen.
  const auto before = categoryTree();
  screen_->searchTableController()->setGuideStructure(before);
  auto restaurants = node(201);
  restaurants->setName("Restaurants");
  // The result table offers the category as a suggestion row.
  screen_->searchTableController()->setOrvTableDataSet({restaurants});
  // The rows were exchanged by hand, so the table has to read them again before row 0 can be
  // selected.
  resultTable().reloadData();
  engines_.search->clear();
  ASSERT_TRUE(ui::testing::selectRow(resultTable(), ui::IndexPath::forRow(0, 0)));

  EXPECT_EQ(screen_->mySearchController()->searchBar()->text(), "Restaurants");
  // Unlike a category tapped in the bar, which leaves no node behind, a chosen row makes its own
  // node the current one and moves the earlier node to mapGuideStructure().
  EXPECT_EQ(screen_->searchTableController()->guideStructure(), restaurants);
  EXPECT_EQ(screen_->mapGuideStructure(), before);
  EXPECT_EQ(screen_->currentText(), "Restaurants");
  const auto queued = events_->queue();
  ASSERT_FALSE(queued.empty());
  EXPECT_EQ(queued.back().name, "tap: suggested search");
  EXPECT_EQ(queued.back().properties.value("Orvane search query", ""), "Restaurants");
  settle();
  EXPECT_EQ(engines_.search->nameQueries(), std::vector<std::string>{"restaurants"});

  // Resetting the search forgets both nodes.
  screen_->resetMapSearch();
  EXPECT_FALSE(screen_->mapGuideStructure());
  EXPECT_FALSE(screen_->searchTableController()->guideStructure());
}

}  // namespace
}  // namespace mapscreentest
