/*
 * Runs a place list screen through its table: row kinds and heights, rating lines, refreshes after
 * position and heading changes, reported taps, and the sort and filter bar. PlaceList is the
 * screen under test and keeps count of its reloads and of the nodes opened. showPlaces() ties the
 * node, the list and result_ to the same places; a test then changes the position, the result or
 * the services and reads back cells, rows or events. Many checks hold only after advance() or
 * ui::testing::pump(), so the order of steps within a test matters.
 */
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ListScreenTestSupport.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVMapObjectTableViewCell.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/UITesting.h"

namespace guidetest {
namespace {

using Rows = std::vector<ORVTableRow>;

// A list that shows what it is given and records the nodes opened.
class PlaceList : public ORVRootTableViewController {
 public:
  std::vector<std::string> opened;
  int reloads = 0;
  // Records the name and does nothing else, so a tapped node opens no further screen.
  void didSelectORVGuideStructure(const std::shared_ptr<ORVGuideStructure>& node) override {
    opened.push_back(node->name());
  }
  void reloadDataFromDB() override {
    ++reloads;
    ORVRootTableViewController::reloadDataFromDB();
  }
};

// Naming the base type puts places, hotels and addresses alike into the same alternative of the
// row variant, the one rowNames() looks for.
ORVTableRow row(const std::shared_ptr<ORVGenericMapObject>& place) {
  return place;
}
ORVTableRow row(const std::shared_ptr<ORVGuideStructure>& node) {
  return node;
}

Rows rowsOf(const ORVPlaceList& places) {
  Rows rows;
  for (const auto& place : places) rows.push_back(row(std::shared_ptr<ORVGenericMapObject>(place)));
  return rows;
}

// Gives one text per row so that contents and order can be compared at once: the localized name of
// a place, a node's name after the word node, and a dash for the other kinds. A place without a
// name shows as a question mark.
std::vector<std::string> rowNames(const Rows& rows) {
  std::vector<std::string> names;
  for (const auto& r : rows) {
    if (const auto* p = std::get_if<std::shared_ptr<ORVGenericMapObject>>(&r)) {
      names.push_back((*p)->nameLocalized().value_or("?"));
    } else if (const auto* n = std::get_if<std::shared_ptr<ORVGuideStructure>>(&r)) {
      names.push_back("node " + (*n)->name());
    } else {
      names.push_back("-");
    }
  }
  return names;
}

std::shared_ptr<ORVGuideStructure> node(const std::string& name, std::int64_t id) {
  auto n = std::make_shared<ORVGuideStructure>(name);
  n->setDatabase_id(id);
  return n;
}

// Shares its name with its base in guidetest, which is why the base is written with its namespace
// throughout. It adds the active map, the list on show and its result.
class ListScreenTest : public guidetest::ListScreenTest {
 protected:
  void SetUp() override {
    guidetest::ListScreenTest::SetUp();
    ORVMapDatabasePool::sharedInstance()->setActiveMap(sqlMap_);
  }
  void TearDown() override {
    // The list goes before the active map is cleared and the base is taken down, the reverse of
    // the way it was built up.
    list_.reset();
    ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
    guidetest::ListScreenTest::TearDown();
  }
  // A list of `places` for a node of the SQL map, shown on a phone.
  void showPlaces(const ORVPlaceList& places) {
    list_ = std::make_shared<PlaceList>();
    auto listNode = node("Sights", 1);
    listNode->setGuideStructureMap(sqlMap_);
    list_->setGuideStructure(listNode);
    result_ = std::make_shared<ORVMapObjectFactoryReturnObject>(places, std::nullopt);
    // The node and the list get the same result object, so authors set later through result_ reach
    // both.
    listNode->setMapObjectFactoryObj(result_);
    list_->setMapObjectFactoryObj(result_);
    list_->setOrvTableDataSet(rowsOf(places));
    show(list_);
    // Set again now that the table exists, so that the bar can become its
    // header.
    list_->setOrvTableDataSet(rowsOf(places));
    list_->tableView()->reloadData();
    ui::testing::pump();
  }
  std::shared_ptr<ORVMapObjectTableViewCell> visibleRow(int index) {
    const auto cell = list_->tableView()->cellForRowAtIndexPath({0, index});
    // Gives null when the table has no cell for the row or the cell is of another class; callers
    // that keep the cell assert on it first.
    return std::dynamic_pointer_cast<ORVMapObjectTableViewCell>(cell);
  }

