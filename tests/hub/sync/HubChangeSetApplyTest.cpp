// The apply of the Hub's change set section by section, its notifications,
// temporary records of another user's view, entries that name a place the
// store does not hold (also once the store was reset midway), bad entries,
// places the store holds twice, and the clearing of uploaded usage data.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubPersistController.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubSyncMarks.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using userdatatest::NotificationCounter;

// Records what the ratings' part was handed.
class RecordingRatings : public ORVHubRatingSync {
 public:
  // Keeps the whole array before looking at it, so a call is recorded whatever the answer. The
  // answer is true at the first entry whose "clientId" is missing or null, and false when each
  // entry carries one: {"clientId": 17, "id": 9001} gives false, {"clientId": null, "id": 9002}
  // gives true. The tests rely on this answer to decide whether "recChangeBackend" is posted.
  bool applyRatings(const nlohmann::json& entries, std::optional<std::int64_t>,
                    bool userIsTemp) override {
    applied.push_back(entries);
    temporary = userIsTemp;
    // Only full ratings (no "clientId") count as written.
    for (const auto& entry : entries) {
      // The contains() test has to come first: operator[] on a const json object must not be asked
      // for a key that is not there.
      if (!entry.contains("clientId") || entry["clientId"].is_null()) return true;
    }
    return false;
  }
  // One element per call, each the full array of that call, so size() counts calls and not
  // ratings.
  std::vector<nlohmann::json> applied;
  // Holds the flag of the latest call and is overwritten by the next one.
  bool temporary = false;
};

// Gives each test two places and two lists with fixed ids on both sides. Change sets name them by
// Hub id and the checks look them up by local id: place 475 is local 14, place 476 is local 15,
// and list 699 is local 1. List 3 starts without a Hub id, so a test that names it in a change set
// first gives it 700.
class HubChangeSetApplyTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    // The ratings' part is set statically and outlives the fixture object, which is why TearDown
    // takes it out again.
    ORVHubChangeSet::setRatingSync(ratings_);
    execute(
        "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, OBJECT_NAME, "
        "persistState, lastUpdated) values (14, 475, 0, 'Ribeira', 0, 0), "
        "(15, 476, 0, 'Sé do Porto', 0, 0)");
    // Frees the list ids 1 and 3, which the insert below sets explicitly, from rows the table may
    // already have.
    execute("delete from lists");
    execute(
        "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
        "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0), "
        "(3, null, 'Porto by night', 2, null, 0, 1)");
  }
  void TearDown() override {
    // Without this the change set would keep handing ratings of later tests to this test's
    // recorder.
    ORVHubChangeSet::setRatingSync(nullptr);
    UserDataTest::TearDown();
  }
  // Applies a change set given as JSON text on behalf of user 500 and tells whether the result was
  // Stored. Malformed text throws in parse() before anything is applied. Tests that look only at
  // the rows or notifications ignore the answer.
  static bool apply(const char* result, bool userIsTemp = false) {
    return ORVHubChangeSet::getSynResult(nlohmann::json::parse(result), 500, userIsTemp) ==
           ORVHubChangeSet::Applied::Stored;
  }
  // The places as "local:hub:unique", then the pins as "place:pinned:state",
  // the notes as "place:note:state" and the memberships as "list:place".
  std::vector<std::string> placesAndContent() {
    // The ifnull calls matter: in SQL a null joined with || makes the whole text null, and
    // group_concat leaves nulls out, so a place without a Hub id would vanish from the result
    // instead of showing as "14:-:-". The inner selects put the rows in order first, so results
    // can be compared as text. A table without rows gives "NULL".
    return {
        value("select group_concat(p, ' ') from (select Local_MapObj_ID || ':' || "
              "ifnull(Hub_MapObj_ID, '-') || ':' || ifnull(uniqueID, '-') as p from MapObject "
              "order by Local_MapObj_ID)"),
        value("select group_concat(p, ' ') from (select anno_mapobj_id || ':' || pinned || ':' || "
              "persistState as p from Annotation order by anno_mapobj_id)"),
        value("select group_concat(p, ' ') from (select attr_map_obj_id || ':' || "
              "ifnull(attr_note, '-') || ':' || persistState as p from mapObjAttribute order by "
              "attr_map_obj_id)"),
        value("select group_concat(p, ' ') from (select list_id || ':' || list_mapobj_id as p "
              "from list_mapobj order by list_id, list_mapobj_id)"),
    };
  }
  // Shared with the change set, so the test can still read what was recorded after the calls. Each
  // test gets a fixture of its own and so starts with an empty recorder.
  std::shared_ptr<RecordingRatings> ratings_ = std::make_shared<RecordingRatings>();
};

