/*
 * Builds an ordered list of SQL that creates the Hub tables, widens them, repairs rows and adds
 * indexes, then runs it on an open database. The list is built once and shared. The runner carries
 * on past single failures, because on an existing database the CREATE TABLE and ADD COLUMN
 * statements are expected to fail. Afterwards an abuse report table with the old key is rebuilt,
 * and the work is committed together. Order is the main rule: a column, update or index must come
 * after the statement that makes what it names.
 */
#include "hub/ORVHubDatabaseSchema.h"

#include "platform/base/Database.h"
#include "platform/base/Log.h"

namespace {

std::vector<std::string> makeStatements() {
  std::vector<std::string> s;
  // The table name is quoted here, while the column text brings its own quotes because it also
  // carries the type and constraints: User with "topScore" INTEGER becomes ALTER TABLE "User" ADD
  // COLUMN "topScore" INTEGER. SQLite has no IF NOT EXISTS for ADD COLUMN, so a repeat fails as a
  // duplicate column and changes nothing.
  auto addColumn = [&s](const char* table, const char* column) {
    s.push_back(std::string("ALTER TABLE \"") + table + "\" ADD COLUMN " + column);
  };

  // user_id is the local key. user_hub_id may be null and is not unique, so the table itself does
  // not refuse a second row for one Hub user. lastUpdated has no default: an insert without it
  // fails.
  s.push_back(
      "CREATE TABLE \"User\" (\"user_id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"user_hub_id\" "
      "INTEGER, \"name\" TEXT(255), \"about\" TEXT, \"location\" TEXT(255), \"website\" "
      "TEXT(255), \"email\" TEXT(255), \"authenticated\" INTEGER, \"standardPicture\" INTEGER "
      "DEFAULT 255, \"score\" REAL, \"phonenumber\" TEXT, \"gender\" INTEGER, \"lastSyncTime\" "
      "INTEGER, \"lastLoginMethod\" INTEGER DEFAULT 0, \"newsletter\" INTEGER DEFAULT 0, "
      "\"followingCount\" INTEGER, \"followersCount\" INTEGER, \"ratingsCount\" INTEGER, "
      "\"picture\" BLOB, \"noOfDevices\" INTEGER DEFAULT 1, \"self\" INTEGER, \"temporary\" "
      "INTEGER DEFAULT 0, \"persistState\" INTEGER NOT NULL DEFAULT 1, \"lastUpdated\" INTEGER "
      "NOT NULL)");
  addColumn("User", "\"topScore\" INTEGER");
  addColumn("User", "\"pictureLarge\" BLOB");
  addColumn("User", "\"pictureOrignal\" BLOB");
  addColumn("User", "\"pic\" TEXT");
  addColumn("User", "\"picL\" TEXT");
  addColumn("User", "\"picO\" TEXT");
  addColumn("User", "\"changedImage\" INTEGER");
  addColumn("User", "\"changedLargeImage\" INTEGER");
  addColumn("User", "\"changedOriginalImage\" INTEGER");
  addColumn("User", "\"u_name\" INTEGER");
  // The updates touch only the rows they change: a start with nothing to
  // migrate writes nothing to the disk.
  s.push_back("Update \"User\" set u_name=name where name is not null ");
  // Runs after the copy, since the reverse order would lose the names. A row with name 'Ann' ends
  // with u_name 'Ann' and name null, so the next start skips it; a value written to name later
  // would replace u_name at the following start.
  s.push_back("Update \"User\" set name=null where name is not null");

  s.push_back(
      "CREATE TABLE \"AccessKey\" (\"accessToken\" TEXT, \"installationUUID\" TEXT, "
      "\"timestamp\" INTEGER)");
  s.push_back(
      "CREATE TABLE \"EmailAddress\" (\"e_user_id\" INTEGER PRIMARY KEY, \"email\" TEXT, "
      "\"persistState\" INTEGER NOT NULL DEFAULT 1)");
  // r_id is the local key, hub_id the rating's id at the Hub and recommendationID the rating this
  // one agrees with. date and lastUpdated have no default and must be given at insert.
  s.push_back(
      "CREATE TABLE \"Recommendation\" (\"r_id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"hub_id\" "
      "INTEGER, \"r_orvane_id\" INTEGER, \"mapobj_id\" INTEGER, \"author_id\" INTEGER, \"date\" "
      "INTEGER NOT NULL, \"message\" TEXT, \"rating\" REAL, \"price\" REAL, "
      "\"languageDetected\" TEXT, \"directRecommendation\" INTEGER, \"recommendationID\" "
      "INTEGER, \"persistState\" INTEGER NOT NULL DEFAULT 1, \"lastUpdated\" INTEGER NOT NULL)");
  addColumn("Recommendation", "\"r_uniqueID\" INTEGER");
  // The key is the pair, so id 5 with type 0 and id 5 with type 1 are two rows. Where an older
  // table exists this statement fails, and keyReportsByKind converts that table after the batch.
  s.push_back(
      "CREATE TABLE \"ReportAbuse\" (\"ra_id\" INTEGER NOT NULL, \"type\" INTEGER NOT NULL "
      "DEFAULT 0, \"persistState\" INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (\"ra_id\", "
      "\"type\"))");
  s.push_back(
      "CREATE TABLE \"FollowingUser\" (\"followedUserID\" INTEGER PRIMARY KEY, \"user_id\" "
      "INTEGER NOT NULL, \"lastUpdated\" INTEGER NOT NULL, \"persistState\" INTEGER NOT NULL "
      "DEFAULT 1)");
  s.push_back(
      "CREATE TABLE \"AdminMessage\" (\"am_id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"sender\" "
      "TEXT, \"message\" TEXT, \"timestamp\" INTEGER)");
  s.push_back(
      "CREATE TABLE \"Feature\" (\"f_id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"key\" TEXT NOT "
      "NULL, \"numberValue\" INTEGER, \"stringValue\" TEXT, CONSTRAINT \"FeaturekeyUnique\" "
      "UNIQUE (\"key\"))");
  s.push_back(
      "CREATE TABLE \"Annotation\" (\"anno_id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
      "\"anno_mapobj_id\" INTEGER NOT NULL, \"persistState\" INTEGER NOT NULL DEFAULT 1, "
      "\"pinned\" INTEGER, \"bookmarked\" INTEGER, \"note\" TEXT, \"pin_color\" INTEGER, "
      "\"on_hub\" INTEGER, \"lastUpdated\" INTEGER NOT NULL)");
  // The foreign key is declared only: foreign keys are not enforced.
  s.push_back(
      "CREATE TABLE \"DirectUser\" (\"directUserID\" INTEGER, \"directEmail\" TEXT, \"rec_id\" "
      "INTEGER NOT NULL, PRIMARY KEY (\"directUserID\", \"directEmail\", \"rec_id\"), "
      "CONSTRAINT \"DirectUser_Rec\" FOREIGN KEY (\"rec_id\") REFERENCES \"Recommendation\" "
      "(\"id\"))");
  // SQLite treats nulls in a compound key as distinct, so places without a Hub id do not clash
  // here: two rows (null, 12) are both accepted by the key. A compound key is also no alias of the
  // rowid, so Local_MapObj_ID is not numbered automatically and stays null unless the insert gives
  // it.
  s.push_back(
      "CREATE TABLE \"MapObject\" (\"Orvane_ID\" INTEGER, \"Local_MapObj_ID\" INTEGER, "
      "\"Hub_MapObj_ID\" INTEGER, \"MapOBJ_TYPE\" INTEGER NOT NULL, \"OVERLAP_ID\" INTEGER, "
      "\"OBJECT_NAME\" TEXT, \"OBJECT_NAME_EN\" TEXT, \"OBJECT_NAME_DE\" TEXT, "
      "\"OBJECT_NAME_FR\" TEXT, \"OBJECT_NAME_ES\" TEXT, \"OBJECT_NAME_IT\" TEXT, "
      "\"OBJECT_NAME_SEARCH\" TEXT, \"SEARCHTEXTNORM\" TEXT, \"SEARCHTEXTNORM_EN\" TEXT, "
      "\"SEARCHTEXTNORM_DE\" TEXT, \"SEARCHTEXTNORM_FR\" TEXT, \"SEARCHTEXTNORM_ES\" TEXT, "
      "\"SEARCHTEXTNORM_IT\" TEXT, \"OBJ_TYPE\" INTEGER, \"LATITUDE\" REAL, \"LONGITUDE\" REAL, "
      "\"BOUNDARY_ID\" INTEGER, \"TILE_IDS\" BLOB, \"publish\" INTEGER, \"osmExportDate\" REAL, "
      "\"osmDeleted\" INTEGER, \"osmChangeset\" TEXT, \"privateDeleted\" INTEGER, "
      "\"privateAuthor\" INTEGER, \"privateUpdated\" INTEGER, \"createdTimeStamp\" INTEGER, "
      "\"wiki_score\" REAL, \"wiki_avail_en\" INTEGER, \"wiki_avail_de\" INTEGER, "
      "\"wiki_avail_fr\" INTEGER, \"wiki_avail_it\" INTEGER, \"wiki_avail_es\" INTEGER, "
      "\"locationDescription\" TEXT, \"name\" TEXT, \"locationDescription_EN\" TEXT, "
      "\"name_en\" TEXT, \"locationDescription_FR\" TEXT, \"name_fr\" TEXT, "
      "\"locationDescription_DE\" TEXT, \"name_de\" TEXT, \"locationDescription_IT\" TEXT, "
      "\"name_it\" TEXT, \"locationDescription_ES\" TEXT, \"name_es\" TEXT, "
      "\"locationDescriptionGlobal\" TEXT, \"locationDescriptionGlobal_EN\" TEXT, "
      "\"locationDescriptionGlobal_FR\" TEXT, \"locationDescriptionGlobal_DE\" TEXT, "
      "\"locationDescriptionGlobal_ES\" TEXT, \"locationDescriptionGlobal_IT\" TEXT, \"meta\" "
      "BLOB, \"persistState\" INTEGER NOT NULL DEFAULT 1, \"lastUpdated\" INTEGER NOT NULL, "
      "PRIMARY KEY (\"Hub_MapObj_ID\", \"Local_MapObj_ID\"))");
  addColumn("MapObject", "\"customscore\" REAL");
  addColumn("MapObject", "\"uniqueID\" INTEGER");
  s.push_back(
      "CREATE TABLE \"Tag\" (\"tag_id\" INTEGER, \"tagname\" TEXT NOT NULL, PRIMARY KEY "
      "(\"tag_id\"))");
  s.push_back(
      "CREATE TABLE \"Annotation_tag\" (\"Bookmark_id\" INTEGER, \"Tag_id\" INTEGER, PRIMARY "
      "KEY (\"Bookmark_id\", \"Tag_id\"), CONSTRAINT \"bookmark_tag_id\" FOREIGN KEY "
      "(\"Bookmark_id\") REFERENCES \"Bookmark\" (\"id\"), CONSTRAINT \"tag_id\" FOREIGN KEY "
      "(\"Tag_id\") REFERENCES \"Tag\" (\"id\"))");
  s.push_back(
      "CREATE TABLE \"Usage_user2\" (\"timestamp\" TEXT PRIMARY KEY, \"lat\" TEXT, \"lon\" "
      "TEXT, \"duration\" INTEGER DEFAULT 0, \"accUse\" INTEGER DEFAULT 0)");
  s.push_back(
      "CREATE TABLE \"Hub_controller\" (\"id\" INTEGER NOT NULL, \"lastOnline\" INTEGER NOT "
      "NULL, \"lastUpdated\" INTEGER NOT NULL, PRIMARY KEY (\"id\"))");
  // No key and no unique index: storing the same user and map again adds a row, so a writer that
  // wants one has to remove the old row first. TopUser below behaves the same way.
  s.push_back(
      "CREATE TABLE \"RecommendUser\" (\"rec_user_id\" INTEGER NOT NULL, \"rec_user_map_id\" "
      "INTEGER NOT NULL, \"score\" REAL NOT NULL, \"lastUpdated\" INTEGER NOT NULL)");
  s.push_back(
      "CREATE TABLE \"TopUser\" (\"top_user_id\" INTEGER NOT NULL, \"top_map_id\" INTEGER NOT "
      "NULL, \"score\" REAL NOT NULL, \"lastUpdated\" INTEGER NOT NULL)");
  s.push_back(
      "CREATE TABLE \"Notification\" (\"notif_id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
      "\"notif_hub_id\" INTEGER NOT NULL, \"notif_type\" INTEGER NOT NULL, \"notif_status\" "
      "INTEGER NOT NULL, \"notif_message\" TEXT NOT NULL, \"notif_mapobj_id\" INTEGER, "
      "\"notif_text_id\" INTEGER, \"notif_created\" INTEGER NOT NULL)");
  addColumn("Notification", "\"notif_recommendationId\" INTEGER");
  addColumn("Notification", "\"notif_pictureURL\" TEXT");
  addColumn("Notification", "\"notif_Btn1Text\" Text");
  addColumn("Notification", "\"notif_Btn2Text\" Text");
  addColumn("Notification", "\"notif_Btn2URL\" Text");
  addColumn("Notification", "\"notif_userId\" INTEGER");
  addColumn("Notification", "\"picture\" BLOB");
  // SQLite accepts a new NOT NULL column only with a non-null default, because existing rows need
  // a value; those rows read as 0 here.
  addColumn("Notification", "\"notif_persistState\" INTEGER NOT NULL DEFAULT 0");
  // Added without a default, so older rows hold null, which is what the update below looks for: it
  // sets the fixed expiry on type 7 rows that have none and leaves an expiry already stored.
  addColumn("Notification", "\"notif_expires\" INTEGER NULL");
  // 1737469774 is 21 January 2025, 14:29:34 UTC.
  s.push_back(
      "update \"Notification\" set \"notif_expires\" = 1737469774  where notif_expires is null "
      "and notif_type=7  ");

  s.push_back(
      "CREATE TABLE \"Notification_step\" (\"notifstep_id\" INTEGER, \"notifstep_step_id\" "
      "INTEGER NOT NULL, \"notifstep_created\" INTEGER NOT NULL, \"notifstep_persistState\" "
      "INTEGER NOT NULL DEFAULT 0)");
  s.push_back(
      "CREATE TABLE \"lists\" (\"list_id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"list_hub_id\" "
      "INTEGER, \"list_name\" TEXT NOT NULL, \"list_index\" INTEGER NOT NULL, "
      "\"list_defaultID\" INTEGER, \"lastUpdated\" INTEGER NOT NULL, \"persistState\" INTEGER "
      "NOT NULL DEFAULT 1)");
  s.push_back(
      "CREATE TABLE \"list_mapobj\" (\"list_id\" INTEGER NOT NULL, \"list_mapobj_id\" INTEGER "
      "NOT NULL, \"persistState\" INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (\"list_id\", "
      "\"list_mapobj_id\"))");
  s.push_back(
      "CREATE TABLE \"mapObjAttribute\" (\"attr_map_obj_id\" INTEGER NOT NULL PRIMARY KEY, "
      "\"attr_note\" Text, \"attr_color\" INTEGER, \"persistState\" INTEGER NOT NULL DEFAULT "
      "1, \"lastUpdated\" INTEGER NOT NULL)");
  // The defaults of the TEXT columns are written as numbers but SQLite stores them as text, so
  // newFollower reads back as '3', whereas the INTEGER column newsPromotion below gives the number
  // 2.
  s.push_back(
      "CREATE TABLE \"Notification_Setting\" (\"notif_set_id\" INTEGER PRIMARY KEY "
      "AUTOINCREMENT, \"newFollower\" TEXT NOT NULL DEFAULT 3, \"ratingAgree\" TEXT NOT NULL "
      "DEFAULT 3, \"fbJoined\" TEXT NOT NULL DEFAULT 3, \"twJoined\" TEXT NOT NULL DEFAULT 3, "
      "\"newsLetter\" TEXT NOT NULL DEFAULT 0, \"persistState\" INTEGER NOT NULL DEFAULT 1, "
      "\"lastUpdated\" INTEGER NOT NULL)");
  addColumn("Notification_Setting", "\"newsPromotion\" INTEGER NOT NULL DEFAULT 2");
  addColumn("Notification_Setting", "\"likePhoto\" TEXT NOT NULL DEFAULT 3");
  s.push_back(
      "CREATE TABLE \"freeAppADay\" (\"startTime\" INTEGER NOT NULL, \"endTime\" INTEGER NOT "
      "NULL)");
  addColumn("freeAppADay", "\"startinstallationDate\" INTEGER NULL");
  addColumn("freeAppADay", "\"endInstallationDate\" INTEGER NULL");
  s.push_back(
      "CREATE TABLE \"thirdPartyPromo\" (\"promostartTime\" INTEGER NOT NULL, "
      "\"promoendTime\" INTEGER NOT NULL, \"promotype\" INTEGER NOT NULL)");
  addColumn("thirdPartyPromo", "\"promostartInstallationDate\" INTEGER NULL");
  addColumn("thirdPartyPromo", "\"promoendInstallationDate\" INTEGER NULL");

  // Stops the same local id from being stored twice at one position. Column names ignore case in
  // SQLite, so latitude means LATITUDE, and a null in one of the three columns makes the row
  // distinct. If existing rows already clash, the creation fails and the batch goes on without the
  // index.
  s.push_back(
      "CREATE UNIQUE INDEX IF NOT EXISTS \"mapobj_index\" ON \"MapObject\" (\"Local_MapObj_ID\", "
      "\"latitude\", \"longitude\")");
  s.push_back("CREATE INDEX IF NOT EXISTS \"user_temp_index\" ON \"User\" (\"temporary\")");
  // author_id comes first, so the index serves searches by author, alone or with a place, but a
  // search by place alone gains little from it.
  s.push_back(
      "CREATE INDEX IF NOT EXISTS \"recommendation_index\" ON \"Recommendation\" "
      "(\"author_id\", \"mapobj_id\")");
  // The key of FollowingUser is followedUserID, so this index is what lets the update of temporary
  // below find rows by user_id without reading the whole table per user.
  s.push_back("CREATE INDEX IF NOT EXISTS \"idxfollowingUser\" ON \"FollowingUser\" (\"user_id\")");
  s.push_back(
      "CREATE INDEX IF NOT EXISTS \"idxMapobjLocationDescriptionGlobal\" ON \"MapObject\" "
      "(\"locationDescriptionGlobal\")");
  // Places are found by their catalogue and unique ids and pins by their
  // place at every write of a change set: without these a sync of n records
  // reads the tables n times.
  s.push_back("CREATE INDEX IF NOT EXISTS \"idxMapobjOrvaneID\" ON \"MapObject\" (\"Orvane_ID\")");
  s.push_back("CREATE INDEX IF NOT EXISTS \"idxMapobjUniqueID\" ON \"MapObject\" (\"uniqueID\")");
  s.push_back(
      "CREATE INDEX IF NOT EXISTS \"idxAnnotationMapobj\" ON \"Annotation\" "
      "(\"anno_mapobj_id\")");
  // Ratings are found by their Hub id and agreements by the rating they agree
  // with: the ratings' visibility condition looks up both for every rating,
  // which without these reads the table once per rating.
  s.push_back(
      "CREATE INDEX IF NOT EXISTS \"idxRecommendationHubID\" ON \"Recommendation\" "
      "(\"hub_id\")");
  s.push_back(
      "CREATE INDEX IF NOT EXISTS \"idxRecommendationAgreed\" ON \"Recommendation\" "
      "(\"recommendationID\")");
  // A Hub list is stored element by element, each looked up by its Hub id
  // first (users, places, notifications): without these a list of n elements
  // reads the table n times.
  s.push_back("CREATE INDEX IF NOT EXISTS \"idxUserHubID\" ON \"User\" (\"user_hub_id\")");
  s.push_back("CREATE INDEX IF NOT EXISTS \"idxMapobjHubID\" ON \"MapObject\" (\"Hub_MapObj_ID\")");
  s.push_back(
      "CREATE INDEX IF NOT EXISTS \"idxNotificationHubID\" ON \"Notification\" "
      "(\"notif_hub_id\")");

  // IS NOT also matches null, which <> would skip, so a null temporary becomes 0 as well. For
  // example, self 1 with temporary null gives 0, and so does a user with temporary 1 whose user_id
  // is in FollowingUser; others keep their value. Once set, the row no longer matches, so a repeat
  // writes nothing.
  s.push_back(
      "update user set temporary=0 where temporary is not 0 and (self=1 or exists (select "
      "user_id from followinguser f where f.user_id=user.user_id));");

  s.push_back(
      "CREATE TABLE \"RDC\" (\"rid\" INTEGER NOT NULL, \"d\" INTEGER NULL, \"t\" INTEGER NOT "
      "NULL, \"persistState\" INTEGER NOT NULL DEFAULT 1, \"ts\" INTEGER NOT NULL)");
  s.push_back(
      "CREATE TABLE \"MDC\" (\"orvaneID\" INTEGER NULL, \"uniqueID\" INTEGER NULL, \"d\" "
      "INTEGER NULL, \"t\" INTEGER NOT NULL, \"st\" TEXT NULL, \"persistState\" INTEGER NOT "
      "NULL DEFAULT 1, \"ts\" INTEGER NOT NULL)");
  s.push_back(
      "CREATE TABLE \"poi_image\" (\"poiimageid\" INTEGER PRIMARY KEY AUTOINCREMENT, "
      "\"poiimageorvaneid\" INTEGER NULL, \"poiimageuniqueid\" INTEGER NULL, \"poifilename\" "
      "TEXT NULL, \"poilocalmapobjid\" TEXT NULL, \"poi_image_persistState\" INTEGER NOT NULL "
      "DEFAULT 1)");
  addColumn("poi_image", "\"poiimagehubid\" INTEGER NULL");
  addColumn("poi_image", "\"poicreationdate\" INTEGER NULL");
  addColumn("poi_image", "\"poinumberofLikes\" INTEGER NULL");
  addColumn("poi_image", "\"poilikedbymyself\" INTEGER NULL");
  addColumn("poi_image", "\"poiUserId\" INTEGER NULL");
  addColumn("poi_image", "\"poihubcreatedOn\" INTEGER NULL");
  addColumn("poi_image", "\"poiPreviewURL\" INTEGER NULL");
  addColumn("poi_image", "\"poiLargeURL\" INTEGER NULL");
  addColumn("poi_image", "\"isTopImage\" INTEGER NOT NULL DEFAULT 0");
  // Photos are found by their file name and Hub id at every element of a
  // photo list.
  s.push_back(
      "CREATE INDEX IF NOT EXISTS \"idxPoiImageFileName\" ON \"poi_image\" (\"poifilename\")");
  s.push_back(
      "CREATE INDEX IF NOT EXISTS \"idxPoiImageHubID\" ON \"poi_image\" (\"poiimagehubid\")");
  // The key has to be given by the writer: left out, SQLite would number the row itself instead of
  // refusing it, and the report could point at the wrong image.
  s.push_back(
      "CREATE TABLE \"ReportAbuseImage\" (\"poi_abuse_imagehubid\" INTEGER PRIMARY KEY "
      "AUTOINCREMENT, \"poi_abuse_image_persistState\" INTEGER NOT NULL DEFAULT 1)");
  // Keyed by the place alone, so a place has one row across the maps, and storing it for a second
  // dm_mapID conflicts with the first.
  s.push_back(
      "CREATE TABLE \"DiscoveryMapObject\" (\"dm_uniqueID\" INTEGER PRIMARY KEY, "
      "\"dm_imageId\" INTEGER NOT NULL, \"dm_orderindex\" REAL NOT NULL, "
      "\"dm_recommendationId\" INTEGER, \"dm_recommendationMessage\" INTEGER, \"dm_username\" "
      "INTEGER, \"dm_mapID\" INTEGER NOT NULL)");
  s.push_back(
      "CREATE TABLE \"DiscoveryMap\" (\"dm_urlPreview\" TEXT, \"dm_urlLarge\" TEXT, "
      "\"dm_mapID\" INTEGER PRIMARY KEY)");
  s.push_back(
      "CREATE TABLE \"EventName\" (\"ev_uuid\" TEXT NOT NULL PRIMARY KEY, \"ev_name\" INTEGER "
      "NOT NULL, \"ev_created\" INTEGER NOT NULL, \"ev_persistState\" INTEGER NOT NULL DEFAULT "
      "0)");
  // The last statement is the one whose failure runStartupBatch logs. On an existing database this
  // creation fails, giving one line about the table at each start; a statement appended after it
  // would take over that role.
  s.push_back(
      "CREATE TABLE \"EventProperties\" (\"ep_uuid\" TEXT NOT NULL, \"ep_name\" TEXT NOT NULL, "
      "\"ep_valueInteger\" INTEGER NULL, \"ep_valueString\" TEXT NULL, \"ep_persistState\" "
      "INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (\"ep_uuid\", \"ep_name\"))");
  return s;
}

// Abuse reports were once keyed by the reported object's local id alone, so
// that a rating's and a user's report of the same local id shared one row:
// such a table is made again keyed by (id, type), keeping its rows. False
// when a statement failed.
bool keyReportsByKind(base::Database& db) {
  const auto typeKey =
      db.queryInt64("select pk from pragma_table_info('ReportAbuse') where name='type'");
  if (!typeKey || *typeKey != 0) return true;
  // The chain stops at the first failure, so the old table is dropped only after its rows were
  // copied. A null type becomes 0 and rows without an id are left out, as the new columns refuse
  // null; of rows sharing an id and type, the one read last stays.
  return db.update(
             "CREATE TABLE \"ReportAbuse_byKind\" (\"ra_id\" INTEGER NOT NULL, \"type\" INTEGER "
             "NOT NULL DEFAULT 0, \"persistState\" INTEGER NOT NULL DEFAULT 1, PRIMARY KEY "
             "(\"ra_id\", \"type\"))") &&
         db.update(
             "INSERT OR REPLACE INTO \"ReportAbuse_byKind\" (ra_id, type, persistState) SELECT "
             "ra_id, ifnull(type, 0), persistState FROM \"ReportAbuse\" WHERE ra_id IS NOT NULL") &&
         db.update("DROP TABLE \"ReportAbuse\"") &&
         db.update("ALTER TABLE \"ReportAbuse_byKind\" RENAME TO \"ReportAbuse\"");
}

}  // namespace

