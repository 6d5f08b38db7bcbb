/*
 * Remembers what a push sent, row by row, and afterwards changes only those rows that still look
 * as they were sent. The record methods store each row's state and a text made of its values in
 * rows_; keepsLocal and mark later compare the database with that snapshot, the first to protect
 * local edits from the Hub's reply, the second to put rows in sync. Recording therefore has to
 * come before the push, and marking after its success. Usage data has its own path at the end:
 * sent amounts are subtracted and sent records deleted by identity.
 */
#include "hub/sync/ORVHubSyncMarks.h"

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubTransaction.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVHubRecord.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"

namespace {

constexpr const char* kMarksLog = "ORVHubSentRows";

// Per table: the row's key condition, the values a push sends from the row
// (quoted, so that the comparison is exact whatever their types) and what
// else the mark clears. Hub ids are left out: the reply's acknowledgements
// write them before the marks run.
struct TableText {
  // The parts are pasted into SQL as they stand, so they must remain fixed text from this file;
  // keys, states and sent values are bound as parameters instead.
  const char* table;
  const char* key;
  const char* values;
  // Appended directly after "persistState=0", hence the leading comma in an entry that is not
  // empty.
  const char* alsoSet;
};

const TableText& textOf(ORVHubSentRows::Table table) {
  // The entries stand in the order of the enum Table, because the enum value is the index. A new
  // table needs its entry at the same position. quote() turns a null into the word NULL, so one
  // null column does not make the whole joined text null: pinned 1 with bookmarked null gives
  // 1|NULL. Membership and Follow have a constant instead of values, so for them the state alone
  // shows a change.
  static const TableText kTexts[] = {
      {"MapObject", "Local_MapObj_ID=?",
       "quote(OBJECT_NAME)||'|'||quote(name)||'|'||quote(LATITUDE)||'|'||quote(LONGITUDE)||'|'||"
       "quote(MapOBJ_TYPE)||'|'||quote(publish)||'|'||quote(privateDeleted)||'|'||"
       "quote(osmDeleted)||'|'||quote(meta)||'|'||quote(locationDescription)",
       ", osmChangeset=null"},
      {"Annotation", "anno_id=?", "quote(pinned)||'|'||quote(bookmarked)", ""},
      {"mapObjAttribute", "attr_map_obj_id=?", "quote(attr_note)||'|'||quote(attr_color)", ""},
      {"lists", "list_id=?", "quote(list_name)||'|'||quote(list_index)||'|'||quote(list_defaultID)",
       ""},
      {"list_mapobj", "list_id=? and list_mapobj_id=?", "''", ""},
      {"FollowingUser", "followedUserID=?", "''", ""},
  };
  return kTexts[static_cast<int>(table)];
}

// The parts must come in the order of the placeholders in the table's key condition: for a
// membership the list id first, then the place's id.
base::SqlArgs argsOf(const std::vector<std::int64_t>& key) {
  base::SqlArgs args;
  for (std::int64_t part : key) args.emplace_back(static_cast<long long>(part));
  return args;
}

// The state and the sent values of one row as they stand, or nothing when
// there is no such row.
std::optional<std::pair<std::int64_t, std::string>> rowNow(base::Database& db,
                                                           ORVHubSentRows::Table table,
                                                           const std::vector<std::int64_t>& key) {
  const TableText& text = textOf(table);
  auto rows = db.query(std::string("select persistState, ") + text.values + " as sentValues from " +
                           text.table + " where " + text.key,
                       argsOf(key));
  if (!rows.next()) return std::nullopt;
  return std::make_pair(rows.int64Value("persistState"), rows.textValue("sentValues"));
}

// The id in the first column of the first row `sql` finds.
std::optional<std::int64_t> firstId(base::Database& db, const char* sql, base::SqlArgs args) {
  auto rows = db.query(sql, args);
  if (!rows.next()) return std::nullopt;
  return rows.getInt64(0);
}

}  // namespace

// Takes the snapshot from the database row and not from the object in the push list. A row that no
// longer exists is not recorded, and recording the same key again replaces the earlier snapshot.
void ORVHubSentRows::record(base::Database& db, Table table, std::vector<std::int64_t> key) {
  auto now = rowNow(db, table, key);
  if (!now) return;
  rows_.insert_or_assign(Key{table, std::move(key)}, Sent{now->first, std::move(now->second)});
}

