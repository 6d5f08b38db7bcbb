// What the sync must never lose of the user's own data: the changes other
// devices made since the last full sync (a push-only pass pulls nothing),
// a deletion the Hub has not confirmed yet, an edit made while its change
// set was in flight, and a new list whose acknowledgement was lost. The real
// change-set steps run against reply tables; the apply is also driven
// directly with the rows a pass records.
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubMapObjectList.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubSyncMarks.h"
#include "hub/sync/ORVHubSyncNeighbours.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"
#include "platform/device/LocalNotifications.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"
#include "userdata/UserDataTestSupport.h"

// Named: the test programs compile their files in batches.
namespace keepsuserdata {

using Policy = ORVHubSyncPolicyController;
constexpr std::int64_t kPorto = userdatatest::kPortoMapId;
// `reseed` stores this time stamp, and the peer tables spell the same number in "POST
// user/sync/1690000000", so the two have to change together.
constexpr std::int64_t kEarlierSync = 1690000000;

// The places pull that closes every incremental pass.
constexpr const char* kPlacesPull = R"(
  {"call": "POST mapobj/pull",
   "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700009000}}})";

// Checks which side wins when local rows and a Hub reply meet, in two ways. Some tests run a whole
// pass through the controller against a scripted peer; the others take a snapshot with
// `takeChangeSet`, edit the rows by SQL and hand a reply straight to
// `ORVHubChangeSet::getSynResult`. Both start from the store `reseed` builds, where each row has
// persistState 0, and both read the outcome as one line of text. In these tests state 1 or 3 marks
// a row with something to send, and 2 a deletion the Hub has yet to confirm.
class HubSyncKeepsUserDataTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    device::LocalNotifications::shared().reset();
    ASSERT_TRUE(connectWithPortoInstalled());

    controller_ = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                     std::make_shared<ORVHubSyncNeighbours>());
    ORVHubController::setSharedInstance(controller_);
    // The controller is initialised without `start()`; the tests call each pass themselves, so the
    // order of passes and edits is theirs to decide.
    controller_->initBackgroundTask(true);
    Policy::sharedInstance()->setNetStatus(Policy::kNetWifi);
    reseed();
  }
  void TearDown() override {
    controller_->stop();
    ORVHubController::setSharedInstance(nullptr);
    controller_.reset();
    disconnectAndForgetMaps();
    device::LocalNotifications::shared().reset();
    UserDataTest::TearDown();
  }

  // A store in sync with the Hub: Torre dos Clérigos (13, Hub 474), Ribeira
  // (14, 475), Sé (15, 476) and the user's own café (20, 480); the bookmark
  // list (1, Hub 699) and "Porto by night" (3, Hub 700) holding the Torre.
  void reseed() {
    // Also called at the top of each table case, so whatever the last case inserted, renamed or
    // deleted has to go first.
    for (const char* table :
         {"MapObject", "Annotation", "mapObjAttribute", "lists", "list_mapobj", "FollowingUser"}) {
      execute(std::string("delete from ") + table);
    }
    execute(
        "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, Orvane_ID, uniqueID, MapOBJ_TYPE, "
        "OBJECT_NAME, name, LATITUDE, LONGITUDE, persistState, lastUpdated) values "
        "(13, 474, 900100361, 9001000361, 0, 'Torre dos Clérigos', null, 41.1457, -8.6146, 0, 0), "
        "(14, 475, 900100362, 9001000362, 0, 'Ribeira', null, 41.1408, -8.6131, 0, 0), "
        "(15, 476, 900100363, 9001000363, 0, 'Sé do Porto', null, 41.1428, -8.6110, 0, 0), "
        "(20, 480, null, null, 3, 'My café', 'My café', 41.1500, -8.6100, 0, 0)");
    execute(
        "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
        "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0), "
        "(3, 700, 'Porto by night', 2, null, 0, 0)");
    execute("insert into list_mapobj (list_id, list_mapobj_id, persistState) values (3, 13, 0)");
    // Set back for each case, because a successful sync moves it on: after the two passes of a
    // deletion case it stands at 1700000200, and the next case's first request would ask for the
    // wrong path.
    Policy::sharedInstance()->storeTimeStamp(kEarlierSync);
    // The tests change rows by SQL, so the flag for changed data is raised here by hand.
    Policy::sharedInstance()->setHasChangedData(true);
  }

  std::unique_ptr<hubtest::HubPeer> peer(const std::string& table) {
    return hubtest::startHubPeer(table);
  }
  // A table of a change set answered with `result` ("return" without the
  // time stamp), then the places pull.
  std::unique_ptr<hubtest::HubPeer> changeSetPeer(const std::string& call,
                                                  const std::string& result, std::int64_t timestamp,
                                                  bool hold = false) {
    // The time stamp is added to the parsed result: "{}" with 1700000100 becomes {"timestamp":
    // 1700000100}. With `hold` the peer keeps the reply back until `release()`, which leaves time
    // for edits while the request is open.
    nlohmann::json returned = nlohmann::json::parse(result);
    returned["timestamp"] = timestamp;
    const nlohmann::json row = {
        {"call", call},
        {"hold", hold},
        {"envelope", {{"success", true}, {"whoami", 500}, {"return", returned}}}};
    return peer("[" + row.dump() + "," + kPlacesPull + "]");
  }

  bool sync() { return controller_->syncCallWithExceptionHandling(true, false, true, false); }
  // A missing model or a missing stamp reads as 0, which none of the expected values equals.
  static std::int64_t storedTimeStamp() {
    const auto model = Policy::sharedInstance()->model();
    return model ? model->lastOnline().value_or(0) : 0;
  }
  // Gives an empty text when there is no failure, so it can be streamed into a message that is
  // about something else.
  static std::string failureOf(const hubtest::HubPeer& hub) {
    return hub.failures().empty() ? "" : hub.failures().front();
  }

  // The rows the change set would send now, recorded as the pass records
  // them when it reads its push lists.
  ORVHubSentRows takeChangeSet() {
    // The lists are read and recorded inside one database block, so the snapshot shows a single
    // state of the store. Edits made after it returns differ from what it holds, and that
    // difference is what the apply has to notice.
    ORVHubSentRows sent;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      ORVHubMapObjectList places;
      ORVMapObjectAnnotationList annotations;
      ORVHubMapObjAttributeList attributes;
      ORVHubListList lists;
      ORVHubListListMapObj memberships;
      places.refresh(db);
      annotations.refresh(db);
      attributes.refresh(db);
      lists.refresh(db);
      memberships.refresh(db);
      sent.recordPlaces(db, {places.result().begin(), places.result().end()});
      sent.recordAnnotations(db, annotations.annotations());
      sent.recordAttributes(db, attributes.attributes());
      sent.recordLists(db, lists.lists());
      sent.recordMemberships(db, memberships.result());
    });
    return sent;
  }

  // The lists other than the bookmark list: "L2" for the new list 2, "new"
  // for rows the apply made, then Hub id, name and state.
  std::string listRows() {
    // The inner select orders the rows before they are joined, which keeps the text stable. List 2
    // with Hub id 710, unsent, reads "L2:710:Porto by night:3". A row the apply made shows as
    // "new", since its local id is not known beforehand. Without rows group_concat gives NULL, and
    // the expected text is then "NULL", whereas a plain query that finds no row reads "none".
    return value(
        "select group_concat(case when list_id = 2 then 'L2' else 'new' end || ':' || "
        "ifnull(list_hub_id, '-') || ':' || list_name || ':' || persistState, ', ') from (select * "
        "from lists where ifnull(list_defaultID, 0) != 1 order by list_id)");
  }
  // Each entry is list, place and state: the store as seeded gives "3:13:0".
  std::string membershipRows() {
    return value(
        "select group_concat(list_id || ':' || list_mapobj_id || ':' || persistState, ', ') from "
        "(select * from list_mapobj order by list_id, list_mapobj_id)");
  }

  std::shared_ptr<ORVHubController> controller_;
};

