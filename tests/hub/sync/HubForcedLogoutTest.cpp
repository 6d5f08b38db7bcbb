// A forced log-out in the sync: one per sync however many of its requests
// find the account gone, none for the Hub's generic error code; and when the
// same Hub user is back, what the log-out kept aside is merged and pushed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubKeptDatabases.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubChangeSetSteps.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "platform/base/Files.h"
#include "platform/device/LocalNotifications.h"
#include "shell/ORVDocumentStorage.h"
#include "userdata/UserDataTestSupport.h"

namespace forcedlogouttest {
namespace {

using Policy = ORVHubSyncPolicyController;
constexpr std::int64_t kPorto = userdatatest::kPortoMapId;
constexpr std::int64_t kEarlierSync = 1690000000;

ORVHubResponse refusal(std::optional<std::int64_t> code, bool unauthorized = false) {
  ORVHubResponse response;
  response.setErrorCode(code);
  response.setUnauthorized(unauthorized);
  response.setMsg("refused");
  return response;
}

// Steps whose every request is answered with `answer`.
class RefusedSteps : public ORVHubChangeSetSteps {
 public:
  explicit RefusedSteps(ORVHubResponse answer) : answer_(std::move(answer)) {}
  ORVHubResponse pull() override { return refuse(); }
  std::unique_ptr<ORVHubSyncPass> beginPass() override { return std::make_unique<Pass>(*this); }
  ORVHubResponse getMapObjects() override { return refuse(); }
  int refused = 0;
  // New lists wait to be pushed, so that their push, which ends the pass, is
  // the one request that finds the account gone.
  bool refuseNewLists = false;

 private:
  class Pass : public ORVHubSyncPass {
   public:
    explicit Pass(RefusedSteps& steps) : steps_(steps) {}
    std::optional<ORVHubResponse> pushNewPlaces() override { return std::nullopt; }
    std::optional<ORVHubResponse> pushNewFollows() override { return std::nullopt; }
    std::optional<ORVHubResponse> pushNewLists() override {
      if (!steps_.refuseNewLists) return std::nullopt;
      return steps_.refuse();
    }
    void loadChanges() override {}
    ORVHubResponse pushChangeSet() override { return steps_.refuse(); }
    ORVHubResponse syncChangeSet(std::int64_t) override { return steps_.refuse(); }
    void markChangeSetSent() override {}

   private:
    RefusedSteps& steps_;
  };
  ORVHubResponse refuse() {
    ++refused;
    return answer_;
  }
  ORVHubResponse answer_;
};

// The facade's side of the sync, without the follow-up reads that would ask
// the Hub for more than a test's reply table holds. With `refuseNotifications`
// the notification fetch is one more request that finds the account gone.
class TestNeighbours : public ORVHubFacadeNeighbours {
 public:
  bool getNotification(std::int64_t) override {
    if (!refuseNotifications) return true;
    ++*refuseNotifications;
    handleResponse(*notificationAnswer);
    return false;
  }
  void recommendUsersOfMapFromHub() override {}
  void updateFollowStat() override {}
  void fetchPromotions() override {}
  void pushReadMarks() override {}
  std::optional<int> refuseNotifications;
  std::optional<ORVHubResponse> notificationAnswer;
};

class HubForcedLogoutTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    device::LocalNotifications::shared().reset();
    ASSERT_TRUE(connectWithPortoInstalled());
    Policy::sharedInstance()->setNetStatus(Policy::kNetWifi);
  }
  void TearDown() override {
    useController(nullptr, nullptr);
    disconnectAndForgetMaps();
    device::LocalNotifications::shared().reset();
    ORVHubObjectController::resetSharedInstanceForTesting();
    UserDataTest::TearDown();
  }

  void useController(std::shared_ptr<ORVHubChangeSetSteps> steps,
                     std::shared_ptr<ORVHubSyncNeighbours> neighbours) {
    if (controller_) controller_->stop();
    ORVHubController::setSharedInstance(nullptr);
    controller_.reset();
    if (!steps) return;
    controller_ = std::make_shared<ORVHubController>(std::move(steps), std::move(neighbours));
    ORVHubController::setSharedInstance(controller_);
    controller_->initBackgroundTask(true);
  }
  bool sync() { return controller_->syncCallWithExceptionHandling(true, false, true, false); }