  std::shared_ptr<PlaceList> list_;
  std::shared_ptr<ORVMapObjectFactoryReturnObject> result_;
};

// --- Rows ----------------------------------------------------------------------------------------

TEST_F(ListScreenTest, EachRowKindHasItsReuseIdentifierAndHeight) {
  const auto me = std::make_shared<ListUser>("Ana", true);
  const auto rated = place("Sé", 41.1428, -8.6113);
  rated->setRecommendations(ORVRatingList{std::make_shared<ListRating>(me, 1, "Great view")});
  const auto plain = place("Livraria Lello");
  ORVAddonPublicMapObject::HotelValues values;
  values.name = "Grande Hotel do Porto";
  values.latitude = 41.147;
  values.longitude = -8.607;
  const auto hotel = std::make_shared<ORVAddonPublicMapObject>(values);
  // Partner data decides the hotel rows: with it a hotel takes 139 points, and without it the same
  // values fall back to an ordinary place row of 69.
  hotel->setPartnerDataLoaded(true);
  const auto hotelRated = std::make_shared<ORVAddonPublicMapObject>(values);
  hotelRated->setPartnerDataLoaded(true);
  hotelRated->setRecommendations(ORVRatingList{std::make_shared<ListRating>(me, 0, "Lovely")});
  const auto unloadedHotel = std::make_shared<ORVAddonPublicMapObject>(values);
  const auto address = std::make_shared<ORVAddressMapObject>(
      "Rua das Flores", "Rua das Flores", "12", 41.143, -8.612, std::nullopt, 2, false);

  struct Case {
    const char* what;
    ORVTableRow element;
    bool hub;
    const char* identifier;
    double height;
  };
  // A rating line adds 25 to the base height, giving 94 for a place and 164 for a hotel. With the
  // Hub off the rated place loses the line and takes the identifier and height of a plain one.
  const std::vector<Case> cases = {
      {"rated place, Hub on", row(rated), true, "c6", 69 + 25},
      {"rated place, Hub off", row(rated), false, "c7", 69},
      {"plain place", row(plain), true, "c7", 69},
      {"hotel with partner data", row(hotel), true, "c18", 139},
      {"rated hotel", row(hotelRated), true, "c17", 139 + 25},
      {"hotel without partner data", row(unloadedHotel), true, "c7", 69},
      {"address", row(address), true, "c7", 69},
      {"category", row(node("Museum", 101)), true, "c13", 59},
      {"plain node", row(node("Pinned", 0)), true, "c10", 59},
      {"text", ORVTableRow(std::string("No places")), true, "c11", 59},
      {"other", ORVTableRow(std::monostate{}), true, "c12", 59},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Hub flag is put in force by installServices() before a new list is made, so no case sees
    // the rows or services of the one before.
    hubEnabled_ = c.hub;
    installServices();
    list_ = std::make_shared<PlaceList>();
    show(list_);
    list_->setOrvTableDataSet({c.element});
    auto& table = *list_->tableView();
    table.reloadData();
    EXPECT_EQ(list_->reuseIdentifierForElement(&list_->orvTableDataSet()[0]), c.identifier);
    const auto cell = list_->tableViewCellForRowAtIndexPath(table, {0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), c.identifier);
    EXPECT_EQ(list_->tableViewHeightForRowAtIndexPath(table, {0, 0}), c.height);
  }
  // Row 5 does not exist in the one-row data of the last case; the height falls back to 59.
  EXPECT_EQ(list_->tableViewHeightForRowAtIndexPath(*list_->tableView(), {0, 5}), 59)
      << "no element";
}

TEST_F(ListScreenTest, RatingLinesNameTheAuthorAndTheAgreedRating) {
  const auto me = std::make_shared<ListUser>("Ana", true);
  const auto ines = std::make_shared<ListUser>("Inês");
  const auto inesRating = std::make_shared<ListRating>(ines, 2, "Nice tiles");
  const auto silent = std::make_shared<ListRating>(ines, 3, std::nullopt);
  struct Case {
    std::shared_ptr<ListRating> rating;
    const char* text;
    const char* image;
  };
  // Ratings 0 to 3 map to heart, like, ok and bad, while 7 has no image and gives an empty name.
  // With a message the line is author, colon and text; without one it is the word by and the
  // author. My own rating says Me or me instead of Ana.
  const std::vector<Case> cases = {
      {std::make_shared<ListRating>(me, 1, "Great view"), "Me: Great view", "smiley_like_small"},
      {inesRating, "Inês: Nice tiles", "smiley_ok_small"},
      {std::make_shared<ListRating>(me, 0, std::nullopt), "by me", "heart_small"},
      {silent, "by Inês", "smiley_bad_small"},
      // My agreement with Inês's rating shows her name, message and smiley.
      {std::make_shared<ListRating>(me, 0, std::nullopt, inesRating), "Inês: Nice tiles",
       "smiley_ok_small"},
      // Someone else's agreement keeps its own author.
      {std::make_shared<ListRating>(std::make_shared<ListUser>("João"), 0, std::nullopt,
                                    inesRating),
       "João: Nice tiles", "smiley_ok_small"},
      {std::make_shared<ListRating>(ines, 7, "?"), "Inês: ?", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ORVRootTableViewController::ratingMessageWithAuthorPrefix(*c.rating), c.text);
    EXPECT_EQ(ORVRootTableViewController::ratingImageName(*c.rating), c.image);
  }
}

TEST_F(ListScreenTest, ARatingLineOfTwoLinesAddsFortyPointsAndIsReported) {
  const auto ines = std::make_shared<ListUser>("Inês", false, true);
  const auto shortRating = place("Sé");
  shortRating->setRecommendations(ORVRatingList{std::make_shared<ListRating>(ines, 1, "Good")});
  const auto longRating = place("Torre dos Clérigos");
  longRating->setRecommendations(ORVRatingList{std::make_shared<ListRating>(
      ines, 1, "Climb the 240 steps early in the morning, before the tour groups arrive")});
  showPlaces({shortRating, longRating});
  auto& table = *list_->tableView();
  // The short text fits on one line and adds 25; the long one needs two lines and adds 40 instead,
  // so the rows are 94 and 109 high.
  EXPECT_EQ(list_->tableViewHeightForRowAtIndexPath(table, {0, 0}), 69 + 25);
  EXPECT_EQ(list_->tableViewHeightForRowAtIndexPath(table, {0, 1}), 69 + 40);
  const auto reviews = eventsNamed("on_screen: user review");
  // Showing the list is enough to report the ratings; no tap is involved. The check for an empty
  // list guards the front() calls.
  ASSERT_FALSE(reviews.empty());
  EXPECT_EQ(reviews.front().properties["Orvane mapID"], 9001);
  EXPECT_EQ(reviews.front().properties["Orvane following author"], true);
  const auto cell = visibleRow(1);
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->showsOneRating);
  EXPECT_EQ(cell->ratingText,
            "Inês: Climb the 240 steps early in the morning, before the tour groups arrive");
}

TEST_F(ListScreenTest, AUserCreatedPlaceShowsMySavedPlaceAndItsGlobalDescription) {
  // Type id 100001 marks the place as my own, which gives the type text. Both descriptions are set
  // so that the cell has to choose: the global one wins over Massarelos.
  const auto mine = place("Picnic spot", 41.15, -8.62, 0, 100001);
  mine->setLocationDescriptionGlobal("Porto, Portugal");
  mine->setLocationDescription("Massarelos");
  showPlaces({mine});
  const auto cell = visibleRow(0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->type, "My saved place");
  EXPECT_EQ(cell->locationDescription, "Porto, Portugal");
  EXPECT_EQ(cell->accessibilityLabel(), "Picnic spot");
}

// --- Distances and arrows -------------------------------------------------------------------

TEST_F(ListScreenTest, TwoPositionChangesRefreshTheListOnceTenSecondsAfterTheFirst) {
  mapsCover_ = true;
  givePosition(41.1400, -8.6100);
  showPlaces({place("Sé", 41.1428, -8.6113), place("Ribeira", 41.1405, -8.6130)});
  const auto first = visibleRow(0);
  ASSERT_TRUE(first);
  const auto before = first->distance;
  ASSERT_TRUE(before);
  EXPECT_EQ(list_->lastLocation()->coordinate.latitude, 41.14);

  // The first change starts the ten seconds at 0. The second comes at 3 and does not start them
  // anew: at 9.9 nothing has happened, and at 10 the list refreshes once with the position known
  // by then.
  givePosition(41.1420, -8.6110);
  advance(3);
  givePosition(41.1428, -8.6112);
  advance(6.9);
  EXPECT_EQ(first->distance, before) << "within ten seconds of the first change";
  advance(0.1);
  // The cell held since the start is checked, not a newly fetched one, so this shows that a
  // refresh changes visible cells in place.
  EXPECT_NE(first->distance, before);
  EXPECT_EQ(list_->lastLocation()->coordinate.latitude, 41.1428) << "the later position";
  // Sé is now some 8 m away, closer than the position is accurate, so -1 takes the place of a
  // direction.
  EXPECT_EQ(first->directionAngle, -1) << "within the accuracy: the dot";
  advance(20);
  EXPECT_EQ(list_->lastLocation()->coordinate.latitude, 41.1428) << "no second refresh";
}

TEST_F(ListScreenTest, AListOfNodesIgnoresPositionChanges) {
  list_ = std::make_shared<PlaceList>();
  show(list_);
  list_->setOrvTableDataSet({row(node("Museum", 101)), ORVTableRow(std::string("Note"))});
  givePosition(41.14, -8.61);
  // Eleven seconds are past the ten-second delay, so a refresh would have shown by now; without a
  // place in the rows no position is taken over.
  advance(11);
  EXPECT_FALSE(list_->lastLocation());
}

TEST_F(ListScreenTest, LosingAndRegainingThePositionReloadsTheBar) {
  mapsCover_ = true;
  givePosition(41.14, -8.61);
  showPlaces({place("Sé", 41.1428, -8.6113), place("Ribeira", 41.1405, -8.6130)});
  // Reads the bar anew on each use, because the reloads change its sort fields.
  const auto fields = [&] { return list_->scrollAndFilterBar()->sortArray(); };
  ASSERT_TRUE(fields());
  EXPECT_EQ(*fields(), (std::vector<std::string>{"Name", "Distance"}));

  losePosition();
  advance(10);
  EXPECT_EQ(*fields(), std::vector<std::string>{"Name"}) << "no distance sort without a position";
  EXPECT_FALSE(visibleRow(0)->distance);
  EXPECT_EQ(visibleRow(0)->directionAngle, -1);

  givePosition(41.15, -8.60);
  advance(10);
  EXPECT_EQ(*fields(), (std::vector<std::string>{"Name", "Distance"}));
  EXPECT_TRUE(visibleRow(0)->distance);
}

TEST_F(ListScreenTest, HeadingChangesTurnTheArrowsOnlyInView) {
  mapsCover_ = true;
  location_->setHeadingAvailable(true);
  givePosition(41.1400, -8.6100, 5);
  // Sé lies some 330 m off, far enough for the cell to have a real angle to follow.
  showPlaces({place("Sé", 41.1428, -8.6113)});
  const auto cell = visibleRow(0);
  ASSERT_TRUE(cell);
  const double angle = cell->directionAngle;
  push(std::make_shared<PlaceList>());
  device::Heading heading;
  heading.trueHeading = 90;
  heading.magneticHeading = 90;
  location_->deliverHeading(heading);
  // One second is well past the 0.3 s an arrow takes to follow in view, so an unchanged angle
  // means the heading was ignored.
  advance(1);
  EXPECT_EQ(cell->directionAngle, angle) << "off view nothing happens";
  navigation_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_EQ(cell->directionAngle, angle) << "nor when it comes back";
  heading.trueHeading = 180;
  location_->deliverHeading(heading);
  advance(0.2);
  EXPECT_EQ(cell->directionAngle, angle);
  advance(0.1);
  // Bearing minus heading: the first angle was taken without a heading (-1).
  EXPECT_NEAR(cell->directionAngle, angle - 1 - 3.14159265, 1e-5) << "0.3 s later in view";
}

// --- Content changes and taps -------------------------------------------------------------

TEST_F(ListScreenTest, AContentChangeOffViewReloadsOnTheNextAppearanceOnce) {
  showPlaces({place("Sé")});
  base::NotificationCenter::defaultCenter().post("recChange");
  ui::testing::pump();
  EXPECT_EQ(list_->reloads, 1) << "in view: at once";
  push(std::make_shared<PlaceList>());
  base::NotificationCenter::defaultCenter().post("mapObjAttrChange");
  ui::testing::pump();
  // Covered by the pushed screen the list does not reload but sets a flag, which the next
  // appearance uses up. The last push and pop, with no change between them, therefore leave the
  // count at 2.
  EXPECT_EQ(list_->reloads, 1);
  EXPECT_TRUE(list_->reloadViewOnNextAppear());
  navigation_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_EQ(list_->reloads, 2);
  EXPECT_FALSE(list_->reloadViewOnNextAppear()) << "cleared after its reload";
  push(std::make_shared<PlaceList>());
  navigation_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_EQ(list_->reloads, 2);
}

TEST_F(ListScreenTest, ATappedPlaceIsReportedWithItsListPosition) {
  auto se = place("Sé", 41.1428, -8.6113, 0, 1031);
  se->setUniqueId(77);
  showPlaces({place("Ribeira"), se});
  ASSERT_TRUE(ui::testing::selectRow(*list_->tableView(), {0, 1}));
  const auto taps = eventsNamed("tap: mapobj in mapobj list");
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].location->coordinate.latitude, 41.1428);
  EXPECT_EQ(taps[0].properties["Orvane uniqueID"], 77);
  EXPECT_EQ(taps[0].properties["Orvane did tap detail disclosure in cell"], true);
  EXPECT_EQ(taps[0].properties["Orvane number results in mapobj list"], 2);
  EXPECT_EQ(taps[0].properties["Orvane position in mapobj list"], 1);
  EXPECT_EQ(taps[0].properties["Orvane mapobj category id"], 1031);
  EXPECT_EQ(taps[0].properties["Orvane mapID"], 9001);

  // Elsewhere is not in the list, so its position is -1. The earlier tap stays in the record,
  // which is why two events are expected and the new one is at index 1.
  list_->showMapObjectOnMap(place("Elsewhere"));
  const auto onMap = eventsNamed("tap: mapobj in mapobj list");
  ASSERT_EQ(onMap.size(), 2u);
  EXPECT_EQ(onMap[1].properties["Orvane did tap detail disclosure in cell"], false);
  EXPECT_EQ(onMap[1].properties["Orvane position in mapobj list"], -1);

  list_->setOrvTableDataSet({row(node("Museum", 101))});
  list_->tableView()->reloadData();
  list_->tableViewDidSelectRowAtIndexPath(*list_->tableView(), {0, 0});
  EXPECT_EQ(list_->opened, std::vector<std::string>{"Museum"});
}

