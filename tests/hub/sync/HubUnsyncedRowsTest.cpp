// Whether the Hub database holds rows still to push, table by table.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubPersistController.h"
#include "hub/sync/ORVHubUnsyncedRows.h"
#include "platform/base/Database.h"

namespace {

// Checks that a row counts as unsynced by its state, not by its presence. The database is first
// emptied until nothing is reported; then each table in turn gets one row, which is moved through
// the states and deleted again. The shared persist controller makes the changes, and one
// ORVHubUnsyncedRows object is asked after each step.
class HubUnsyncedRowsTest : public hubtest::HubTest {};

TEST_F(HubUnsyncedRowsTest, EveryTableWithAPersistStateCounts) {
  // The state column is named per table because poi_image calls it poi_image_persistState, not
  // persistState.
  struct Case {
    const char* table;
    const char* stateColumn;
    const char* insert;  // a row in state 0
  };
  const Case cases[] = {
      {"ReportAbuse", "persistState",
       "insert into ReportAbuse (ra_id, type, persistState) values (1, 1, 0)"},
      {"FollowingUser", "persistState",
       "insert into FollowingUser (followedUserID, user_id, lastUpdated, persistState) "
       "values (5, 1, 0, 0)"},
      // Lists, memberships, notes and colours, and photos count too: the
      // reminder and the log-out warning must cover them.
      {"lists", "persistState",
       "insert into lists (list_name, list_index, lastUpdated, persistState) "
       "values ('Trip', 1, 0, 0)"},
      {"list_mapobj", "persistState",
       "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (1, 2, 0)"},
      {"mapObjAttribute", "persistState",
       "insert into mapObjAttribute (attr_map_obj_id, attr_note, lastUpdated, persistState) "
       "values (3, 'note', 0, 0)"},
      {"poi_image", "poi_image_persistState",
       "insert into poi_image (poifilename, poi_image_persistState) values ('a.jpg', 0)"},
  };
  ORVHubUnsyncedRows rows;
  auto store = ORVHubPersistController::sharedInstance();
  store->inDatabase([](base::Database& db) {
    for (const char* table : {"user", "lists", "list_mapobj", "MapObject", "Annotation"}) {
      db.execute(std::string("delete from ") + table);
    }
  });
  EXPECT_FALSE(rows.unsyncedData());
  for (const Case& c : cases) {
    const std::string table = c.table;
    const std::string column = c.stateColumn;
    store->inDatabase([&](base::Database& db) { ASSERT_TRUE(db.execute(c.insert)) << table; });
    // State 0 means nothing to push, so the new row alone must not change the answer.
    EXPECT_FALSE(rows.unsyncedData()) << table;
    for (int state : {1, 2, 3}) {
      store->inDatabase([&](base::Database& db) {
        // Without a where clause this sets every row, here just the one inserted above; SQL cannot
        // bind table or column names as parameters, hence the concatenation.
        db.execute("update " + table + " set " + column + "=" + std::to_string(state));
      });
      EXPECT_TRUE(rows.unsyncedData()) << table << " " << state;
    }
    // The row is still in state 3 here; left behind, it would make the next table's state 0 check
    // fail.
    store->inDatabase([&](base::Database& db) { db.execute("delete from " + table); });
  }
}

}  // namespace