// Separates the kinds of null in a user entry: a null flag is stored as 0, while a null text such
// as "about" stays null in the row. Also covers the deletion of a stored user and the temporary
// mark.
TEST_F(HubChangeSetApplyTest, UsersExceptTheActingOneAreStoredWithNullFlagsAsFalse) {
  NotificationCounter users("usersChange");
  apply(R"({"users": [{"id": 500, "name": "Me"}]})");
  EXPECT_EQ(users.count(), 0) << "the acting user alone changes nothing";
  // Checks that user 500 did not get a row as if it were somebody else, that is, one with self=0.
  EXPECT_EQ(count("select count(*) from user where user_hub_id=500 and self=0"), 0);

  apply(R"({"users": [{"id": 501, "name": "Rui Costa", "about": null, "newsletter": null,
                       "deleted": null, "gender": null, "isFollowed": null},
                      {"id": 502, "name": "Eva Lima", "newsletter": true}]})");
  // One post for the two users of the set, and still none from the earlier set with the acting
  // user alone.
  EXPECT_EQ(users.count(), 1);
  EXPECT_EQ(value("select ifnull(u_name, '-') || ' ' || ifnull(newsletter, '-') || ' ' || "
                  "ifnull(persistState, '-') || ' ' || ifnull(about, '-') from user where "
                  "user_hub_id=501"),
            "Rui Costa 0 0 -");
  EXPECT_EQ(value("select newsletter from user where user_hub_id=502"), "1");

  // The id and the deleted flag are enough to remove the row; no name is needed.
  apply(R"({"users": [{"id": 502, "deleted": true}]})");
  EXPECT_EQ(count("select count(*) from user where user_hub_id=502"), 0);

  // The second argument says that the set belongs to another user's view, which must show as
  // temporary=1 on the rows it stores.
  apply(R"({"users": [{"id": 503, "name": "Ana"}]})", true);
  EXPECT_EQ(value("select temporary from user where user_hub_id=503"), "1");
}

// Covers the three shapes of a list entry. One with a "listClientID" acknowledges a list made
// here, one without it is a list from elsewhere, and a deleted one that was never held must not
// leave a row behind.
TEST_F(HubChangeSetApplyTest, ListsAcknowledgedAndReceivedPostOnceAfterAll) {
  NotificationCounter lists("listChange");
  apply(R"({"lists": [{"listID": 700, "listClientID": 3},
                      {"listID": 710, "name": "From the tablet", "defaultID": null, "index": 4},
                      {"listID": 711, "name": "Gone", "index": 5, "deleted": true}]})");
  EXPECT_EQ(lists.count(), 1);
  // The acknowledgement carries no name, so the row keeps its own and gains just the Hub id.
  EXPECT_EQ(value("select list_hub_id || ' ' || list_name from lists where list_id=3"),
            "700 Porto by night");
  EXPECT_EQ(value("select list_name || ' ' || list_index || ' ' || persistState from lists "
                  "where list_hub_id=710"),
            "From the tablet 4 0");
  EXPECT_EQ(count("select count(*) from lists where list_hub_id=711"), 0);
}

