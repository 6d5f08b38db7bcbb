// Two threads pin, note and list places while a third reads the push lists:
// every row ends in its expected state. Readers query the caches of user
// content while one thread reloads them and another changes pins.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "hub/ORVHubPersistController.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVListMapObjectSingelton.h"
#include "userdata/ORVMapAttributeSingleton.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserContentCaches.h"
#include "userdata/ORVUserSingleton.h"
#include "userdata/UserDataTestSupport.h"

namespace {

// Bounds the place numbers of each writer: they start at 10000 and 20000, so with 500 places the
// ranges 10000–10499 and 20000–20499 stay apart. Above 10000 places they would overlap and the
// counts at the end would no longer hold.
constexpr int kPlacesPerThread = 500;

class ConcurrencyTest : public userdatatest::UserDataTest {
 protected:
  // The Hub database lives in memory-backed storage when the system has one:
  // the test is about threads, not about a disk's commit time.
  void SetUp() override {
    // The link has to be in place before the base class sets up, so that what it writes under the
    // storage directory lands in memory. Failures only fill the error code, and the test then runs
    // on ordinary storage.
    const std::filesystem::path shm("/dev/shm");
    std::error_code error;
    if (std::filesystem::is_directory(shm, error) && ::access("/dev/shm", W_OK) == 0) {
      // The process id keeps test processes that run at the same time out of each other's
      // directory.
      memory_ = shm / ("orvane-userdata-" + std::to_string(::getpid()));
      std::filesystem::create_directories(memory_, error);
      if (!error) std::filesystem::create_directory_symlink(memory_, storageDirectory(), error);
    }
    UserDataTest::SetUp();
  }
  void TearDown() override {
    // The base class finishes with its storage before the files behind the link are deleted.
    UserDataTest::TearDown();
    std::error_code error;
    if (!memory_.empty()) std::filesystem::remove_all(memory_, error);
  }

  // Stays empty when /dev/shm can't be used, and TearDown then removes nothing.
  std::filesystem::path memory_;
};

TEST_F(ConcurrencyTest, TwoWritersAndAPushListReader) {
  auto hub = ORVHubPersistController::sharedInstance();
  std::shared_ptr<ORVHubList> lists[2];
  for (int t = 0; t < 2; ++t) {
    // As the list service makes a list: written once, explicitly.
    lists[t] = ORVHubList::create();
    lists[t]->setDelay(100000);
    lists[t]->setIndex(t + 1);
    lists[t]->setName("List " + std::to_string(t));
    hub->persist(*lists[t]);
    // Gives list 0 the Hub id 800 and list 1 the id 801. The local id is dereferenced here, so the
    // list must already have one.
    hub->persistDataComesFromHub(
        *ORVHubList::initWithHubAndLocalIDLocalID(800 + t, *lists[t]->id()), true);
  }
  // Ends the reader's loop: each writer adds one after its last place, and the reader stops at 2.
  std::atomic<int> writersDone{0};
  auto writer = [&](int t) {
    for (int i = 0; i < kPlacesPerThread; ++i) {
      const std::int64_t number = 10000 * (t + 1) + i;
      auto spot = place(number, "Place " + std::to_string(number));
      spot->setHubMapObjectId(number);
      auto annotation = ORVMapObjectAnnotation::initWithMapObjAndPinColor(*spot, std::nullopt);
      // The loop has no persist call of its own, so the row counts below are met only if these
      // setters and addMapObject store their rows themselves.
      annotation->setPinned(true);
      auto attributes = ORVHubMapObjAttributes::initWithMapObjAndPinColor(*spot, std::nullopt);
      attributes->setNote("note " + std::to_string(number));
      lists[t]->addMapObject(*spot);
    }
    ++writersDone;
  };
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (writersDone.load() < 2) {
      // Fresh result objects each round, so nothing is carried over from an earlier read.
      ORVMapObjectAnnotationList annotations;
      ORVHubMapObjAttributeList attributes;
      ORVHubListList allLists;
      ORVHubListListMapObj memberships;
      hub->refresh(annotations);
      hub->refresh(attributes);
      hub->refresh(allLists);
      hub->refresh(memberships);
      // Only an upper bound can be checked while the writers run: a read may fall at any point
      // between no rows and all 1000.
      EXPECT_LE(annotations.annotations().size(), 2u * kPlacesPerThread);
      EXPECT_LE(memberships.result().size(), 2u * kPlacesPerThread);
      ++reads;
    }
  });
  std::thread first(writer, 0);
  std::thread second(writer, 1);
  // The writers are joined first because the reader leaves its loop only once both have finished.
  first.join();
  second.join();
  reader.join();
  // Without one full round the bounds inside the reader would have passed unchecked.
  EXPECT_GT(reads.load(), 0);

  EXPECT_EQ(count("select count(*) from MapObject"), 2 * kPlacesPerThread);
  EXPECT_EQ(count("select count(*) from Annotation where persistState=1 and pinned=1 and "
                  "bookmarked=0"),
            2 * kPlacesPerThread);
  // The expected note is rebuilt from the number of the joined place, so a note stored with
  // another thread's place drops out of the count.
  EXPECT_EQ(count("select count(*) from mapObjAttribute a join MapObject m on "
                  "a.attr_map_obj_id=m.Local_MapObj_ID where a.persistState=3 and a.attr_note = "
                  "'note ' || m.Orvane_ID"),
            2 * kPlacesPerThread);
  // List 0 must hold 10000 to 10499 and list 1 20000 to 20499. A place that went to the other list
  // lowers the count below 500.
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(count("select count(*) from list_mapobj l join MapObject m on "
                    "l.list_mapobj_id=m.Local_MapObj_ID where l.persistState=1 and l.list_id=? "
                    "and m.Orvane_ID between ? and ?",
                    {*lists[t]->id(), 10000 * (t + 1), 10000 * (t + 1) + kPlacesPerThread - 1}),
              kPlacesPerThread);
  }
  // With the threads gone the same reads must give exact numbers.
  ORVMapObjectAnnotationList annotations;
  ORVHubListListMapObj memberships;
  hub->refresh(annotations);
  hub->refresh(memberships);
  EXPECT_EQ(annotations.annotations().size(), 2u * kPlacesPerThread);
  EXPECT_EQ(memberships.result().size(), 2u * kPlacesPerThread);
}

