// Two threads pin, note and list places while a third reads the push lists:
// every row ends in its expected state.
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
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/UserDataTestSupport.h"

namespace {

constexpr int kPlacesPerThread = 500;

class ConcurrencyTest : public userdatatest::UserDataTest {
 protected:
  // The Hub database lives in memory-backed storage when the system has one:
  // the test is about threads, not about a disk's commit time.
  void SetUp() override {
    const std::filesystem::path shm("/dev/shm");
    std::error_code error;
    if (std::filesystem::is_directory(shm, error) && ::access("/dev/shm", W_OK) == 0) {
      memory_ = shm / ("orvane-userdata-" + std::to_string(::getpid()));
      std::filesystem::create_directories(memory_, error);
      if (!error) std::filesystem::create_directory_symlink(memory_, storageDirectory(), error);
    }
    UserDataTest::SetUp();
  }
  void TearDown() override {
    UserDataTest::TearDown();
    std::error_code error;
    if (!memory_.empty()) std::filesystem::remove_all(memory_, error);
  }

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
    hub->persistDataComesFromHub(
        *ORVHubList::initWithHubAndLocalIDLocalID(800 + t, *lists[t]->id()), true);
  }
  std::atomic<int> writersDone{0};
  auto writer = [&](int t) {
    for (int i = 0; i < kPlacesPerThread; ++i) {
      const std::int64_t number = 10000 * (t + 1) + i;
      auto spot = place(number, "Place " + std::to_string(number));
      spot->setHubMapObjectId(number);
      auto annotation = ORVMapObjectAnnotation::initWithMapObjAndPinColor(*spot, std::nullopt);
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
      ORVMapObjectAnnotationList annotations;
      ORVHubMapObjAttributeList attributes;
      ORVHubListList allLists;
      ORVHubListListMapObj memberships;
      hub->refresh(annotations);
      hub->refresh(attributes);
      hub->refresh(allLists);
      hub->refresh(memberships);
      EXPECT_LE(annotations.annotations().size(), 2u * kPlacesPerThread);
      EXPECT_LE(memberships.result().size(), 2u * kPlacesPerThread);
      ++reads;
    }
  });
  std::thread first(writer, 0);
  std::thread second(writer, 1);
  first.join();
  second.join();
  reader.join();
  EXPECT_GT(reads.load(), 0);

  EXPECT_EQ(count("select count(*) from MapObject"), 2 * kPlacesPerThread);
  EXPECT_EQ(count("select count(*) from Annotation where persistState=1 and pinned=1 and "
                  "bookmarked=0"),
            2 * kPlacesPerThread);
  EXPECT_EQ(count("select count(*) from mapObjAttribute a join MapObject m on "
                  "a.attr_map_obj_id=m.Local_MapObj_ID where a.persistState=3 and a.attr_note = "
                  "'note ' || m.Orvane_ID"),
            2 * kPlacesPerThread);
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(count("select count(*) from list_mapobj l join MapObject m on "
                    "l.list_mapobj_id=m.Local_MapObj_ID where l.persistState=1 and l.list_id=? "
                    "and m.Orvane_ID between ? and ?",
                    {*lists[t]->id(), 10000 * (t + 1), 10000 * (t + 1) + kPlacesPerThread - 1}),
              kPlacesPerThread);
  }
  ORVMapObjectAnnotationList annotations;
  ORVHubListListMapObj memberships;
  hub->refresh(annotations);
  hub->refresh(memberships);
  EXPECT_EQ(annotations.annotations().size(), 2u * kPlacesPerThread);
  EXPECT_EQ(memberships.result().size(), 2u * kPlacesPerThread);
}

}  // namespace