// The first set adds and the second takes away, so the later checks depend on the rows the first
// one left.
TEST_F(HubChangeSetApplyTest, MembershipsAndBookmarksFollowTheHub) {
  NotificationCounter memberships("listMapObjChange");
  NotificationCounter pins("pinnedChange");
  NotificationCounter bookmarks("bookmsChange");
  // The memberships below name the list as 700, and without this no local list would match.
  execute("update lists set list_hub_id=700, persistState=0 where list_id=3");
  // The meta of a bookmark is itself JSON kept as a string, hence the escaped quotes: it is parsed
  // a second time when the entry is applied.
  apply(R"({"listsMapObjIds": [{"listID": 700, "listmapobjId": 475},
                               {"listID": 700, "listmapobjId": 476},
                               {"listID": 700, "listmapobjId": 999}],
            "bookmarks": [
              {"mapobjId": 475, "meta": "{\"pinned\": true, \"bookmarked\": true}"},
              {"mapobjId": 476, "meta": "{\"pinned\": true, \"bookmarked\": true}"}]})");
  // Three membership entries, one post: it is sent for the section and not for each row.
  EXPECT_EQ(memberships.count(), 1);
  EXPECT_EQ(value("select group_concat(list_mapobj_id) from (select list_mapobj_id from "
                  "list_mapobj where list_id=3 and persistState=0 order by list_mapobj_id)"),
            "14,15")
      << "a place the store does not know adds nothing";
  // Here there is a post for each pinned place, while the bookmark list next to it announces its
  // two new places once.
  EXPECT_EQ(pins.count(), 2);
  EXPECT_EQ(bookmarks.count(), 1);

  // Place 475 loses its bookmark but stays pinned, and 476 is deleted although its meta still says
  // pinned and bookmarked. The two ways out of the bookmark list must leave different rows in
  // Annotation.
  apply(R"({"listsMapObjIds": [{"listID": 700, "listmapobjId": 476, "deleted": true}],
            "bookmarks": [
              {"mapobjId": 475, "meta": "{\"pinned\": true, \"bookmarked\": false}"},
              {"mapobjId": 476, "deleted": true,
               "meta": "{\"pinned\": true, \"bookmarked\": true}"}]})");
  EXPECT_EQ(count("select count(*) from list_mapobj where list_id=3 and list_mapobj_id=15"), 0);
  EXPECT_EQ(value("select pinned || ' ' || bookmarked from Annotation where anno_mapobj_id=14"),
            "1 0")
      << "not bookmarked any more, still pinned";
  EXPECT_EQ(count("select count(*) from Annotation where anno_mapobj_id=15"), 0)
      << "a deleted bookmark ignores its meta";
  // List 1 is the bookmark list, and "NULL" is what value() gives when group_concat finds no rows.
  EXPECT_EQ(value("select group_concat(list_mapobj_id) from list_mapobj where list_id=1"), "NULL")
      << "both left the bookmark list";
}

// The three sets go from no ratings, through an acknowledgement, to a full rating; the recorder's
// answer makes the difference between the last two.
TEST_F(HubChangeSetApplyTest, RatingsGoToTheRatingsPartAndOnlyFullOnesAnnounceAChange) {
  NotificationCounter changes("recChangeBackend");
  apply(R"({"recommendations": null})");
  apply(R"({"recommendations": [{"clientId": 17, "id": 9001}]})");
  EXPECT_EQ(changes.count(), 0);
  // A null "clientId" counts as none, so this is a full rating. Its null rating and price and its
  // deletion must not keep it from being handed on.
  apply(R"({"recommendations": [{"clientId": null, "id": 9002, "mapobjId": 475, "authorId": 501,
                                 "rating": null, "price": null, "deleted": true}]})",
        true);
  EXPECT_EQ(changes.count(), 1);
  // Two calls for three sets: a null section is not handed on at all.
  ASSERT_EQ(ratings_->applied.size(), 2u);
  EXPECT_TRUE(ratings_->temporary);
}

// The colour 4278190335 is larger than 2147483647, so it would not survive being kept in a signed
// 32-bit integer anywhere on its way to the row.
TEST_F(HubChangeSetApplyTest, NotesAndColoursAreStoredInSync) {
  NotificationCounter attributes("mapObjAttrChange");
  apply(R"({"mapobjattributes": [{"mapobjId": 475, "note": "Sunset", "color": 4278190335},
                                 {"mapobjId": 476, "note": null, "color": null}]})");
  // Posted for each entry, also for the one whose note and colour are both null.
  EXPECT_EQ(attributes.count(), 2);
  EXPECT_EQ(value("select attr_note || ' ' || attr_color || ' ' || persistState from "
                  "mapObjAttribute where attr_map_obj_id=14"),
            "Sunset 4278190335 0");
}

