// The user pins and notes 200 places on the main thread while the sync
// thread runs and forced syncs and pushes go on in the background: nothing
// races (run under ThreadSanitizer) and nothing is lost. Edits made on the
// main thread while a sync applies a large reply land beside it.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubSyncNeighbours.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/device/LocalNotifications.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/support/TestHttpServer.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using Policy = ORVHubSyncPolicyController;
constexpr int kPlaces = 200;
constexpr std::int64_t kStamp = 1690000000;

class HubSyncConcurrencyTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    device::LocalNotifications::shared().reset();
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
    // A Hub that takes every change set and has nothing new; no maps are
    // installed, so the places pull fails and no time stamp moves.
    hub_.handleAny([](const orvtest::TestHttpServer::Request&) {
      orvtest::TestHttpServer::Response response;
      response.contentType = "application/json";
      response.body =
          nlohmann::json{{"success", true}, {"whoami", 500}, {"return", {{"timestamp", kStamp}}}}
              .dump();
      return response;
    });
    OrvHubCommunicationModel::setServerAddress(hub_.url("/"));
    controller_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                     std::make_shared<ORVHubSyncNeighbours>());
    ORVHubController::setSharedInstance(controller_);
    Policy::sharedInstance()->setNetStatus(Policy::kNetWifi);
    Policy::sharedInstance()->storeTimeStamp(kStamp);
  }
  void TearDown() override {
    controller_->stop();
    ORVHubController::setSharedInstance(nullptr);
    controller_.reset();
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    device::LocalNotifications::shared().reset();
    UserDataTest::TearDown();
  }

  orvtest::TestHttpServer hub_;
  std::shared_ptr<ORVHubController> controller_;
};

TEST_F(HubSyncConcurrencyTest, PinsAndNotesMadeWhileSyncsRunAreAllDelivered) {
  std::vector<std::shared_ptr<ORVPublicMapObject>> places;
  for (int i = 0; i < kPlaces; ++i) {
    auto made = place(900200000 + i, "Place " + std::to_string(i));
    storePlace(*made, 20000 + i);
    execute("update MapObject set persistState=0");
    places.push_back(made);
  }
  controller_->start();
  // Syncs are refused until the thread's first check has done the start
  // work (4 s after start); the edits below must race real syncs.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return controller_->initialized(); }, 60.0));
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::thread syncs([&] {
    for (int round = 0; !stop.load() && round < 200; ++round) {
      if (round % 2 == 0) {
        controller_->forcePushToHub();
      } else {
        controller_->syncCallWithExceptionHandling(true, false, false, false);
      }
    }
    done.store(true);
  });

  std::vector<std::shared_ptr<ORVMapObjectAnnotation>> pins;
  std::vector<std::shared_ptr<ORVHubMapObjAttributes>> notes;
  for (int i = 0; i < kPlaces; ++i) {
    auto pin = ORVMapObjectAnnotation::emptyForMapObject(*places[i]);
    pin->setPinned(true);
    pins.push_back(pin);
    auto note =
        ORVHubMapObjAttributes::initWithMapObjWithoutLoadingAndPinColor(*places[i], std::nullopt);
    note->setNote("Note " + std::to_string(i));
    notes.push_back(note);
    // The delayed pushes the edits ask for start from the main run loop.
    base::RunLoop::main().runUntil([] { return false; }, 0.002);
  }
  stop.store(true);
  // A sync waits for the main thread to change the badge: serve it meanwhile.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done.load(); }, 60.0));
  syncs.join();
  // The last delayed push, then one more sync with everything settled; like
  // every sync it runs off the main thread, which it may wait for.
  base::RunLoop::main().runUntil([] { return false; }, 1.5);
  std::atomic<bool> settled{false};
  std::thread last([&] {
    controller_->syncCallWithExceptionHandling(true, false, false, false);
    settled.store(true);
  });
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return settled.load(); }, 60.0));
  last.join();

  EXPECT_EQ(count("select count(*) from Annotation where pinned=1"), kPlaces);
  EXPECT_EQ(count("select count(*) from mapObjAttribute where attr_note like 'Note %'"), kPlaces);
  EXPECT_EQ(count("select count(*) from Annotation where persistState!=0"), 0);
  EXPECT_EQ(count("select count(*) from mapObjAttribute where persistState!=0"), 0);

  // The Hub got every pin and every note, the last value of each.
  std::map<std::int64_t, bool> pinned;
  std::map<std::int64_t, std::string> noted;
  for (const auto& request : hub_.requests()) {
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) continue;
    for (const auto& entry : body.value("bookmarks", nlohmann::json::array())) {
      const auto meta = nlohmann::json::parse(entry["meta"].get<std::string>());
      pinned[entry["mapobjId"].get<std::int64_t>()] = meta["pinned"].get<bool>();
    }
    for (const auto& entry : body.value("mapobjattributes", nlohmann::json::array())) {
      noted[entry["mapobjId"].get<std::int64_t>()] = entry.value("note", "");
    }
  }
  ASSERT_EQ(pinned.size(), static_cast<std::size_t>(kPlaces));
  ASSERT_EQ(noted.size(), static_cast<std::size_t>(kPlaces));
  for (int i = 0; i < kPlaces; ++i) {
    EXPECT_TRUE(pinned[20000 + i]) << i;
    EXPECT_EQ(noted[20000 + i], "Note " + std::to_string(i));
  }
}

