// The Hub database: the tables and indexes a fresh start makes, a start on an
// existing or older database, the NOT NULL persist states and the legacy
// backup.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "shell/ORVDocumentStorage.h"

namespace {

using hubtest::HubTest;

// The names are compared as one vector, so order counts as well as content: byte order, with
// capitals before small letters, which puts "User" ahead of "freeAppADay" and "MDC" ahead of
// "MapObject". A new table has to be entered at its place in that order, not at the end.
const std::vector<std::string> kTables = {"AccessKey",
                                          "AdminMessage",
                                          "Annotation",
                                          "Annotation_tag",
                                          "DirectUser",
                                          "DiscoveryMap",
                                          "DiscoveryMapObject",
                                          "EmailAddress",
                                          "EventName",
                                          "EventProperties",
                                          "Feature",
                                          "FollowingUser",
                                          "Hub_controller",
                                          "MDC",
                                          "MapObject",
                                          "Notification",
                                          "Notification_Setting",
                                          "Notification_step",
                                          "RDC",
                                          "RecommendUser",
                                          "Recommendation",
                                          "ReportAbuse",
                                          "ReportAbuseImage",
                                          "Tag",
                                          "TopUser",
                                          "Usage_user2",
                                          "User",
                                          "freeAppADay",
                                          "list_mapobj",
                                          "lists",
                                          "mapObjAttribute",
                                          "poi_image",
                                          "thirdPartyPromo"};

// In the same byte order as the tables. The migration test expects this list too, so an index made
// on a fresh start has to be made on an older database as well.
const std::vector<std::string> kIndexes = {
    "idxAnnotationMapobj",    "idxMapobjHubID",       "idxMapobjLocationDescriptionGlobal",
    "idxMapobjOrvaneID",      "idxMapobjUniqueID",    "idxNotificationHubID",
    "idxPoiImageFileName",    "idxPoiImageHubID",     "idxRecommendationAgreed",
    "idxRecommendationHubID", "idxUserHubID",         "idxfollowingUser",
    "mapobj_index",           "recommendation_index", "user_temp_index"};

// Log lines of every component while alive, as "<component>: <line>".
class LogLines {
 public:
  // The callback holds `this` and writes into `lines` of this very object, so the object must stay
  // where it was built while the capture is alive.
  LogLines()
      : capture_([this](base::LogLevel, const std::string& component, const std::string& line) {
          lines.push_back(component + ": " + line);
        }) {}
  std::vector<std::string> lines;