// An addition for an unknown place leaves the apply incomplete, so that it is asked for again. A
// deletion has already reached its goal and counts as complete; otherwise it would be asked for
// without end.
TEST_F(HubChangeSetApplyTest, AnEntryForAPlaceNotStoredLandsNowhereAndIsAskedForAgain) {
  execute("update lists set list_hub_id=700, persistState=0 where list_id=3");
  // With a note on the Sé, a note stored without a place would take id 16:
  // the id the next place the user pins gets.
  execute(
      "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
      "values (15, 'Mass at 11', 0, 0)");
  // `complete` is the expected answer of apply(), and it also sets the number of log lines: none
  // when complete, one when not.
  struct Case {
    const char* name;
    const char* result;
    bool complete;
  };
  const Case cases[] = {
      {"a note and colour",
       R"({"mapobjattributes": [{"mapobjId": 990, "note": "Gate", "color": 4278190335}]})", false},
      {"a pin",
       R"({"bookmarks": [{"mapobjId": 990, "meta": "{\"pinned\": true, \"bookmarked\": true}"}]})",
       false},
      {"a membership", R"({"listsMapObjIds": [{"listID": 700, "listmapobjId": 990}]})", false},
      {"a pin's deletion: nothing to delete",
       R"({"bookmarks": [{"mapobjId": 990, "deleted": true}]})", true},
      {"a membership's deletion: nothing to delete",
       R"({"listsMapObjIds": [{"listID": 700, "listmapobjId": 990, "deleted": true}]})", true},
  };
  // Taken once before the loop: no case may change anything, so a stray row from one case would
  // also fail the cases after it.
  const std::vector<std::string> before = placesAndContent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    EXPECT_EQ(apply(c.result), c.complete);
    EXPECT_EQ(placesAndContent(), before);
    EXPECT_EQ(lines.size(), c.complete ? 0u : 1u);
  }
  auto next = place(900100999, "Livraria Lello");
  storePlace(*next);
  // The highest local id so far is 15, so the new place takes 16. The check below means something
  // only if it does.
  EXPECT_EQ(next->localMapObjectId(), 16);
  EXPECT_EQ(count("select count(*) from mapObjAttribute where attr_map_obj_id=16"), 0)
      << "the next place shows no note it was not given";
}

// The place gets local id 16, and the other three sections must find it there. The order of the
// sections in the text carries no meaning, since nlohmann::json sorts the keys of an object and
// "bookmarks" comes before "mapobjs"; the apply itself has to store the place before what names
// it.
TEST_F(HubChangeSetApplyTest, AnEntryLandsOnThePlaceTheChangeSetCarries) {
  execute("update lists set list_hub_id=700, persistState=0 where list_id=3");
  EXPECT_TRUE(apply(R"({
    "mapobjs": [{"id": 990, "publish": false, "objType": 3, "latitude": 41.1469,
                 "longitude": -8.6152, "name": "Garden", "privateAuthorId": 500}],
    "listsMapObjIds": [{"listID": 700, "listmapobjId": 990}],
    "bookmarks": [{"mapobjId": 990, "meta": "{\"pinned\": true, \"bookmarked\": false}"}],
    "mapobjattributes": [{"mapobjId": 990, "note": "Gate on the left"}]})"));
  // The membership is "3:16" alone: with bookmarked false the place is pinned but does not join
  // list 1.
  EXPECT_EQ(placesAndContent(), (std::vector<std::string>{"14:475:- 15:476:- 16:990:-", "16:1:0",
                                                          "16:Gate on the left:0", "3:16"}));
}

