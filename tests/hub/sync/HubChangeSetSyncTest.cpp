// Syncs of the real change-set steps against reply tables: new places and
// lists pushed first and acknowledged with Hub ids, the change set naming
// them by those ids, another device's bookmarks applied, the marks; every
// fault leaves the store whole, stores no time stamp and marks nothing the
// Hub did not accept, and the next healthy sync delivers everything.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubSyncNeighbours.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/device/LocalNotifications.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using Policy = ORVHubSyncPolicyController;
// Runs the real sync controller over a seeded database against a scripted Hub, then checks the
// rows, their marks, the stored time stamp and the bodies the Hub received. A sync pushes new
// places, then new lists, then sends the change set and last pulls places; the first two give the
// Hub ids that the change set needs. In persistState, 0 means in sync, 1 new, 2 removed and 3
// changed. The time stamp of one sync is part of the next one's call, so a fault that keeps the
// old stamp makes the next sync ask from the same point.
constexpr std::int64_t kPorto = userdatatest::kPortoMapId;
// The reply tables spell this number out in "user/sync/1690000000", so the two must change
// together.
constexpr std::int64_t kEarlierSync = 1690000000;

// Each test gets its own controller, wired to the real record and neighbour steps, and the same
// seeded Porto content. Only the Hub is scripted.
class HubChangeSetSyncTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    // The notifications are shared by the whole process, so a reminder left by an earlier test
    // would spoil the checks on reminders.
    device::LocalNotifications::shared().reset();
    ASSERT_TRUE(connectWithPortoInstalled());

    controller_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                     std::make_shared<ORVHubSyncNeighbours>());
    // The shared instance and controller_ are one object, so code that reaches for the shared one
    // works on the controller under test.
    ORVHubController::setSharedInstance(controller_);
    controller_->initBackgroundTask(true);
    Policy::sharedInstance()->setNetStatus(Policy::kNetWifi);
    // Must be in place before the first sync, which puts it into the path of the change-set call.
    Policy::sharedInstance()->storeTimeStamp(kEarlierSync);
    seedPortoUserContent();
    // The content is written by plain SQL, so the flag for changed data is raised by hand.
    Policy::sharedInstance()->setHasChangedData(true);
  }
  void TearDown() override {
    // Stopped while the database and the shared instance are still there; both go in the steps
    // below.
    controller_->stop();
    ORVHubController::setSharedInstance(nullptr);
    controller_.reset();
    // The time-out is a static setting and would outlive this test.
    ORVHubChangeSet::setTimeoutForTesting(0);
    disconnectAndForgetMaps();
    device::LocalNotifications::shared().reset();
    UserDataTest::TearDown();
  }

  // Porto places: 12 Palácio da Bolsa (made here, no Hub id yet), 13 Torre dos
  // Clérigos (474), 14 Ribeira (475), 15 Sé (476). The user pinned the Bolsa,
  // noted the Torre, made the list "Porto by night" (3) with the Torre in it;
  // the bookmark list (1) is known to the Hub.
  void seedPortoUserContent() {
    // Place 12 alone has no Hub id and state 1, so it is the one place the first push must carry.
    // The other three are in sync.
    execute(
        "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, Orvane_ID, uniqueID, MapOBJ_TYPE, "
        "OBJECT_NAME, LATITUDE, LONGITUDE, persistState, lastUpdated) values "
        "(12, null, 900100360, 9001000360, 0, 'Palácio da Bolsa', 41.14126, -8.61576, 1, 0), "
        "(13, 474, 900100361, 9001000361, 0, 'Torre dos Clérigos', 41.1457, -8.6146, 0, 0), "
        "(14, 475, 900100362, 9001000362, 0, 'Ribeira', 41.1408, -8.6131, 0, 0), "
        "(15, 476, 900100363, 9001000363, 0, 'Sé do Porto', 41.1428, -8.6110, 0, 0)");
    // The pin refers to the place by local id 12, so it cannot be sent in terms of the Hub until
    // that place has its Hub id.
    execute(
        "insert into Annotation (anno_mapobj_id, persistState, pinned, bookmarked, lastUpdated) "
        "values (12, 1, 1, 0, 0)");
    execute(
        "insert into mapObjAttribute (attr_map_obj_id, attr_note, attr_color, persistState, "
        "lastUpdated) values (13, 'Climb at 9', null, 1, 0)");
    // The ids 1 and 3 are inserted next, so rows left from an earlier seeding must go. reseed()
    // relies on this and does not clear the table itself.
    execute("delete from lists");
    // List 1 already has Hub id 699 and state 0. List 3 has none and state 1, so it needs a push
    // of its own before its members can be named.
    execute(
        "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
        "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0), "
        "(3, null, 'Porto by night', 2, null, 0, 1)");
    // Local ids again: list 3 and place 13 go out later as Hub ids 700 and 474.
    execute("insert into list_mapobj (list_id, list_mapobj_id, persistState) values (3, 13, 1)");
  }

  // The store as SetUp() leaves it, for the next case of a table.
  void reseed() {
    // The table "lists" is left out because seedPortoUserContent() empties it.
    for (const char* table : {"MapObject", "Annotation", "mapObjAttribute", "list_mapobj"}) {
      execute(std::string("delete from ") + table);
    }
    // The healthy sync of the case before has moved the time stamp on to 1700000100, while the
    // tables of the next case expect 1690000000 in the call.
    Policy::sharedInstance()->storeTimeStamp(kEarlierSync);
    seedPortoUserContent();
    Policy::sharedInstance()->setHasChangedData(true);
    device::LocalNotifications::shared().reset();
  }

  // The caller owns the peer and must keep it while a sync runs, as it answers only as long as it
  // lives.
  std::unique_ptr<hubtest::HubPeer> peer(const std::string& table) {
    return hubtest::startHubPeer(table);
  }
  std::unique_ptr<hubtest::HubPeer> peerFromFile(const std::string& name) {
    return hubtest::startHubPeerFromFile(name);
  }

  // Runs on the calling thread and returns when the sync is over. True does not prove that a new
  // time stamp was stored: a reply with an entry for an unknown place also gives true and keeps
  // the old one.
  bool sync() { return controller_->syncCallWithExceptionHandling(true, false, true, false); }
  // Gives 0 when there is no model or no time stamp, a value that none of the tests expects.
  static std::int64_t storedTimeStamp() {
    const auto model = Policy::sharedInstance()->model();
    return model ? model->lastOnline().value_or(0) : 0;
  }

  // The user's content as rows: what a fault must never lose.
  std::vector<std::string> userContent() {
    // The states are left out on purpose: a sync changes them, while these four texts must be
    // equal before the fault, after it and after the healthy sync.
    std::vector<std::string> out;
    out.push_back(value(
        "select 'pin ' || anno_mapobj_id || ' ' || pinned || ' ' || bookmarked from Annotation "
        "where anno_mapobj_id=12"));
    out.push_back(
        value("select 'note ' || attr_note from mapObjAttribute where attr_map_obj_id=13"));
    out.push_back(value("select 'list ' || list_name from lists where list_id=3"));
    out.push_back(
        value("select 'member ' || list_id || ' ' || list_mapobj_id from list_mapobj "
              "where list_id=3"));
    return out;
  }
  // The order is place, pin, note, list, membership; the expected lists in the tests follow it.
  std::vector<std::string> states() {
    return {value("select persistState from MapObject where Local_MapObj_ID=12"),
            value("select persistState from Annotation where anno_mapobj_id=12"),
            value("select persistState from mapObjAttribute where attr_map_obj_id=13"),
            value("select persistState from lists where list_id=3"),
            value("select persistState from list_mapobj where list_id=3")};
  }

  // Created in SetUp() and also held as the shared instance until TearDown() clears both.
  std::shared_ptr<ORVHubController> controller_;
};

