/*
 * Keeps the pinned and bookmarked flags of a place in step with its Annotation row. A flag setter
 * derives a state from both flags, setCurrentState turns it into a stored state and a write, and
 * persistDeleteModeLastDBCommand deletes, updates or inserts the row on the Hub database queue.
 * Loading runs through the same setters, with persisted() true meanwhile so that they neither
 * notify nor push. The list class at the end collects the rows waiting for a push and swaps their
 * local place ids for Hub ids.
 */
#include "userdata/ORVMapObjectAnnotation.h"

#include <string>

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPlaceCacheWriter.h"
#include "hub/ORVHubSQLColumns.h"
#include "places/ORVHubSyncRequests.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "userdata/ORVSavedPlaceRows.h"
#include "userdata/ORVUserDataServices.h"

namespace {

constexpr const char* kMapObjectAnnotationLog = "userdata";
constexpr const char* kPinnedChange = "pinnedChange";

}  // namespace

ORVMapObjectAnnotation::ORVMapObjectAnnotation() {
  setDelay(0);
}

std::shared_ptr<ORVMapObjectAnnotation> ORVMapObjectAnnotation::create() {
  auto record = std::make_shared<ORVMapObjectAnnotation>();
  record->storeCurrentState(kStateNew);
  return record;
}

std::shared_ptr<ORVMapObjectAnnotation> ORVMapObjectAnnotation::initFromHubWithState(
    std::int32_t state) {
  auto record = std::make_shared<ORVMapObjectAnnotation>();
  record->storeCurrentState(state);
  return record;
}

std::shared_ptr<ORVMapObjectAnnotation> ORVMapObjectAnnotation::emptyForMapObject(
    ORVMapObject& place) {
  auto record = create();
  // The lock gives null when no shared pointer owns the place; the record then has no place.
  record->setMapObj(std::static_pointer_cast<ORVMapObject>(place.weak_from_this().lock()));
  // Set as fields, not through the setters, which would write the record. With false instead of no
  // value, a later setPinned(false) counts as no change.
  record->pinned_ = false;
  record->bookmarked_ = false;
  return record;
}

std::shared_ptr<ORVMapObjectAnnotation> ORVMapObjectAnnotation::initWithJoinedResultSet(
    ORVMapObject& place, const base::ResultSet& row) {
  auto record = initFromHubWithState(0);
  record->setValuesFromResultSet(row);
  record->setMapObj(std::static_pointer_cast<ORVMapObject>(place.weak_from_this().lock()));
  // The row's own "persistState" and "lastUpdated" are the place's.
  record->lastUpdated_ = row.getInt64("anno_lastUpdated");
  // Replaces the state that setValuesFromResultSet has just taken from the place's column.
  record->storeCurrentState(static_cast<std::int32_t>(row.int64Value("anno_persistState")));
  return record;
}

std::shared_ptr<ORVMapObjectAnnotation> ORVMapObjectAnnotation::initWithMapObjAndPinColorPinned(
    ORVMapObject& place, std::optional<ORVColor>, bool pinned) {
  auto record = std::make_shared<ORVMapObjectAnnotation>();
  record->mapObj_ = std::dynamic_pointer_cast<ORVMapObject>(place.weak_from_this().lock());
  const auto query = savedplaces::rowQueryForPlace(place, savedplaces::IdentityOrder::UniqueIdFirst,
                                                   "select * from Annotation where anno_mapobj_id");
  bool found = false;
  // Without a query for the place nothing is read, and the record is treated like one whose row
  // was not found.
  if (query) {
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query(query->sql, query->args);
      if (rows.next()) {
        record->setValuesFromResultSet(rows);
        found = true;
      }
    });
  }
  if (!found) {
    record->storeCurrentState(kStateNew);
    record->bookmarked_ = false;
    record->pinned_ = pinned;
  }
  return record;
}

// --- Flags -----------------------------------------------------------------------

std::int32_t ORVMapObjectAnnotation::stateForFlags() const {
  // A flag without a value counts as not set: pinned true with no bookmarked value gives 3, while
  // false with no value gives 2.
  return bookmarked_.value_or(false) || pinned_.value_or(false) ? kStateChanged : kStateDeleted;
}

void ORVMapObjectAnnotation::setPinned(std::optional<bool> pinned) {
  // No value and false differ here, so setPinned(false) on a record whose flag was never set is a
  // change and can lead to state 2.
  if (pinned == pinned_) return;
  // The flag must be stored first, since stateForFlags and the write started by setCurrentState
  // both read it.
  pinned_ = pinned;
  setCurrentState(stateForFlags());
  if (persisted()) return;
  // The cast fixes which base's address is sent: with two base classes it can differ from this,
  // and a receiver must read the sender as the same type.
  base::NotificationCenter::defaultCenter().post(
      kPinnedChange, static_cast<const ORVPlaceAnnotationRecord*>(this));
  ORVPlaceServices::syncRequests()->forcedAsyncPushToHub();
}