// Hub id 475 stands for local place 14 while the memberships are applied. After the reset that row
// is gone, and an id remembered from before would put the pin and the note under a place that no
// longer exists.
TEST_F(HubChangeSetApplyTest, AfterTheStoreIsResetMidwayNoEntryLandsUnderAPlaceIdReadBefore) {
  execute("update lists set list_hub_id=700, persistState=0 where list_id=3");
  // The store is reset (as a log-out on another thread would) once the
  // memberships are in: the pin that follows names a place read before.
  int resets = 0;
  const auto reset = base::NotificationCenter::defaultCenter().addObserver(
      "listMapObjChange", nullptr, [&resets](const base::Notification&) {
        // The counter goes up on each post but the reset runs on the first alone, so a further
        // post could not empty the store again.
        if (resets++ == 0) ORVHubPersistController::sharedInstance()->resetAllTables(true);
      });
  EXPECT_FALSE(apply(R"({
    "listsMapObjIds": [{"listID": 700, "listmapobjId": 475}],
    "bookmarks": [{"mapobjId": 475, "meta": "{\"pinned\": true, \"bookmarked\": false}"}],
    "mapobjattributes": [{"mapobjId": 475, "note": "Port wine cellars"}]})"))
      << "the pin and the note are asked for again";
  // Proves that the reset did take place; without it the empty tables below would show nothing.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(count("select count(*) from Annotation"), 0);
  EXPECT_EQ(count("select count(*) from mapObjAttribute"), 0);
}