TEST_F(ConcurrencyTest, CacheReadersNeverMissWhileTheCachesReloadAndPinsChange) {
  constexpr int kPlaces = 150;
  // Must stay odd: the pinner pins in even rounds, so the last one, round 14, leaves its places
  // pinned for the final count.
  constexpr int kRounds = 15;
  auto hub = ORVHubPersistController::sharedInstance();
  auto list = ORVHubList::create();
  list->setDelay(100000);
  list->setIndex(1);
  list->setName("Porto");
  hub->persist(*list);
  std::vector<std::shared_ptr<ORVPublicMapObject>> places;
  for (int i = 0; i < kPlaces; ++i) {
    auto spot = place(100 + i, "Place " + std::to_string(i));
    storePlace(*spot);
    auto attributes = ORVHubMapObjAttributes::initWithMapObjAndPinColor(*spot, std::nullopt);
    attributes->setNote("note " + std::to_string(i));
    list->addMapObject(*spot);
    places.push_back(spot);
  }
  // Comes after all rows are written and before a reader starts, since readers count every empty
  // answer as a miss.
  ORVUserContentCaches::loadAtStart();
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  const auto attributes = ORVMapAttributeSingleton::sharedInstance();
  const auto members = ORVListMapObjectSingelton::sharedInstance();
  const auto users = ORVUserSingleton::sharedInstance();

  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  std::atomic<int> reads{0};
  auto reader = [&] {
    while (!done.load()) {
      for (const auto& spot : places) {
        const std::int64_t localId = *spot->localMapObjectId();
        if (!cache->getMapObject(localId)) ++misses;
        if (!cache->getMapObjectByUniqueID(*spot->uniqueId())) ++misses;
        if (!attributes->byLocalId(localId)) ++misses;
      }
      // The result is not checked here because the number of pins changes meanwhile; the call is
      // made to overlap with the changes.
      cache->allPinnedMapObjects();
      if (!members->getListMapObjectForListId(list->id())) ++misses;
      users->getUser(1);
      ++reads;
    }
  };
  std::thread reloader([&] {
    for (int round = 0; round < kRounds; ++round) {
      cache->reloadMapObjectList();
      attributes->reloadAttributeList();
      members->reloadMapObjForList();
      users->reloadUserList();
    }
  });
  // Pins change on fresh copies of the places, as the place screen's place
  // is its own object: each "pinnedChange" puts the copy in the cache.
  std::thread pinner([&] {
    for (int round = 0; round < kRounds; ++round) {
      // Touches 0, 7, 14 up to 147, which is 22 of the 150 places.
      for (int i = 0; i < kPlaces; i += 7) {
        auto copy = place(100 + i, "Place " + std::to_string(i));
        copy->setLocalMapObjectId(places[i]->localMapObjectId());
        copy->mapObjectAnnotation()->setPinned(round % 2 == 0);
      }
    }
  });
  std::thread first(reader);
  std::thread second(reader);
  // The readers run until the flag is set, so it may go up only after the reloads and pin changes
  // are over; earlier, they would stop too soon.
  reloader.join();
  pinner.join();
  done = true;
  first.join();
  second.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(misses.load(), 0);
  // The pinner's copies carry the local ids of existing places, so they must replace entries and
  // not add any.
  EXPECT_EQ(cache->counts().byLocalId, static_cast<std::size_t>(kPlaces));
  // Division rounded up: (150 + 6) / 7 is 22, the number of places the pinner touches.
  EXPECT_EQ(cache->allPinnedMapObjects().size(), static_cast<std::size_t>((kPlaces + 6) / 7));
}

}  // namespace
