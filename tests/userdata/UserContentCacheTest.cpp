// The caches of user content: the place cache (loading, the start sequence,
// pin changes, lookups, places inside a map), the attribute cache, the
// membership cache and the user cache, each from seeded Hub rows.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPlaceCacheFacade.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceAttributesRecord.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVQuarrixMapObjectFactory.h"
#include "platform/base/Database.h"
#include "platform/base/NotificationCenter.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVListMapObjectSingelton.h"
#include "userdata/ORVMapAttributeSingleton.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserContentCaches.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/ORVUserSingleton.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using userdatatest::NotificationCounter;

// Stands in for the rating cache and keeps the cascade flag of each reload in call order.
// Comparing the whole vector with an expected one therefore checks the number of reloads and their
// flags in a single step.
class RecordingRatingCache final : public ORVRatingCacheLoading {
 public:
  void reloadRecommendationListCascadingReloadToMapObjectSingleton(bool cascade) override {
    calls.push_back(cascade);
  }
  std::vector<bool> calls;
};

// A user record with nothing but its two ids. The hub id is optional, so a user row without one
// can still be represented.
class TestUserRecord final : public ORVHubUserRecord {
 public:
  TestUserRecord(std::int64_t id, std::optional<std::int64_t> hubId) : id_(id), hubId_(hubId) {}
  std::optional<std::int64_t> id() const override { return id_; }
  std::optional<std::int64_t> hubID() const override { return hubId_; }

 private:
  std::int64_t id_;
  std::optional<std::int64_t> hubId_;
};

// The facade's user rows, as the accounts module will make them.
class UserRowsFacade final : public ORVHubPlaceFacade {
 public:
  // The overrides from here down to the place readers answer with null, nullopt or an empty value.
  // The one method that yields data is userWithResultSet, so whatever else a test finds cannot
  // have come from this facade.
  std::shared_ptr<ORVActiveUser> activeUser() override { return nullptr; }
  std::optional<std::int64_t> getLocalMapIDFromUniqueID(std::optional<std::int64_t>) override {
    return std::nullopt;
  }
  std::optional<std::int64_t> getLocalMapIDFromOrvaneID(std::optional<std::int64_t>) override {
    return std::nullopt;
  }
  ORVRatingList recommendationsForLocalMapObject(const ORVMapObject&) override { return {}; }
  ORVPersonalListsById listsForMapObject(const ORVMapObject&) override { return {}; }
  std::string sqlStringForRatings() override { return {}; }
  std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet&) override {
    return nullptr;
  }
  std::optional<std::vector<std::shared_ptr<ORVMapObject>>> getMapObjectsFromCacheByResultSet(
      base::ResultSet&) override {
    return std::nullopt;
  }
  // Turns the current row into a record. The local id is read as a plain number, while the hub id
  // is read as an optional and handed on unchanged.
  std::shared_ptr<ORVHubUserRecord> userWithResultSet(const base::ResultSet& row) override {
    return std::make_shared<TestUserRecord>(row.int64Value("user_id"), row.getInt64("user_hub_id"));
  }
};

class UserContentCacheTest : public userdatatest::UserDataTest {
 protected:
  // The base fixture is set up first, then the two services are replaced. The fixture keeps its
  // own pointer to the rating cache so that a test can read the recorded calls. The user rows
  // facade is wrapped in ORVHubPlaceCacheFacade, so the place caches work through the wrapper and
  // not through the stub directly.
  void SetUp() override {
    UserDataTest::SetUp();
    ratings_ = std::make_shared<RecordingRatingCache>();
    ORVUserDataServices::setRatingCache(ratings_);
    ORVPlaceServices::setHubFacade(
        std::make_shared<ORVHubPlaceCacheFacade>(std::make_shared<UserRowsFacade>()));
  }