// Each case applies one bad entry alone and expects the same four things: the apply still counts
// as stored, the database is unchanged, exactly one line names the section, and that line holds no
// text from the entry.
TEST_F(HubChangeSetApplyTest, BadEntriesAreSkippedLoggedAndNeverStored) {
  struct Case {
    const char* section;
    const char* entry;
  };
  // The numbers sit just outside their ranges: latitude 90.5 against 90, longitude -180.5 against
  // -180, and colour 4294967296, one more than 32 bits can hold. "Secret" stands in the text
  // fields so that a leak into the log can be found by searching for it.
  const Case cases[] = {
      {"users", R"({"name": "Secret"})"},
      {"users", R"({"id": "501", "name": "Secret"})"},
      {"users", R"({"id": 0, "name": "Secret"})"},
      {"users", R"({"id": 501, "name": 42})"},
      {"users", R"({"id": 501, "name": "Secret", "deleted": "yes"})"},
      {"mapobjs", R"([990])"},
      {"mapobjs", R"({"objType": 3, "latitude": 41.1, "longitude": -8.6, "name": "Secret"})"},
      {"mapobjs", R"({"id": 990, "objType": 3, "longitude": -8.6, "name": "Secret"})"},
      {"mapobjs", R"({"id": 990, "objType": 3, "latitude": null, "longitude": -8.6})"},
      {"mapobjs", R"({"id": 990, "objType": 3, "latitude": 90.5, "longitude": -8.6})"},
      {"mapobjs", R"({"id": 990, "objType": 3, "latitude": 41.1, "longitude": -180.5})"},
      {"mapobjs", R"({"id": 990, "objType": 3, "latitude": "41.1", "longitude": -8.6})"},
      {"mapobjs", R"({"id": 990, "objType": "3", "latitude": 41.1, "longitude": -8.6})"},
      {"mapobjs", R"({"id": 990, "objType": 0, "latitude": 41.1, "longitude": -8.6, "name": 12})"},
      {"mapobjs", R"({"id": 990, "objType": 0, "latitude": 41.1, "longitude": -8.6,
                      "uniqueId": "9001000360"})"},
      {"mapobjs", R"({"clientId": 14})"},
      {"mapobjs", R"({"clientId": "14", "id": 990})"},
      {"lists", R"({"name": "Secret", "index": 4})"},
      {"lists", R"({"listID": 710, "name": 7, "index": 4})"},
      {"lists", R"({"listID": 700, "listClientID": "3"})"},
      {"listsMapObjIds", R"({"listID": 699})"},
      {"listsMapObjIds", R"({"listID": "699", "listmapobjId": 475})"},
      {"bookmarks", R"({"meta": "{\"pinned\": true}"})"},
      {"bookmarks", R"({"mapobjId": 475, "meta": 5})"},
      {"bookmarks", R"({"mapobjId": 475, "meta": "pinned"})"},
      {"bookmarks", R"({"mapobjId": 475, "meta": "{\"pinned\": \"yes\"}"})"},
      {"bookmarks", R"({"mapobjId": 475, "deleted": "true"})"},
      {"mapobjattributes", R"({"mapobjId": 0, "note": "Secret"})"},
      {"mapobjattributes", R"({"mapobjId": 475, "note": 12})"},
      {"mapobjattributes", R"({"mapobjId": 475, "note": "Secret", "color": -1})"},
      {"mapobjattributes", R"({"mapobjId": 475, "note": "Secret", "color": 4294967296})"},
      {"recommendations", R"({"id": 9002, "authorId": 501, "message": "Secret"})"},
      {"recommendations", R"({"clientId": 17})"},
      {"recommendations", R"({"id": 9002, "mapobjId": 475, "authorId": 501, "rating": "3"})"},
      {"recommendations", R"({"id": 9002, "mapobjId": -1, "authorId": 501,
                              "recommendationId": 9001})"},
      {"recommendations", R"({"id": 9002, "mapobjId": "475", "authorId": 501,
                              "recommendationId": 9001})"},
      {"recommendations", R"({"id": 9002, "authorId": 501, "recommendationId": 0})"},
  };
  // The acting user's entry runs the section's statement once beforehand.
  apply(R"({"users": [{"id": 500}]})");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.entry);
    // A dump of the database and not of one table, so that a write in an unexpected place shows as
    // well.
    const std::string before = hubtest::dump(*openHubDatabase());
    std::vector<std::string> lines;
    {
      // The enclosing braces end the capture before the second dump, so only lines logged during
      // the apply are counted.
      base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
        lines.push_back(line);
      });
      nlohmann::json result = nlohmann::json::object();
      result[c.section] = nlohmann::json::array({nlohmann::json::parse(c.entry)});
      // A bad entry does not make the apply incomplete, unlike an entry for an unknown place:
      // asking again would bring the same entry back.
      EXPECT_EQ(ORVHubChangeSet::getSynResult(result, 500, false),
                ORVHubChangeSet::Applied::Stored);
    }
    EXPECT_EQ(hubtest::dump(*openHubDatabase()), before);
    // An ASSERT, because lines[0] is read next and must exist.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string("skipped a \"") + c.section + "\" entry"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("Secret"), std::string::npos) << "no user content in a log line";
  }
  // When no entry of the section is left, the ratings' part is not called at all, not even with an
  // empty array.
  EXPECT_TRUE(ratings_->applied.empty());

  // The good entries of a section are applied all the same.
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  apply(R"({"recommendations": [{"clientId": 17}, {"clientId": 17, "id": 9001}]})");
  ASSERT_EQ(ratings_->applied.size(), 1u);
  // The bad entry is taken out of the array before it is handed on, and the good one arrives
  // unchanged.
  EXPECT_EQ(ratings_->applied[0], nlohmann::json::parse(R"([{"clientId": 17, "id": 9001}])"));
  // An agreement has no place of its own: it takes the agreed rating's.
  apply(R"({"recommendations": [{"id": 9003, "authorId": 500, "recommendationId": 9001},
                                {"id": 9004, "mapobjId": 0, "authorId": 500,
                                 "recommendationId": 9001}]})");
  ASSERT_EQ(ratings_->applied.size(), 2u);
  // Both forms pass, a missing "mapobjId" and a 0, because "recommendationId" names the rating
  // agreed with. The table above shows the limits: -1 or "475" is refused even with one.
  EXPECT_EQ(ratings_->applied[1].size(), 2u) << ratings_->applied[1];
  apply(
      R"({"mapobjattributes": [{"mapobjId": 475, "note": 12}, {"mapobjId": 475, "note": "Ok"}]})");
  EXPECT_EQ(value("select attr_note from mapObjAttribute where attr_map_obj_id=14"), "Ok");
}