void ORVMapObjectAnnotation::setBookmarkedValue(std::optional<bool> bookmarked) {
  if (bookmarked == bookmarked_) return;
  bookmarked_ = bookmarked;
  setCurrentState(stateForFlags());
  if (persisted()) return;
  ORVPlaceServices::syncRequests()->forcedAsyncPushToHub();
}

void ORVMapObjectAnnotation::changeHubIDToLocalID() {
  if (mapObjId_)
    mapObjId_ = ORVUserDataServices::placeIdLookup()->getLocalMapIdFromHubID(*mapObjId_);
  isSyncedOnHub_ = true;
}

// --- State -----------------------------------------------------------------------

void ORVMapObjectAnnotation::setCurrentState(std::int32_t state) {
  const std::int32_t stored = currentState();
  if (!persisted()) {
    // A place written with the annotation reads its details first, outside
    // the Hub queue.
    if (const auto place = mapObj(); place && !place->localMapObjectId()) {
      ORVHubPlaceCacheWriter::loadPlace(*place);
    }
  }
  // An equal state changes nothing but is written again (the flags changed).
  if (state == stored) {
    // For example, a record in state 3 that is pinned and now also bookmarked gets 3 again, yet
    // its row still lacks the new flag.
    triggerPersist();
  } else if (state == kStateDeleted) {
    storeCurrentState(kStateDeleted);
    triggerPersist();
  } else if (stored == kStateNew) {
    // The state stays 1: pinning a new record asks for 3, but the row is written with 1, so it
    // still counts as new.
    triggerPersist();
  } else {
    ORVHubObject::setCurrentState(state);
  }
}

// --- Persistence -------------------------------------------------------------------

int ORVMapObjectAnnotation::persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                                           int lastDBCommand) {
  // May be null; the cast below then gives null too, and the record is handled as one of a place
  // that is not private.
  const auto place = mapObj();
  const bool privatePlace = dynamic_cast<const ORVPrivateUserMapObject*>(place.get()) != nullptr;
  // A preceding kPersistDeleted removes the row whatever the record's state. Otherwise it takes
  // state 2, delete mode and a place that is not private; a deleted record outside delete mode is
  // written like any other and keeps its row.
  if (lastDBCommand == kPersistDeleted ||
      (currentState() == kStateDeleted && deleteMode && !privatePlace)) {
    if (!db.update("Delete from Annotation where anno_mapobj_id=?", {mapObjId_})) {
      return kPersistFailed;
    }
    return kPersistDeleted;
  }
  // The place goes first because its local id becomes the key of the annotation row below. It is
  // written through the same db, as this code already runs on the queue.
  if (place && (lastDBCommand == kPersistInserted || !place->localMapObjectId())) {
    const int written =
        ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelDbLastCommand(
            *place, false, db, lastDBCommand);
    if (written == kPersistFailed) return kPersistFailed;
  }
  if (!isSyncedOnHub_ && place && place->hubMapObjectId()) isSyncedOnHub_ = true;
  // Fills only a missing id; one already set is kept.
  if (!mapObjId_ && place) mapObjId_ = place->localMapObjectId();

  bool exists = false;
  if (mapObjId_) {
    {
      auto rows = db.query("select anno_id from Annotation where anno_mapobj_id=?", {*mapObjId_});
      exists = rows.next();
      // A failed query also yields no row, so it must be told apart before the record is taken for
      // one without a row.
      if (rows.failed()) return kPersistFailed;
    }
    // After kPersistInserted the update is skipped even for an existing row, and the insert or
    // replace below writes it.
    if (exists && lastDBCommand != kPersistInserted) {
      const bool updated = db.update(
          "update Annotation set persistState=?, pinned=?, bookmarked=?, note=?, pin_color=?,"
          "on_hub=?, lastUpdated=strftime('%s','now') where anno_mapobj_id=?",
          {currentState(), pinned_, bookmarked_, nullptr, nullptr, isSyncedOnHub_ ? 1 : 0,
           *mapObjId_});
      return updated ? kPersistUpdated : kPersistFailed;
    }
  }
  // Without a place the row would belong to no place (or, were the column
  // not NOT NULL, to whichever place took the id SQLite made up).
  if (!mapObjId_) {
    base::logError(kMapObjectAnnotationLog) << "a pin without a place is not written";
    return kPersistFailed;
  }
  // An empty id() is bound as NULL, and SQLite then assigns the row id that is read back below.
  const bool inserted = db.update(
      "insert or replace into Annotation (anno_id, anno_mapobj_id, persistState, pinned, "
      "bookmarked, note, pin_color, on_hub, lastUpdated) values (?,?,?,?,?,?,?,?, "
      "strftime('%s','now'))",
      {id(), mapObjId_, currentState(), pinned_, bookmarked_, nullptr, nullptr,
       isSyncedOnHub_ ? 1 : 0});
  if (!inserted) {
    base::logError(kMapObjectAnnotationLog) << db.lastErrorMessage();
    return kPersistFailed;
  }
  // A record that knows its id needs nothing read back. One without an id whose place already had
  // a row reloads by the place id.
  if (!id() && exists) {
    refresh(db);
  } else if (!id()) {
    // The place's only row holds what was just written: only its id and its
    // time are new, and the rest is taken back as a load would read it.
    const std::int64_t rowId = db.lastInsertRowId();
    auto rows = db.query("select lastUpdated from Annotation where anno_id=?", {rowId});
    // The time was computed by SQLite inside the insert, so it has to be queried.
    if (rows.next()) {
      // A flag without a value becomes false here, just as its NULL column would when loaded.
      setStoredValues({rowId, mapObjId_, pinned_ == true, bookmarked_ == true, rows.getInt64(0),
                       currentState(), isSyncedOnHub_});
    }
  }
  return kPersistInserted;
}