  // A place row of kind 0 at the position, in `state`.
  void place(std::int64_t localId, std::optional<std::int64_t> orvaneId,
             std::optional<std::int64_t> uniqueId, double latitude = 41.14,
             double longitude = -8.61, int state = 0) {
    // Writes the row straight into the table and posts no notification itself, so a cache that is
    // already loaded has to be reloaded, or asked for that id, before the place shows up.
    // ASSERT_TRUE leaves just the lambda: a failed insert marks the test as failed, but the test
    // body goes on.
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      ASSERT_TRUE(db.update(
          "insert into MapObject (Local_MapObj_ID, Orvane_ID, uniqueID, MapOBJ_TYPE, OBJECT_NAME, "
          "LATITUDE, LONGITUDE, persistState, lastUpdated) values (?, ?, ?, 0, ?, ?, ?, ?, 0)",
          {localId, orvaneId, uniqueId, "Place " + std::to_string(localId), latitude, longitude,
           state}))
          << db.lastErrorMessage();
    });
  }
  void pin(std::int64_t localId, int state = 1) {
    execute(
        "insert into Annotation (anno_mapobj_id, pinned, bookmarked, persistState, "
        "lastUpdated) values (" +
        std::to_string(localId) + ", 1, 0, " + std::to_string(state) + ", 0)");
  }
  // The text goes into the statement as an SQL expression, not as a bound value. The caller
  // supplies the quotes, as in "'terrace'", or passes "NULL" for a row without a note.
  void note(std::int64_t localId, const std::string& text, int state = 1) {
    execute(
        "insert into mapObjAttribute (attr_map_obj_id, attr_note, attr_color, persistState, "
        "lastUpdated) values (" +
        std::to_string(localId) + ", " + text + ", 4286513407, " + std::to_string(state) + ", 0)");
  }

  std::shared_ptr<RecordingRatingCache> ratings_;
};

// Seeds one pinned and noted place, one place without a catalogue id and one in state 2, then
// checks what a full start leaves in the caches. The rows have to exist before loadAtStart,
// because nothing announces them afterwards.
TEST_F(UserContentCacheTest, TheStartSequenceLoadsPlacesTwiceAndAttachesAttributesTheSecondTime) {
  place(1, 100, 9'000'100);
  place(2, std::nullopt, 9'000'200);
  place(3, 300, std::nullopt, 41.14, -8.61, 2);  // deleted: never cached
  pin(1);
  note(1, "'closed on Mondays'");
  // Created before the start sequence, so that both finished notifications, one for each load of
  // the places, are counted.
  NotificationCounter finished(ORVMapObjectSingleton::kFinishedNotification);

  ORVUserContentCaches::loadAtStart();

  EXPECT_EQ(finished.count(), 2);
  EXPECT_EQ(ratings_->calls, std::vector<bool>{false}) << "the ratings reload without cascade";
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  EXPECT_TRUE(cache->hasLoadedObjects());
  const auto counts = cache->counts();
  // Each table counts just the places that have that id. Places 1 and 2 are cached, which gives 2
  // local ids; place 1 alone has a catalogue id, which gives 1; both have unique ids, which gives
  // 2. Place 3 is in state 2 and adds nothing.
  EXPECT_EQ(counts.byLocalId, 2u);
  EXPECT_EQ(counts.byObjId, 1u);
  EXPECT_EQ(counts.byUniqueId, 2u);
  EXPECT_FALSE(cache->hasLocalId(3));
  EXPECT_TRUE(ORVMapAttributeSingleton::sharedInstance()->reloadAllowed());

  const auto bolsa = cache->getMapObjectByUniqueID(9'000'100);
  ASSERT_TRUE(bolsa);
  EXPECT_EQ(bolsa->note(), "closed on Mondays");
  EXPECT_EQ(bolsa->pinned(), true);
  EXPECT_TRUE(cache->getMapObject(1) == bolsa) << "the same cached object";
  const auto pinned = cache->allPinnedMapObjects();
  ASSERT_EQ(pinned.size(), 1u);
  EXPECT_EQ(pinned[0]->localMapObjectId(), 1);
  EXPECT_EQ(cache->allMapObjects().size(), 2u);
  // The number 1 is a cached local id, but no stored place has it as its unique id. The lookup
  // must not mix the two kinds of id.
  EXPECT_EQ(cache->getMapObjectByUniqueID(1), nullptr) << "never read from the database";
}