TEST_F(HubSyncConcurrencyTest, EditsOnTheMainThreadWhileASyncAppliesAReplyLandBesideIt) {
  // The reply: another device's bookmarks, notes and memberships of a list
  // for 1,500 places.
  constexpr int kEach = 500;
  constexpr std::int64_t kFirstHubId = 100000;
  execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
          std::to_string(3 * kEach) +
          ") insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, OBJECT_NAME, "
          "persistState, lastUpdated) select i, " +
          std::to_string(kFirstHubId) + " + i, 0, 'Place ' || i, 0, 0 from n");
  execute("delete from lists");
  execute(
      "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
      "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0), "
      "(2, 700, 'Porto', 1, null, 0, 0), (3, 701, 'Weekend', 2, null, 0, 0)");
  auto majestic = place(900300001, "Café Majestic");
  storePlace(*majestic, 200001);
  auto lello = place(900300002, "Livraria Lello");
  storePlace(*lello, 200002);
  execute("update MapObject set persistState=0");

  nlohmann::json bookmarks = nlohmann::json::array();
  nlohmann::json notes = nlohmann::json::array();
  nlohmann::json members = nlohmann::json::array();
  for (int i = 1; i <= kEach; ++i) {
    bookmarks.push_back(
        {{"mapobjId", kFirstHubId + i}, {"meta", "{\"pinned\": true, \"bookmarked\": true}"}});
    notes.push_back({{"mapobjId", kFirstHubId + kEach + i}, {"note", "From the tablet"}});
    members.push_back({{"listID", 700}, {"listmapobjId", kFirstHubId + 2 * kEach + i}});
  }
  const std::string syncPath = "/user/sync/" + std::to_string(kStamp);
  const std::string reply = nlohmann::json{
      {"success", true},
      {"whoami", 500},
      {"return",
       {{"timestamp", kStamp + 100},
        {"listsMapObjIds", members},
        {"bookmarks", bookmarks},
        {"mapobjattributes",
         notes}}}}.dump();
  hub_.handle("POST", syncPath, [&reply](const orvtest::TestHttpServer::Request&) {
    orvtest::TestHttpServer::Response response;
    response.contentType = "application/json";
    response.body = reply;
    return response;
  });
  // The pushes the edits ask for are counted, not run: nothing else syncs.
  ORVPlaceServices::setSyncRequests(pushes_);
  // Batches commit every 300 rows, so that commits of both kinds (a full
  // batch, another thread's block) happen while the main thread edits.
  ORVHubPersistController::sharedInstance()->setBatchRowsForTesting(300);
  controller_->initBackgroundTask(true);

  // What the sync thread has applied; observers never wait, so that the
  // main thread's own posts are not held up.
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<int> bookmarksApplied{0};
  std::atomic<int> notesApplied{0};
  auto& center = base::NotificationCenter::defaultCenter();
  auto countBookmarks = center.addObserver("pinnedChange", nullptr, [&](const auto&) {
    if (std::this_thread::get_id() != mainThread) ++bookmarksApplied;
  });
  auto countNotes = center.addObserver("mapObjAttrChange", nullptr, [&](const auto&) {
    if (std::this_thread::get_id() != mainThread) ++notesApplied;
  });

  std::atomic<bool> done{false};
  std::thread sync([&] {
    controller_->syncCallWithExceptionHandling(true, false, false, false);
    done.store(true);
  });
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return bookmarksApplied.load() > 0; }, 60.0));
  // As the screens do it: a pin, a note and a list renamed.
  auto pin = ORVMapObjectAnnotation::emptyForMapObject(*majestic);
  pin->setPinned(true);
  auto note = ORVHubMapObjAttributes::initWithMapObjWithoutLoadingAndPinColor(*lello, std::nullopt);
  note->setNote("Ask for the upstairs room");
  for (const auto& list : ORVHubListService::sharedInstance()->allLists()) {
    if (list->hubID() == 701) list->setName("Long weekend");
  }
  center.post("listChange");
  const int notesWhenEdited = notesApplied.load();
  // The sync waits for the main thread (its badge): serve it meanwhile.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done.load(); }, 120.0));
  sync.join();
  EXPECT_LT(notesWhenEdited, kEach) << "the edits were made while the reply was applied";
  EXPECT_EQ(hub_.requestsFor(syncPath).size(), 1u);

  // The edits keep their values and wait for the next push.
  EXPECT_EQ(value("select pinned || ' ' || (persistState != 0) from Annotation where "
                  "anno_mapobj_id=" +
                  std::to_string(*majestic->localMapObjectId())),
            "1 1");
  EXPECT_EQ(value("select attr_note || ' ' || (persistState != 0) from mapObjAttribute where "
                  "attr_map_obj_id=" +
                  std::to_string(*lello->localMapObjectId())),
            "Ask for the upstairs room 1");
  EXPECT_EQ(value("select list_name || ' ' || persistState from lists where list_id=3"),
            "Long weekend 3");
  EXPECT_GT(pushes_->pushes.load(), 0);
  // Every record of the reply is stored, in sync.
  EXPECT_EQ(count("select count(*) from Annotation where pinned=1 and bookmarked=1 and "
                  "persistState=0"),
            kEach);
  EXPECT_EQ(count("select count(*) from list_mapobj where list_id=1 and persistState=0"), kEach);
  EXPECT_EQ(count("select count(*) from mapObjAttribute where attr_note='From the tablet' and "
                  "persistState=0"),
            kEach);
  EXPECT_EQ(count("select count(*) from list_mapobj where list_id=2 and persistState=0"), kEach);
}

}  // namespace