// --- Sort and filter bar --------------------------------------------------------------------

TEST_F(ListScreenTest, TheBarIsShownOnlyForPlacesOnTheMapWithSomethingToChoose) {
  givePosition(41.14, -8.61);
  showPlaces({place("Sé"), place("Ribeira")});
  // The position is known, so there are two sort fields, yet mapsCover_ is still false and that
  // alone keeps the bar away.
  EXPECT_FALSE(list_->tableView()->tableHeaderView()) << "no place inside a map";

  mapsCover_ = true;
  // Setting the same rows again is what makes the list decide anew about its header.
  list_->setOrvTableDataSet(list_->orvTableDataSet());
  EXPECT_EQ(list_->tableView()->tableHeaderView(), list_->scrollAndFilterBar()->view())
      << "two sort fields";

  list_->setOrvTableDataSet({row(node("Museum", 101)), row(node("Church", 103))});
  EXPECT_FALSE(list_->tableView()->tableHeaderView()) << "nodes only";

  // Without a position Name is the one sort field left, so with a single place there is nothing to
  // choose until an author is added to the result.
  losePosition();
  list_->setOrvTableDataSet(rowsOf({place("Sé")}));
  EXPECT_FALSE(list_->tableView()->tableHeaderView()) << "one sort field, one type, no authors";
  result_->setAuthors(ORVHubUserList{std::make_shared<ListUser>("Inês")});
  list_->setOrvTableDataSet(list_->orvTableDataSet());
  EXPECT_TRUE(list_->tableView()->tableHeaderView()) << "an author";
}