// Every entry of `key` in the bodies the peer received, as JSON texts.
std::set<std::string> entriesSent(const hubtest::HubPeer& peer, const char* key) {
  // A set of texts, so an entry sent in two requests counts once and it does not matter which
  // request carried it.
  std::set<std::string> out;
  for (std::size_t i = 0; i < peer.requests().size(); ++i) {
    const nlohmann::json body = peer.requestJson(i);
    // Skips a request without a JSON object as its body, or without this array.
    if (!body.is_object() || !body.contains(key)) continue;
    for (const auto& entry : body[key]) out.insert(entry.dump());
  }
  return out;
}

// The entries the Hub must get from this device, whatever the requests.
const char* const kBookmarkOfBolsa =
    R"({"deleted":false,"mapobjId":473,"meta":"{\"bookmarked\":false,\"note\":\"\",\"pinColor\":0,\"pinned\":true}"})";
// Keys stand in alphabetical order with no spaces, just as dump() writes them, because
// entriesSent() is searched for the exact text. The Torre has no colour, so there is no colour
// key.
const char* const kNoteOfTorre = R"({"mapobjId":474,"note":"Climb at 9"})";
// 700 is the Hub id that the reply tables give to list 3.
const char* const kTorreInList = R"({"deleted":false,"listID":700,"listmapobjId":474})";