// Every entry of `key` the peer received, as JSON texts.
std::set<std::string> entriesSent(const hubtest::HubPeer& peer, const char* key) {
  // A set, so an entry sent in two requests counts once. `dump()` writes object keys in
  // alphabetical order and without spaces, so an expected text has to be spelled the same way, as
  // in {"deleted":true,"listID":700,"listmapobjId":474}.
  std::set<std::string> out;
  for (std::size_t i = 0; i < peer.requests().size(); ++i) {
    const nlohmann::json body = peer.requestJson(i);
    // Not every request carries a change set. The check for the key also has to come before
    // `body[key]`, because reading a missing key of a const object is undefined.
    if (!body.is_object() || !body.contains(key)) continue;
    for (const auto& entry : body[key]) out.insert(entry.dump());
  }
  return out;
}

// --- A push pulls nothing ------------------------------------------------------------------

TEST_F(HubSyncKeepsUserDataTest, APushOnlyPassLeavesTheTimeStampSoTheNextSyncAsksForAllSince) {
  // The user pins Ribeira; about a second later the push goes out.
  execute(
      "insert into Annotation (anno_mapobj_id, persistState, pinned, bookmarked, lastUpdated) "
      "values (14, 1, 1, 0, 0)");
  auto pushed = changeSetPeer("POST user/push", "{}", 1700000100);
  ASSERT_TRUE(controller_->forcePushToHub()) << failureOf(*pushed);
  EXPECT_TRUE(pushed->failures().empty()) << failureOf(*pushed);
  // The accepted push settles the row, from state 1 to 0, while the time stamp in the same reply
  // is left unused.
  EXPECT_EQ(value("select persistState from Annotation where anno_mapobj_id=14"), "0");
  EXPECT_EQ(storedTimeStamp(), kEarlierSync) << "a push asked the Hub for nothing";

  // Meanwhile the tablet bookmarked the Sé; the next sync asks for
  // everything since the last full sync and gets it.
  auto synced = changeSetPeer(
      "POST user/sync/1690000000",
      R"({"bookmarks": [{"mapobjId": 476, "meta": "{\"pinned\":false,\"bookmarked\":true}"}]})",
      1700000300);
  // Had the push's 1700000100 been stored, this pass would ask for user/sync/1700000100, and a
  // bookmark the tablet made before that moment could be passed over for good.
  ASSERT_TRUE(sync()) << failureOf(*synced);
  EXPECT_TRUE(synced->failures().empty()) << failureOf(*synced);
  // The Sé had no Annotation row before, so this one comes from the reply alone and has nothing
  // left to send.
  EXPECT_EQ(value("select bookmarked || ' ' || persistState from Annotation where "
                  "anno_mapobj_id=15"),
            "1 0");
  // A full sync has pulled the changes up to its reply, so here the stamp does move.
  EXPECT_EQ(storedTimeStamp(), 1700000300);
}