TEST_F(ListScreenTest, TypesComeFromTheResultInSortOrderOrFromTheTree) {
  showPlaces({place("Sé", 41.14, -8.61, 0, 1031), place("Bolhão", 41.14, -8.61, 0, 2011),
              place("Clérigos", 41.14, -8.61, 0, 1021)});
  // Two or more level-1 types in the result: sorted by their sort order.
  auto types = list_->horizontalScrollBarGetTypes();
  ASSERT_TRUE(types);
  std::vector<std::int64_t> ids;
  for (const auto& t : *types) ids.push_back(t->categoryID());
  // Types 1031 and 1021 both belong to level-1 type 1 and 2011 to type 2, so three places give two
  // entries.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));

  // One type: from the children of the node, counted on its parent; ids
  // below 14, the All and Other ids and counts of 1 are left out; at most
  // ten, the largest counts first.
  const auto parent = node("Sight", 1);
  const auto shown = node("Sights", 10);
  parent->addSubStructure(shown);
  std::map<std::int64_t, std::int64_t> counts;
  std::vector<std::int64_t> typeIds = {1011, 1012, 1021, 1022, 1023, 1024, 1031,
                                       1032, 1041, 1042, 1043, 5,    1044};
  for (std::size_t i = 0; i < typeIds.size(); ++i)
    counts[typeIds[i]] = 10 + static_cast<std::int64_t>(i);
  counts[1045] = 1;
  counts[100002] = 50;
  parent->setAllCategoriesCount(counts);
  auto child = node("All sights", 11);
  child->setMapObjectObjTypeIDs(ORVGuideStructure::TypeIds{
      1011, 1012, 1021, 1022, 1023, 1024, 1031, 1032, 1041, 1042, 1043, 5, 1044, 1045, 100002});
  shown->addSubStructure(child);
  auto other = node("Other", 100001);
  other->setMapObjectObjTypeIDs(ORVGuideStructure::TypeIds{2011});
  shown->addSubStructure(other);
  list_->setGuideStructure(shown);
  // A result with one place has one type, which sends the list to the tree; the reload makes it
  // give up the types worked out before.
  list_->setMapObjectFactoryObj(std::make_shared<ORVMapObjectFactoryReturnObject>(
      ORVPlaceList{place("Sé", 41.14, -8.61, 0, 1031)}, std::nullopt));
  list_->reloadDataFromDB();
  types = list_->horizontalScrollBarGetTypes();
  ASSERT_TRUE(types);
  ids.clear();
  for (const auto& t : *types) ids.push_back(t->categoryID());
  // Counts run from 10 for 1011 to 22 for 1044. Leaving out 5, 1045 and 100002 keeps twelve types,
  // and 1011 and 1012 with 10 and 11 are the two that do not fit in ten. Type 100002 has 50 and
  // would come first if its id did not exclude it.
  EXPECT_EQ(
      ids, (std::vector<std::int64_t>{1044, 1043, 1042, 1041, 1032, 1031, 1024, 1023, 1022, 1021}));
  EXPECT_EQ((*types)[0]->objectCount(), 22);
  EXPECT_EQ(list_->horizontalScrollBarGetTypes(), types) << "kept until the next reload";
}