// The healthy Hub of this store: places, then lists pushed, the change set
// with another device's bookmarks, the places pull.
constexpr const char* kHealthyRows = R"([
  {"call": "POST user/push", "expect": {"gzip": true},
   "envelope": {"success": true, "whoami": 500,
                "return": {"mapobjs": [{"clientId": 12, "id": 473}], "timestamp": 1700000001}}},
  {"call": "POST user/push",
   "envelope": {"success": true, "whoami": 500,
                "return": {"lists": [{"listID": 700, "listClientID": 3}], "timestamp": 1700000002}}},
  {"call": "POST user/sync/1690000000",
   "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000100}}},
  {"call": "POST mapobj/pull",
   "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700000200}}}
])";

// The healthy path from end to end: which request carries what, which ids come back, and what
// another device's entries leave in the store.
TEST_F(HubChangeSetSyncTest, NewPlacesAndListsGoFirstAndAnotherDevicesBookmarksArrive) {
  auto hub = peerFromFile("sync-porto.json");
  // A sync can fail without the peer noting a failure, so the message checks for an empty list
  // before it takes the first one.
  ASSERT_TRUE(sync()) << (hub->failures().empty() ? "" : hub->failures().front());
  // The streamed part is evaluated only when the check fails, and then the list has a first
  // element.
  EXPECT_TRUE(hub->failures().empty()) << hub->failures().front();
  EXPECT_EQ(hub->rowsLeft(), 0u);
  // Fatal, since the bodies are read by index below.
  ASSERT_EQ(hub->requests().size(), 4u);

  // New places alone, by their local id; then the new list alone.
  const nlohmann::json places = hub->requestJson(0);
  // Fatal for the same reason: a const JSON array does not check the index used on the next line.
  ASSERT_EQ(places["mapobjs"].size(), 1u);
  EXPECT_EQ(places["mapobjs"][0]["clientId"], 12);
  // The pin on the Bolsa waits: at this point the place has no Hub id to name it by.
  EXPECT_EQ(places["bookmarks"], nlohmann::json::array());
  const nlohmann::json lists = hub->requestJson(1);
  EXPECT_EQ(lists["lists"], nlohmann::json::parse(
                                R"([{"listClientID": 3, "name": "Porto by night", "index": 2,
                                     "deleted": false}])"));
  // The change set names the place and the list by the Hub ids just given.
  const nlohmann::json changeSet = hub->requestJson(2);
  // Empty although place 12 started as new: its own push was accepted and cleared the mark before
  // the change set was built.
  EXPECT_EQ(changeSet["mapobjs"], nlohmann::json::array());
  EXPECT_EQ(changeSet["lists"], nlohmann::json::array());
  EXPECT_EQ(changeSet["bookmarks"],
            nlohmann::json::array({nlohmann::json::parse(kBookmarkOfBolsa)}));
  EXPECT_EQ(changeSet["mapobjattributes"],
            nlohmann::json::array({nlohmann::json::parse(kNoteOfTorre)}));
  EXPECT_EQ(changeSet["listsMapObjIds"],
            nlohmann::json::array({nlohmann::json::parse(kTorreInList)}));

  // The Hub id from the first reply is written to the row whose local id came back as clientId.
  EXPECT_EQ(value("select Hub_MapObj_ID from MapObject where Local_MapObj_ID=12"), "473");
  EXPECT_EQ(value("select list_hub_id from lists where list_id=3"), "700");
  // All five rows were accepted on the way, the place and the list by their pushes and the other
  // three by the change set.
  EXPECT_EQ(states(), (std::vector<std::string>{"0", "0", "0", "0", "0"}));
  EXPECT_EQ(storedTimeStamp(), 1700000100);

  // Another device's bookmarks of Ribeira and Sé, and its note on the Sé.
  EXPECT_EQ(value("select pinned || ' ' || bookmarked || ' ' || persistState from Annotation "
                  "where anno_mapobj_id=14"),
            "1 1 0");
  EXPECT_EQ(value("select pinned || ' ' || bookmarked || ' ' || persistState from Annotation "
                  "where anno_mapobj_id=15"),
            "0 1 0");
  // Places bookmarked on the other device also become members of list 1, the bookmark list, with
  // state 0 so that they are not sent back. The inner select sorts the rows to give the joined
  // text a fixed order.
  EXPECT_EQ(value("select group_concat(list_mapobj_id || ':' || persistState) from (select * from "
                  "list_mapobj where list_id=1 order by list_mapobj_id)"),
            "14:0,15:0");
  // 4278190335 is 0xFF0000FF, and the state 0 keeps the received note from going out again.
  EXPECT_EQ(value("select attr_note || ' ' || attr_color || ' ' || persistState from "
                  "mapObjAttribute where attr_map_obj_id=15"),
            "From the tablet 4278190335 0");
}