  // The self user of Hub id 500 with its store: the Café made here (12) and
  // pinned, a note on the Torre (13, Hub 474), the new list "Porto by night"
  // (3) holding Ribeira (14, Hub 475); all unsent.
  void seedStoreOf500() {
    execute("update User set user_hub_id=500, u_name='Ana', persistState=0 where self=1");
    execute(
        "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, Orvane_ID, uniqueID, MapOBJ_TYPE, "
        "OBJECT_NAME, LATITUDE, LONGITUDE, persistState, lastUpdated) values "
        "(12, null, null, null, 3, 'Café Majestic', 41.1468, -8.6065, 1, 0), "
        "(13, 474, 900100361, 9001000361, 0, 'Torre dos Clérigos', 41.1457, -8.6146, 0, 0), "
        "(14, 475, 900100362, 9001000362, 0, 'Ribeira', 41.1408, -8.6131, 0, 0)");
    execute(
        "insert into Annotation (anno_mapobj_id, persistState, pinned, bookmarked, lastUpdated) "
        "values (12, 1, 1, 0, 0)");
    execute(
        "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
        "values (13, 'Climb at 9', 3, 0)");
    execute("delete from lists");
    execute(
        "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
        "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0), "
        "(3, null, 'Porto by night', 2, null, 0, 1)");
    execute("insert into list_mapobj (list_id, list_mapobj_id, persistState) values (3, 14, 1)");
    Policy::sharedInstance()->storeTimeStamp(kEarlierSync);
  }

  std::vector<ORVHubKeptDatabase> keptCopies() {
    return ORVHubKeptDatabases::list(ORVDocumentStorage::storagePath());
  }

  std::shared_ptr<ORVHubController> controller_;
};