TEST_F(UserContentCacheTest, AMissReadsExactlyThatPlaceWithoutCachingIt) {
  place(1, 100, std::nullopt);
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  // The reload comes before places 2 and 3 are inserted. With the order reversed, place 2 would
  // already be cached and the lookup below would be no miss.
  cache->reloadMapObjectList();
  place(2, 200, std::nullopt);
  place(3, 300, std::nullopt, 41.14, -8.61, 2);

  const auto read = cache->getMapObject(2);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->orvaneId(), 200);
  // Asked after the lookup on purpose: reading place 2 must leave the table of local ids as it
  // was.
  EXPECT_FALSE(cache->hasLocalId(2)) << "a place read from the database is not cached";
  EXPECT_EQ(cache->getMapObject(3), nullptr) << "a deleted place";
  EXPECT_EQ(cache->getMapObject(4), nullptr);
  EXPECT_TRUE(read->mapObjectAttributes()) << "attributes are attached before it is returned";
}

TEST_F(UserContentCacheTest, APinChangeAddsReplacesOrRemovesThePlace) {
  place(1, 100, 9'000'100);
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  cache->reloadMapObjectList();
  const auto before = cache->getMapObject(1);

  // Pinning a fresh copy of the place replaces the cached one.
  auto copy = std::make_shared<ORVPublicMapObject>();
  // The copy gets the same three ids as row 1, and gets them before it is pinned. Pinning is what
  // tells the cache, as the test posts nothing itself, so the ids must be in place by then for the
  // copy to take over the old entries.
  copy->setLocalMapObjectId(1);
  copy->setOrvaneId(100);
  copy->setUniqueId(9'000'100);
  copy->setLatLon(ORVCLLatLon{41.14, -8.61});
  copy->mapObjectAnnotation()->setPinned(true);
  EXPECT_TRUE(cache->getMapObject(1) == copy);
  // This compares pointers, not contents. `before` keeps the old object alive, so its address
  // cannot be reused and a different pointer proves that the entry was replaced.
  EXPECT_FALSE(cache->getMapObject(1) == before);

  // A place made by the user, and pinned, enters under its local id alone.
  auto added = std::make_shared<ORVPublicMapObject>();
  added->setOrvaneId(700);
  added->setLatLon(ORVCLLatLon{41.15, -8.62});
  added->mapObjectAnnotation()->setPinned(true);
  // The test gave this place no local id, so having one now shows that pinning stored it. The
  // assertion also guards the dereference in the next line.
  ASSERT_TRUE(added->localMapObjectId());
  EXPECT_TRUE(cache->hasLocalId(*added->localMapObjectId()));
  EXPECT_TRUE(cache->hasObjId(700));

  // The annotation of a place in state 2: its entries go from all three tables.
  copy->setCurrentState(2);
  // The place is already in state 2 when the pin changes. The cache acts on the notification, so a
  // state set afterwards would come too late for this change.
  copy->mapObjectAnnotation()->setPinned(false);
  EXPECT_FALSE(cache->hasLocalId(1));
  EXPECT_FALSE(cache->hasObjId(100));
  EXPECT_FALSE(cache->hasUniqueId(9'000'100));

  // A sender that is no annotation is ignored.
  base::NotificationCenter::defaultCenter().post("pinnedChange", nullptr);
  // Place 700 was cached before the post, so finding it still there shows that a null sender
  // neither crashes the handler nor empties the table.
  EXPECT_TRUE(cache->hasObjId(700));
}

// A pin that a sync brings (its annotation names the place by local id
// alone) reaches the cached place, whose annotation was read before it.
TEST_F(UserContentCacheTest, APulledPinReachesTheCachedPlace) {
  // The row is stored without an annotation, and the place is read from the cache before the pin
  // arrives. That gives the cached object an unpinned state which the pull then has to overcome.
  place(1, 100, 9'000'100);
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  cache->reloadMapObjectList();
  const auto cached = cache->getMapObject(1);
  ASSERT_TRUE(cached);
  EXPECT_FALSE(cached->pinned().value_or(false));

  // As the apply of a pull writes a bookmark and announces it.
  auto pulled = ORVMapObjectAnnotation::initFromHubWithState(0);
  pulled->setPersisted(true);
  // The local id is the one identity set on the pulled annotation, so the cache has to find the
  // place by that alone.
  pulled->setMapObjId(1);
  pulled->setIsSyncedOnHub(true);
  pulled->setPinned(true);
  pulled->setBookmarkedValue(false);
  pulled->setCurrentState(0);
  // The row is written first and announced second. An observer that reads the annotation back from
  // the database while handling the post then finds the new pin.
  ORVHubPersistController::sharedInstance()->persistDataComesFromHubStoreInBackupDBIsUserTemporary(
      *pulled, true, true, false);
  // Keep the cast: an observer that takes the sender as an ORVPlaceAnnotationRecord needs a
  // pointer to exactly that base, which need not have the same address as the derived object.
  base::NotificationCenter::defaultCenter().post(
      "pinnedChange", static_cast<const ORVPlaceAnnotationRecord*>(pulled.get()));

  // The place is fetched again instead of reusing `cached`, since a pin change may put another
  // object in the cache under the same id.
  const auto shown = cache->getMapObject(1);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->pinned().value_or(false)) << "the place still shows the annotation it had";
  EXPECT_EQ(cache->allPinnedMapObjects().size(), 1u);
}