// --- Deletions wait for the Hub's ------------------------------------------------------------

TEST_F(HubSyncKeepsUserDataTest, ARowSentAsDeletedStaysDeletedUntilTheHubsDeletionArrives) {
  // One deletion and its way through up to two passes: the user's change, the entry the Hub must
  // be sent, the state after the Hub accepted it, and the Hub's own deletion that finally removes
  // the row.
  struct Case {
    const char* name;
    const char* deletion;  // the user's deletion
    const char* state;     // the row's state (or "none")
    const char* sectionKey;
    const char* sentEntry;
    const char* stateAfterAccepted;
    // The Hub's deletion in the next sync's reply, or nullptr: the accepted
    // push ends the row itself.
    const char* hubDeletion;
  };
  // Lists, memberships and bookmarks keep state 2 after the first pass; the followed user is the
  // exception, whose row is gone as soon as the push is accepted. The sent entries are compared as
  // whole texts, so a field added to or dropped from the change set fails here.
  const Case cases[] = {
      {"a deleted list", "update lists set persistState=2 where list_id=3",
       "select persistState from lists where list_id=3", "lists",
       R"({"deleted":true,"index":2,"listID":700,"name":"Porto by night"})", "2",
       R"({"lists": [{"listID": 700, "deleted": true}]})"},
      {"a place taken out of a list",
       "update list_mapobj set persistState=2 where list_id=3 and list_mapobj_id=13",
       "select persistState from list_mapobj where list_id=3", "listsMapObjIds",
       R"({"deleted":true,"listID":700,"listmapobjId":474})", "2",
       R"({"listsMapObjIds": [{"listID": 700, "listmapobjId": 474, "deleted": true}]})"},
      {"an unpinned place",
       "insert into Annotation (anno_mapobj_id, persistState, pinned, bookmarked, lastUpdated) "
       "values (14, 2, 0, 0, 0)",
       "select persistState from Annotation where anno_mapobj_id=14", "bookmarks",
       R"({"deleted":true,"mapobjId":475,"meta":"{\"bookmarked\":false,\"note\":\"\",\"pinColor\":0,\"pinned\":false}"})",
       "2", R"({"bookmarks": [{"mapobjId": 475, "deleted": true}]})"},
      {"an unfollowed user",
       "insert into FollowingUser (followedUserID, user_id, persistState, lastUpdated) values "
       "(501, 0, 2, 0)",
       "select persistState from FollowingUser where followedUserID=501", "following",
       R"({"remove":true,"userId":501})", "none", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reseed();
    execute(c.deletion);
    auto accepted = changeSetPeer("POST user/sync/1690000000", "{}", 1700000100);
    ASSERT_TRUE(sync()) << failureOf(*accepted);
    EXPECT_TRUE(entriesSent(*accepted, c.sectionKey).count(c.sentEntry));
    // Dropping the row at this point would lose the knowledge that it was deleted: an older copy
    // in a later reply could bring it back.
    EXPECT_EQ(value(c.state), c.stateAfterAccepted);
    // Still hidden from the screens.
    ORVHubListService::sharedInstance()->resetLists();
    // The lists are loaded anew and only list 3 is looked at. In the case of the deleted list it
    // must not turn up at all; in the membership case it is there but empty, since the Torre was
    // its only place.
    for (const auto& list : ORVHubListService::sharedInstance()->allLists()) {
      if (list->id() != 3) continue;
      EXPECT_NE(std::string(c.sectionKey), "lists") << "the deleted list is listed";
      if (std::string(c.sectionKey) == "listsMapObjIds") {
        EXPECT_EQ(list->numberOfItems(), 0);
      }
    }
    // Without a deletion from the Hub the case is over, as the row already went with the first
    // pass.
    if (!c.hubDeletion) continue;

    // Sent again until the Hub's deletion comes back; then the row is gone.
    auto confirmed = changeSetPeer("POST user/sync/1700000100", c.hubDeletion, 1700000200);
    // The path holds 1700000100, the stamp the first pass stored, so this also shows that a
    // waiting deletion does not hold the time stamp back.
    ASSERT_TRUE(sync()) << failureOf(*confirmed);
    EXPECT_TRUE(entriesSent(*confirmed, c.sectionKey).count(c.sentEntry));
    EXPECT_EQ(value(c.state), "none");
  }
}

