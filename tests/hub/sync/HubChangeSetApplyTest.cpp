// The apply of the Hub's change set section by section, its notifications,
// temporary records of another user's view, and the clearing of uploaded
// usage data.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubSyncMarks.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using userdatatest::NotificationCounter;

// Records what the ratings' part was handed.
class RecordingRatings : public ORVHubRatingSync {
 public:
  bool applyRatings(const nlohmann::json& entries, std::optional<std::int64_t>,
                    bool userIsTemp) override {
    applied.push_back(entries);
    temporary = userIsTemp;
    // Only full ratings (no "clientId") count as written.
    for (const auto& entry : entries) {
      if (!entry.contains("clientId") || entry["clientId"].is_null()) return true;
    }
    return false;
  }
  std::vector<nlohmann::json> applied;
  bool temporary = false;
};

class HubChangeSetApplyTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    ORVHubChangeSet::setRatingSync(ratings_);
    execute(
        "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, OBJECT_NAME, "
        "persistState, lastUpdated) values (14, 475, 0, 'Ribeira', 0, 0), "
        "(15, 476, 0, 'Sé do Porto', 0, 0)");
    execute("delete from lists");
    execute(
        "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
        "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0), "
        "(3, null, 'Porto by night', 2, null, 0, 1)");
  }
  void TearDown() override {
    ORVHubChangeSet::setRatingSync(nullptr);
    UserDataTest::TearDown();
  }
  static void apply(const char* result, bool userIsTemp = false) {
    ORVHubChangeSet::getSynResult(nlohmann::json::parse(result), 500, userIsTemp);
  }
  std::shared_ptr<RecordingRatings> ratings_ = std::make_shared<RecordingRatings>();
};

TEST_F(HubChangeSetApplyTest, UsersExceptTheActingOneAreStoredWithNullFlagsAsFalse) {
  NotificationCounter users("usersChange");
  apply(R"({"users": [{"id": 500, "name": "Me"}]})");
  EXPECT_EQ(users.count(), 0) << "the acting user alone changes nothing";
  EXPECT_EQ(count("select count(*) from user where user_hub_id=500"), 0);

  apply(R"({"users": [{"id": 501, "name": "Rui Costa", "about": null, "newsletter": null,
                       "deleted": null, "gender": null, "isFollowed": null},
                      {"id": 502, "name": "Eva Lima", "newsletter": true}]})");
  EXPECT_EQ(users.count(), 1);
  EXPECT_EQ(value("select ifnull(u_name, '-') || ' ' || ifnull(newsletter, '-') || ' ' || "
                  "ifnull(persistState, '-') || ' ' || ifnull(about, '-') from user where "
                  "user_hub_id=501"),
            "Rui Costa 0 0 -");
  EXPECT_EQ(value("select newsletter from user where user_hub_id=502"), "1");

  apply(R"({"users": [{"id": 502, "deleted": true}]})");
  EXPECT_EQ(count("select count(*) from user where user_hub_id=502"), 0);

  apply(R"({"users": [{"id": 503, "name": "Ana"}]})", true);
  EXPECT_EQ(value("select temporary from user where user_hub_id=503"), "1");
}

TEST_F(HubChangeSetApplyTest, ListsAcknowledgedAndReceivedPostOnceAfterAll) {
  NotificationCounter lists("listChange");
  apply(R"({"lists": [{"listID": 700, "listClientID": 3},
                      {"listID": 710, "name": "From the tablet", "defaultID": null, "index": 4},
                      {"listID": 711, "name": "Gone", "index": 5, "deleted": true}]})");
  EXPECT_EQ(lists.count(), 1);
  EXPECT_EQ(value("select list_hub_id || ' ' || list_name from lists where list_id=3"),
            "700 Porto by night");
  EXPECT_EQ(value("select list_name || ' ' || list_index || ' ' || persistState from lists "
                  "where list_hub_id=710"),
            "From the tablet 4 0");
  EXPECT_EQ(count("select count(*) from lists where list_hub_id=711"), 0);
}