const std::vector<std::string>& ORVHubDatabaseSchema::startupStatements() {
  // Built at the first call, which C++ runs once even when several threads arrive together, and
  // kept to the end of the program, so the returned reference stays valid.
  static const std::vector<std::string> statements = makeStatements();
  return statements;
}

void ORVHubDatabaseSchema::runStartupBatch(base::Database& db) {
  const bool logged = db.logsErrors();
  // Creations repeated at later starts fail as expected, and logging them would bury real errors.
  db.setLogsErrors(false);
  // One transaction: a statement that fails is undone alone, and the batch
  // costs one write to disk instead of one per statement.
  const bool transaction = db.beginTransaction();
  // Overwritten on each pass, so after the loop it tells about the final statement alone: an
  // earlier failure followed by a success leaves false.
  bool lastFailed = false;
  std::string lastError;
  for (const std::string& sql : startupStatements()) {
    lastFailed = !db.update(sql);
    if (lastFailed) lastError = db.lastErrorMessage();
  }
  // Comes after the loop, when ReportAbuse exists, and before the commit, so the copy, drop and
  // rename reach the disk together.
  if (!keyReportsByKind(db)) {
    base::logError("hub") << "the abuse reports could not be keyed by kind: "
                          << db.lastErrorMessage();
  }
  // If the transaction could not begin, there is nothing to commit here. A failed commit is rolled
  // back so that the connection is not left inside an open transaction.
  if (transaction && !db.commit()) db.rollback();
  db.setLogsErrors(logged);
  if (lastFailed) base::logInfo("hub") << lastError;
}