// --- Edits in flight ---------------------------------------------------------------------------

TEST_F(HubSyncKeepsUserDataTest, AnEditMadeWhileItsChangeSetIsInFlightKeepsTheLocalValue) {
  // The fields are used in order: rows to send, snapshot, the user's edit, the reply applied on
  // top, then one query that joins value and state into a text.
  struct Case {
    const char* name;
    const char* beforeSent;  // the unsynced rows the change set takes
    const char* edit;        // what the user does while it is in flight
    const char* reply;       // "return" of the reply: the echo of what was sent
    const char* query;
    const char* expected;
    bool withSentRows = true;  // false: a pull, where the Hub wins
  };
  // The state alone does not show an edit. In the rewritten note it is 3 before and after, and
  // only the text differs, 'Climb at 9' in the snapshot against 'Climb at 10' in the store; so the
  // row's content has to be compared. Where row and snapshot still agree the Hub's value is taken
  // and the state becomes 0, as with 'Climb at 9:30'. A row the snapshot does not hold but which
  // has unsent changes, like the note 'Mine', is kept too.
  const Case cases[] = {
      {"a pin turned into a bookmark",
       "insert into Annotation (anno_mapobj_id, persistState, pinned, bookmarked, lastUpdated) "
       "values (14, 1, 1, 0, 0)",
       "update Annotation set pinned=0, bookmarked=1, persistState=3 where anno_mapobj_id=14; "
       "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (1, 14, 1)",
       R"({"bookmarks": [{"mapobjId": 475,
                          "meta": "{\"pinned\":true,\"bookmarked\":false}"}]})",
       "select a.pinned || ' ' || a.bookmarked || ' ' || a.persistState || ' ' || ifnull((select "
       "persistState from list_mapobj where list_id=1 and list_mapobj_id=14), '-') from "
       "Annotation a where anno_mapobj_id=14",
       "0 1 3 1"},
      {"a note rewritten",
       "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
       "values (13, 'Climb at 9', 3, 0)",
       "update mapObjAttribute set attr_note='Climb at 10' where attr_map_obj_id=13",
       R"({"mapobjattributes": [{"mapobjId": 474, "note": "Climb at 9"}]})",
       "select attr_note || ' ' || persistState from mapObjAttribute where attr_map_obj_id=13",
       "Climb at 10 3"},
      {"a colour changed",
       "insert into mapObjAttribute (attr_map_obj_id, attr_color, persistState, lastUpdated) "
       "values (15, 4278190335, 3, 0)",
       "update mapObjAttribute set attr_color=16711935 where attr_map_obj_id=15",
       R"({"mapobjattributes": [{"mapobjId": 476, "color": 4278190335}]})",
       "select attr_color || ' ' || persistState from mapObjAttribute where attr_map_obj_id=15",
       "16711935 3"},
      {"a list renamed", "update lists set list_index=4, persistState=3 where list_id=3",
       "update lists set list_name='Porto at night' where list_id=3",
       R"({"lists": [{"listID": 700, "name": "Porto by night", "index": 4}]})",
       "select list_name || ' ' || persistState from lists where list_id=3", "Porto at night 3"},
      {"a list deleted", "update lists set list_index=4, persistState=3 where list_id=3",
       "update lists set persistState=2 where list_id=3",
       R"({"lists": [{"listID": 700, "name": "Porto by night", "index": 4}]})",
       "select list_name || ' ' || persistState from lists where list_id=3", "Porto by night 2"},
      {"a place added to a list and taken out again",
       "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (3, 14, 1)",
       "update list_mapobj set persistState=2 where list_id=3 and list_mapobj_id=14",
       R"({"listsMapObjIds": [{"listID": 700, "listmapobjId": 475}]})",
       "select persistState from list_mapobj where list_id=3 and list_mapobj_id=14", "2"},
      {"the user's place renamed",
       "update MapObject set persistState=3, OBJECT_NAME='My café' where Local_MapObj_ID=20",
       "update MapObject set OBJECT_NAME='Our café', name='Our café' where Local_MapObj_ID=20",
       R"({"mapobjs": [{"id": 480, "objType": 3, "name": "My café", "latitude": 41.15,
                        "longitude": -8.61, "publish": false, "categoryId": 1}]})",
       "select OBJECT_NAME || ' ' || persistState from MapObject where Local_MapObj_ID=20",
       "Our café 3"},
      {"a note written after the change set was taken", "select 1",
       "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
       "values (14, 'Mine', 1, 0)",
       R"({"mapobjattributes": [{"mapobjId": 475, "note": "From the tablet"}]})",
       "select attr_note || ' ' || persistState from mapObjAttribute where attr_map_obj_id=14",
       "Mine 1"},
      // The Hub wins over a row still as it was sent, a row in sync, and in a pull.
      {"a note unchanged since it was sent",
       "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
       "values (13, 'Climb at 9', 3, 0)",
       "select 1", R"({"mapobjattributes": [{"mapobjId": 474, "note": "Climb at 9:30"}]})",
       "select attr_note || ' ' || persistState from mapObjAttribute where attr_map_obj_id=13",
       "Climb at 9:30 0"},
      {"a list in sync", "select 1", "select 1",
       R"({"lists": [{"listID": 700, "name": "Porto à noite", "index": 2}]})",
       "select list_name || ' ' || persistState from lists where list_id=3", "Porto à noite 0"},
      {"a note changed before a pull",
       "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
       "values (13, 'Climb at 9', 3, 0)",
       "update mapObjAttribute set attr_note='Climb at 10' where attr_map_obj_id=13",
       R"({"mapobjattributes": [{"mapobjId": 474, "note": "Climb at 9"}]})",
       "select attr_note || ' ' || persistState from mapObjAttribute where attr_map_obj_id=13",
       "Climb at 9 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reseed();
    execute(c.beforeSent);
    // Taken between the two SQL steps: any earlier and the rows to send would be missing, any
    // later and the edit would look like something already sent.
    const ORVHubSentRows sent = takeChangeSet();
    execute(c.edit);
    // The reply is applied directly, without a request. A null pointer in place of the snapshot
    // means nothing was sent with this reply, so no local edit is protected and the Hub's 'Climb
    // at 9' replaces 'Climb at 10'.
    ORVHubChangeSet::getSynResult(nlohmann::json::parse(c.reply), 500, false,
                                  c.withSentRows ? &sent : nullptr);
    EXPECT_EQ(value(c.query), c.expected);
  }
}