bool ORVHubSentRows::keepsLocal(base::Database& db, Table table,
                                const std::vector<std::int64_t>& key) const {
  const auto now = rowNow(db, table, key);
  // A missing row or one in sync has no unsent edit to lose, so the Hub's entry may be written.
  if (!now || now->first == ORVHubRecord::kStateInSync) return false;
  const auto sent = rows_.find(Key{table, key});
  // Unsynced but never recorded: the change came after the push lists were read, or was not part
  // of them, and the Hub does not know it yet.
  if (sent == rows_.end()) return true;
  // Example: an attribute row is sent in state 1 with note 'a' and no colour, recorded as
  // 'a'|NULL. If the user changes the note to 'b' meanwhile, the row now reads 'b'|NULL and is
  // kept. Untouched, both parts match and the Hub's entry is taken.
  return sent->second.state != now->first || sent->second.values != now->second;
}

bool ORVHubSentRows::keepsLocalAnnotation(base::Database& db, std::int64_t placeId) const {
  const auto annotation =
      firstId(db, "select anno_id from Annotation where anno_mapobj_id=?", {placeId});
  // A place without an annotation row has nothing to protect, so the answer is false.
  return annotation && keepsLocal(db, Table::Annotation, {*annotation});
}

bool ORVHubSentRows::keepsLocalList(base::Database& db, std::int64_t hubId,
                                    std::optional<std::int32_t> defaultId) const {
  // The row a list entry from the Hub is written to (see ORVHubList's write).
  const auto list = firstId(db, "select list_id from Lists where list_defaultID=? or list_hub_id=?",
                            {defaultId, hubId});
  return list && keepsLocal(db, Table::List, {*list});
}

bool ORVHubSentRows::keepsLocalPlace(base::Database& db, const ORVGenericMapObject& place) const {
  std::optional<std::int64_t> localId = place.localMapObjectId();
  if (!localId && place.orvaneId()) {
    // The unique id is tried only for a place without an orvaneId. If the orvaneId finds no row,
    // the search goes straight on to the Hub id below.
    localId =
        firstId(db, "select Local_MapObj_ID from MapObject where orvane_id=?", {*place.orvaneId()});
  } else if (!localId && place.uniqueId()) {
    localId =
        firstId(db, "select Local_MapObj_ID from MapObject where uniqueID=?", {*place.uniqueId()});
  }
  if (!localId && place.hubMapObjectId()) {
    localId = firstId(db, "select Local_MapObj_ID from MapObject where Hub_MapObj_ID=?",
                      {*place.hubMapObjectId()});
  }
  // No local row by any of these ids means the place is new here, and the Hub's entry is taken.
  return localId && keepsLocal(db, Table::Place, {*localId});
}

void ORVHubSentRows::recordPlaces(base::Database& db,
                                  const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) {
  for (const auto& place : places) {
    // Without a local id there is no key to find the row again, so the entry is skipped. The other
    // record methods for shared pointers do the same.
    if (place && place->localMapObjectId()) {
      record(db, Table::Place, {*place->localMapObjectId()});
    }
  }
}

void ORVHubSentRows::recordAnnotations(
    base::Database& db, const std::vector<std::shared_ptr<ORVMapObjectAnnotation>>& annotations) {
  for (const auto& annotation : annotations) {
    if (annotation && annotation->id()) record(db, Table::Annotation, {*annotation->id()});
  }
}

void ORVHubSentRows::recordAttributes(
    base::Database& db, const std::vector<std::shared_ptr<ORVHubMapObjAttributes>>& attributes) {
  for (const auto& record : attributes) {
    // The loop variable hides the method of the same name, so the call needs this->.
    if (record && record->id()) this->record(db, Table::Attribute, {*record->id()});
  }
}

void ORVHubSentRows::recordLists(base::Database& db,
                                 const std::vector<std::shared_ptr<ORVHubList>>& lists) {
  for (const auto& list : lists) {
    if (list && list->id()) record(db, Table::List, {*list->id()});
  }
}

void ORVHubSentRows::recordMemberships(
    base::Database& db, const std::vector<std::shared_ptr<ORVHubListMapObj>>& memberships) {
  for (const auto& membership : memberships) {
    // Both halves form the key; with one missing, the row could not be identified.
    if (membership && membership->listID() && membership->mapObjID()) {
      record(db, Table::Membership, {*membership->listID(), *membership->mapObjID()});
    }
  }
}

void ORVHubSentRows::recordFollows(base::Database& db,
                                   const std::vector<ORVHubFollowingUser>& follows) {
  for (const ORVHubFollowingUser& follow : follows) {
    record(db, Table::Follow, {follow.followingUserID});
  }
}

std::vector<ORVHubFollowingUser> ORVHubSentRows::followPushList(base::Database& db, bool onlyNew) {
  std::vector<ORVHubFollowingUser> follows;
  auto rows = db.query(onlyNew ? "select followedUserID, persistState from FollowingUser where "
                                 "persistState=1 order by followedUserID"
                               : "select followedUserID, persistState from FollowingUser where "
                                 "persistState in (1, 2) order by followedUserID");
  while (rows.next()) {
    // The state travels with the id, so that the caller can tell a new follow (1) from an unfollow
    // (2).
    follows.push_back({rows.int64Value("followedUserID"),
                       static_cast<std::int32_t>(rows.int64Value("persistState"))});
  }
  return follows;
}

