/*
 * Checks a guide's special lists, such as nearby places, ratings, bookmarks and hotels, against
 * query engines that record what they are asked. A typical test prepares answers on the SQL or
 * index engine, gives a node a map, requests its list through mapObjectFactoryObj and compares the
 * recorded calls with literal text. takeCalls returns the calls so far and clears them, so its
 * position decides which steps a check covers. In those texts 9001 is the SQL map and 9002 the
 * index map. Cache checks compare object identity: the same object means reuse, another one means
 * a new load.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "guide/GuideTestSupport.h"
#include "guide/ORVGuideServices.h"
#include "guide/ORVGuideStructureBookmarked.h"
#include "guide/ORVGuideStructureCityArticle.h"
#include "guide/ORVGuideStructureCityRatings.h"
#include "guide/ORVGuideStructureHotelBooking.h"
#include "guide/ORVGuideStructureNearby.h"
#include "guide/ORVGuideStructureNotes.h"
#include "guide/ORVGuideStructurePinned.h"
#include "guide/ORVGuideStructureRecommended.h"
#include "guide/ORVGuideStructureTopPlaceForScores.h"
#include "guide/ORVGuideStructureTopPlaces.h"
#include "guide/ORVGuideStructureUserRatings.h"
#include "guide/ORVGuideStructureWikiPlus.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVPersonalList.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/RunLoop.h"
#include "shell/ORVCLLocation.h"

namespace guidetest {
namespace {

using Ids = std::vector<std::int64_t>;
using Strings = std::vector<std::string>;

// Metres per degree of latitude on the sphere of device::distanceBetween.
constexpr double kMetresPerDegree = 6371008.8 * 3.14159265358979323846 / 180;
// Expected query texts spell these coordinates out as 41.1456,-8.6107, so a change here must be
// repeated in them.
constexpr device::Coordinate kOrigin{41.1456, -8.6107};

// Moves along the meridian only, so the metres convert with one constant whatever the longitude.
// For example, 100 m is 100 / 111195 = 0.0009 degrees, which gives latitude 41.1465.
device::Location northOf(double metres) {
  device::Location location;
  location.coordinate = {kOrigin.latitude + metres / kMetresPerDegree, kOrigin.longitude};
  return location;
}

// A user with a fixed id and no hub ID; the id is what shows up in the recorded userRatings call.
class TestUser : public ORVHubUserRecord {
 public:
  explicit TestUser(std::int64_t id) : id_(id) {}
  std::optional<std::int64_t> id() const override { return id_; }
  std::optional<std::int64_t> hubID() const override { return std::nullopt; }

 private:
  std::int64_t id_;
};

// A stub list whose changes do nothing. Its id 7 is the 7 expected in the bookmarked query.
class TestList : public ORVPersonalList {
 public:
  std::optional<std::int64_t> id() const override { return 7; }
  void addMapObject(ORVMapObject&) override {}
  void removeMapObject(ORVMapObject&) override {}
  std::int64_t numberOfItems() const override { return 0; }
  void setNumberOfItems(std::int64_t) override {}
  bool isBookmarkList() const override { return false; }
};

// Returns the same node on every call, and null until a test fills in the public field.
class FixedHotelSearch : public ORVHotelBookingManager {
 public:
  std::shared_ptr<ORVGuideStructure> guideStructure() override { return node; }
  std::shared_ptr<ORVGuideStructure> node;
};

// Adds nearby helpers to GuideTest, which supplies the engines, the maps and mapsCover_.
class GuideSpecialListsTest : public GuideTest {
 protected:
  // Leaves the location unset, and without one the node loads nothing, so callers set it before
  // requesting the list.
  std::shared_ptr<ORVGuideStructureNearby> nearby(const std::shared_ptr<ORVMap>& map) {
    auto node = std::make_shared<ORVGuideStructureNearby>("Nearby");
    node->setDatabase_id(ORVGuideStructure::kNearbyId);
    node->setGuideStructureImageID(ORVGuideStructure::kNearbyId);
    node->setGuideStructureMap(map);
    return node;
  }
  // Places 100 m and 800 m north of the origin.
  void answerNearPlaces(RecordingQueries& engine) {
    // The farther place fixes the reload limit: half of 800 m is 400 m, and the 350 m and 450 m
    // moves lie on either side of it.
    const auto a = northOf(100).coordinate;
    const auto b = northOf(800).coordinate;
    engine.answers["near"] = {place("Café", a.latitude, a.longitude),
                              place("Torre", b.latitude, b.longitude)};
  }
};

// A reload needs both conditions: a move beyond 400 m and a new position inside a map. The third
// case moves far enough but leaves the maps, so the old places stay.
TEST_F(GuideSpecialListsTest, NearbyKeepsItsPlacesUntilAMoveOfMoreThanHalfTheFarthestIntoAMap) {
  struct Case {
    const char* name;
    double moved;
    bool inMaps;
    bool dropped;
  } cases[] = {
      {"350 m, in a map", 350, true, false},
      {"450 m, in a map", 450, true, true},
      {"450 m, outside every map", 450, false, false},
  };
  answerNearPlaces(*sql_);
  for (const Case& c : cases) {
    auto node = nearby(sqlMap_);
    node->setLocation(northOf(0));
    const auto loaded = node->mapObjectFactoryObj();
    ASSERT_NE(loaded, nullptr) << c.name;
    EXPECT_EQ(node->lastDBLoadLocation(), northOf(0)) << c.name;
    // Set after the first load, so that it describes the position moved to and not the one loaded
    // from.
    mapsCover_ = c.inMaps;
    node->setLocation(northOf(c.moved));
    // Discards the query of the first load, leaving only what the request after the move sends.
    sql_->takeCalls();
    const auto now = node->mapObjectFactoryObj();
    EXPECT_EQ(now != loaded, c.dropped) << c.name;
    EXPECT_EQ(sql_->takeCalls().size(), c.dropped ? 1u : 0u) << c.name;
  }
}

// With no places there is no farthest distance to halve, so a move of 1 m is enough to reload. An
// empty answer still gives a list object, whereas a missing location gives null.
TEST_F(GuideSpecialListsTest, NearbyIgnoresTheSameLocationAndAnEmptyAnswerReloadsOnAnyMove) {
  answerNearPlaces(*sql_);
  mapsCover_ = true;
  auto node = nearby(sqlMap_);
  EXPECT_EQ(node->mapObjectFactoryObj(), nullptr);  // no location, no load
  EXPECT_TRUE(node->needsReload());
  node->setLocation(northOf(0));
  const auto loaded = node->mapObjectFactoryObj();
  // One call is expected although the list was requested twice, since the request without a
  // location sent none.
  EXPECT_EQ(sql_->takeCalls(), (Strings{"near(41.1456,-8.6107, 9001, [])"}));
  node->setLocation(northOf(0));
  EXPECT_EQ(node->mapObjectFactoryObj(), loaded);

  sql_->answers["near"] = {};
  auto empty = nearby(sqlMap_);
  empty->setLocation(northOf(0));
  const auto nothing = empty->mapObjectFactoryObj();
  ASSERT_NE(nothing, nullptr);
  EXPECT_TRUE(nothing->mapObjects().empty());
  empty->setLocation(northOf(1));
  EXPECT_NE(empty->mapObjectFactoryObj(), nothing);
}

// The categories offered run from 1 to 10 and then jump to 14, so 11, 12 and 13 must be absent.
TEST_F(GuideSpecialListsTest, NearbyOnAnIndexMapOffersTheLevelOneCategoriesWithoutRoadsAndPlaces) {
  answerNearPlaces(*index_);
  auto node = nearby(indexMap_);
  node->setLocation(northOf(0));
  const auto result = node->mapObjectFactoryObj();
  ASSERT_NE(result, nullptr);
  std::vector<std::int64_t> offered;
  for (const auto& type : result->types()) offered.push_back(type->categoryID());
  EXPECT_EQ(offered, (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14}));
}

// The first request after narrowing asks objTypes for the whole map, and only
// loadMapObjectsForLocation switches to the near query.
TEST_F(GuideSpecialListsTest, NearbyNarrowedToATypeLoadsTheWholeMapThenTheTypeNearby) {
  index_->places = places("Bar", 3);
  index_->answers["near"] = places("Near bar", 2);
  auto node = nearby(indexMap_);
  node->setLocation(northOf(0));
  node->setMapObjectObjTypeIDs(Ids{3});
  EXPECT_EQ(names(node->mapObjectFactoryObj()->mapObjects()), (Strings{"Bar 1", "Bar 2", "Bar 3"}));
  EXPECT_FALSE(node->needsReload());
  // The argument lies 5000 m north, yet the expected query carries the origin: the search centre
  // is the location set on the node, not the one passed here.
  node->loadMapObjectsForLocation(northOf(5000));
  EXPECT_EQ(names(node->mapObjectFactoryObj()->mapObjects()),
            (Strings{"Near bar 1", "Near bar 2"}));
  EXPECT_EQ(index_->takeCalls(),
            (Strings{"objTypes([3], 9002)", "near(41.1456,-8.6107, 9002, [3])"}));
}

// The node is created, used and released inside the posted task, so its whole life is spent on the
// run loop's thread.
TEST_F(GuideSpecialListsTest, ANearbyNodeLoadsOnARunLoopThread) {
  answerNearPlaces(*index_);
  base::RunLoopThread thread("typed coordinates");
  thread.start();
  std::vector<std::string> loaded;
  // Waiting for the task is what allows it to capture locals by reference and lets the test read
  // the names afterwards. Without a result the names stay empty and the comparison fails.
  thread.loop().postAndWait([&] {
    auto node = nearby(indexMap_);
    node->setLocation(northOf(0));
    if (const auto result = node->mapObjectFactoryObj()) loaded = names(result->mapObjects());
  });
  thread.stop();
  EXPECT_EQ(loaded, (Strings{"Café", "Torre"}));
}

// The query goes to the SQL engine even for a node on the index map. The location text is passed
// on whole, a missing one becomes nil, and a null user yields no list and no query.
TEST_F(GuideSpecialListsTest, UserRatingsAskTheSqlEngineWithTheLocationText) {
  auto withCity = std::make_shared<ORVGuideStructureUserRatings>(
      "Ana's ratings", std::make_shared<TestUser>(5), "Porto, Portugal");
  withCity->setGuideStructureMap(indexMap_);
  ASSERT_NE(withCity->mapObjectFactoryObj(), nullptr);
  auto everywhere = std::make_shared<ORVGuideStructureUserRatings>(
      "All", std::make_shared<TestUser>(5), std::nullopt);
  everywhere->mapObjectFactoryObj();
  auto nobody = std::make_shared<ORVGuideStructureUserRatings>("Nobody", nullptr, std::nullopt);
  EXPECT_EQ(nobody->mapObjectFactoryObj(), nullptr);
  EXPECT_EQ(sql_->takeCalls(), (Strings{"userRatings(5, Porto, Portugal)", "userRatings(5, nil)"}));
  EXPECT_TRUE(index_->calls.empty());
}

// The filter compares level 1 types, so 14 keeps the hotel of type 1484. Kept places follow the
// order given to the constructor, not that of the type ids, and a filter that matches nothing
// gives an empty list that still names its author.
TEST_F(GuideSpecialListsTest, CityRatingsKeepThePlacesOfAnyTypeIdWithTheirAuthor) {
  // 1484 is a hotel (level 1: 14), 1011 a sight (level 1: 1).
  auto hotel = place("Grande Hotel", 41.14, -8.61, 0, 1484);
  auto tower = place("Torre dos Clérigos", 41.145, -8.614, 0, 1011);
  ASSERT_EQ(hotel->mapObjectRootTypeId(), 14);
  const auto ana = std::make_shared<TestUser>(5);
  auto node =
      std::make_shared<ORVGuideStructureCityRatings>(ORVPlaceList{hotel, tower}, "Porto", ana);
  EXPECT_EQ(node->mapObjectFactoryObj()->mapObjects().size(), 2u);
  struct Case {
    Ids typeIds;
    Strings kept;
  } cases[] = {{{14}, {"Grande Hotel"}},
               {{1}, {"Torre dos Clérigos"}},
               {{1, 14}, {"Grande Hotel", "Torre dos Clérigos"}},
               {{5}, {}}};
  for (const Case& c : cases) {
    // Makes the next request build a new list for this case's type ids. The places passed to the
    // constructor outlive the release, so one node serves all the cases.
    node->releaseCaches();
    node->setMapObjectObjTypeIDs(c.typeIds);
    const auto result = node->mapObjectFactoryObj();
    EXPECT_EQ(names(result->mapObjects()), c.kept) << ids(c.typeIds);
    ASSERT_TRUE(result->authors());
    EXPECT_EQ(*result->authors(), ORVHubUserList{ana});
  }
}

// Giving each node both maps reveals which one its query uses: 9001 means the structure's own map,
// 9002 the filter map.
TEST_F(GuideSpecialListsTest, EachListAsksItsOwnQueryAndNamesItsKind) {
  const auto list = std::make_shared<TestList>();
  struct Case {
    std::shared_ptr<ORVGuideStructure> node;
    std::string call;
    std::string descriptor;
  };
  auto bookmarked = std::make_shared<ORVGuideStructureBookmarked>("Lisbon trip");
  bookmarked->setList(list);
  std::vector<Case> cases;
  cases.push_back(
      {std::make_shared<ORVGuideStructureWikiPlus>("Articles"), "wikiPlus(9001, [])", "poi list"});
  cases.push_back(
      {std::make_shared<ORVGuideStructureRecommended>("Ratings"), "rated(9002, [])", "ratings"});
  cases.push_back({bookmarked, "bookmarked(9002, 7, [])", "bookmarks"});
  cases.push_back(
      {std::make_shared<ORVGuideStructureNotes>("Notes"), "notes(9002, [])", "smartlist notes"});
  cases.push_back({std::make_shared<ORVGuideStructurePinned>("Pinned"), "pinned(9002, [])",
                   "smartlist pinned"});
  cases.push_back(
      {std::make_shared<ORVGuideStructureCityArticle>("Porto"), "cityArticle(9001)", "poi list"});
  cases.push_back(
      {std::make_shared<ORVGuideStructureTopPlaces>("Top"), "topPlaces(9001, [])", "poi list"});
  cases.push_back({std::make_shared<ORVGuideStructureTopPlaceForScores>("Top Places"),
                   "topByScore(9001, [], nil, 0)", "poi list"});
  for (const Case& c : cases) {
    c.node->setGuideStructureMap(sqlMap_);
    c.node->setFilterToMap(indexMap_);
    ASSERT_NE(c.node->mapObjectFactoryObj(), nullptr) << c.call;
    // The second request must come from the cache; otherwise two calls would be recorded where
    // exactly one is expected.
    c.node->mapObjectFactoryObj();
    EXPECT_EQ(sql_->takeCalls(), Strings{c.call});
    EXPECT_EQ(c.node->guideStructureScreenDescriptor(), c.descriptor) << c.call;
  }
  // The descriptor depends on neither a load nor a user, as these nodes have not been asked for a
  // list.
  EXPECT_EQ(nearby(sqlMap_)->guideStructureScreenDescriptor(), "nearby");
  EXPECT_EQ(
      ORVGuideStructureUserRatings("", nullptr, std::nullopt).guideStructureScreenDescriptor(),
      "user ratings");
}

TEST_F(GuideSpecialListsTest, ReleasingCachesDropsEveryListButTheHotels) {
  auto search = std::make_shared<FixedHotelSearch>();
  search->node = std::make_shared<ORVGuideStructure>("Hotels");
  search->node->setGuideStructureMap(sqlMap_);
  // Works on a copy of the current services, so that installing it replaces the hotel manager
  // alone.
  auto services = ORVGuideServices::current();
  services.hotelBookingManager = search;
  ORVGuideServices::install(services);
  sql_->places = places("Place", 2);
  sql_->cityPlace = std::make_shared<ORVPublicMapObject>();
  sql_->cityAbstract = "Porto is a city in the north of Portugal.";

  struct Case {
    std::shared_ptr<ORVGuideStructure> node;
    bool keeps;
  };
  auto city = std::make_shared<ORVGuideStructureCityArticle>("Porto");
  auto hotels = std::make_shared<ORVGuideStructureHotelBooking>(std::vector<std::int64_t>{4, 5});
  std::vector<Case> cases{{nearby(sqlMap_), false},
                          {std::make_shared<ORVGuideStructureWikiPlus>("A"), false},
                          {std::make_shared<ORVGuideStructurePinned>("P"), false},
                          {std::make_shared<ORVGuideStructureTopPlaceForScores>("T"), false},
                          {city, false},
                          {hotels, true}};
  // Without a location the first node would return null and fail the check below. The cast is
  // unchecked, so the nearby node has to stay at index 0.
  static_cast<ORVGuideStructureNearby&>(*cases[0].node).setLocation(northOf(0));
  for (const Case& c : cases) {
    c.node->setGuideStructureMap(sqlMap_);
    // Holding the old list keeps its address in use, so a newly built list cannot compare equal by
    // chance.
    const auto before = c.node->mapObjectFactoryObj();
    ASSERT_NE(before, nullptr) << c.node->name();
    c.node->releaseCaches();
    EXPECT_EQ(c.node->mapObjectFactoryObj() == before, c.keeps) << c.node->name();
  }
  EXPECT_EQ(sql_->takeCalls().back(), "hotels([4,5], 9001)");

  // Releasing treats the city's two details differently: the abstract is queried again, while the
  // place comes back as the same object with no further call recorded.
  const auto cityPlace = city->cityMapObject();
  EXPECT_EQ(city->wikiabstract(), sql_->cityAbstract);
  sql_->takeCalls();
  city->releaseCaches();
  EXPECT_EQ(city->cityMapObject(), cityPlace);
  EXPECT_EQ(city->wikiabstract(), sql_->cityAbstract);
  EXPECT_EQ(sql_->takeCalls(), Strings{"cityAbstract(9001)"});
}

// Relies on no hotel manager being installed when the test starts. Neither way of loading may then
// reach the engine.
TEST_F(GuideSpecialListsTest, TheHotelListLoadsNothingWithoutTheHotelBookingManager) {
  auto hotels = std::make_shared<ORVGuideStructureHotelBooking>(std::vector<std::int64_t>{4});
  hotels->setGuideStructureMap(sqlMap_);
  EXPECT_EQ(hotels->mapObjectFactoryObj(), nullptr);
  hotels->loadMapObjectsForLocation(northOf(0));
  EXPECT_TRUE(sql_->calls.empty());
}

TEST_F(GuideSpecialListsTest, DistanceSortsPutPlacesOfUnknownDistanceLast) {
  // Sets the position on the shared location instance, at the origin from which the 90 m and 900 m
  // are measured.
  ORVCLLocation::sharedInstance()->setFixedLocation(kOrigin);
  const auto far = northOf(900).coordinate;
  const auto near = northOf(90).coordinate;
  auto nowhere = std::make_shared<ORVMapObject>("Nowhere", std::nullopt, 0, 0);
  // The constructor was given 0, 0, so the location is cleared explicitly to make the distance
  // unknown.
  nowhere->setLocation(std::nullopt);
  // The engine answers in exactly the reverse of the expected order, so a node that left the
  // answer unsorted would fail.
  sql_->places = {nowhere, place("Far", far.latitude, far.longitude),
                  place("Near", near.latitude, near.longitude)};
  for (const auto& node : std::vector<std::shared_ptr<ORVGuideStructure>>{
           std::make_shared<ORVGuideStructureRecommended>("R"),
           std::make_shared<ORVGuideStructureNotes>("N")}) {
    node->setGuideStructureMap(sqlMap_);
    node->mapObjectFactoryObj();
    node->loadMapObjectsForLocation(northOf(0));
    EXPECT_EQ(names(node->mapObjectFactoryObj()->mapObjects()), (Strings{"Near", "Far", "Nowhere"}))
        << node->name();
  }
}

// The first request has no stored query and sends nil with page 0; later ones send q0 with pages 1
// and 2. The argument 42 does not choose the page, because the node counts on by itself.
TEST_F(GuideSpecialListsTest, TopPlacesByScorePageOnThroughTheStoredQuery) {
  index_->answers["topByScore"] = places("Top", 230);
  auto node = std::make_shared<ORVGuideStructureTopPlaceForScores>("Top Places");
  node->setDatabase_id(ORVGuideStructure::kTopPlacesForScoresId);
  node->setGuideStructureMap(indexMap_);
  const auto result = node->mapObjectFactoryObj();
  ASSERT_NE(result, nullptr);
  node->loadMapObjectsAtPage(42);
  node->loadMapObjectsAtPage(42);
  EXPECT_EQ(index_->takeCalls(),
            (Strings{"topByScore(9002, [], nil, 0)", "topByScore(9002, [], q0, 1)",
                     "topByScore(9002, [], q0, 2)"}));
  // Reads the object obtained before paging, so places from later pages have to appear in that
  // same list.
  EXPECT_EQ(result->mapObjects().size(), 230u);
  EXPECT_EQ(result->lastPage(), 3);
  // The SQL engine answers nothing: no list.
  sql_->silent = {"topByScore"};
  node->setGuideStructureMap(sqlMap_);
  // Forces a new load, this time on the SQL map. A silent engine gives null, unlike an empty
  // answer, which gives an empty list.
  node->releaseCaches();
  EXPECT_EQ(node->mapObjectFactoryObj(), nullptr);
}

TEST_F(GuideSpecialListsTest, ArticlePlacesAroundALocationKeepOnlyThoseWithAnArticle) {
  auto withArticle = std::make_shared<ORVPublicMapObject>();
  withArticle->setName("Sé do Porto");
  for (int language = 0; language < 5; ++language)
    withArticle->setWikiAvailabilityForLanguage(language, 7);
  ASSERT_TRUE(withArticle->hasWikipediaPage());
  // The engine returns both places, so it is the node that has to leave out the one without an
  // article.
  index_->answers["tagsAround"] = {place("Plain bar"), withArticle};
  auto node = std::make_shared<ORVGuideStructureWikiPlus>("Articles");
  node->setGuideStructureMap(indexMap_);
  node->setMapObjectObjTypeIDs(Ids{1});
  node->loadMapObjectsForLocation(northOf(0));
  EXPECT_EQ(names(node->mapObjectFactoryObj()->mapObjects()), Strings{"Sé do Porto"});
  // Only the first call is compared, so queries sent after it do not affect this check.
  EXPECT_EQ(index_->takeCalls().front(), "tagsAround([1,s2], 9002, 41.1456,-8.6107, 100000000, 0)");
}

}  // namespace
}  // namespace guidetest