// The same rule through a whole pass: the sync runs on its own thread and its reply is held while
// the main thread edits the three rows. A second pass then shows that the kept edits are really
// sent.
TEST_F(HubSyncKeepsUserDataTest, EditsMadeWhileTheReplyIsHeldSurviveItsEchoAndGoOutNextTime) {
  execute(
      "insert into Annotation (anno_mapobj_id, persistState, pinned, bookmarked, lastUpdated) "
      "values (14, 1, 1, 0, 0)");
  execute(
      "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
      "values (13, 'Climb at 9', 1, 0)");
  // The name stays what it was and just the state changes, so the list goes out under its old name
  // and the later rename differs from what was sent.
  execute("update lists set list_name='Porto by night', persistState=3 where list_id=3");
  // The Hub echoes what it got.
  auto hub = changeSetPeer("POST user/sync/1690000000", R"({
      "bookmarks": [{"mapobjId": 475, "meta": "{\"pinned\":true,\"bookmarked\":false}"}],
      "mapobjattributes": [{"mapobjId": 474, "note": "Climb at 9"}],
      "lists": [{"listID": 700, "name": "Porto by night", "index": 2}]})",
                           1700000100, true);
  std::atomic<bool> done{false};
  // A plain bool is enough here: it is written before the thread ends and read only after
  // `join()`.
  bool synced = false;
  std::thread syncing([&] {
    synced = sync();
    done.store(true);
  });
  // The edits have to wait for the request to arrive, since by then the pass has read its rows.
  // The loop also keeps the main thread available to the sync.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !hub->requests().empty(); }, 20.0));
  // The user unpins Ribeira, rewrites the note and renames the list.
  execute("update Annotation set pinned=0, persistState=2 where anno_mapobj_id=14");
  execute(
      "update mapObjAttribute set attr_note='Climb at 10', persistState=3 where "
      "attr_map_obj_id=13");
  execute("update lists set list_name='Porto at night' where list_id=3");
  // Released only after the last edit; sooner, the echo could be applied to unedited rows and the
  // test would show nothing.
  hub->release();
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done.load(); }, 20.0));
  syncing.join();
  ASSERT_TRUE(synced) << failureOf(*hub);
  // The echo still says pinned, yet the row keeps the user's 0 and its state 2, so the unpinning
  // is still waiting to be sent.
  EXPECT_EQ(value("select pinned || ' ' || persistState from Annotation where anno_mapobj_id=14"),
            "0 2");
  EXPECT_EQ(value("select attr_note || ' ' || persistState from mapObjAttribute where "
                  "attr_map_obj_id=13"),
            "Climb at 10 3");
  EXPECT_EQ(value("select list_name || ' ' || persistState from lists where list_id=3"),
            "Porto at night 3");

  // The first pass succeeded and stored 1700000100 although three rows were kept back; they go out
  // because of their state, not because of the time stamp.
  auto next = changeSetPeer("POST user/sync/1700000100", "{}", 1700000200);
  ASSERT_TRUE(sync()) << failureOf(*next);
  const nlohmann::json body = next->requestJson(0);
  // Only Ribeira has a bookmark entry, and its state 2 turns that entry into a deletion.
  ASSERT_EQ(body["bookmarks"].size(), 1u);
  EXPECT_EQ(body["bookmarks"][0]["deleted"], true);
  EXPECT_EQ(body["mapobjattributes"][0]["note"], "Climb at 10");
  EXPECT_EQ(body["lists"][0]["name"], "Porto at night");
}