// Applying a reply must be repeatable, because a sync that keeps its old time stamp may receive
// the same entries once more.
TEST_F(HubChangeSetSyncTest, OneReplyAppliedTwiceLeavesTheSameRows) {
  auto table = hubtest::readHubReplyTable(hubtest::hubReplyTablePath("sync-porto.json"));
  ASSERT_TRUE(table.ok());
  // Index 2 is the third row of the table, the reply to the change set after the two pushes.
  const nlohmann::json envelope = nlohmann::json::parse((*table)[2].body);
  // A reference into envelope, which therefore has to outlive it.
  const nlohmann::json& result = envelope["return"];
  // Every row as it stands, but for the time of its last write.
  const auto rowsNow = [this] {
    // The time of writing differs between two runs, so it is set to 0 in the store itself before
    // each dump. Both dumps go through the same step and stay comparable.
    for (const char* table : {"Annotation", "mapObjAttribute", "FollowingUser", "lists",
                              "MapObject", "User", "Hub_controller"}) {
      execute(std::string("update ") + table + " set lastUpdated=0");
    }
    return hubtest::dump(*openHubDatabase());
  };
  ORVHubChangeSet::getSynResult(result, 500, false);
  const std::string once = rowsNow();
  ORVHubChangeSet::getSynResult(result, 500, false);
  EXPECT_EQ(rowsNow(), once);
}

