/*
 * Keeps the user's place lists as records in the Hub database, together with the memberships that
 * tie places to lists. A list changes in memory first, and its setters mark it as changed;
 * persisting then picks a delete, a Hub id update, an insert or a full update. Memberships skip
 * that path and are written by direct statements that need the local ids of both sides. The
 * classes at the end read back the rows whose state marks them as still to be sent to the Hub.
 */
#include "userdata/ORVHubList.h"

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSQLColumns.h"
#include "places/ORVHubSyncRequests.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "userdata/ORVUserDataServices.h"

namespace {

// Runs one membership statement in the Hub database queue.
bool executeMembership(const std::string& sql, const base::SqlArgs& args) {
  return ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(sql, args);
}

}  // namespace

ORVHubList::ORVHubList() = default;

std::shared_ptr<ORVHubList> ORVHubList::create() {
  auto list = std::make_shared<ORVHubList>();
  list->setDelay(0);
  // The record has no local id yet; it gets one when persisting inserts its row.
  list->storeCurrentState(kStateNew);
  return list;
}

std::shared_ptr<ORVHubList> ORVHubList::initWithBookmarkDefaultList() {
  auto list = create();
  // Written to the field directly, because setDefaultID would also call for the changed state on a
  // list that is still new.
  list->defaultID_ = kBookmarkListId;
  return list;
}

std::shared_ptr<ORVHubList> ORVHubList::initWithResultSet(const base::ResultSet& row) {
  auto list = std::make_shared<ORVHubList>();
  list->setDelay(0);
  list->setValuesFromResultSet(row);
  return list;
}

std::shared_ptr<ORVHubList> ORVHubList::initWithValuesNameDefaultIDIndex(
    std::optional<std::int64_t> hubId, std::optional<std::string> name,
    std::optional<std::int32_t> defaultID, std::optional<std::int32_t> index) {
  auto list = std::make_shared<ORVHubList>();
  // The flag is up while the fields are filled, since setName would otherwise ask for a push to
  // the Hub for values that are no edit by the user.
  list->setPersisted(true);
  list->setHubID(hubId);
  list->setName(std::move(name));
  list->setDefaultID(defaultID);
  list->setIndex(index);
  list->setPersisted(false);
  return list;
}

std::shared_ptr<ORVHubList> ORVHubList::initWithHubAndLocalIDLocalID(std::int64_t hubId,
                                                                     std::int64_t localId) {
  auto list = std::make_shared<ORVHubList>();
  list->setHubID(hubId);
  list->setId(localId);
  return list;
}

// --- Fields ---------------------------------------------------------------------------

void ORVHubList::setName(std::optional<std::string> name) {
  // Setting the same name again is no change: it neither marks the record nor triggers a push.
  if (name == name_) return;
  name_ = std::move(name);
  setCurrentState(kStateChanged);
  if (!persisted()) ORVPlaceServices::syncRequests()->forcedAsyncPushToHub();
}

void ORVHubList::setIndex(std::optional<std::int32_t> index) {
  if (index == index_) return;
  index_ = index;
  setCurrentState(kStateChanged);
}

void ORVHubList::setDefaultID(std::optional<std::int32_t> defaultID) {
  if (defaultID == defaultID_) return;
  defaultID_ = defaultID;
  setCurrentState(kStateChanged);
}

void ORVHubList::deleteList() {
  setCurrentState(kStateDeleted);
}

bool ORVHubList::isDefaultList() const {
  const auto value = defaultID_.value_or(0);
  return value == kBookmarkListId || value == kSecondDefaultListId;
}

// Apart from being the same object, only the local id counts. Two records with the same Hub id but
// no local id are not equal.
bool ORVHubList::isEqual(const ORVHubList& other) const {
  if (&other == this) return true;
  // Two records that are not yet rows are different lists.
  const auto mine = id();
  const auto theirs = other.id();
  return mine && theirs && *mine == *theirs;
}

std::string ORVHubList::description() const {
  return "Name: " + name_.value_or("(null)") + ", count: " + std::to_string(numberOfItems_) + " ";
}

// --- Memberships ------------------------------------------------------------------------

void ORVHubList::addMapObject(ORVMapObject& place) {
  // A membership is keyed by the place's local id, so a place without one is stored first and its
  // id is read again below. If it still has none, no membership is written.
  if (!place.localMapObjectId()) {
    ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelStoreInBackupDB(
        place, false, false);
  }
  addMapObjectByIDState(place.localMapObjectId(), std::nullopt);
}

bool ORVHubList::addMapObjectByIDState(std::optional<std::int64_t> placeId,
                                       std::optional<std::int32_t> state) {
  if (!placeId || !id()) return false;
  // A caller that gives no state gets a new membership, stored as kStateNew.
  return executeMembership(
      "Insert or replace into list_mapobj (list_id, list_mapobj_id,persistState) values (?,?,?)",
      {id(), *placeId, state.value_or(kStateNew)});
}