TEST_F(HubForcedLogoutTest, OneSyncLogsOutOnceHoweverManyRequestsFindTheAccountGone) {
  struct Case {
    const char* what;
    ORVHubResponse answer;
    bool firstSync;
    int logouts;  // per sync
    // Requests refused in the first sync: a log-out ends the sync at once.
    int refused;
  };
  const Case cases[] = {
      {"17, an incremental sync", refusal(17), false, 1, 1},
      {"17, an account's first sync", refusal(17), true, 1, 1},
      {"18", refusal(18), false, 1, 1},
      {"HTTP 401", refusal(std::nullopt, true), false, 1, 1},
      // The notifications, the change set and the places pull; or the pull
      // and the notifications, and no second pull.
      {"the generic error 1", refusal(1), false, 0, 3},
      {"the generic error 1, first sync", refusal(1), true, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto steps = std::make_shared<RefusedSteps>(c.answer);
    auto neighbours = std::make_shared<TestNeighbours>();
    neighbours->refuseNotifications = 0;
    neighbours->notificationAnswer = c.answer;
    useController(steps, neighbours);
    if (c.firstSync) {
      Policy::sharedInstance()->resetTimeStamp();
    } else {
      Policy::sharedInstance()->storeTimeStamp(kEarlierSync);
    }
    userdatatest::NotificationCounter logouts("hubULogOut");

    EXPECT_FALSE(sync());
    EXPECT_EQ(steps->refused + *neighbours->refuseNotifications, c.refused);
    EXPECT_EQ(logouts.count(), c.logouts);

    // The next sync is a sync of its own, and so is a read outside a sync.
    EXPECT_FALSE(sync());
    EXPECT_EQ(logouts.count(), 2 * c.logouts);
    neighbours->handleResponse(c.answer);
    EXPECT_EQ(logouts.count(), 3 * c.logouts);
  }
}

TEST_F(HubForcedLogoutTest, ThePushOfNewListsFindingTheAccountGoneLogsOut) {
  auto steps = std::make_shared<RefusedSteps>(refusal(17));
  steps->refuseNewLists = true;
  useController(steps, std::make_shared<TestNeighbours>());
  Policy::sharedInstance()->storeTimeStamp(kEarlierSync);
  userdatatest::NotificationCounter logouts("hubULogOut");

  EXPECT_FALSE(sync());
  EXPECT_EQ(steps->refused, 1) << "the pass ends at the new lists";
  EXPECT_EQ(logouts.count(), 1);
}

// What the Hub answers the device of user 500 after its forced log-out: the
// first sync's pull (as user `whoAmI`), then, for user 500, the pushes of the
// merged place (its local id above the old store's 14) and list and the
// change set with the merged pin, note and membership.
std::string tableAfterTheLogout(std::int64_t whoAmI) {
  const std::string who = std::to_string(whoAmI);
  std::string table = R"([
    {"call": "GET user/pull",
     "envelope": {"success": true, "whoami": )" +
                      who + R"(, "return": {"timestamp": 1700000010}}},)";
  if (whoAmI == 500) {
    table += R"(
    {"call": "POST user/push",
     "envelope": {"success": true, "whoami": 500,
                  "return": {"mapobjs": [{"clientId": 15, "id": 480}], "timestamp": 1700000011}}},
    {"call": "POST user/push",
     "envelope": {"success": true, "whoami": 500,
                  "return": {"lists": [{"listID": 700, "listClientID": 3}],
                             "timestamp": 1700000012}}},)";
  }
  table += R"(
    {"call": "POST user/sync/1700000010",
     "envelope": {"success": true, "whoami": )" +
           who + R"(, "return": {"timestamp": 1700000100}}},
    {"call": "POST mapobj/pull",
     "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700000200}}}
  ])";
  return table;
}

TEST_F(HubForcedLogoutTest, TheSameUserBackGetsWhatTheLogoutKeptMergedAndPushed) {
  for (const std::int64_t whoAmI : {500, 777}) {
    SCOPED_TRACE(whoAmI);
    for (const auto& kept : keptCopies()) base::files::removeAll(kept.path);
    ORVHubObjectController::sharedInstance()->logout();
    seedStoreOf500();
    useController(std::make_shared<ORVHubChangeSetRecords>(), std::make_shared<TestNeighbours>());

    // The Hub refuses the account at the first request of a sync.
    {
      auto rows = hubtest::parseHubReplyTable(R"([
        {"call": "POST user/push",
         "envelope": {"success": false, "errorCode": 17, "errorMessage": "deactivated"}}])");
      ASSERT_TRUE(rows.ok()) << rows.error();
      hubtest::HubPeer hub(*rows);
      OrvHubCommunicationModel::setServerAddress(hub.url());
      EXPECT_FALSE(sync());
      EXPECT_TRUE(hub.failures().empty()) << hub.failures().front();
    }
    ASSERT_EQ(keptCopies().size(), 1u);
    EXPECT_EQ(keptCopies().front().totalUnsent(), 5);
    EXPECT_EQ(count("select count(*) from MapObject"), 0) << "a fresh store";

    auto rows = hubtest::parseHubReplyTable(tableAfterTheLogout(whoAmI));
    ASSERT_TRUE(rows.ok()) << rows.error();
    hubtest::HubPeer hub(*rows);
    OrvHubCommunicationModel::setServerAddress(hub.url());
    EXPECT_TRUE(sync()) << (hub.failures().empty() ? "" : hub.failures().front());
    EXPECT_TRUE(hub.failures().empty()) << hub.failures().front();
    EXPECT_EQ(hub.rowsLeft(), 0u);

    if (whoAmI != 500) {
      // Another account: its copy stays as it was, nothing of it was sent.
      ASSERT_EQ(keptCopies().size(), 1u);
      EXPECT_EQ(keptCopies().front().totalUnsent(), 5);
      EXPECT_FALSE(keptCopies().front().merged);
      EXPECT_EQ(count("select count(*) from MapObject"), 0);
      continue;
    }
    EXPECT_TRUE(keptCopies().empty());
    const nlohmann::json places = hub.requestJson(1);
    ASSERT_EQ(places["mapobjs"].size(), 1u);
    EXPECT_EQ(places["mapobjs"][0]["name"], "Café Majestic");
    EXPECT_EQ(hub.requestJson(2)["lists"][0]["name"], "Porto by night");
    const nlohmann::json changeSet = hub.requestJson(3);
    ASSERT_EQ(changeSet["bookmarks"].size(), 1u);
    EXPECT_EQ(changeSet["bookmarks"][0]["mapobjId"], 480);
    EXPECT_EQ(changeSet["mapobjattributes"],
              nlohmann::json::parse(R"([{"mapobjId": 474, "note": "Climb at 9"}])"));
    EXPECT_EQ(changeSet["listsMapObjIds"],
              nlohmann::json::parse(R"([{"deleted": false, "listID": 700, "listmapobjId": 475}])"));
    // Accepted, so in sync now.
    EXPECT_EQ(value("select count(*) from MapObject where persistState>0"), "0");
    EXPECT_EQ(value("select persistState from mapObjAttribute"), "0");
    EXPECT_EQ(value("select persistState from list_mapobj"), "0");
  }
}

}  // namespace
}  // namespace forcedlogouttest