 private:
  // Declared after `lines` on purpose: members are built in declaration order and destroyed in
  // reverse, so the vector exists before the first line can arrive and outlives the capture.
  base::LogCapture capture_;
};

std::vector<std::string> columns(base::Database& db, const std::string& table) {
  std::vector<std::string> names;
  auto rows = db.query("select name from pragma_table_info(?) order by cid", {table});
  while (rows.next()) names.push_back(rows.textValue("name"));
  return names;
}

class HubDatabaseTest : public HubTest {};

TEST_F(HubDatabaseTest, AFreshStartMakesEveryTableAndIndexAndLogsNothing) {
  std::vector<std::string> lines;
  {
    // The capture lives in its own block, so what the checks below may log is not counted against
    // the start.
    base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    // The start under test happens inside this first call; the returned instance is not needed
    // here.
    ORVHubPersistController::sharedInstance();
  }
  EXPECT_EQ(lines, std::vector<std::string>{});
  auto db = openHubDatabase();
  EXPECT_EQ(hubtest::schemaNames(*db, "table"), kTables);
  EXPECT_EQ(hubtest::schemaNames(*db, "index"), kIndexes);
  // Columns added after their table's creation come last, in the order added.
  const auto user = columns(*db, "User");
  // Stops the test on a wrong size, since the next check steps back ten columns from the end and
  // would leave the vector if it were shorter.
  ASSERT_EQ(user.size(), 34u);
  EXPECT_EQ(std::vector<std::string>(user.end() - 10, user.end()),
            (std::vector<std::string>{"topScore", "pictureLarge", "pictureOrignal", "pic", "picL",
                                      "picO", "changedImage", "changedLargeImage",
                                      "changedOriginalImage", "u_name"}));
  const auto place = columns(*db, "MapObject");
  // Guards the two index accesses below: with 60 columns the last valid index is 59.
  ASSERT_EQ(place.size(), 60u);
  EXPECT_EQ(place[58], "customscore");
  EXPECT_EQ(place[59], "uniqueID");
  EXPECT_EQ(columns(*db, "Notification").back(), "notif_expires");
  EXPECT_EQ(columns(*db, "poi_image").back(), "isTopImage");
  EXPECT_EQ(columns(*db, "thirdPartyPromo").back(), "promoendInstallationDate");
  // The connection's page cache is 0.
  ORVHubPersistController::sharedInstance()->inDatabase(
      [](base::Database& hub) { EXPECT_EQ(hub.queryInt64("PRAGMA cache_size"), 0); });
}

TEST_F(HubDatabaseTest, ASecondStartChangesNothingAndLogsTheLastFailureOnce) {
  // A stored row makes the comparison of the dumps cover data and not just an empty schema.
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into User (user_id, u_name, self, temporary, lastUpdated) values (1, 'Ana', 1, 0, "
      "5)",
      {});
  std::string before = hubtest::dump(*openHubDatabase());
  // Drops the instance so that the next sharedInstance() goes through a whole start again within
  // the same process, on the file the first one left.
  ORVHubPersistController::resetSharedInstanceForTesting();
  // Read after the reset and before the second start, so that writes of the first instance, the
  // inserted user among them, are already in the number.
  const auto counter = hubtest::fileChangeCounter(hubDatabasePath());
  // If neither read of the counter gave a value, the two empty results would compare equal and the
  // check below would pass without having seen the file.
  ASSERT_TRUE(counter);
  LogLines log;
  ORVHubPersistController::sharedInstance();
  EXPECT_EQ(hubtest::dump(*openHubDatabase()), before);
  // Not even rewritten alike: a start waits for no write to the disk.
  EXPECT_EQ(hubtest::fileChangeCounter(hubDatabasePath()), counter);
  // The whole list is compared, so a second line fails the test, whichever component logs it.
  EXPECT_EQ(log.lines, std::vector<std::string>{"hub: table \"EventProperties\" already exists"});
}

// The look-ups made for every element of a Hub list (a notification, a photo,
// a user, a place) find their row through an index: a table scan each makes
// storing a list of n elements cost n squared.
TEST_F(HubDatabaseTest, EachElementOfAHubListIsLookedUpThroughAnIndex) {
  // The start makes the tables and indexes the plans below depend on; the tables hold no rows of
  // the test, as the plan is judged and not a result.
  ORVHubPersistController::sharedInstance();
  auto db = openHubDatabase();
  for (const char* lookup : {
           "select * from Notification where notif_hub_id=?",
           "select notif_id from Notification where notif_id=? or notif_hub_id=?",
           "select poifilename from poi_image where poifilename=?",
           "select * from poi_image where poiimagehubid=? limit 1",
           "select user_id from user where user_hub_id=?",
           "select * from user where user_hub_id=?",
           "select user_id from user where user_id=? or user_hub_id=?",
           "select Local_MapObj_ID as id from MapObject where Hub_MapObj_ID=?",
       }) {
    const std::string sql = lookup;
    // One argument for each question mark: "user_id=? or user_hub_id=?" gets two, the others one.
    // The value 1 is arbitrary, since EXPLAIN QUERY PLAN describes the statement without running
    // it.
    const base::SqlArgs ids(static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')),
                            base::SqlValue(std::int64_t{1}));
    std::string plan;
    // The plan comes as one row per step, and a condition with "or" has several, one for each
    // side. All are joined so that a scan on either side is found.
    auto rows = db->query("explain query plan " + sql, ids);
    while (rows.next()) plan += rows.textValue("detail") + "; ";
    // An empty plan contains no "SCAN" either and would slip through the next check.
    EXPECT_FALSE(plan.empty()) << lookup;
    // SQLite words a step that seeks through an index or the row id as SEARCH and a pass over all
    // rows as SCAN. Walking a whole index is also worded SCAN and fails here too.
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << lookup << ": " << plan;
  }
}

TEST_F(HubDatabaseTest, ADatabaseOfAnOlderVersionMigrates) {
  // The old file is written before the controller has run, so the directory has to be made by the
  // test.
  ASSERT_TRUE(base::files::createDirectories(documentsDirectory()));
  {
    // The block ends the life of this connection before the controller opens the same file.
    base::Database old;
    ASSERT_TRUE(old.open(hubDatabasePath()));
    // The rows cover one case each. User 1 is the user himself, user 2 is referred to by
    // FollowingUser.user_id, user 3 is neither, and all three start as temporary; user 4 has no
    // name. The notifications differ in type, 7 and 3. ReportAbuse has ra_id alone as its key, and
    // User has `name` but no `u_name`.
    ASSERT_TRUE(old.execute(
        "CREATE TABLE \"User\" (\"user_id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"user_hub_id\" "
        "INTEGER, \"name\" TEXT(255), \"self\" INTEGER, \"temporary\" INTEGER DEFAULT 0, "
        "\"persistState\" INTEGER NOT NULL DEFAULT 1, \"lastUpdated\" INTEGER NOT NULL);"
        "CREATE TABLE \"FollowingUser\" (\"followedUserID\" INTEGER PRIMARY KEY, \"user_id\" "
        "INTEGER NOT NULL, \"lastUpdated\" INTEGER NOT NULL, \"persistState\" INTEGER NOT NULL "
        "DEFAULT 1);"
        "CREATE TABLE \"Notification\" (\"notif_id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
        "\"notif_hub_id\" INTEGER NOT NULL, \"notif_type\" INTEGER NOT NULL, \"notif_status\" "
        "INTEGER NOT NULL, \"notif_message\" TEXT NOT NULL, \"notif_mapobj_id\" INTEGER, "
        "\"notif_text_id\" INTEGER, \"notif_created\" INTEGER NOT NULL);"
        "CREATE TABLE \"Usage_user\" (\"timestamp\" TEXT PRIMARY KEY, \"lat\" TEXT, \"lon\" TEXT, "
        "\"duration\" INTEGER, \"accUse\" INTEGER);"
        "CREATE TABLE \"ReportAbuse\" (\"ra_id\" INTEGER PRIMARY KEY, \"type\" INTEGER, "
        "\"persistState\" INTEGER NOT NULL DEFAULT 1);"
        "insert into ReportAbuse values (7, 1, 1), (8, 3, 0);"
        "insert into User (user_id, name, self, temporary, lastUpdated) values "
        "(1, 'Self', 1, 1, 10), (2, 'Followed', 0, 1, 10), (3, 'Stranger', 0, 1, 10), "
        "(4, NULL, 0, 0, 10);"
        "insert into FollowingUser (followedUserID, user_id, lastUpdated) values (20, 2, 10);"
        "insert into Notification (notif_hub_id, notif_type, notif_status, notif_message, "
        "notif_created) values (100, 7, 0, 'Free map today', 1), (101, 3, 0, 'New follower', 2);"
        "insert into Usage_user values ('2024-05-01', '48.2', '16.4', 120, 3);"));
  }
  ORVHubPersistController::sharedInstance();
  auto db = openHubDatabase();
  EXPECT_EQ(hubtest::schemaNames(*db, "index"), kIndexes);
  auto tables = hubtest::schemaNames(*db, "table");
  // With 33 names in kTables this makes 34: the old Usage_user is kept beside the new Usage_user2.
  EXPECT_EQ(tables.size(), kTables.size() + 1);  // Usage_user stays
  EXPECT_EQ(columns(*db, "User").back(), "u_name");
  struct UserRow {
    int id;
    const char* name;
    int temporary;
  };
  // Names move from `name` to `u_name`, leaving `name` null, and a missing name stays null. The
  // temporary mark goes from 1 to 0 for the user himself and for the followed one, while the
  // stranger keeps 1.
  for (const UserRow& expected : {UserRow{1, "Self", 0}, UserRow{2, "Followed", 0},
                                  UserRow{3, "Stranger", 1}, UserRow{4, nullptr, 0}}) {
    auto row =
        db->query("select name, u_name, temporary from User where user_id = ?", {expected.id});
    ASSERT_TRUE(row.next());
    EXPECT_TRUE(row.isNull("name")) << expected.id;
    // The null pointer is turned into an empty optional first, because building a std::string from
    // it would be undefined.
    EXPECT_EQ(row.getText("u_name"),
              expected.name ? std::optional<std::string>(expected.name) : std::nullopt)
        << expected.id;
    EXPECT_EQ(row.intValue("temporary"), expected.temporary) << expected.id;
  }
  // The ids were given out in the order of insertion, so the first row is the notification of type
  // 7 and the second the one of type 3.
  auto notifications = db->query(
      "select notif_type, notif_expires, notif_persistState from Notification "
      "order by notif_id");
  ASSERT_TRUE(notifications.next());
  // The migration gives the row of type 7 this fixed expiry; the row of type 3 below is left
  // without one.
  EXPECT_EQ(notifications.getInt64("notif_expires"), 1737469774);
  EXPECT_EQ(notifications.getInt64("notif_persistState"), 0);
  ASSERT_TRUE(notifications.next());
  EXPECT_FALSE(notifications.getInt64("notif_expires"));
  EXPECT_EQ(db->queryText("select lat from Usage_user"), "48.2");
  // The abuse reports are keyed by id and kind now, their rows kept.
  EXPECT_EQ(db->queryText("select group_concat(ra_id || ':' || type || ':' || persistState, ' ') "
                          "from (select * from ReportAbuse order by ra_id)"),
            "7:1:1 8:3:0");
  // Report 7 is already there with type 1. Under the old key a second 7 would be refused; with the
  // type in the key, (7, 1) and (7, 3) stand side by side.
  EXPECT_TRUE(db->update("insert into ReportAbuse (ra_id, type) values (7, 3)"));
  EXPECT_EQ(db->queryInt64("select count(*) from ReportAbuse where ra_id=7"), 2);
}

TEST_F(HubDatabaseTest, AnExplicitNullPersistStateIsRefused) {
  const auto hub = ORVHubPersistController::sharedInstance();
  struct Case {
    const char* table;
    const char* insert;
  };
  // Each statement fills the columns its table needs and leaves "%s" for the persist state, so
  // that the same insert can be tried with and without a null.
  const Case cases[] = {
      {"MapObject",
       "insert into MapObject (Local_MapObj_ID, MapOBJ_TYPE, lastUpdated, persistState) values "
       "(1, 0, 1, %s)"},
      {"Annotation",
       "insert into Annotation (anno_mapobj_id, lastUpdated, persistState) values (1, 1, %s)"},
      {"lists",
       "insert into lists (list_name, list_index, lastUpdated, persistState) values ('a', 0, 1, "
       "%s)"},
      {"list_mapobj",
       "insert into list_mapobj (list_id, list_mapobj_id, persistState) values (1, 1, %s)"},
      {"mapObjAttribute",
       "insert into mapObjAttribute (attr_map_obj_id, lastUpdated, persistState) values (1, 1, "
       "%s)"},
  };
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  for (const Case& c : cases) {
    // Puts the value into the SQL text itself: "?" leaves a place to bind the null to, "1" gives a
    // literal and needs no argument.
    auto statement = [&](const char* value) {
      std::string sql = c.insert;
      sql.replace(sql.find("%s"), 2, value);
      return sql;
    };
    // The null goes first. A refused insert leaves no row, so the second one can use the same key,
    // such as Local_MapObj_ID 1, and its success shows that the null alone was the reason for the
    // refusal.
    EXPECT_FALSE(hub->executeUpdateWithArgs(statement("?"), {nullptr})) << c.table;
    EXPECT_TRUE(hub->executeUpdateWithArgs(statement("1"), {})) << c.table;
  }
  // Left out, the default applies.
  EXPECT_TRUE(hub->executeUpdateWithArgs(
      "insert into lists (list_name, list_index, lastUpdated) values ('b', 1, 1)", {}));
  // A column default applies when the column is not named in the insert; a null given outright
  // does not fall back to it, as the cases above show.
  EXPECT_EQ(openHubDatabase()->queryInt64("select persistState from lists where list_name='b'"), 1);
}

TEST_F(HubDatabaseTest, TheLegacyBackupIsRestoredIntoAMissingDatabaseAndRemoved) {
  ASSERT_TRUE(base::files::createDirectories(documentsDirectory()));
  const std::string backup = base::files::join(documentsDirectory(), "hubbackuped.sqlite");
  {
    // Just the backup is created here. The Hub database itself must not exist yet, or the start
    // would remove the backup without restoring it.
    base::Database old;
    ASSERT_TRUE(old.open(backup));
    // The row 'kept' is the marker by which the restored content is recognised later.
    ASSERT_TRUE(
        old.execute("CREATE TABLE \"AdminMessage\" (\"am_id\" INTEGER PRIMARY KEY "
                    "AUTOINCREMENT, \"sender\" TEXT, \"message\" TEXT, \"timestamp\" "
                    "INTEGER); insert into AdminMessage (sender) values ('kept');"));
  }
  ORVHubPersistController::sharedInstance();
  EXPECT_FALSE(base::files::exists(backup));
  EXPECT_EQ(openHubDatabase()->queryText("select sender from AdminMessage"), "kept");

  // With a database there, a backup is only removed.
  ORVHubPersistController::resetSharedInstanceForTesting();
  // The content is deliberately no SQLite file: had the start copied it over the existing
  // database, the marker row could not be read below.
  ASSERT_TRUE(base::files::writeFileAtomically(backup, "not a database"));
  ORVHubPersistController::sharedInstance();
  EXPECT_FALSE(base::files::exists(backup));
  EXPECT_EQ(openHubDatabase()->queryText("select sender from AdminMessage"), "kept");
}

TEST_F(HubDatabaseTest, TheDatabaseIsIncludedInTheDeviceBackup) {
  ASSERT_TRUE(base::files::createDirectories(documentsDirectory()));
  // The file must exist before it can be marked. An empty file will do, since SQLite takes one of
  // zero length as a new database.
  ASSERT_TRUE(base::files::writeFileAtomically(hubDatabasePath(), ""));
  // Marks the file as excluded so that the start has something to undo. Where the mark cannot be
  // set, the last check would hold without the start having done anything, hence the skip.
  if (!base::files::setExcludedFromBackup(hubDatabasePath(),
                                          ORVDocumentStorage::kBackupAttributeName)) {
    GTEST_SKIP() << "the file system keeps no extended attributes";
  }
  ORVHubPersistController::sharedInstance();
  EXPECT_FALSE(base::files::isExcludedFromBackup(hubDatabasePath(),
                                                 ORVDocumentStorage::kBackupAttributeName));
}

}  // namespace