// Each case runs one failing sync and then one healthy sync over the same store. The first must
// leave the content whole and mark only what the Hub had accepted; the second must deliver the
// rest.
TEST_F(HubChangeSetSyncTest, AFaultLosesNothingAndTheNextHealthySyncDeliversEverything) {
  struct Case {
    const char* name;
    const char* faultRows;  // nullptr: no Hub at all (connection refused)
    const char* healthyRows;
    // The states of the place, pin, note, list and membership after the
    // fault: only what the Hub accepted before it is in sync.
    std::vector<std::string> statesAfterFault;
  };
  // For a Hub that took the places before it went down: place 12 is no longer new, so the next
  // sync starts with the push of the list.
  constexpr const char* kAfterPlaces = R"([
    {"call": "POST user/push",
     "envelope": {"success": true, "whoami": 500,
                  "return": {"lists": [{"listID": 700, "listClientID": 3}], "timestamp": 2}}},
    {"call": "POST user/sync/1690000000",
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000100}}},
    {"call": "POST mapobj/pull",
     "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700000200}}}])";
  // The first push already failed, so all five rows are still new.
  const std::vector<std::string> nothingAccepted = {"1", "1", "1", "1", "1"};
  const Case cases[] = {
      {"connection refused", nullptr, kHealthyRows, nothingAccepted},
      {"connection dropped inside the change-set reply",
       R"([{"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
            "return": {"mapobjs": [{"clientId": 12, "id": 473}], "timestamp": 1}}},
          {"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
            "return": {"lists": [{"listID": 700, "listClientID": 3}], "timestamp": 2}}},
          {"call": "POST user/sync/1690000000", "drop": 30,
           "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000100}}}])",
       nullptr,
       {"0", "1", "1", "0", "1"}},
      {"HTTP 500 with an HTML body",
       R"([{"call": "POST user/push", "status": 500, "body": "<html>Internal error</html>"}])",
       kHealthyRows, nothingAccepted},
      {"200 with JSON cut short",
       R"([{"call": "POST user/push", "body": "{\"success\": true, \"return\": {\"mapo"}])",
       kHealthyRows, nothingAccepted},
      {"success false with code 6",
       R"([{"call": "POST user/push", "envelope": {"success": false, "errorCode": 6,
            "errorMessage": "database"}}])",
       kHealthyRows, nothingAccepted},
      {"an answer held past the time-out",
       R"([{"call": "POST user/push", "hold": true, "envelope": {"success": true,
            "return": {"mapobjs": [{"clientId": 12, "id": 473}], "timestamp": 1}}}])",
       kHealthyRows, nothingAccepted},
      {"the server going down after the new places' push",
       R"([{"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
            "return": {"mapobjs": [{"clientId": 12, "id": 473}], "timestamp": 1}}},
          {"call": "POST user/push", "down": true}])",
       kAfterPlaces,
       {"0", "1", "1", "1", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before ended fully in sync, so the new rows and the old time stamp have to be put
    // back.
    reseed();
    const std::vector<std::string> before = userContent();
    std::unique_ptr<hubtest::HubPeer> faulty;
    if (c.faultRows) {
      faulty = peer(c.faultRows);
    } else {
      // Port 1 of the local machine, where no server is expected to listen, so the connection is
      // refused at once.
      OrvHubCommunicationModel::setServerAddress("http://127.0.0.1:1/");
    }
    // Short, so that the case with the held answer ends soon. It is put back before the healthy
    // sync.
    ORVHubChangeSet::setTimeoutForTesting(1.0);
    EXPECT_FALSE(sync());
    // Lets go of an answer that is still held after the client has given up on it.
    if (faulty) faulty->release();
    ORVHubChangeSet::setTimeoutForTesting(0);
    // The old time stamp must stay even where the pushes succeeded, since the healthy tables all
    // expect the change set to ask from 1690000000.
    EXPECT_EQ(storedTimeStamp(), kEarlierSync);
    EXPECT_EQ(userContent(), before);
    // With the dropped change-set reply this is 0, 1, 1, 0, 1: the place and the list were
    // acknowledged by their own pushes, but the pin, the note and the membership travelled in the
    // reply that broke off.
    EXPECT_EQ(states(), c.statesAfterFault);
    EXPECT_FALSE(device::LocalNotifications::shared().scheduled().empty()) << "the reminder";
    // The faulty peer is gone before the healthy one starts.
    faulty.reset();

    // The dropped change-set reply: the places and lists were acknowledged.
    const char* healthyRows = c.healthyRows;
    // Both pushes are done in this case, so only the change set and the places pull are left to
    // answer.
    if (!healthyRows) {
      healthyRows = R"([
        {"call": "POST user/sync/1690000000",
         "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000100}}},
        {"call": "POST mapobj/pull",
         "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700000200}}}])";
    }
    auto healthy = peer(healthyRows);
    EXPECT_TRUE(sync()) << (healthy->failures().empty() ? "" : healthy->failures().front());
    // This is the stamp from the change-set reply, not the 1700000200 of the places pull that
    // follows it.
    EXPECT_EQ(storedTimeStamp(), 1700000100);
    EXPECT_EQ(states(), (std::vector<std::string>{"0", "0", "0", "0", "0"}));
    EXPECT_EQ(userContent(), before);
    // These three entries must have arrived in the healthy sync whatever the fault was. Their ids
    // 473 and 700 come from a push in this sync or from one accepted before the fault.
    EXPECT_TRUE(entriesSent(*healthy, "bookmarks").count(kBookmarkOfBolsa));
    EXPECT_TRUE(entriesSent(*healthy, "mapobjattributes").count(kNoteOfTorre));
    EXPECT_TRUE(entriesSent(*healthy, "listsMapObjIds").count(kTorreInList));
    EXPECT_TRUE(device::LocalNotifications::shared().scheduled().empty()) << "reminder removed";
  }
}

// The marks and the time stamp are settled at different moments: the rows are marked once the
// change set is accepted, the stamp is stored only when the places pull after it has succeeded
// too.
TEST_F(HubChangeSetSyncTest, AFaultAfterTheChangeSetKeepsTheTimeStampButTheAcceptedMarks) {
  auto hub = peer(R"([
    {"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
     "return": {"mapobjs": [{"clientId": 12, "id": 473}], "timestamp": 1}}},
    {"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
     "return": {"lists": [{"listID": 700, "listClientID": 3}], "timestamp": 2}}},
    {"call": "POST user/sync/1690000000",
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000100}}},
    {"call": "POST mapobj/pull", "down": true}])");
  EXPECT_FALSE(sync());
  // The next sync asks the Hub from the old point again, although this device has nothing left to
  // send.
  EXPECT_EQ(storedTimeStamp(), kEarlierSync);
  // The Hub took the change set: its rows are in sync.
  EXPECT_EQ(states(), (std::vector<std::string>{"0", "0", "0", "0", "0"}));
}