void ORVMapObjectAnnotation::refresh(base::Database& db) {
  base::ResultSet rows;
  if (const auto rowId = id()) {
    rows = db.query("select * from Annotation where anno_id=?", {*rowId});
  } else if (mapObjId_) {
    rows = db.query("select * from Annotation where anno_mapobj_id=?", {*mapObjId_});
  } else {
    rows = db.query("select * from Annotation order by anno_id desc limit 1");
  }
  // Without a matching row the record keeps its values.
  if (rows.next()) setValuesFromResultSet(rows);
}

void ORVMapObjectAnnotation::setValuesFromResultSet(const base::ResultSet& row) {
  // The flags need exactly 1, while on_hub counts as set for any value but 0; a NULL column gives
  // false in each case.
  setStoredValues({row.getInt64(kHUB_SQL_COL_ANNO_ID), row.getInt64(kHUB_SQL_COL_ANNO_MAPOBJ_ID),
                   row.getInt64(kHUB_SQL_COL_PINNED) == 1,
                   row.getInt64(kHUB_SQL_COL_BOOKMARKED) == 1,
                   row.getInt64(kHUB_SQL_COL_LASTUPDATED),
                   static_cast<std::int32_t>(row.int64Value(kHUB_SQL_COL_PERSISTSTATE)),
                   row.int64Value(kHUB_SQL_COL_ON_HUB) != 0});
}

void ORVMapObjectAnnotation::setStoredValues(const StoredRow& row) {
  // Must come before the setters: while it is true they return before the notification and the
  // push, and setCurrentState does not load the place.
  setPersisted(true);
  setId(row.id);
  mapObjId_ = row.mapObjId;
  // The flag setters move the state on the way. On a fresh record in state 1, a pinned row asks
  // for 3 and leaves 1; a row that is only bookmarked first passes through 2, because bookmarked_
  // has no value yet when pinned becomes false.
  setPinned(row.pinned);
  setBookmarkedValue(row.bookmarked);
  lastUpdated_ = row.lastUpdated;
  // Follows the flags so that the row's state is applied last, still under the rules of
  // setCurrentState.
  setCurrentState(row.state);
  isSyncedOnHub_ = row.onHub;
  // Ends the loading; from here on a changed flag is written, and pushed, again.
  setPersisted(false);
}

// --- Push list ------------------------------------------------------------------------

void ORVMapObjectAnnotationList::refresh(base::Database& db) {
  // Cleared before the query, so a failed one leaves an empty list and no records of an earlier
  // push.
  annotations_.clear();
  result_.clear();
  auto rows = db.query(
      "select a.*, m.Hub_MapObj_ID as hub_id from Annotation a INNER JOIN MapObject m ON "
      "a.anno_mapobj_id=m.Local_MapObj_ID where a.persistState>0 and m.Hub_MapObj_ID is not "
      "null");
  while (rows.next()) {
    // Filled as the Hub cache reader fills a new record: a pinned row stays new.
    auto record = ORVMapObjectAnnotation::create();
    record->setValuesFromResultSet(rows);
    // Must follow the load, which has just set mapObjId to the local id from the row.
    record->setMapObjId(rows.getInt64(kHUB_SQL_COL_HUB_ID));
    annotations_.push_back(record);
    result_.push_back(record);
  }
}

void ORVMapObjectAnnotationList::setResult(Records records) {
  annotations_.clear();
  for (const auto& record : records) {
    // Records of another type stay in result_ but are left out of annotations_, so the two lists
    // can differ in length.
    if (auto annotation = std::dynamic_pointer_cast<ORVMapObjectAnnotation>(record)) {
      annotations_.push_back(std::move(annotation));
    }
  }
  // Moved only after the loop, which still reads the records.
  result_ = std::move(records);
}
