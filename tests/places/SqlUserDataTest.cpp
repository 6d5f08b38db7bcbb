/*
 * Runs the place queries of ORVMapObjectFactory against a small town with a Hub database behind
 * it, and checks which ratings, notes, pins and list members reach the returned places. SetUp
 * fills the Hub database anew for each test; a test may add its own rows, calls the engine with
 * the town's map or with null for everywhere, and compares names or rating ids as sorted text.
 * Rows that must stay hidden stand beside those that must show, so the expected lists also check
 * what a query leaves out. The last test hooks into the database's blocks to see that the map's
 * lock is free while they run.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "places/HubTestDatabase.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "places/PlaceServiceFakes.h"
#include "places/QueryTestTown.h"
#include "platform/base/Log.h"

namespace placestest {
namespace {

// The town with a Hub database behind the fakes: the user (1) follows users 2,
// 4 (temporary) and 5, not 3. Places of the Hub database, by local id:
//   1 Krone, 2 Gasthof Krone, 3 Stadtmuseum, 6 Hotel Stern (a hotel), 8
//   Kronen-Apotheke: places of the town; 4 "Mein Platz": made by the user in
//   the town; 5 "Anderswo": outside the town; 7 Posthorn: deleted locally.
// Ratings (id: place, author, agreeing with the rating of that Hub id):
//   1: 1 by the user (hub 1001)        2: 2 by 2 (hub 1002)
//   3: 3 by 3, not followed            4: 1 by 2, agreeing with 1001
//   5: 3 by 2 (hub 1005)               6: 3 by the user, agreeing with 1005
//   7: 3 by 5, agreeing with 1005      8: 2 by 2, deleted locally
//   9: 4 by 4 (temporary)              10: 6 by 2
//   11: 5 by the user
class SqlUserDataTest : public QueryTownTest {
 protected:
  static constexpr std::int64_t kUser = 1;

  void SetUp() override {
    QueryTownTest::SetUp();
    setLanguage("de");
    map_ = installTown();
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use map_ without
    // checking it.
    ASSERT_TRUE(map_);
    ORVPlaceServices::setHubDatabase(hub_);
    // These ids must match the row added for kUser below, local 1 and Hub 101, so that the
    // services and the database speak of the same user.
    fakes_.facade->user->localId = kUser;
    fakes_.facade->user->hubId = 101;

    hub_->addUser(kUser, 101, true);
    hub_->addUser(2, 102);
    hub_->addUser(3, 103);
    hub_->addUser(4, std::nullopt, false, true);
    hub_->addUser(5, 105);
    // User 3 is missing here, which is what hides rating 3. User 4 is followed, so rating 9 is
    // hidden for its temporary author alone.
    for (const std::int64_t followed : {2, 4, 5}) hub_->follow(followed);

    const auto c = kCentre;
    addPlace(1, placeId("Krone"), 0, "Krone", c.latitude, c.longitude);
    addPlace(2, placeId("Gasthof Krone"), 0, "Gasthof Krone", c.latitude + 0.0005, c.longitude);
    addPlace(3, placeId("Stadtmuseum"), 0, "Stadtmuseum", c.latitude + 0.0015,
             c.longitude + 0.0015);
    addPlace(4, std::nullopt, 3, "Mein Platz", c.latitude - 0.004, c.longitude);
    addPlace(5, 999999, 0, "Anderswo", 40.0, 10.0, "Anderswo, IT");
    addPlace(6, placeId("Hotel Stern", true), 4, "Hotel Stern", c.latitude + 0.0003,
             c.longitude + 0.0004);
    addPlace(7, placeId("Posthorn"), 0, "Posthorn", c.latitude - 0.0008, c.longitude + 0.0025,
             "Neustadt, AT", HubTestDatabase::kDeleted);
    addPlace(8, placeId("Kronen-Apotheke"), 0, "Kronen-Apotheke", c.latitude + 0.0009,
             c.longitude + 0.0009);

    rate(1, 1, kUser);
    rate(2, 2, 2);
    rate(3, 3, 3);
    // An agreement names the Hub id of the other rating, not its row id: rate(1, ...) got Hub id
    // 1001, so this row agrees with rating 1.
    rate(4, 1, 2, 1001);
    rate(5, 3, 2);
    rate(6, 3, kUser, 1005);
    rate(7, 3, 5, 1005);
    rate(8, 2, 2, std::nullopt, HubTestDatabase::kDeleted);
    rate(9, 4, 4);
    rate(10, 6, 2);
    rate(11, 5, kUser);
  }
  void TearDown() override {
    map_.reset();
    QueryTownTest::TearDown();
  }

  // The defaults describe an ordinary row, in the town's city and in sync; a call spells out city
  // or state only where its row differs.
  void addPlace(std::int64_t localId, std::optional<std::int64_t> orvaneId, std::int64_t kind,
                const std::string& name, double latitude, double longitude,
                const std::string& city = "Neustadt, AT", int state = HubTestDatabase::kInSync) {
    HubTestDatabase::Place place;
    place.localId = localId;
    place.orvaneId = orvaneId;
    place.kind = kind;
    place.name = name;
    place.latitude = latitude;
    place.longitude = longitude;
    place.city = city;
    place.state = state;
    hub_->addPlace(place);
  }
  // Rating `id` (Hub id 1000 + id) of a place by an author.
  void rate(std::int64_t id, std::int64_t placeLocalId, std::int64_t authorId,
            std::optional<std::int64_t> agreesWith = std::nullopt,
            int state = HubTestDatabase::kInSync) {
    HubTestDatabase::Rating rating;
    rating.id = id;
    rating.placeLocalId = placeLocalId;
    rating.authorId = authorId;
    rating.hubId = 1000 + id;
    rating.agreesWith = agreesWith;
    rating.state = state;
    hub_->addRating(rating);
  }

  // "<name>: <rating ids>" per place.
  static std::vector<std::string> ratingsByPlace(const ORVMapObjectFactoryReturnObject& result) {
    std::vector<std::string> out;
    for (const auto& place : result.mapObjects()) {
      std::string line = place->name().value_or("?") + ":";
      std::vector<std::int64_t> ids;
      // value_or returns a list by value, which the loop keeps alive to its end. A place with no
      // ratings gives a line with the name alone, such as "Kronengasse:".
      for (const auto& rating : place->recommendations().value_or(ORVRatingList{})) {
        // The cast is unchecked and the row id is read without a test, so this helper works only
        // on FakeRating objects whose rowId is set.
        ids.push_back(*std::static_pointer_cast<FakeRating>(rating)->rowId);
      }
      // Sorted as numbers before they become text, so that 10 comes after 2.
      std::sort(ids.begin(), ids.end());
      for (const auto id : ids) line += " " + std::to_string(id);
      out.push_back(line);
    }
    // The finished lines sort as text, and expected lists must be written in that order: "Krone:
    // 1" comes before "Kronen-Apotheke:" because ':' is below 'n'.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Gives local ids, with -1 for an author that has none. A result without an author list looks
  // the same here as one with an empty list.
  static std::vector<std::int64_t> authorIds(const ORVMapObjectFactoryReturnObject& result) {
    std::vector<std::int64_t> ids;
    for (const auto& author : result.authors().value_or(ORVHubUserList{})) {
      ids.push_back(author->id().value_or(-1));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  std::shared_ptr<FakeUser> user(std::optional<std::int64_t> id,
                                 std::optional<std::int64_t> hubId) {
    auto u = std::make_shared<FakeUser>();
    u->localId = id;
    u->hubId = hubId;
    return u;
  }

  // Declared before hub_ and engine_, so the fakes are built before these and destroyed after
  // them.
  InstalledFakes fakes_;
  std::shared_ptr<HubTestDatabase> hub_ =
      std::make_shared<HubTestDatabase>(temp_.file("hub.sqlite"));
  std::shared_ptr<ORVMapObjectFactory> engine_ = ORVMapObjectFactory::sharedInstance();
  std::shared_ptr<ORVMap> map_;
};

// --- Ratings -----------------------------------------------------------------------------

TEST_F(SqlUserDataTest, RatedPlacesShowOnlyTheRatingsTheUserMaySee) {
  // Hidden: 3 (an author not followed), 4 (an agreement with the user's own
  // rating), 5 (agreed with, by another), 7 (the same agreement as the user's
  // own), 8 (deleted locally), 9 (a temporary author). 11 lies outside the town.
  const auto inTown = engine_->mapObjectsWithRecommendationsInMapObjectTypeIDs(map_, {});
  // By place: Krone has ratings 1 and 4 and keeps 1; Stadtmuseum has 3, 5, 6 and 7 and keeps 6.
  // Mein Platz loses its single rating 9 and drops out altogether.
  EXPECT_EQ(ratingsByPlace(*inTown),
            (std::vector<std::string>{"Gasthof Krone: 2", "Hotel Stern: 10", "Krone: 1",
                                      "Stadtmuseum: 6"}));
  EXPECT_EQ(authorIds(*inTown), (std::vector<std::int64_t>{1, 2}));

  // A null map lifts the limit to the town, which adds rating 11.
  const auto everywhere = engine_->mapObjectsWithRecommendationsInMapObjectTypeIDs(nullptr, {});
  EXPECT_EQ(ratingsByPlace(*everywhere),
            (std::vector<std::string>{"Anderswo: 11", "Gasthof Krone: 2", "Hotel Stern: 10",
                                      "Krone: 1", "Stadtmuseum: 6"}));
}

TEST_F(SqlUserDataTest, PlacesOfTheMapDatabaseGetTheirVisibleRatingsWhileTheHubIsEnabled) {
  const auto found =
      engine_->mapObjectsWithNameInMapLocationSortCriteria("krone", map_, std::nullopt, 1);
  // Checked before ratingsByPlace below, whose call to recommendations() can make a flagged place
  // load its ratings and clear the flag.
  for (const auto& place : found->mapObjects()) {
    EXPECT_TRUE(place->didNotLoadRecommendations()) << "a place without ratings asks later";
  }
  EXPECT_EQ(ratingsByPlace(*found), (std::vector<std::string>{"Gasthof Krone: 2", "Krone: 1",
                                                              "Kronen-Apotheke:", "Kronengasse:"}));
  EXPECT_EQ(authorIds(*found), (std::vector<std::int64_t>{1, 2}));
  // Hotel Post and Markt have no row in the Hub database, yet stay in the result.
  const auto hotels = engine_->mapObjectsWithObjTypesInMap({1484}, map_);
  EXPECT_EQ(ratingsByPlace(*hotels),
            (std::vector<std::string>{"Hotel Post:", "Hotel Stern: 10", "Markt:"}));

  // The ratings are still in the database, but with the Hub disabled the same search must attach
  // neither authors nor ratings, not even empty lists.
  fakes_.policy->enabled = false;
  const auto withoutHub =
      engine_->mapObjectsWithNameInMapLocationSortCriteria("krone", map_, std::nullopt, 1);
  EXPECT_FALSE(withoutHub->authors());
  for (const auto& place : withoutHub->mapObjects()) {
    EXPECT_FALSE(place->recommendations()) << place->name().value_or("?");
  }
}

TEST_F(SqlUserDataTest, PlacesAUserRatedPerCityAndTheirCounts) {
  // A user may be given by local id, Hub id or both, and no city means every city. User 2 has
  // Krone through rating 4, an agreement that the query for rated places hides. The last city
  // contains quote characters and must be compared as plain text: read as part of the statement,
  // its condition would hold for every row.
  struct Case {
    std::shared_ptr<FakeUser> user;
    std::optional<std::string> city;
    std::vector<std::string> places;
  } cases[] = {
      {user(2, 102), std::nullopt, {"Gasthof Krone", "Hotel Stern", "Krone", "Stadtmuseum"}},
      {user(2, 102),
       std::string("Neustadt, AT"),
       {"Gasthof Krone", "Hotel Stern", "Krone", "Stadtmuseum"}},
      {user(2, 102), std::string("Anderswo, IT"), {}},
      {user(kUser, std::nullopt), std::string("Anderswo, IT"), {"Anderswo"}},
      {user(std::nullopt, 101), std::nullopt, {"Anderswo", "Krone", "Stadtmuseum"}},
      {user(2, 102), std::string("Neustadt, AT\" or \"1\"=\"1"), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        sorted(names(engine_->mapObjectsWithRecommendationsForUserLocation(*c.user, c.city).get())),
        c.places)
        << c.user->hubID().value_or(-1) << " in " << c.city.value_or("every city");
  }

  using Counts = std::map<std::string, std::int64_t>;
  EXPECT_EQ(engine_->citiesAndRatingCount(*user(kUser, 101)),
            (Counts{{"Anderswo, IT", 1}, {"Neustadt, AT", 2}}));
  // Ratings 2, 4, 5 and 10 make four; the locally deleted rating 8 is not counted.
  EXPECT_EQ(engine_->citiesAndRatingCount(*user(std::nullopt, 102)), (Counts{{"Neustadt, AT", 4}}));
  // Following plays no part in the counts: user 3 is not followed, but rating 3 is counted.
  EXPECT_EQ(engine_->citiesAndRatingCount(*user(3, std::nullopt)), (Counts{{"Neustadt, AT", 1}}));
}

// --- Notes, pins and lists ------------------------------------------------------------------

TEST_F(SqlUserDataTest, NotesAndPinColoursAttachToThePlacesTheyBelongTo) {
  hub_->setAttributes(1, "Gut", std::nullopt);
  hub_->setAttributes(2, std::nullopt, 3);  // a colour alone
  hub_->setAttributes(3, std::nullopt, std::nullopt);
  hub_->setAttributes(4, "Treffpunkt", std::nullopt);
  hub_->setAttributes(5, "fern", std::nullopt);
  hub_->setAttributes(7, "alt", std::nullopt);  // its place is deleted locally

  // Mein Platz is left out: its one row carries the rating of a temporary
  // user, which the list's condition on rating authors removes.
  EXPECT_EQ(sorted(names(engine_->notesMapObjectsInMapObjectTypeIDs(map_, {}).get())),
            (std::vector<std::string>{"Krone"}));
  // Without a map Anderswo joins, while Posthorn stays out because its place is deleted.
  EXPECT_EQ(sorted(names(engine_->notesMapObjectsInMapObjectTypeIDs(nullptr, {}).get())),
            (std::vector<std::string>{"Anderswo", "Krone"}));

  // A row with neither note nor colour counts as not loaded, just like no row at all: compare
  // Stadtmuseum with Kronen-Apotheke.
  struct Case {
    const char* place;
    bool loaded;
    std::optional<std::string> note;
    std::optional<std::int64_t> color;
  } cases[] = {{"Krone", true, "Gut", std::nullopt},
               {"Gasthof Krone", true, std::nullopt, 3},
               {"Stadtmuseum", false, std::nullopt, std::nullopt},
               {"Kronen-Apotheke", false, std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    const auto place = engine_->mapObjectWithOrvaneIdInMap(placeId(c.place), map_);
    ASSERT_TRUE(place) << c.place;
    const auto record = std::dynamic_pointer_cast<FakeAttributes>(place->mapObjectAttributes());
    ASSERT_TRUE(record) << c.place;
    EXPECT_EQ(record->loaded, c.loaded) << c.place;
    EXPECT_EQ(record->note(), c.note) << c.place;
    EXPECT_EQ(record->rowColor, c.color) << c.place;
  }
}

TEST_F(SqlUserDataTest, PinnedPlacesInTheMapOrEverywhere) {
  // Pins 1, 4 and 5 count. The pin of place 2 is deleted locally and the row of place 3 says not
  // pinned, so neither may appear.
  hub_->pin(1);
  hub_->pin(4);
  hub_->pin(5);
  hub_->pin(2, true, HubTestDatabase::kDeleted);
  hub_->pin(3, false);

  const auto inTown = engine_->pinnedMapObjectsWithResultObjectObjectTypeIDs(map_, {});
  // Mein Platz appears here although the notes list drops it: its temporary rating author does not
  // matter for pins.
  EXPECT_EQ(sorted(names(inTown.get())), (std::vector<std::string>{"Krone", "Mein Platz"}));
  EXPECT_FALSE(inTown->authors());
  EXPECT_EQ(
      sorted(names(engine_->pinnedMapObjectsWithResultObjectObjectTypeIDs(nullptr, {}).get())),
      (std::vector<std::string>{"Anderswo", "Krone", "Mein Platz"}));
  const auto all = engine_->pinnedMapObjects();
  ASSERT_TRUE(all);
  EXPECT_EQ(sorted(names(*all)), (std::vector<std::string>{"Anderswo", "Krone", "Mein Platz"}));
  for (const auto& place : *all) EXPECT_TRUE(place->didNotLoadRecommendations());
  EXPECT_EQ(engine_->pinnedAndBookmarkMapObjectsWithResultObjectObjectTypeIDs(map_, {}), nullptr);
}

TEST_F(SqlUserDataTest, AListHoldsItsMembersAndSkipsAnEntryWithoutAPlace) {
  FakeList list(fakes_.log, 7, false);
  hub_->addToList(7, 1);
  hub_->addToList(7, 4);
  hub_->addToList(7, 5);
  hub_->addToList(7, 3, HubTestDatabase::kDeleted);
  hub_->addToList(7, 99);  // no place row
  hub_->addToList(8, 2);

  const auto inTown = engine_->bookmarkedMapObjectsInMapListObjectTypeIDs(map_, list, {});
  // A list does not filter ratings as the query for rated places does: agreement 4 and the
  // temporary user's rating 9 both come along.
  EXPECT_EQ(ratingsByPlace(*inTown), (std::vector<std::string>{"Krone: 1 4", "Mein Platz: 9"}));

  std::vector<std::string> warnings;
  // Installed after the town query, so that only warnings of the query without a map are counted.
  base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string& line) {
    if (level == base::LogLevel::Warning) warnings.push_back(line);
  });
  const auto everywhere = engine_->bookmarkedMapObjectsInMapListObjectTypeIDs(nullptr, list, {});
  EXPECT_EQ(sorted(names(everywhere.get())),
            (std::vector<std::string>{"Anderswo", "Krone", "Mein Platz"}));
  // The one warning is for entry 99; the deleted entry 3 is skipped silently.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("gives no place"), std::string::npos) << warnings[0];
}

// --- Locks and statements ------------------------------------------------------------------

TEST_F(SqlUserDataTest, NoMapLockIsHeldWhileTheHubDatabaseWorks) {
  hub_->setAttributes(1, "Gut", std::nullopt);
  hub_->pin(1);
  auto& mapLock = map_->mapDB()->mutex();
  int blocks = 0;
  // The hook refers to locals of this test, while hub_ is a member that outlives them, so it is
  // cleared again before the test returns.
  hub_->insideEveryBlock = [&] {
    ++blocks;
    // Another thread (the queue's) can take the map's lock: nobody holds it.
    const bool free = mapLock.try_lock();
    // try_lock returns at once, so a lock still held shows as a failed check and not as a test
    // that hangs.
    EXPECT_TRUE(free);
    if (free) mapLock.unlock();
  };
  engine_->mapObjectsWithNameInMapLocationSortCriteria("krone", map_, std::nullopt, 1);
  engine_->mapObjectsNearLocationActivePOIListOfMapObjectTypes(at(kCentre), nullptr, {});
  engine_->notesMapObjectsInMapObjectTypeIDs(map_, {});
  engine_->pinnedMapObjectsWithResultObjectObjectTypeIDs(map_, {});
  hub_->insideEveryBlock = nullptr;
  // Without this count the test would also pass if the hook never ran.
  EXPECT_GE(blocks, 8);
}

}  // namespace
}  // namespace placestest