void ORVHubSentRows::mark(Table table) const {
  const TableText& text = textOf(table);
  // For Annotation this gives: update Annotation set persistState=0 where anno_id=? and
  // persistState=? and (the quoted values) is ?. Test and change are one statement, so no edit can
  // slip in between them.
  const std::string sql = std::string("update ") + text.table + " set persistState=0" +
                          text.alsoSet + " where " + text.key + " and persistState=? and (" +
                          text.values + ") is ?";
  int kept = 0;
  // kept is counted inside the block and read after it, which relies on inDatabase finishing the
  // block before it returns.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // One transaction for the table's marks: one disk sync instead of one per
    // row. Should it fail, no row is marked and all go out again next time.
    ORVHubTransaction transaction(db);
    for (const auto& [key, sent] : rows_) {
      // rows_ holds the rows of all tables together; the others wait for their own mark.
      if (key.first != table) continue;
      if (sent.state == ORVHubRecord::kStateDeleted) {
        // A deletion stays until the Hub's deletion arrives: marked in sync, a
        // deleted list or membership would come back. No deletion of a
        // follow ever comes back, and a follow row in sync means "followed":
        // the accepted unfollow itself ends the row.
        if (table == Table::Follow) {
          // The state is part of the condition: if the user follows again while the unfollow is
          // being pushed, the row is no longer in state 2 and survives.
          db.update("delete from FollowingUser where followedUserID=? and persistState=?",
                    {key.second.front(), ORVHubRecord::kStateDeleted});
        }
        continue;
      }
      // The order of the arguments follows the statement: key parts, then state, then values.
      base::SqlArgs args = argsOf(key.second);
      args.emplace_back(static_cast<long long>(sent.state));
      args.emplace_back(sent.values);
      // A statement that ran but changed no row means the row was edited or removed since it was
      // recorded. changes() refers to the latest statement, so it has to be read before another
      // one runs. A failed update is not counted.
      if (db.update(sql, args) && db.changes() == 0) ++kept;
    }
    if (transaction.began() && !transaction.commit()) {
      base::logError(kMarksLog) << "the marks of " << text.table
                                << " were not stored; the rows go out again next time";
    }
  });
  if (kept > 0) {
    base::logInfo(kMarksLog) << kept << " rows of " << text.table
                             << " changed while they were pushed; they go out next time";
  }
}

void ORVHubSentRows::markAll() const {
  // Each table is marked in its own transaction, so a failure in one does not undo the marks of
  // the others.
  for (Table table : {Table::Place, Table::Follow, Table::Annotation, Table::List,
                      Table::Membership, Table::Attribute}) {
    mark(table);
  }
}

void setUsageUserToUnchanged(const ORVUsageRowsRead& rows) {
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // One transaction: one disk sync; should it fail, nothing is cleared and
    // the rows go again (the Hub adds days up, and taps are records of their own).
    ORVHubTransaction transaction(db);
    for (const ORVUsageRowsRead::Day& day : rows.days) {
      // Subtracting keeps what was added during the upload: with 120 seconds sent and 150 now in
      // the row, 30 remain for the next upload. A null counts as 0.
      db.update(
          "update Usage_user2 set duration=coalesce(duration,0)-?, accUse=coalesce(accUse,0)-? "
          "where timestamp=?",
          {day.duration, day.accUse, day.timestamp});
      // Has to follow the subtraction. Both counters must be used up: a day with 0 seconds left
      // but one new opening stays.
      db.update(
          "delete from Usage_user2 where timestamp=? and coalesce(duration,0)<=0 and "
          "coalesce(accUse,0)<=0",
          {day.timestamp});
    }
    const std::pair<const char*, const std::vector<std::int64_t>*> byRowid[] = {
        {"delete from MDC where rowid=?", &rows.mapObjectRows},
        {"delete from RDC where rowid=?", &rows.ratingRows},
        {"delete from Notification_step where rowid=?", &rows.stepRows},
    };
    for (const auto& [sql, ids] : byRowid) {
      for (const std::int64_t id : *ids) db.update(sql, {id});
    }
    // An event and its properties share the uuid and go in the same transaction, so neither is
    // left behind without the other.
    for (const std::string& uuid : rows.eventUuids) {
      db.update("delete from EventName where ev_uuid=?", {uuid});
      db.update("delete from EventProperties where ep_uuid=?", {uuid});
    }
    if (transaction.began() && !transaction.commit()) {
      base::logError(kMarksLog) << "the sent usage was not cleared; it goes again next time";
    }
  });
}
