/*
 * Copies the tables of one device's store into plain vectors, so that the test can compare them
 * without SQL. readStore opens the file read-only, reads one table after another, then the stored
 * time stamp and, when asked, the integrity check. A failed open or a failed table read is told
 * through the error field, so a caller has to look there before it uses the rows. The two lookups
 * search the copied rows and no longer touch the database.
 */
#include "hub/multidevice/StoreSnapshot.h"

#include "platform/base/Database.h"

namespace multidevice {

// Searches the rows one by one and gives null for an unknown id. The pointer leads into `places`,
// so it holds only while the snapshot lives and that vector stays unchanged.
const StoreSnapshot::Place* StoreSnapshot::place(std::int64_t localId) const {
  for (const auto& row : places) {
    if (row.localId == localId) return &row;
  }
  return nullptr;
}

const StoreSnapshot::List* StoreSnapshot::list(std::int64_t localId) const {
  for (const auto& row : lists) {
    if (row.localId == localId) return &row;
  }
  return nullptr;
}

StoreSnapshot readStore(const std::string& path, bool checkIntegrity) {
  StoreSnapshot store;
  base::Database db;
  // A store that does not open comes back with empty vectors and no time stamp; only the error is
  // set.
  if (!db.open(path, base::OpenMode::ReadOnly)) {
    store.error = "cannot open " + path;
    return store;
  }
  db.setBusyTimeout(30000);
  // Gathers the outcome of the table reads. One failed table does not stop the next ones, so a
  // snapshot with an error may still hold part of the rows.
  bool failed = false;
  {
    auto rows = db.query(
        "select Local_MapObj_ID, Hub_MapObj_ID, UniqueID, Orvane_ID, LATITUDE, LONGITUDE, "
        "OBJECT_NAME, persistState from MapObject order by Local_MapObj_ID");
    while (rows.next()) {
      store.places.push_back({rows.int64Value("Local_MapObj_ID"), rows.getInt64("Hub_MapObj_ID"),
                              rows.getInt64("UniqueID"), rows.getInt64("Orvane_ID"),
                              rows.doubleValue("LATITUDE"), rows.doubleValue("LONGITUDE"),
                              rows.textValue("OBJECT_NAME"), rows.intValue("persistState")});
    }
    // Asked after the loop, since a read can also break off partway through the rows.
    failed |= rows.failed();
  }
  {
    auto rows = db.query(
        "select anno_mapobj_id, pinned, bookmarked, persistState from Annotation "
        "order by anno_mapobj_id");
    while (rows.next()) {
      // Just the value 1 counts as set; a 0 or any other number reads as false.
      store.annotations.push_back(
          {rows.int64Value("anno_mapobj_id"), rows.int64Value("pinned") == 1,
           rows.int64Value("bookmarked") == 1, rows.intValue("persistState")});
    }
    failed |= rows.failed();
  }
  {
    auto rows = db.query(
        "select attr_map_obj_id, attr_note, attr_color, persistState from mapObjAttribute "
        "order by attr_map_obj_id");
    while (rows.next()) {
      store.attributes.push_back({rows.int64Value("attr_map_obj_id"), rows.getText("attr_note"),
                                  rows.getInt64("attr_color"), rows.intValue("persistState")});
    }
    failed |= rows.failed();
  }
  {
    auto rows = db.query(
        "select list_id, list_hub_id, list_name, list_defaultID, persistState from lists "
        "order by list_id");
    while (rows.next()) {
      store.lists.push_back({rows.int64Value("list_id"), rows.getInt64("list_hub_id"),
                             rows.getText("list_name"), rows.getInt64("list_defaultID"),
                             rows.intValue("persistState")});
    }
    failed |= rows.failed();
  }
  {
    auto rows = db.query(
        "select list_id, list_mapobj_id, persistState from list_mapobj "
        "order by list_id, list_mapobj_id");
    while (rows.next()) {
      store.memberships.push_back({rows.int64Value("list_id"), rows.int64Value("list_mapobj_id"),
                                   rows.intValue("persistState")});
    }
    failed |= rows.failed();
  }
  {
    auto rows = db.query(
        "select r_id, hub_id, mapobj_id, rating, persistState from Recommendation order by r_id");
    while (rows.next()) {
      store.ratings.push_back({rows.int64Value("r_id"), rows.getInt64("hub_id"),
                               rows.int64Value("mapobj_id"), rows.int64Value("rating"),
                               rows.intValue("persistState")});
    }
    failed |= rows.failed();
  }
  {
    auto rows = db.query(
        "select poifilename, poilocalmapobjid, poi_image_persistState from poi_image "
        "order by poiimageid");
    while (rows.next()) {
      store.photos.push_back({rows.textValue("poifilename"), rows.int64Value("poilocalmapobjid"),
                              rows.intValue("poi_image_persistState")});
    }
    failed |= rows.failed();
  }
  {
    auto rows =
        db.query("select followedUserID, persistState from FollowingUser order by followedUserID");
    while (rows.next()) {
      store.follows.push_back({rows.int64Value("followedUserID"), rows.intValue("persistState")});
    }
    failed |= rows.failed();
  }
  store.timeStamp = db.queryInt64("select lastOnline from Hub_controller where id=1");
  if (failed) store.error = "cannot read the saved places of " + path;
  if (checkIntegrity) {
    auto rows = db.query("PRAGMA integrity_check");
    while (rows.next()) {
      // A damaged file can answer with several rows, which are joined: "a" and "b" become "a; b".
      // A sound one answers with the single row "ok".
      store.integrity += (store.integrity.empty() ? "" : "; ") + rows.textValue("integrity_check");
    }
  }
  return store;
}

}  // namespace multidevice