// Each case builds its own rows, applies one set and compares all four texts. When two rows turn
// out to be one place, local id 12 is the one that stays, and what hung on row 20 moves to it.
TEST_F(HubChangeSetApplyTest, APlaceTheStoreHoldsIsNeverDoubled) {
  // `expected` has the four texts of placesAndContent() in their order: places, pins, notes,
  // memberships.
  struct Case {
    const char* name;
    const char* rows;  // MapObject rows, then more statements
    const char* result;
    std::vector<std::string> expected;
  };
  // The note comes along to show which row Hub id 473 leads to after the places are applied. Rows
  // are matched by the unique id: 5005000360 with the same catalogue id is another place, so that
  // case gets a new row 13.
  constexpr const char* kBolsa = R"({"mapobjs": [{"id": 473, "publish": true, "objType": 0,
      "latitude": 41.14126, "longitude": -8.61576, "orvaneId": 900100360,
      "uniqueId": 9001000360, "name": "Palácio da Bolsa"}],
      "mapobjattributes": [{"mapobjId": 473, "note": "Tour at 10"}]})";
  // Ties local row 12 to Hub id 473. If row 20 already has that id, the two are merged: a note
  // with state 3 beats one with state 0 whichever row it was on, and a membership both rows have
  // is kept once.
  constexpr const char* kBenchAcknowledged = R"({"mapobjs": [{"clientId": 12, "id": 473}]})";
  // Two devices pinned one map place; this device made its row before the
  // Hub knew the place, or the bench's acknowledgement was lost, the Hub's
  // full entry arrived, and the bench was sent again.
  const Case cases[] = {
      {"the full entry of a place pinned here",
       "insert into MapObject (Local_MapObj_ID, Orvane_ID, uniqueID, MapOBJ_TYPE, persistState, "
       "lastUpdated) values (12, 900100360, 9001000360, 0, 1, 0);"
       "insert into Annotation (anno_mapobj_id, pinned, persistState, lastUpdated) values "
       "(12, 1, 1, 0)",
       kBolsa,
       {"12:473:9001000360", "12:1:1", "12:Tour at 10:0", "NULL"}},
      {"the full entry of a place this row knows by its unique id only",
       "insert into MapObject (Local_MapObj_ID, uniqueID, MapOBJ_TYPE, persistState, "
       "lastUpdated) values (12, 9001000360, 0, 1, 0)",
       kBolsa,
       {"12:473:9001000360", "NULL", "12:Tour at 10:0", "NULL"}},
      {"the full entry of a place held twice",
       "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, Orvane_ID, uniqueID, MapOBJ_TYPE, "
       "persistState, lastUpdated) values (12, null, 900100360, 9001000360, 0, 1, 0), "
       "(20, 473, null, 9001000360, 0, 0, 0);"
       "insert into Annotation (anno_mapobj_id, pinned, persistState, lastUpdated) values "
       "(12, 1, 1, 0)",
       kBolsa,
       {"12:473:9001000360", "12:1:1", "12:Tour at 10:0", "NULL"}},
      {"a place of another city with the same catalogue id",
       "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, Orvane_ID, uniqueID, MapOBJ_TYPE, "
       "persistState, lastUpdated) values (12, 300, 900100360, 5005000360, 0, 0, 0)",
       kBolsa,
       {"12:300:5005000360 13:473:9001000360", "NULL", "13:Tour at 10:0", "NULL"}},
      {"an acknowledgement after the place's full entry",
       "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, LATITUDE, LONGITUDE, "
       "persistState, lastUpdated) values (12, null, 3, 41.1, -8.6, 1, 0), "
       "(20, 473, 3, 41.1, -8.6, 0, 0);"
       "insert into Annotation (anno_mapobj_id, pinned, persistState, lastUpdated) values "
       "(12, 1, 1, 0);"
       "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
       "values (20, 'Sunny', 0, 0);"
       "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (3, 20, 0)",
       kBenchAcknowledged,
       {"12:473:-", "12:1:1", "12:Sunny:0", "3:12"}},
      {"both rows hold a note and a membership: the unsent note wins",
       "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, persistState, "
       "lastUpdated) values (12, null, 3, 1, 0), (20, 473, 3, 0, 0);"
       "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
       "values (12, 'Rewritten', 3, 0), (20, 'Old', 0, 0);"
       "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (3, 12, 0), "
       "(3, 20, 0), (1, 20, 0)",
       kBenchAcknowledged,
       {"12:473:-", "NULL", "12:Rewritten:3", "1:12 3:12"}},
      {"both rows hold a note: the merged row's unsent one wins",
       "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, persistState, "
       "lastUpdated) values (12, null, 3, 1, 0), (20, 473, 3, 0, 0);"
       "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
       "values (12, 'Old', 0, 0), (20, 'Rewritten', 3, 0)",
       kBenchAcknowledged,
       {"12:473:-", "NULL", "12:Rewritten:3", "NULL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"MapObject", "Annotation", "mapObjAttribute", "list_mapobj"}) {
      // Lists are left alone, since the cases refer to them by the local ids 1 and 3 from SetUp.
      execute(std::string("delete from ") + table);
    }
    std::string statements = c.rows;
    // Runs the statements one by one. For "A;B" the first pass finds the semicolon at 1 and erases
    // two characters; the second finds none, takes end as 1, and erase() stops at the end of the
    // string, which ends the loop. A semicolon inside a quoted value would be taken for a
    // separator, so the rows must not contain one.
    for (std::size_t end; !statements.empty(); statements.erase(0, end + 1)) {
      end = statements.find(';');
      if (end == std::string::npos) end = statements.size();
      execute(statements.substr(0, end));
    }
    EXPECT_TRUE(apply(c.result));
    EXPECT_EQ(placesAndContent(), c.expected);
  }
}