// The two corners span latitudes 41.10 to 41.20 and longitudes -8.70 to -8.50. Four cases lie
// within or exactly on that border, and four lie 0.0001 degrees beyond one side each, so a strict
// comparison or a swapped side shows up.
TEST_F(UserContentCacheTest, PlacesInsideAMapIncludeThoseOnItsBorder) {
  ORVMap map;
  map.setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(41.20, -8.70, 41.10, -8.50,
                                                                       10, 18);
  const struct {
    double latitude, longitude;
    bool inside;
  } cases[] = {{41.15, -8.60, true},   {41.20, -8.70, true},   {41.10, -8.50, true},
               {41.20, -8.60, true},   {41.2001, -8.6, false}, {41.15, -8.4999, false},
               {41.0999, -8.6, false}, {41.15, -8.7001, false}};
  std::int64_t id = 0;
  for (const auto& c : cases) {
    // Local ids run from 1 to 8 in the order of the cases, with catalogue ids 101 to 108. The
    // check below restarts the count at 0 and relies on the same order to match each case to its
    // place.
    ++id;
    place(id, 100 + id, std::nullopt, c.latitude, c.longitude);
  }
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  cache->reloadMapObjectList();
  std::set<std::int64_t> inside;
  for (const auto& place : cache->allMapObjectForMap(map))
    inside.insert(*place->localMapObjectId());
  id = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(inside.count(++id) == 1, c.inside) << c.latitude << ", " << c.longitude;
  }
  ORVHubUserList users;
  // Places 101 to 104 are inside the map, and the condition keeps those above 102, which leaves
  // 103 and 104. Places 105 to 108 meet the condition but lie outside, so applying the condition
  // alone would give 6.
  const auto filtered = cache->filterMapObjectsPredicateUsers(
      &map, [](ORVMapObject& p) { return p.orvaneId() > 102; }, &users);
  EXPECT_EQ(filtered.size(), 2u) << "the map and the condition together";
}