// --- A list acknowledged late --------------------------------------------------------------------

TEST_F(HubSyncKeepsUserDataTest, AListEntryWithTheClientIdOfALocalListIsThatList) {
  // The expected texts are in the form of `listRows` and `membershipRows`. `editAfterSent`
  // defaults to a statement that changes nothing, so a case names an edit only when it needs one.
  struct Case {
    const char* name;
    const char* before;  // beside the new list 2 "Porto by night" with the Torre in it
    const char* reply;
    const char* lists;
    const char* memberships;
    const char* editAfterSent = "select 1";
  };
  // An entry with just the two ids gives list 2 its Hub id and leaves state 3, because the name is
  // not confirmed; an entry with name and index settles it at 0. When list 8 already holds Hub id
  // 710 it is merged into list 2: the Torre is in both and keeps the unsent 2:13:1, while the Sé
  // moves over as 2:15:0. A client id does not count when its list has a different Hub id: list 2
  // keeps 650 and 'Lisboa' becomes a new row.
  const Case cases[] = {
      {"an acknowledgement", "select 1", R"({"lists": [{"listID": 710, "listClientID": 2}]})",
       "L2:710:Porto by night:3", "2:13:1"},
      {"the list delivered under its Hub id before",
       "insert into lists (list_id, list_hub_id, list_name, list_index, lastUpdated, "
       "persistState) values (8, 710, 'Porto by night', 3, 0, 0); insert into list_mapobj "
       "(list_id, list_mapobj_id, persistState) values (8, 13, 0), (8, 15, 0)",
       R"({"lists": [{"listID": 710, "listClientID": 2}]})", "L2:710:Porto by night:3",
       "2:13:1, 2:15:0"},
      {"the list and its acknowledgement in one reply", "select 1",
       R"({"lists": [{"listID": 710, "name": "Porto by night", "index": 3},
                     {"listID": 710, "listClientID": 2}]})",
       "L2:710:Porto by night:3", "2:13:1"},
      {"with a name and index", "select 1",
       R"({"lists": [{"listID": 710, "listClientID": 2, "name": "Porto à noite", "index": 5}]})",
       "L2:710:Porto à noite:0", "2:13:1"},
      {"with a name, renamed here meanwhile", "select 1",
       R"({"lists": [{"listID": 710, "listClientID": 2, "name": "Porto by night", "index": 3}]})",
       "L2:710:Porto after dark:3", "2:13:1",
       "update lists set list_name='Porto after dark' where list_id=2"},
      {"with the deletion", "select 1",
       R"({"lists": [{"listID": 710, "listClientID": 2, "deleted": true}]})", "NULL", "NULL"},
      {"a client id whose list has another Hub id",
       "update lists set list_hub_id=650 where "
       "list_id=2",
       R"({"lists": [{"listID": 710, "listClientID": 2, "name": "Lisboa", "index": 5}]})",
       "L2:650:Porto by night:3, new:710:Lisboa:0", "2:13:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reseed();
    // The seeded list and its membership would otherwise show up in both expected texts.
    execute("delete from lists where list_id=3; delete from list_mapobj");
    // The list has no Hub id and is unsent, so the client id in the reply, its local list_id 2, is
    // the only thing that can tie the two together.
    execute(
        "insert into lists (list_id, list_hub_id, list_name, list_index, lastUpdated, "
        "persistState) values (2, null, 'Porto by night', 3, 0, 3)");
    execute("insert into list_mapobj (list_id, list_mapobj_id, persistState) values (2, 13, 1)");
    // Runs before the snapshot, so a list 8 or a Hub id 650 set up here is part of what the pass
    // saw.
    execute(c.before);
    // The pass took the list as it was; the user may have changed it since.
    const ORVHubSentRows sent = takeChangeSet();
    execute(c.editAfterSent);
    ORVHubChangeSet::getSynResult(nlohmann::json::parse(c.reply), 500, false, &sent);
    EXPECT_EQ(listRows(), c.lists);
    EXPECT_EQ(membershipRows(), c.memberships);
  }
}