// The note names place 990, which the store does not have. Storing the new time stamp now would
// mean the Hub is not asked for that note again, so the old one stays until place and note arrive
// together.
TEST_F(HubChangeSetSyncTest, AnEntryForAPlaceNotStoredIsAskedForAgainSinceTheSameTimeStamp) {
  auto hub = peer(R"([
    {"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
     "return": {"mapobjs": [{"clientId": 12, "id": 473}], "timestamp": 1}}},
    {"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
     "return": {"lists": [{"listID": 700, "listClientID": 3}], "timestamp": 2}}},
    {"call": "POST user/sync/1690000000",
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000100,
       "mapobjattributes": [{"mapobjId": 990, "note": "Gate on the left"}]}}},
    {"call": "POST mapobj/pull",
     "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700000200}}}])");
  {
    // Swallows the log lines of this sync only; the capture ends with the block.
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    // The sync still counts as a success, as one entry without its place is not a fault.
    EXPECT_TRUE(sync()) << (hub->failures().empty() ? "" : hub->failures().front());
  }
  // The reply carried 1700000100, yet the earlier stamp is kept.
  EXPECT_EQ(storedTimeStamp(), kEarlierSync);
  EXPECT_EQ(count("select count(*) from mapObjAttribute where attr_note='Gate on the left'"), 0);

  // The Hub sends the place with the note this time.
  auto again = peer(R"([
    {"call": "POST user/sync/1690000000",
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000300,
       "mapobjs": [{"id": 990, "publish": false, "objType": 3, "latitude": 41.1469,
                    "longitude": -8.6152, "name": "Garden", "privateAuthorId": 500}],
       "mapobjattributes": [{"mapobjId": 990, "note": "Gate on the left"}]}}},
    {"call": "POST mapobj/pull",
     "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700000400}}}])");
  // The second table has no pushes, because the place and the list were accepted in the first
  // round.
  EXPECT_TRUE(sync()) << (again->failures().empty() ? "" : again->failures().front());
  EXPECT_TRUE(again->failures().empty()) << again->failures().front();
  // With the place in the same reply the note finds its row, and the time stamp moves on.
  EXPECT_EQ(storedTimeStamp(), 1700000300);
  // Joined through the Hub id, since the local id of the new place is chosen by the store.
  EXPECT_EQ(value("select attr_note from mapObjAttribute a join MapObject m on "
                  "m.Local_MapObj_ID=a.attr_map_obj_id where m.Hub_MapObj_ID=990"),
            "Gate on the left");
}