// The road of a place the user saves: from the place screen, a search result
// or the map, pinned and noted, then read by the map's Saved Places and Notes
// lists, at once and after the caches are loaded again at the next start. The
// screens read a place's location (its distance, its marker), which turns the
// degrees it was read with into a location; the lists hold it all the same.
TEST_F(UserContentCacheTest, APlaceSavedFromAnyScreenIsInItsMapsListsAtOnceAndAfterARestart) {
  // The two maps share no latitude: 41.10 to 41.20 here against 38.68 to 38.80 for the second. A
  // place saved in the first can therefore appear in the second's lists only if the map is
  // ignored.
  auto porto = std::make_shared<ORVMap>();
  porto->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(41.20, -8.70, 41.10,
                                                                          -8.50, 10, 18);
  auto lisbon = std::make_shared<ORVMap>();
  lisbon->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(38.80, -9.25, 38.68,
                                                                           -9.08, 10, 18);
  // The caches are loaded while there is nothing to load, so the places saved below must reach
  // them through the change notifications and not through a later load.
  ORVUserContentCaches::loadAtStart();

  struct Saved {
    const char* from;
    std::int64_t orvaneId;
    std::function<void(ORVPublicMapObject&)> position;
  };
  const Saved saved[] = {
      // The place screen: degrees from the place index, read as a location
      // for the distance before Save.
      {"place screen", 360,
       [](ORVPublicMapObject& p) {
         p.setLatLon(ORVCLLatLon{41.141264, -8.615764});
         (void)p.location();
       }},
      // A search result: made with its location.
      {"search result", 361,
       [](ORVPublicMapObject& p) {
         device::Location where;
         where.coordinate = {41.145700, -8.614600};
         p.setLocation(where);
       }},
      // The map's callout: degrees, not read as a location yet.
      {"map", 362,
       [](ORVPublicMapObject& p) {
         p.setLatLon(ORVCLLatLon{41.1400, -8.6110});
       }},
  };
  for (const auto& s : saved) {
    auto place = std::make_shared<ORVPublicMapObject>();
    // Ids, name and position are set before the pin, because pinning is the first step that can
    // store the place and pass it to the cache. The name doubles as the label by which the lists
    // are checked.
    place->setOrvaneId(s.orvaneId);
    place->setUniqueId(9'000'000 + s.orvaneId);
    place->setName(std::string(s.from));
    s.position(*place);
    place->setPinned(true);
    place->setNote(std::string("noted on the ") + s.from);
    ASSERT_TRUE(place->localMapObjectId()) << s.from;
  }

  ORVQuarrixMapObjectFactory queries;
  // Reduces a result to its names, so order does not matter. A missing result counts as empty, and
  // a place without a name becomes "?", which matches no expected name.
  const auto names = [](const ORVMapObjectSearchInterface::Result& result) {
    std::set<std::string> found;
    if (result) {
      for (const auto& place : result->mapObjects()) found.insert(place->name().value_or("?"));
    }
    return found;
  };
  const std::set<std::string> all{"place screen", "search result", "map"};
  // Runs both lists against both maps. The empty braces pass no type ids, and the full set is
  // still expected, so an empty selection must not filter anything out. `when` names the stage in
  // a failure message, as the same checks run four times.
  const auto expectInPortosLists = [&](const char* when) {
    EXPECT_EQ(names(queries.pinnedMapObjectsWithResultObjectObjectTypeIDs(porto, {})), all)
        << "Saved Places " << when;
    EXPECT_EQ(names(queries.notesMapObjectsInMapObjectTypeIDs(porto, {})), all) << "Notes " << when;
    EXPECT_TRUE(names(queries.pinnedMapObjectsWithResultObjectObjectTypeIDs(lisbon, {})).empty())
        << "another map's Saved Places " << when;
    EXPECT_TRUE(names(queries.notesMapObjectsInMapObjectTypeIDs(lisbon, {})).empty())
        << "another map's Notes " << when;
  };
  expectInPortosLists("at once");

  // The map draws the cached pins, reading their locations; the lists still
  // hold them.
  for (const auto& place : ORVMapObjectSingleton::sharedInstance()->allPinnedMapObjects())
    (void)place->location();
  expectInPortosLists("after the map drew the pins");

  // The next start: empty caches, loaded from the stored rows.
  ORVUserContentCaches::resetForTesting();
  // The order is reset, install, load. After the reset the caches hold none of the objects saved
  // above, so what the lists show next must come from the stored rows.
  ORVUserDataServices::install();
  ORVUserContentCaches::loadAtStart();
  expectInPortosLists("after a restart");
  // Repeated after the restart because these objects were built from rows and not by the saving
  // code, and reading their location is the step that changes how the position is held.
  for (const auto& place : ORVMapObjectSingleton::sharedInstance()->allPinnedMapObjects())
    (void)place->location();
  expectInPortosLists("after a restart and the map drew the pins");
}

// Place 1 has all three identities and place 2 just its local id, which makes place 2 the one
// record filed under 0 in the other two tables. The notes are in states 0 and 2, to show that the
// state does not filter here as it does for places.
TEST_F(UserContentCacheTest, TheAttributeCacheReloadsOnlyWhenAllowedAndKeysNullIdsAsZero) {
  place(1, 100, 9'000'100);
  place(2, std::nullopt, std::nullopt);
  note(1, "'terrace'", 0);
  note(2, "NULL", 2);
  const auto attributes = ORVMapAttributeSingleton::sharedInstance();

  // Posted while reloading is still off. The rows are already stored, so a size of 0 shows that
  // the notification was ignored and not that there was nothing to read.
  base::NotificationCenter::defaultCenter().post("mapObjAttrChange");
  EXPECT_EQ(attributes->getAllMapAttributes().size(), 0u) << "reloads not allowed yet";

  attributes->setReloadAllowed(true);
  base::NotificationCenter::defaultCenter().post("mapObjAttrChange");
  EXPECT_EQ(attributes->getAllMapAttributes().size(), 2u) << "every row, whatever its state";
  ASSERT_TRUE(attributes->byObjId(0));
  EXPECT_EQ(attributes->byObjId(0)->mapObjId(), 2) << "no catalogue id: entered under 0";
  EXPECT_EQ(attributes->byUniqueId(0)->mapObjId(), 2);
  EXPECT_EQ(attributes->byLocalId(1)->note(), "terrace");
  EXPECT_EQ(attributes->byLocalId(1)->currentState(), 0) << "the row's state as stored";
  EXPECT_EQ(attributes->byLocalId(2)->currentState(), 2);

  // A place finds its record by its first identity only.
  ORVPublicMapObject byUnique;
  byUnique.setUniqueId(9'000'100);
  EXPECT_EQ(attributes->getMapAttributes(byUnique), attributes->byLocalId(1));
  // The unique id still matches place 1, but the local id is asked first and 5 is unknown. The
  // lookup ends there and does not fall back to the next identity.
  byUnique.setLocalMapObjectId(5);
  EXPECT_EQ(attributes->getMapAttributes(byUnique), nullptr);
  // A place without any id gets nothing, even though a record is filed under 0. The zero key is
  // not a match for missing ids.
  EXPECT_EQ(attributes->getMapAttributes(ORVPublicMapObject()), nullptr);
}