// What was uploaded is taken away, and what was counted or added since the read has to stay for
// the next upload.
TEST_F(HubChangeSetApplyTest, UploadedUsageIsClearedRowByRowWithTheValuesBound) {
  execute(
      "insert into Usage_user2 (timestamp, duration, accUse) values ('86400', 30, 0), "
      "('172800', 50, 1), ('259200', 0, 0)");
  execute("insert into MDC (t, ts) values (1, 10), (2, 20), (3, 30)");
  execute("insert into RDC (rid, t, ts) values (7, 1, 10), (8, 1, 20)");
  execute(
      "insert into Notification_step (notifstep_step_id, notifstep_created) values (3, 1), (4, 2)");
  execute(
      "insert into EventName (ev_uuid, ev_name, ev_created) values ('a', 1, 0), ('c', 2, 0), "
      "('d', 3, 0)");
  execute("insert into EventProperties (ep_uuid, ep_name) values ('a', 'x'), ('d', 'y')");

  // What an upload read: day 1 whole, day 2 before 20 more seconds were
  // counted, the first two taps, one rating tap, one step; a uuid with quotes
  // is a value, never SQL text (put into the statement it would delete every
  // event).
  ORVUsageRowsRead read;
  // Each day is its timestamp with the duration and accUse that were read. These are subtracted
  // and not just deleted: 172800 holds 50 and 1, the read saw 30 and 1, so 20 and 0 remain.
  read.days = {{"86400", 30, 0}, {"172800", 30, 1}, {"x' or '1'='1", 0, 0}};
  read.mapObjectRows = {1, 2};
  // These numbers are row numbers and not the values of a column: 2 is the second row put into
  // RDC, the one with rid 8, so rid 7 stays.
  read.ratingRows = {2};
  read.stepRows = {1};
  // Events go by their uuid, which has to clear EventName and EventProperties alike.
  read.eventUuids = {"a", "x' or '1'='1"};
  setUsageUserToUnchanged(read);

  // Day 259200 stays although it holds only zeros, because the read did not include it.
  EXPECT_EQ(value("select group_concat(timestamp||':'||duration||':'||accUse, ' ') from (select * "
                  "from Usage_user2 order by timestamp)"),
            "172800:20:0 259200:0:0")
      << "the seconds counted after the read stay; an unread day stays";
  EXPECT_EQ(value("select group_concat(t) from MDC"), "3");
  EXPECT_EQ(value("select group_concat(rid) from RDC"), "7");
  EXPECT_EQ(value("select group_concat(notifstep_step_id) from Notification_step"), "4");
  EXPECT_EQ(value("select group_concat(ev_uuid) from (select ev_uuid from EventName order by "
                  "ev_uuid)"),
            "c,d");
  // The property of event "a" goes with its event, while that of the unread "d" stays.
  EXPECT_EQ(value("select group_concat(ep_uuid) from EventProperties"), "d");

  // Nothing read clears nothing.
  setUsageUserToUnchanged({});
  // An empty read must not turn into a delete without a condition: the one row left in MDC and the
  // two days are still there.
  EXPECT_EQ(count("select count(*) from MDC"), 1);
  EXPECT_EQ(count("select count(*) from Usage_user2"), 2);
}

}  // namespace