// Follows a new list through a pass whose answer breaks off and a second one that succeeds. The
// danger is a duplicate: the Hub already has the list under 710, while the store still holds it
// without a Hub id.
TEST_F(HubSyncKeepsUserDataTest, ANewListWhoseAcknowledgementWasLostStaysOneList) {
  execute(
      "insert into lists (list_id, list_hub_id, list_name, list_index, lastUpdated, "
      "persistState) values (4, null, 'Tascas', 3, 0, 3)");
  execute("insert into list_mapobj (list_id, list_mapobj_id, persistState) values (4, 14, 1)");
  // The Hub stores the list, but its answer is cut.
  auto lost = peer(R"([{"call": "POST user/push", "drop": 20, "envelope": {"success": true,
      "whoami": 500, "return": {"lists": [{"listID": 710, "listClientID": 4}],
      "timestamp": 1700000050}}}])");
  // The cut answer fails the whole pass, and nothing of it is applied: the next check finds the
  // Hub id still missing.
  EXPECT_FALSE(sync());
  EXPECT_EQ(value("select ifnull(list_hub_id, '-') from lists where list_id=4"), "-");

  // Sent again, the Hub knows it by its client id; its answer carries the
  // list as stored before the acknowledgement.
  auto again = peer(std::string(R"([
    {"call": "POST user/push", "envelope": {"success": true, "whoami": 500, "return": {
      "lists": [{"listID": 710, "name": "Tascas", "index": 3},
                {"listID": 710, "listClientID": 4}], "timestamp": 1700000060}}},
    {"call": "POST user/sync/1690000000", "envelope": {"success": true, "whoami": 500,
      "return": {"timestamp": 1700000100}}},)") +
                    kPlacesPull + "]");
  // The table expects the push first and the sync after it, and the sync still asks from
  // 1690000000, as the failed pass left the stamp alone.
  ASSERT_TRUE(sync()) << failureOf(*again);
  EXPECT_TRUE(again->failures().empty()) << failureOf(*again);
  // The first list entry carries no client id and could be taken for a list from another device;
  // one row shows that the second entry was matched to the same list.
  EXPECT_EQ(value("select count(*) from lists where list_hub_id=710"), "1");
  // The local id 4 survives, so memberships that refer to it stay valid. The state ends at 0 after
  // the full pass, while the same pair of entries applied alone leaves it at 3.
  EXPECT_EQ(value("select list_id || ' ' || list_name || ' ' || persistState from lists where "
                  "list_hub_id=710"),
            "4 Tascas 0");
  // The membership can name the list only by its Hub id, so it is sent with 710 once the push's
  // answer has brought that id.
  EXPECT_TRUE(entriesSent(*again, "listsMapObjIds")
                  .count(R"({"deleted":false,"listID":710,"listmapobjId":475})"));
  // The place added before the first, failed pass is now delivered and settled, from state 1 to 0.
  EXPECT_EQ(value("select persistState from list_mapobj where list_id=4 and list_mapobj_id=14"),
            "0");
}

}  // namespace keepsuserdata
