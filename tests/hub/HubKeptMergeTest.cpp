// What a forced log-out keeps aside comes back when the same Hub user is
// active again: its unsent changes are merged into the store under the
// store's ids (nothing doubled, the store's own newer changes kept) and the
// copy goes; another user's copy is left alone.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubFacadeFakes.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubKeptDatabases.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "shell/ORVDocumentStorage.h"

namespace {

class HubKeptMergeTest : public hubtest::FacadeTest {
 protected:
  void exec(const std::string& sql) { ASSERT_TRUE(run(sql)) << sql; }

  // The store of the Hub user `hubId` when the Hub forced the log-out:
  // places 12 Café Majestic (made here, no Hub id), 13 Torre dos Clérigos
  // (474), 14 Ribeira (475), 15 Sé (476); unsent: the pin of 12, the notes of
  // 13 and 15, the new list 3 "Porto by night" with 14 in it, a follow of
  // Rui (501), a photo and a rating of 13. The bookmark list (699) and its
  // member 13 are in sync.
  void keepStoreOf(std::int64_t hubId) {
    syncedActiveUser(100);
    exec("update User set user_hub_id=" + std::to_string(hubId) + " where self=1");
    exec(
        "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, Orvane_ID, uniqueID, MapOBJ_TYPE, "
        "OBJECT_NAME, LATITUDE, LONGITUDE, persistState, lastUpdated) values "
        "(12, null, null, null, 3, 'Café Majestic', 41.1468, -8.6065, 1, 0), "
        "(13, 474, 900100361, 9001000361, 0, 'Torre dos Clérigos', 41.1457, -8.6146, 0, 0), "
        "(14, 475, 900100362, 9001000362, 0, 'Ribeira', 41.1408, -8.6131, 0, 0), "
        "(15, 476, 900100363, 9001000363, 0, 'Sé do Porto', 41.1428, -8.6110, 0, 0)");
    exec(
        "insert into Annotation (anno_mapobj_id, persistState, pinned, bookmarked, lastUpdated) "
        "values (12, 1, 1, 0, 0)");
    exec(
        "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
        "values (13, 'Climb at 9', 3, 0), (15, 'Missa às 11', 3, 0)");
    exec("delete from lists");
    exec(
        "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
        "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0), "
        "(3, null, 'Porto by night', 2, null, 0, 1)");
    exec(
        "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (3, 14, 1), "
        "(1, 13, 0)");
    exec(
        "insert into User (user_hub_id, u_name, self, temporary, persistState, lastUpdated) "
        "values (501, 'Rui', 0, 0, 0, 0)");
    exec(
        "insert into FollowingUser (followedUserID, user_id, lastUpdated, persistState) values "
        "(501, (select user_id from User where user_hub_id=501), 0, 1)");
    exec(
        "insert into poi_image (poifilename, poilocalmapobjid, poiUserId, poi_image_persistState) "
        "values ('6F1C.jpg', '13', (select user_id from User where self=1), 1)");
    exec(
        "insert into Recommendation (mapobj_id, author_id, date, message, persistState, "
        "lastUpdated) values (13, (select user_id from User where self=1), 1700000000, "
        "'Vista linda', 1, 0)");
    keptRatingId_ = rows("select r_id from Recommendation");
    facade()->handleBlockedorDeletedUser(hubtest::failedWithCode(18));
    ASSERT_EQ(keptCopies().size(), 1u);
  }

  // The fresh store of user 500 after its first pull: the Hub's places under
  // other local ids, the list `listThree` at id 3, and a note on the Sé the
  // user changed here since.
  void pulledStore(const std::string& listThree) {
    syncedActiveUser(200);
    exec(
        "insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, Orvane_ID, uniqueID, MapOBJ_TYPE, "
        "OBJECT_NAME, LATITUDE, LONGITUDE, persistState, lastUpdated) values "
        "(1, 475, 900100362, 9001000362, 0, 'Ribeira', 41.1408, -8.6131, 0, 0), "
        "(2, 474, 900100361, 9001000361, 0, 'Torre dos Clérigos', 41.1457, -8.6146, 0, 0), "
        "(3, 476, 900100363, 9001000363, 0, 'Sé do Porto', 41.1428, -8.6110, 0, 0)");
    exec(
        "insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
        "values (2, 'Old note', 0, 0), (3, 'Missa às 10', 3, 0)");
    exec("delete from lists");
    exec(
        "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
        "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0), " +
        listThree);
  }

  // The local id of the kept store's rating.
  std::string keptRatingId_;

  std::vector<ORVHubKeptDatabase> keptCopies() {
    return ORVHubKeptDatabases::list(ORVDocumentStorage::storagePath());
  }

  // The rows a query finds, columns joined by "|", rows by "; ".
  std::string rows(const std::string& sql) {
    std::string out;
    hub_->inDatabase([&](base::Database& db) {
      auto found = db.query(sql);
      while (found.next()) {
        if (!out.empty()) out += "; ";
        for (int i = 0; i < found.columnCount(); ++i) {
          out += (i ? "|" : "") + found.getText(i).value_or("NULL");
        }
      }
    });
    return out;
  }