// Edits made between sending the change set and its reply must keep their marks, or the reply
// would declare them in sync without the Hub having seen them.
TEST_F(HubChangeSetSyncTest, ChangesMadeWhileTheChangeSetIsHeldGoOutNextTime) {
  auto hub = peer(R"([
    {"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
     "return": {"mapobjs": [{"clientId": 12, "id": 473}], "timestamp": 1}}},
    {"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
     "return": {"lists": [{"listID": 700, "listClientID": 3}], "timestamp": 2}}},
    {"call": "POST user/sync/1690000000", "hold": true,
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000100}}},
    {"call": "POST mapobj/pull",
     "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700000200}}}])");
  // Lets the main thread watch for the end while it keeps its run loop turning. The plain bool
  // beside it is read only after the join.
  std::atomic<bool> done{false};
  bool synced = false;
  // On a thread of its own, because the sync waits for the held answer and this thread has to make
  // the edits and release it.
  std::thread syncing([&] {
    synced = sync();
    done.store(true);
  });
  // The third request is the change set. Once it has arrived its body is fixed, so the edits below
  // cannot be part of it.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return hub->requests().size() >= 3; }, 20.0));
  // The user unpins the Bolsa, rewrites the note and renames the list.
  execute("update Annotation set pinned=0, persistState=2 where anno_mapobj_id=12");
  execute(
      "update mapObjAttribute set attr_note='Climb at 10', persistState=3 where "
      "attr_map_obj_id=13");
  execute("update lists set list_name='Porto at night', persistState=3 where list_id=3");
  hub->release();
  // Waits by running the main loop rather than by joining at once, so that work handed to the main
  // thread can still be done while the sync ends.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done.load(); }, 20.0));
  syncing.join();
  EXPECT_TRUE(synced);
  // The change set carried this pin as new. The row has been changed to removed since, so
  // accepting the old version must not clear the 2.
  EXPECT_EQ(value("select persistState from Annotation where anno_mapobj_id=12"), "2");
  EXPECT_EQ(value("select persistState from mapObjAttribute where attr_map_obj_id=13"), "3");
  EXPECT_EQ(value("select persistState from lists where list_id=3"), "3");
  // Not touched during the wait, so the reply clears its mark as usual.
  EXPECT_EQ(value("select persistState from list_mapobj where list_id=3"), "0");

  // The first sync stored its time stamp, which is why the call now ends in 1700000100.
  auto next = peer(R"([
    {"call": "POST user/sync/1700000100",
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000300}}},
    {"call": "POST mapobj/pull",
     "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700000400}}}])");
  ASSERT_TRUE(sync()) << (next->failures().empty() ? "" : next->failures().front());
  const nlohmann::json body = next->requestJson(0);
  ASSERT_EQ(body["bookmarks"].size(), 1u);
  // State 2 makes the entry a deletion, although the row is still in the table.
  EXPECT_EQ(body["bookmarks"][0]["deleted"], true);
  EXPECT_EQ(body["mapobjattributes"][0]["note"], "Climb at 10");
  EXPECT_EQ(body["lists"][0]["name"], "Porto at night");
  // The renamed list goes out inside the change set under its Hub id. It is not new any more, so
  // the table needs no push for it.
  EXPECT_EQ(body["lists"][0]["listID"], 700);
}

}  // namespace

namespace {

// Calls the pull directly, without the controller, so the reply itself can be checked: first a
// refusal, then a success that brings a bookmark.
TEST_F(HubChangeSetSyncTest, APullKeepsTheHubsFailureCodeAndAppliesOnlyASuccess) {
  auto hub = peer(R"([
    {"call": "GET user/pull",
     "envelope": {"success": false, "errorCode": 17, "errorMessage": "deactivated"}},
    {"call": "GET user/pull",
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000500,
       "bookmarks": [{"mapobjId": 475, "meta": "{\"pinned\": true, \"bookmarked\": false}"}]}}}])");
  const ORVHubResponse refused = ORVHubChangeSet::pull();
  EXPECT_FALSE(refused.success());
  // The code tells a blocked or deleted account, which logs out.
  EXPECT_EQ(refused.errorCode(), 17);
  // Derived from the code 17 in the refusal; a failure that lost the code on the way could not be
  // told from an ordinary fault.
  EXPECT_TRUE(refused.userIsBlockedOrDeleted());
  EXPECT_EQ(refused.msg(), "deactivated");
  // Place 14 has no annotation in the seeded content, so a row here could only come from the
  // refused pull.
  EXPECT_EQ(count("select count(*) from Annotation where anno_mapobj_id=14"), 0);

  const ORVHubResponse pulled = ORVHubChangeSet::pull();
  EXPECT_TRUE(pulled.success());
  // The time stamp inside "return" is handed back in the response, as is the "whoami" of the
  // envelope.
  EXPECT_EQ(pulled.lastOnline(), 1700000500);
  EXPECT_EQ(pulled.whoAmI(), 500);
  // Hub id 475 is local place 14. The pin is read out of the meta text, and the row is stored with
  // state 0, so it is not sent back.
  EXPECT_EQ(value("select pinned || ' ' || persistState from Annotation where anno_mapobj_id=14"),
            "1 0");
  EXPECT_TRUE(hub->failures().empty()) << hub->failures().front();
}

}  // namespace