TEST_F(ListScreenTest, FriendFiltersKeepRatingsAndAgreementsAndDropTheTypeFilter) {
  mapsCover_ = true;
  const auto me = std::make_shared<ListUser>("Ana", true);
  const auto ines = std::make_shared<ListUser>("Inês");
  const auto joao = std::make_shared<ListUser>("João");
  const auto inesOnSe = std::make_shared<ListRating>(ines, 1, "Nice");
  const auto se = place("Sé", 41.1428, -8.6113, 0, 1031);
  se->setRecommendations(ORVRatingList{inesOnSe});
  const auto bolhao = place("Bolhão", 41.1490, -8.6060, 0, 2011);
  // João agrees with Inês's rating of Sé, so Bolhão counts as hers too. It is also the one place
  // outside type 1, which later shows whether the type filter was dropped.
  bolhao->setRecommendations(
      ORVRatingList{std::make_shared<ListRating>(joao, 0, std::nullopt, inesOnSe)});
  const auto clerigos = place("Clérigos", 41.1457, -8.6146, 0, 1021);
  clerigos->setRecommendations(ORVRatingList{std::make_shared<ListRating>(me, 0, "Mine")});
  const auto ribeira = place("Ribeira", 41.1405, -8.6130, 0, 1031);
  showPlaces({se, bolhao, clerigos, ribeira});
  result_->setAuthors(ORVHubUserList{joao, ines, me});
  list_->reloadDataFromDB();

  const auto friends = list_->horizontalScrollBarGetFriends();
  ASSERT_TRUE(friends);
  std::vector<std::string> names;
  for (const auto& f : *friends) names.push_back(f->name().value_or("?"));
  EXPECT_EQ(names, (std::vector<std::string>{"Ana", "Inês", "João"})) << "me first, then by name";
  EXPECT_TRUE(list_->horizontalScrollBarShouldAddAllFriendsCell());

  // A type filter, then a friend: the friend's rows come from all places.
  list_->scrollAndFilterBar()->setSelectedSegmentedControlState(0);
  const auto types = list_->horizontalScrollBarGetTypes();
  ASSERT_TRUE(types && types->size() >= 2);
  // The first type is Sight: the rows with 1021 and 1031 stay and Bolhão, with 2011, goes.
  list_->horizontalScrollBarTypeTappedSelected(0, true);
  // Sorted by the chosen "Name".
  EXPECT_EQ(rowNames(list_->orvTableDataSet()),
            (std::vector<std::string>{"Clérigos", "Ribeira", "Sé"}));
  list_->horizontalScrollBarFriendTappedSelected(2, true);  // Inês, after "All"
  // Bolhão is back although it is not a Sight, so the type filter no longer applies.
  EXPECT_EQ(rowNames(list_->orvTableDataSet()), (std::vector<std::string>{"Bolhão", "Sé"}))
      << "her rating and João's agreement with it";
  EXPECT_EQ(std::get<std::shared_ptr<ORVGuideUser>>(list_->lastFilteredObject()), ines);

  list_->horizontalScrollBarFriendTappedSelected(0, true);
  // All friends means places with a rating, mine included; Ribeira has none and is left out.
  EXPECT_EQ(rowNames(list_->orvTableDataSet()),
            (std::vector<std::string>{"Bolhão", "Clérigos", "Sé"}));
  EXPECT_EQ(std::get<std::string>(list_->lastFilteredObject()), "ALLFRIENDS");

  list_->horizontalScrollBarFriendTappedSelected(0, false);
  EXPECT_EQ(list_->orvTableDataSet().size(), 4u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(list_->lastFilteredObject()));
  // Four taps give three entries: taking a filter off is not reported here.
  EXPECT_EQ(webEvents_, (std::vector<std::string>{"sortbar/type/Sight/-1", "sortbar/friend/Inês/-1",
                                                  "sortbar/friend/all/-1"}));
  const auto typeTaps = eventsNamed("tap: filter bar type filter");
  ASSERT_EQ(typeTaps.size(), 1u);
  EXPECT_EQ(typeTaps[0].properties["Type filter state"], "Selected");

  // With one author column 0 is that author.
  result_->setAuthors(ORVHubUserList{ines});
  list_->reloadDataFromDB();
  EXPECT_FALSE(list_->horizontalScrollBarShouldAddAllFriendsCell());
  list_->horizontalScrollBarFriendTappedSelected(0, true);
  EXPECT_EQ(rowNames(list_->orvTableDataSet()), (std::vector<std::string>{"Bolhão", "Sé"}));

  // The Hub switched off: no friends.
  hubEnabled_ = false;
  installServices();
  list_->reloadDataFromDB();
  EXPECT_FALSE(list_->horizontalScrollBarGetFriends());
}