  // Every user-content row of the store, for comparing before and after.
  std::string userContent() {
    return rows(
               "select Local_MapObj_ID, Hub_MapObj_ID, OBJECT_NAME, persistState from MapObject "
               "order by 1") +
           "\n" + rows("select anno_mapobj_id, pinned, persistState from Annotation order by 1") +
           "\n" +
           rows("select attr_map_obj_id, attr_note, persistState from mapObjAttribute order by 1") +
           "\n" +
           rows("select list_id, list_hub_id, list_name, persistState from lists order by 1") +
           "\n" + rows("select * from list_mapobj order by 1, 2") + "\n" +
           rows("select followedUserID, persistState from FollowingUser") + "\n" +
           rows("select poifilename, poilocalmapobjid, poi_image_persistState from poi_image") +
           "\n" + rows("select mapobj_id, message, persistState from Recommendation");
  }
};

TEST_F(HubKeptMergeTest, TheSameUsersUnsentChangesComeBackUnderTheStoresIds) {
  keepStoreOf(500);
  const ORVHubKeptDatabase kept = keptCopies().front();
  EXPECT_EQ(kept.hubId, 500);
  EXPECT_EQ(kept.totalUnsent(), 9) << "place, pin, two notes, list, membership, follow, photo, "
                                      "rating";
  pulledStore("(3, 700, 'Lisboa', 1, null, 0, 0)");
  // A rating of the Sé that the pull brought, under a higher local id.
  exec(
      "insert into Recommendation (r_id, hub_id, mapobj_id, author_id, date, message, "
      "persistState, lastUpdated) values (5, 9000, 3, (select user_id from User where self=1), "
      "1700000100, 'Bonita', 0, 0)");
  ORVHubSyncPolicyController::sharedInstance()->setHasChangedData(false);

  EXPECT_EQ(facade()->mergeKeptChangesOfActiveUser(), 1);

  EXPECT_TRUE(keptCopies().empty()) << "merged, then removed";
  EXPECT_TRUE(ORVHubSyncPolicyController::sharedInstance()->hasChangedData());
  // The Hub's places keep their store ids; the place made there is new here,
  // with an id above every id the old store gave out (its highest was 15).
  EXPECT_EQ(rows("select Local_MapObj_ID, Hub_MapObj_ID, OBJECT_NAME, persistState from MapObject "
                 "order by 1"),
            "1|475|Ribeira|0; 2|474|Torre dos Clérigos|0; 3|476|Sé do Porto|0; "
            "16|NULL|Café Majestic|1");
  EXPECT_EQ(rows("select anno_mapobj_id, pinned, persistState from Annotation"), "16|1|1");
  EXPECT_EQ(rows("select attr_map_obj_id, attr_note, persistState from mapObjAttribute order by 1"),
            "2|Climb at 9|3; 3|Missa às 10|3")
      << "the note changed here since stays";
  // The new list: id 3 is another list here, so it gets the next id.
  EXPECT_EQ(rows("select list_id, list_hub_id, list_name, persistState from lists order by 1"),
            "1|699|Bookmarks|0; 3|700|Lisboa|0; 4|NULL|Porto by night|1");
  EXPECT_EQ(rows("select list_id, list_mapobj_id, persistState from list_mapobj"), "4|1|1");
  EXPECT_EQ(rows("select f.followedUserID, f.persistState, u.u_name, u.self from FollowingUser f "
                 "join User u on u.user_id=f.user_id"),
            "501|1|Rui|0");
  EXPECT_EQ(rows("select p.poifilename, p.poilocalmapobjid, p.poi_image_persistState, u.self from "
                 "poi_image p join User u on u.user_id=p.poiUserId"),
            "6F1C.jpg|2|1|1");
  // The rating keeps its local id, the client id the Hub may know it by.
  EXPECT_EQ(rows("select r.r_id, r.mapobj_id, r.message, r.persistState, u.self from "
                 "Recommendation r join User u on u.user_id=r.author_id order by r.r_id"),
            keptRatingId_ + "|2|Vista linda|1|1; 5|3|Bonita|0|1");

  EXPECT_EQ(facade()->mergeKeptChangesOfActiveUser(), 0) << "nothing is left to merge";
}

TEST_F(HubKeptMergeTest, AListPulledWithItsClientIdAndASecondMergeDoubleNothing) {
  keepStoreOf(500);
  const std::string keptPath = keptCopies().front().path;
  const std::string unmerged = keptPath + ".before";
  ASSERT_TRUE(std::filesystem::copy_file(keptPath, unmerged));
  // The Hub had the list (its acknowledgement was lost) and the pull brought
  // it with the client id it was sent under.
  pulledStore("(3, 700, 'Porto by night', 2, null, 0, 0)");

  EXPECT_EQ(facade()->mergeKeptChangesOfActiveUser(), 1);
  EXPECT_EQ(rows("select list_id, list_hub_id, list_name, persistState from lists order by 1"),
            "1|699|Bookmarks|0; 3|700|Porto by night|0");
  EXPECT_EQ(rows("select list_id, list_mapobj_id, persistState from list_mapobj"), "3|1|1");
  const std::string merged = userContent();

  // The same copy once more, as if its merge had never been marked.
  ASSERT_TRUE(base::files::rename(unmerged, keptPath));
  EXPECT_EQ(facade()->mergeKeptChangesOfActiveUser(), 1);
  EXPECT_EQ(userContent(), merged);
}

TEST_F(HubKeptMergeTest, AnotherUsersCopyIsLeftAlone) {
  keepStoreOf(777);
  pulledStore("(3, 700, 'Lisboa', 1, null, 0, 0)");
  const std::string before = userContent();
  EXPECT_EQ(facade()->mergeKeptChangesOfActiveUser(), 0);
  EXPECT_EQ(userContent(), before);
  ASSERT_EQ(keptCopies().size(), 1u);
  EXPECT_EQ(keptCopies().front().totalUnsent(), 9);
  EXPECT_FALSE(keptCopies().front().merged);
}

}  // namespace