TEST_F(HubChangeSetApplyTest, MembershipsAndBookmarksFollowTheHub) {
  NotificationCounter memberships("listMapObjChange");
  NotificationCounter pins("pinnedChange");
  NotificationCounter bookmarks("bookmsChange");
  execute("update lists set list_hub_id=700, persistState=0 where list_id=3");
  apply(R"({"listsMapObjIds": [{"listID": 700, "listmapobjId": 475},
                               {"listID": 700, "listmapobjId": 476},
                               {"listID": 700, "listmapobjId": 999}],
            "bookmarks": [
              {"mapobjId": 475, "meta": "{\"pinned\": true, \"bookmarked\": true}"},
              {"mapobjId": 476, "meta": "{\"pinned\": true, \"bookmarked\": true}"}]})");
  EXPECT_EQ(memberships.count(), 1);
  EXPECT_EQ(value("select group_concat(list_mapobj_id) from (select list_mapobj_id from "
                  "list_mapobj where list_id=3 and persistState=0 order by list_mapobj_id)"),
            "14,15")
      << "a place the store does not know adds nothing";
  EXPECT_EQ(pins.count(), 2);
  EXPECT_EQ(bookmarks.count(), 1);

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
  EXPECT_EQ(value("select group_concat(list_mapobj_id) from list_mapobj where list_id=1"), "NULL")
      << "both left the bookmark list";
}

TEST_F(HubChangeSetApplyTest, RatingsGoToTheRatingsPartAndOnlyFullOnesAnnounceAChange) {
  NotificationCounter changes("recChangeBackend");
  apply(R"({"recommendations": null})");
  apply(R"({"recommendations": [{"clientId": 17, "id": 9001}]})");
  EXPECT_EQ(changes.count(), 0);
  apply(R"({"recommendations": [{"clientId": null, "id": 9002, "mapobjId": 475, "authorId": 501,
                                 "rating": null, "price": null, "deleted": true}]})",
        true);
  EXPECT_EQ(changes.count(), 1);
  ASSERT_EQ(ratings_->applied.size(), 2u);
  EXPECT_TRUE(ratings_->temporary);
}

TEST_F(HubChangeSetApplyTest, NotesAndColoursAreStoredInSync) {
  NotificationCounter attributes("mapObjAttrChange");
  apply(R"({"mapobjattributes": [{"mapobjId": 475, "note": "Sunset", "color": 4278190335},
                                 {"mapobjId": 476, "note": null, "color": null}]})");
  EXPECT_EQ(attributes.count(), 2);
  EXPECT_EQ(value("select attr_note || ' ' || attr_color || ' ' || persistState from "
                  "mapObjAttribute where attr_map_obj_id=14"),
            "Sunset 4278190335 0");
}

TEST_F(HubChangeSetApplyTest, UploadedUsageIsClearedWithTheUuidsBound) {
  execute("insert into Usage_user2 (timestamp) values ('2026-12-01')");
  execute(
      "insert into EventName (ev_uuid, ev_name, ev_created) values ('a', 1, 0), ('c', 2, 0), "
      "('d', 3, 0)");
  execute("insert into EventProperties (ep_uuid, ep_name) values ('a', 'x'), ('d', 'y')");
  setUsageUserToUnchanged({});
  EXPECT_EQ(count("select count(*) from Usage_user2"), 0);
  EXPECT_EQ(count("select count(*) from EventName"), 3) << "no uuid deletes no event";
  // A uuid with quotes is a value, never SQL text: put into the statement it
  // would delete every event.
  setUsageUserToUnchanged({"a", "x' or '1'='1"});
  EXPECT_EQ(value("select group_concat(ev_uuid) from (select ev_uuid from EventName order by "
                  "ev_uuid)"),
            "c,d");
  EXPECT_EQ(value("select group_concat(ep_uuid) from EventProperties"), "d");
}

}  // namespace