TEST_F(ListScreenTest, APlaceListWithTheBarOnThePhone) {
  mapsCover_ = true;
  givePosition(41.1456, -8.6107, 30);
  const auto ines = std::make_shared<ListUser>("Inês");
  const auto se = place("Sé do Porto", 41.1428, -8.6113, 0, 1031);
  se->setLocationDescription("Sé, Porto");
  se->setRecommendations(
      ORVRatingList{std::make_shared<ListRating>(ines, 1, "The cloister tiles are wonderful")});
  const auto clerigos = place("Torre dos Clérigos", 41.1457, -8.6146, 0, 1021);
  clerigos->setLocationDescription("Vitória, Porto");
  const auto bolsa = place("Palácio da Bolsa", 41.1413, -8.6155, 0, 1011);
  bolsa->setLocationDescription("Ribeira, Porto");
  showPlaces({se, clerigos, bolsa});
  result_->setAuthors(ORVHubUserList{ines});
  list_->reloadDataFromDB();
  // The author was added after the list was shown, so the rows are set once more for the header,
  // and the table is reloaded and pumped before the picture is taken.
  list_->setOrvTableDataSet(list_->orvTableDataSet());
  list_->tableView()->reloadData();
  ui::testing::pump();
  EXPECT_TRUE(list_->tableView()->tableHeaderView());
  snapshot("place-list-with-bar.png");
}

}  // namespace
}  // namespace guidetest