void ORVHubList::removeMapObject(ORVMapObject& place) {
  removeMapObjectByID(place.localMapObjectId());
}

bool ORVHubList::removeMapObjectByID(std::optional<std::int64_t> placeId) {
  if (!placeId || !id()) return false;
  // The row stays and is marked as deleted, so the removal can still be sent to the Hub;
  // deleteMapObjectByID is what takes the row out.
  return executeMembership(
      "Insert or replace into list_mapobj (list_id, list_mapobj_id,persistState) values (?,?,?)",
      {id(), *placeId, kStateDeleted});
}

bool ORVHubList::deleteMapObjectByID(std::optional<std::int64_t> placeId) {
  if (!placeId || !id()) return false;
  return executeMembership("delete from list_mapobj where list_id=? and list_mapobj_id=?",
                           {id(), *placeId});
}

// --- Record --------------------------------------------------------------------------------

int ORVHubList::persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                               int lastDBCommand) {
  // The order of the branches matters: deletion comes first, then the update of the Hub id alone,
  // and only then the lookup that decides between insert and update. A deleted state counts only
  // in delete mode; without it the state is written to the row like any other.
  if (lastDBCommand == kPersistDeleted || (deleteMode && currentState() == kStateDeleted)) {
    // The record may know only its default id or Hub id; reading the row supplies the local id
    // that both deletes need. Without a row and without an id there is nothing to delete, and that
    // also counts as deleted.
    refresh(db);
    if (const auto local = id()) {
      // Its memberships go with it: without the list's Hub id they could
      // never be sent, and would wait as unsent changes for good.
      if (!db.update("Delete from list_mapobj where list_id=?", {*local}) ||
          !db.update("Delete from Lists where list_id=?", {*local})) {
        return kPersistFailed;
      }
    }
    return kPersistDeleted;
  }
  // Writes the Hub id alone, so the name, index and state in the row stay as they are. Both ids
  // must be known, otherwise the full path below runs.
  if ((lastDBCommand == 0 || lastDBCommand == kPersistHubIdOnly) && deleteMode && id() && hubID()) {
    db.update("update Lists set list_hub_id=? where list_id=?", {hubID(), id()});
    return kPersistHubIdOnly;
  }
  // The inner block ends the result set before the writes that follow.
  bool found = false;
  {
    // A row found by any one of the three ids counts as this list. An id bound as NULL matches
    // nothing, because a comparison with NULL is not true in SQL.
    auto rows =
        db.query("select list_id from Lists where list_id=? or list_defaultID=? or list_hub_id=?",
                 {id(), defaultID_, hubID()});
    found = rows.next();
    // A failed read must not pass for "not found", which would lead to an insert.
    if (rows.failed()) return kPersistFailed;
  }
  // Passing kPersistInserted forces the insert whatever the lookup found. If a first run gave the
  // record id 7, such a repeat writes the row with list_id 7 again instead of drawing a new id.
  if (lastDBCommand == kPersistInserted || !found) {
    if (!db.update("insert or replace into Lists (list_id, list_hub_id, list_name, "
                   "list_index,list_defaultID, persistState, lastupdated)  values (?,?,?,?,?,?, "
                   "strftime('%s','now'))",
                   {id(), hubID(), name_, index_, defaultID_, currentState()})) {
      return kPersistFailed;
    }
    if (!id()) {
      // The list is a row now: it takes its id, and a write it still has
      // pending would only find the same row again.
      setId(db.lastInsertRowId());
      cancelDelayedPersist();
    }
    return kPersistInserted;
  }
  // The row is addressed by the strongest id the record has: local, then default, then Hub. Only
  // the column name is joined into the SQL; the key itself is bound as the last argument, matching
  // the final "=?".
  std::string column;
  base::SqlValue key;
  if (const auto local = id()) {
    column = " list_id ";
    key = *local;
  } else if (defaultID_) {
    column = "list_defaultID";
    key = *defaultID_;
  } else {
    column = " list_hub_id ";
    key = hubID();
  }
  const bool updated = db.update(
      "update Lists set list_hub_id=?,list_name=?, list_index=?, list_defaultID=?,"
      "persistState=?, lastupdated=strftime('%s','now') where " +
          column + "=?",
      {hubID(), name_, index_, defaultID_, currentState(), key});
  return updated ? kPersistUpdated : kPersistFailed;
}

