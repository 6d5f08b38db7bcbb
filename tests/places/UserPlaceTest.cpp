/*
 * Exercises a user's own places from creation on the map to the delayed store and the later push
 * to the Hub. The fakes write what they are asked to do into one log, which the tests search to
 * see what was stored or pushed and in which order. Delays run on a virtual clock that is
 * overridden for the length of a test, and stepping it also pumps the main run loop so that due
 * work runs. Several tests end by moving the clock on, because a store leaves a push waiting.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/PlaceServiceFakes.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"

namespace {

using placestest::CallLog;

class UserPlaceTest : public placestest::TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    fakes_ = std::make_unique<placestest::InstalledFakes>();
    // Becomes the author id of a place made by createOnMap; storedPlace passes the same 7 by hand.
    fakes_->facade->user->localId = 7;
  }
  void TearDown() override {
    // The fakes go first, the reverse of SetUp, so they never outlive the town fixture's own
    // teardown.
    fakes_.reset();
    TownTest::TearDown();
  }
  // Matches by substring and keeps log order, so "persist" finds both "persist place" and "persist
  // state" entries, while the longer texts tell the two apart.
  std::vector<std::string> entries(const std::string& part) const {
    std::vector<std::string> found;
    for (const auto& e : fakes_->log) {
      if (e.find(part) != std::string::npos) found.push_back(e);
    }
    return found;
  }
  // A place the Hub loaded, with an annotation.
  std::shared_ptr<ORVPrivateUserMapObject> storedPlace(double latitude = 48.2051,
                                                       double longitude = 16.3701) {
    auto place =
        std::make_shared<ORVPrivateUserMapObject>("Mein Platz", latitude, longitude, 31, 7, 3);
    // The annotation gets the fakes' log too, so its own write appears there as a "persist state"
    // entry beside the place's "persist place".
    place->setMapObjectAnnotation(std::make_shared<placestest::FakeAnnotation>(fakes_->log));
    return place;
  }
  // Moves the virtual clock in small steps, running what falls due.
  void advance(base::VirtualClock& clock, double seconds) {
    const double end = clock.now() + seconds;
    // Pumping after each 0.05 s lets a callback that starts another delay do so close to its due
    // time. One big jump would run the store late and shift the push that counts from it.
    while (clock.now() + 0.05 < end) {
      clock.advance(0.05);
      base::RunLoop::main().pump();
    }
    // Lands on the exact end, so rounding from the small steps does not pile up; the tests compare
    // store and push times with start plus a fixed number.
    clock.setNow(end);
    base::RunLoop::main().pump();
  }

  std::unique_ptr<placestest::InstalledFakes> fakes_;
};

TEST_F(UserPlaceTest, APlaceCreatedOnTheMapIsPinnedWrittenAndPushed) {
  ORVMap map;
  map.setName(std::string("Vienna"));
  map.setCountry(std::string("Austria"));
  const auto place = ORVPrivateUserMapObject::createOnMap("Treffpunkt", 48.2, 16.37, map);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->authorId(), 7);
  EXPECT_EQ(place->objType(), ORVPrivateUserMapObject::kObjTypeCreatedOnMap);
  EXPECT_FALSE(place->localMapObjectId());
  EXPECT_EQ(place->currentState(), ORVHubRecord::kStateNew);
  EXPECT_EQ(place->pinned(), true);
  EXPECT_EQ(place->locationDescriptionGlobal(), "Vienna, Austria");
  // The whole log is compared, so the order counts and no other call may appear. Unlike a rename,
  // creation writes and pushes without any clock step.
  EXPECT_EQ(fakes_->log, (CallLog{"make annotation pinned true", "persist state 1", "push"}));
  EXPECT_EQ(place->mapObjectTypeId(), 100001);
  EXPECT_EQ(place->defaultColor(), ORVColor::redColor());
  EXPECT_EQ(place->subtitle(), "drag to move");
  EXPECT_FALSE(ORVPrivateUserRatingMapObject("x", 0, 0, 1, 7, 3).subtitle());
}

TEST_F(UserPlaceTest, ThreeRenamesWithinTwoSecondsStoreOnceAndPushThirtySecondsLater) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  const double start = clock.now();
  const auto place = storedPlace();
  std::vector<const void*> senders;
  const auto token = base::NotificationCenter::defaultCenter().addObserver(
      "pinnedChange", nullptr,
      [&senders](const base::Notification& n) { senders.push_back(n.sender); });

  place->setName(std::string("Eins"));
  advance(clock, 0.5);
  place->setName(std::string("Zwei"));
  advance(clock, 1.0);
  place->setName(std::string("Drei"));
  EXPECT_EQ(place->nameLocalized(), "Drei");
  // Reaches 3.4 s, just short of the store; the next 0.1 s takes it to 3.5 s.
  advance(clock, 1.9);
  EXPECT_TRUE(entries("persist place").empty()) << "still within 2 s of the last rename";
  advance(clock, 0.1);
  ASSERT_EQ(entries("persist place").size(), 1u);
  // std::to_string prints six decimals, so the store time has to match to the microsecond.
  EXPECT_EQ(entries("persist place")[0],
            "persist place state 3 at " + std::to_string(start + 3.5) + " backup");
  EXPECT_EQ(entries("persist state").size(), 1u) << "the annotation, written with the place";
  EXPECT_EQ(place->mapObjectAnnotation()->currentState(), ORVHubRecord::kStateChanged);
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], place->mapObjectAnnotation().get());
  EXPECT_EQ(entries("changed data true").size(), 1u);

  advance(clock, 29.9);
  EXPECT_TRUE(fakes_->sync->pushes.empty());
  advance(clock, 0.1);
  ASSERT_EQ(fakes_->sync->pushes.size(), 1u);
  EXPECT_DOUBLE_EQ(fakes_->sync->pushes[0], start + 33.5);
  // A long quiet stretch shows that neither the store nor the push repeats itself.
  advance(clock, 120);
  EXPECT_EQ(fakes_->sync->pushes.size(), 1u);
  EXPECT_EQ(entries("persist place").size(), 1u);
}

TEST_F(UserPlaceTest, APlaceLoadedWithPersistedDoesNotStoreItself) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  const auto place = storedPlace();
  // While this flag is set, the setters change the values without scheduling a store, as is needed
  // when filling a place from stored data.
  place->setPersisted(true);
  place->setName(std::string("Umbenannt"));
  place->setCoordinate({48.206, 16.371});
  // Cleared before time passes, so a store that was only held back by the flag would still show up
  // in the log.
  place->setPersisted(false);
  advance(clock, 60);
  EXPECT_TRUE(entries("persist").empty());
  EXPECT_TRUE(fakes_->sync->pushes.empty());
  EXPECT_EQ(place->name(), "Umbenannt");
}

TEST_F(UserPlaceTest, PersistStateAfterAStore) {
  struct Case {
    std::int32_t before;
    std::optional<std::int64_t> hubId;
    std::int32_t after;
  };
  // The hub id matters only for a new place: without one it stays new, with one it becomes
  // changed. Deleted stays deleted either way, so a store cannot revive a place, and in sync turns
  // into changed.
  const std::vector<Case> cases = {
      {ORVHubRecord::kStateNew, std::nullopt, ORVHubRecord::kStateNew},
      {ORVHubRecord::kStateNew, 42, ORVHubRecord::kStateChanged},
      {ORVHubRecord::kStateDeleted, std::nullopt, ORVHubRecord::kStateDeleted},
      {ORVHubRecord::kStateDeleted, 42, ORVHubRecord::kStateDeleted},
      {ORVHubRecord::kStateInSync, 42, ORVHubRecord::kStateChanged},
      {ORVHubRecord::kStateChanged, std::nullopt, ORVHubRecord::kStateChanged},
  };
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  for (const Case& c : cases) {
    const auto place = storedPlace();
    place->setCurrentState(c.before);
    place->setHubMapObjectId(c.hubId);
    place->storeChangedDataInBackground();
    EXPECT_EQ(place->currentState(), c.after) << c.before << " hub id " << c.hubId.value_or(0);
  }
  // Outlasts the 30 s push delay while the clock and the fakes still exist, so no pending work
  // reaches the next test.
  advance(clock, 31);
}

TEST_F(UserPlaceTest, AStoreTakesTheTextsOfTheMapItLiesIn) {
  installTown();
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  const auto inTown = storedPlace(48.2051, 16.3701);
  const auto elsewhere = storedPlace(10, 10);
  // Set beforehand to show that a store leaves the text alone when the place lies in no installed
  // map, instead of clearing it.
  elsewhere->setLocationDescriptionGlobal(std::string("Irgendwo, Nirgendwo"));
  inTown->storeChangedData();
  elsewhere->storeChangedData();
  EXPECT_EQ(inTown->locationDescriptionGlobal(), "Teststadt, Österreich");
  EXPECT_EQ(elsewhere->locationDescriptionGlobal(), "Irgendwo, Nirgendwo");
  advance(clock, 31);
}

TEST_F(UserPlaceTest, MovingAPlaceProjectsItAgainAndStoresIt) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  const auto place = storedPlace();
  ASSERT_TRUE(place->respondsToSetCoordinate());
  const ORVMercatorPoint before = place->mercatorCoord();
  place->setCoordinate({48.2080, 16.3750});
  const ORVMercatorPoint after = place->mercatorCoord();
  // The move goes north and east, so both projected values must grow; unchanged ones would mean
  // the projection still belongs to the old position.
  EXPECT_GT(after.northing, before.northing);
  EXPECT_GT(after.easting, before.easting);
  EXPECT_DOUBLE_EQ(place->coordinate().latitude, 48.2080);
  advance(clock, 2);
  EXPECT_EQ(entries("persist place").size(), 1u);
  advance(clock, 31);
}

TEST_F(UserPlaceTest, EqualityAndHashByLocalId) {
  auto a = std::make_shared<ORVPrivateUserMapObject>("Eins", 48.2, 16.3, 5, 7, 3);
  // Shares only the local id 5 with the first place; name, position and author differ, yet the two
  // must be equal.
  auto b = std::make_shared<ORVPrivateUserMapObject>("Anderer Name", 40.0, 10.0, 5, 8, 3);
  auto c = std::make_shared<ORVPrivateUserMapObject>("Eins", 48.2, 16.3, 6, 7, 3);
  auto none = std::make_shared<ORVPrivateUserMapObject>("Eins", 48.2, 16.3, std::nullopt, 7, 3);
  auto none2 = std::make_shared<ORVPrivateUserMapObject>("Eins", 48.2, 16.3, std::nullopt, 7, 3);
  auto rating = std::make_shared<ORVPrivateUserRatingMapObject>("Eins", 48.2, 16.3, 5, 7, 3);
  auto publicPlace = std::make_shared<ORVPublicMapObject>();
  // Both ids are set to 5, so the expected inequality can come only from the kind of place and not
  // from a differing number.
  publicPlace->setLocalMapObjectId(5);
  publicPlace->setOrvaneId(5);
  struct Case {
    const char* what;
    const ORVGenericMapObject& x;
    const ORVGenericMapObject& y;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"same local id, other names", *a, *b, true},
      {"other local id", *a, *c, false},
      {"no local id: only itself", *none, *none2, false},
      {"itself", *none, *none, true},
      {"the rating-list form of the same place", *a, *rating, true},
      {"a public place with that id", *a, *publicPlace, false},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(t.x.isEqual(t.y), t.equal) << t.what;
    // Equality must hold in both directions, also between the place and its rating-list form,
    // which are different classes.
    EXPECT_EQ(t.y.isEqual(t.x), t.equal) << t.what << " (reversed)";
    if (t.equal) {
      // Hashes are compared for equal pairs only, since unequal objects may share a hash.
      EXPECT_EQ(t.x.hash(), t.y.hash()) << t.what;
    }
  }
}

TEST_F(UserPlaceTest, SortScoreIsAtLeastNine) {
  // A score of 3 is raised to 9 for sorting, while 12 is above the floor and stays 12.
  for (const auto& [score, sorted] : std::vector<std::pair<double, double>>{{3, 9}, {12, 12}}) {
    ORVPrivateUserMapObject place("x", 0, 0, 1, 7, 3);
    place.setScore(score);
    EXPECT_DOUBLE_EQ(place.sortScore(), sorted) << score;
  }
}

}  // namespace