TEST_F(UserContentCacheTest, AMembershipChangeReloadsMembersThenThePlaces) {
  place(1, 100, std::nullopt);
  place(2, 200, std::nullopt);
  // List 7 holds place 1 in state 0 and place 2 in state 1, and both count. List 8 has a single
  // row in state 2, which does not, and a list left with no members answers nullopt instead of an
  // empty vector.
  execute(
      "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (7, 1, 0), "
      "(7, 2, 1), (8, 1, 2)");
  const auto members = ORVListMapObjectSingelton::sharedInstance();
  EXPECT_EQ(members->getListMapObjectForListId(7), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(members->getListMapObjectForListId(8), std::nullopt) << "only a removal";
  EXPECT_EQ(members->getListMapObjectForListId(std::nullopt), std::nullopt);

  // These updates reverse the picture: place 2 leaves list 7 and place 1 joins list 8. They go
  // directly to the table, so the cache learns of them through the post below.
  execute("update list_mapobj set persistState = 2 where list_id = 7 and list_mapobj_id = 2");
  execute("update list_mapobj set persistState = 0 where list_id = 8");
  // Created after the first lookups, so the single notification counted comes from the membership
  // change.
  NotificationCounter finished(ORVMapObjectSingleton::kFinishedNotification);
  base::NotificationCenter::defaultCenter().post("listMapObjChange");
  EXPECT_EQ(members->getListMapObjectForListId(7), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(members->getListMapObjectForListId(8), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(finished.count(), 1) << "the place cache reloaded";
  // Place 2 is now in no list but stays cached, since its own row was not removed.
  EXPECT_TRUE(ORVMapObjectSingleton::sharedInstance()->hasLocalId(2));
  // Two remain, place 1 in list 7 and in list 8, read this time through the interface the place
  // module uses.
  EXPECT_EQ(ORVPlaceServices::userPlaceCaches()->getAllListMapObjects()->size(), 2u);
}

TEST_F(UserContentCacheTest, TheUserCacheHoldsUsersNotDeletedAndReloadsOnAChange) {
  execute(
      "insert into user (user_id, user_hub_id, persistState, lastUpdated, self) values "
      "(1, 501, 0, 0, 1), (2, 502, 2, 0, 0)");
  const auto users = ORVUserSingleton::sharedInstance();
  ASSERT_TRUE(users->getUser(1));
  // The hub id 501 has travelled from the row through userWithResultSet of the stub facade into
  // the cached record.
  EXPECT_EQ(users->getUser(1)->hubID(), 501);
  EXPECT_EQ(users->getUser(2), nullptr);
  EXPECT_EQ(users->getUser(std::nullopt), nullptr);

  execute(
      "insert into user (user_id, user_hub_id, persistState, lastUpdated, self) values "
      "(3, 503, 1, 0, 0)");
  base::NotificationCenter::defaultCenter().post("usersChange");
  // User 2 is still in state 2, so the count is made up of users 1 and 3. User 3 is in state 1,
  // which does not keep it out.
  EXPECT_EQ(users->count(), 2u);
  EXPECT_EQ(users->getUser(3)->hubID(), 503);
}

}  // namespace