void ORVHubList::refresh(base::Database& db) {
  base::ResultSet rows;
  // Tries the ids in the same order as the update in persistDeleteModeLastDBCommand. Only the
  // first id present is used, and a record with no id or no matching row keeps its values.
  if (const auto local = id()) {
    rows = db.query("select * from Lists where list_id=?", {*local});
  } else if (defaultID_) {
    rows = db.query("select * from Lists where list_defaultID=?", {*defaultID_});
  } else if (const auto hub = hubID()) {
    rows = db.query("select * from Lists where list_hub_id=?", {*hub});
  } else {
    return;
  }
  if (rows.next()) setValuesFromResultSet(rows);
}

void ORVHubList::setValuesFromResultSet(const base::ResultSet& row) {
  // Marks the record as persisted while it loads, so that setName does not push a name that was
  // just read from the database.
  setPersisted(true);
  setHubID(row.getInt64(kHUB_SQL_COL_LIST_HUB_ID));
  setId(row.getInt64(kHUB_SQL_COL_LIST_ID));
  setName(row.getText(kHUB_SQL_COL_LIST_NAME));
  // A null column leaves the default id the record already has, so a list made with one does not
  // lose it here.
  if (const auto value = row.getInt64(kHUB_SQL_COL_LIST_DEFAULTID)) {
    setDefaultID(static_cast<std::int32_t>(*value));
  }
  setIndex(static_cast<std::int32_t>(row.int64Value(kHUB_SQL_COL_LIST_INDEX)));
  // Comes after the setters, which call for the changed state on each value that differs; the
  // state read from the row has to be the one that remains.
  storeCurrentState(static_cast<std::int32_t>(row.int64Value(kHUB_SQL_COL_PERSISTSTATE)));
  setPersisted(false);
}

// --- Memberships as read ----------------------------------------------------------------------

void ORVHubListMapObj::setValuesFromResultSet(const base::ResultSet& row) {
  listID_ = row.getInt64(kHUB_SQL_COL_LIST_ID);
  mapObjID_ = row.getInt64(kHUB_SQL_COL_LIST_MAPOBJ_ID);
  currentState_ = static_cast<std::int32_t>(row.int64Value(kHUB_SQL_COL_PERSISTSTATE));
}

std::shared_ptr<ORVHubList> ORVHubListMapObj::list() {
  if (listLoaded_) return list_;
  // Set before the lookup, so a membership without a list, or whose list is not found, is
  // remembered as such and not looked up again.
  listLoaded_ = true;
  if (!listID_) return nullptr;
  // A record carrying nothing but the local id serves as the key for the cache.
  auto key = std::make_shared<ORVHubList>();
  key->setId(listID_);
  list_ = ORVUserDataServices::listCache()->listForList(*key);
  return list_;
}

// --- Push lists ----------------------------------------------------------------------------------

void ORVHubListList::refresh(base::Database& db) {
  lists_.clear();
  result_.clear();
  // In the narrow mode a list without a Hub id is taken whatever its state, since the Hub has
  // given it none yet; otherwise every row with a state above 0 is taken.
  auto rows = onlyNewList_
                  ? db.query("select * from Lists where persistState=? or list_hub_id is null",
                             {ORVHubRecord::kStateNew})
                  : db.query("select * from Lists where persistState>0");
  while (rows.next()) {
    auto list = ORVHubList::create();
    list->setValuesFromResultSet(rows);
    if (onlyNewList_) hasNewList_ = true;
    // Each list goes into both containers: lists_ keeps the concrete type and result_ the general
    // records.
    lists_.push_back(list);
    result_.push_back(list);
  }
}

void ORVHubListList::setResult(Records records) {
  lists_.clear();
  for (const auto& record : records) {
    // Records of another kind are left out of lists_ but stay in result_, which takes over the
    // whole vector after the loop has read it.
    if (auto list = std::dynamic_pointer_cast<ORVHubList>(record))
      lists_.push_back(std::move(list));
  }
  result_ = std::move(records);
}

void ORVHubListListMapObj::refresh(base::Database& db) {
  result_.clear();
  // A membership is sent by Hub ids, so it is picked only when both its place and its list have
  // one. A changed membership of a list with no Hub id stays in the table and appears in a later
  // refresh, once the list has its id.
  auto rows = db.query(
      "select lm.*, m.Hub_MapObj_ID, l.list_hub_id, lm.persistState from list_mapobj lm INNER "
      "JOIN mapobject m ON lm.list_mapobj_id=m.Local_MapObj_ID INNER JOIN lists l ON "
      "lm.list_id=l.list_id where lm.persistState>0 and m.hub_mapobj_id is not null and "
      "l.list_hub_id is not null");
  while (rows.next()) {
    auto membership = std::make_shared<ORVHubListMapObj>();
    membership->setValuesFromResultSet(rows);
    membership->setHubMapObjID(rows.getInt64(kHUB_SQL_COL_HUB_MAPOBJ_ID));
    membership->setListHubID(rows.getInt64(kHUB_SQL_COL_LIST_HUB_ID).value_or(0));
    result_.push_back(membership);
  }
}
