/*
 * Keeps a place's note and pin colour as one row of MapObjAttribute, keyed by the place's local
 * id, and collects the rows that wait for a push. The setters mark the record changed and ask for
 * a push, except while persisted() is true, which is how stored values are taken in without
 * looking like edits. A write deletes, inserts or updates the row, and first writes the place
 * itself when it has no local id to serve as the key. Colours are stored as one 32-bit number,
 * with red in the highest byte and alpha in the lowest.
 */
#include "userdata/ORVHubMapObjAttributes.h"

#include <cstdio>

#include "hub/ORVHubDataIndexable.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPlaceCacheWriter.h"
#include "hub/ORVHubSQLColumns.h"
#include "places/ORVHubSyncRequests.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "userdata/ORVSavedPlaceRows.h"
#include "userdata/ORVUserDataServices.h"

namespace {

constexpr const char* kHubMapObjAttributesLog = "userdata";

// A component 0..1 as a byte, truncated; out-of-range values are taken as the bound.
std::uint32_t componentByte(double component) {
  // The negated test also sends NaN to 0, since converting NaN to an integer is undefined. A
  // component of 0.5 gives 127.5, which is cut to 127.
  if (!(component > 0)) return 0;
  if (component >= 1) return 255;
  return static_cast<std::uint32_t>(component * 255.0);
}

std::string colorText(const std::optional<ORVColor>& color) {
  if (!color) return "(null)";
  // A %g value takes at most 13 characters, so the prefix, four values and three spaces need 60 at
  // most and fit.
  char text[96];
  std::snprintf(text, sizeof text, "RGBA %g %g %g %g", color->red, color->green, color->blue,
                color->alpha);
  return text;
}

std::shared_ptr<ORVMapObject> owningPointer(ORVMapObject& place) {
  // Null when no shared_ptr owns the place, for instance one on the stack; the record then has no
  // place to write or to read an id from.
  return std::dynamic_pointer_cast<ORVMapObject>(place.weak_from_this().lock());
}

}  // namespace

ORVHubMapObjAttributes::ORVHubMapObjAttributes() {
  setDelay(0);
}

std::shared_ptr<ORVHubMapObjAttributes> ORVHubMapObjAttributes::create() {
  auto record = std::make_shared<ORVHubMapObjAttributes>();
  record->storeCurrentState(kStateNew);
  return record;
}

std::shared_ptr<ORVHubMapObjAttributes> ORVHubMapObjAttributes::initWithMapObjAndPinColor(
    ORVMapObject& place, std::optional<ORVColor> pinColor) {
  auto record = std::make_shared<ORVHubMapObjAttributes>();
  const auto query =
      savedplaces::rowQueryForPlace(place, savedplaces::IdentityOrder::CatalogueIdFirst,
                                    "select * from MapObjAttribute where attr_map_obj_id");
  record->mapobj_ = owningPointer(place);
  record->mapObjId_ = place.localMapObjectId();
  bool found = false;
  // A place without an identity gives no query and is handled like one without a row.
  if (query) {
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query(query->sql, query->args);
      if (rows.next()) {
        record->setValuesFromResultSet(rows);
        found = true;
      }
    });
  }
  // pinColor counts just when there is no row: a stored row wins, even one without a colour. The
  // colour is set directly, so making the record neither marks a change nor starts a push.
  if (!found) {
    record->storeCurrentState(kStateNew);
    record->color_ = pinColor;
  }
  return record;
}

std::shared_ptr<ORVHubMapObjAttributes>
ORVHubMapObjAttributes::initWithMapObjWithoutLoadingAndPinColor(ORVMapObject& place,
                                                                std::optional<ORVColor> pinColor) {
  // No query is made, so a row that already exists is not noticed here. The place's local id is
  // not taken over either; the write fetches it later.
  auto record = create();
  record->mapobj_ = owningPointer(place);
  record->color_ = pinColor;
  return record;
}

std::shared_ptr<ORVHubMapObjAttributes> ORVHubMapObjAttributes::initWithResultSetRs(
    ORVMapObject& place, const base::ResultSet& row) {
  auto record = std::make_shared<ORVHubMapObjAttributes>();
  record->mapobj_ = owningPointer(place);
  record->setValuesFromResultSet(row);
  return record;
}

// --- Note and colour ------------------------------------------------------------------

void ORVHubMapObjAttributes::setNote(std::optional<std::string> note) {
  if (note == note_) return;
  // An empty note is kept as no note, so the column becomes null and getIndexable() makes no entry
  // for it.
  note_ = note && note->empty() ? std::nullopt : std::move(note);
  setCurrentState(kStateChanged);
  // persisted() is true while setStoredValues() runs; without this test, each row loaded would
  // start a push of what was just read.
  if (!persisted()) ORVPlaceServices::syncRequests()->forcedAsyncPushToHub();
}

void ORVHubMapObjAttributes::setColor(std::optional<ORVColor> color) {
  if (color == color_) return;
  color_ = color;
  setCurrentState(kStateChanged);
  if (!persisted()) ORVPlaceServices::syncRequests()->forcedAsyncPushToHub();
}

void ORVHubMapObjAttributes::changeHubIDToLocalID() {
  // Takes mapObjId_ to be a Hub id. It must run once, before the record is written: a second call
  // would look up a local id as if it were a Hub id.
  if (mapObjId_)
    mapObjId_ = ORVUserDataServices::placeIdLookup()->getLocalMapIdFromHubID(*mapObjId_);
}

// --- Conversions --------------------------------------------------------------------------

std::optional<std::uint32_t> ORVHubMapObjAttributes::convertToNumber(
    std::optional<ORVColor> color) {
  if (!color) return std::nullopt;
  // Opaque red (1, 0, 0, 1) becomes 0xFF0000FF, or 4278190335. The bytes are unsigned because 255
  // shifted by 24 does not fit a signed 32-bit integer.
  return componentByte(color->red) << 24 | componentByte(color->green) << 16 |
         componentByte(color->blue) << 8 | componentByte(color->alpha);
}

std::optional<ORVColor> ORVHubMapObjAttributes::convertToUIColor(
    std::optional<std::uint32_t> number) {
  if (!number) return std::nullopt;
  const auto part = [&](int shift) { return ((*number >> shift) & 0xFF) / 255.0; };
  return ORVColor{part(24), part(16), part(8), part(0)};
}

std::optional<std::string> ORVHubMapObjAttributes::convertToHex(std::optional<ORVColor> color) {
  if (!color) return std::nullopt;
  char hex[8];
  // Alpha is left out: red 1, green 0.5 and blue 0 give "FF7F00". Six digits and the terminator
  // fit the eight characters.
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", componentByte(color->red),
                componentByte(color->green), componentByte(color->blue));
  return std::string(hex);
}

std::string ORVHubMapObjAttributes::description() const {
  return "note: " + note_.value_or("(null)") + ", color: " + colorText(color_);
}

// --- State and persistence -------------------------------------------------------------------

void ORVHubMapObjAttributes::setCurrentState(std::int32_t state) {
  if (!persisted()) {
    // A place written with its attributes reads its details first, outside
    // the Hub queue.
    if (const auto place = mapobj(); place && !place->localMapObjectId()) {
      ORVHubPlaceCacheWriter::loadPlace(*place);
    }
  }
  ORVHubObject::setCurrentState(state);
}

int ORVHubMapObjAttributes::persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                                           int lastDBCommand) {
  // A caller that passes kPersistDeleted removes the row whatever this record's state. A record in
  // the deleted state without deleteMode goes on below and is written like the others, so its row
  // stays with that state.
  if (lastDBCommand == kPersistDeleted || (currentState() == kStateDeleted && deleteMode)) {
    if (!db.update("Delete from MapObjAttribute where attr_map_obj_id=?", {mapObjId_})) {
      return kPersistFailed;
    }
    return kPersistDeleted;
  }
  const auto place = mapobj();
  // The place goes first because its write supplies the local id that keys this row. If it fails,
  // the attributes are not written either.
  if (place && (lastDBCommand == kPersistInserted || !place->localMapObjectId())) {
    const int written =
        ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelDbLastCommand(
            *place, false, db, lastDBCommand);
    if (written == kPersistFailed) return kPersistFailed;
  }
  if (!mapObjId_ && place) mapObjId_ = place->localMapObjectId();

  bool exists = false;
  if (mapObjId_) {
    auto rows = db.query("select attr_map_obj_id from MapObjAttribute where attr_map_obj_id=?",
                         {*mapObjId_});
    exists = rows.next();
    // next() is also false when the read fails; without this check a failure would pass for a
    // missing row and lead to an insert.
    if (rows.failed()) return kPersistFailed;
  }
  if (!exists || lastDBCommand == kPersistInserted) {
    // The place id is the row's key: without one SQLite would make up a
    // fresh id, and the note would show on whichever place takes it later.
    if (!mapObjId_) {
      base::logError(kHubMapObjAttributesLog) << "a note or colour without a place is not written";
      return kPersistFailed;
    }
    // "or replace" covers the case where the caller reports an insert although a row with this key
    // is already there.
    if (!db.update("insert or replace into MapObjAttribute (attr_map_obj_id, persistState, "
                   "attr_note, attr_color,lastUpdated) values (?,?,?,?, strftime('%s','now'))",
                   {mapObjId_, currentState(), note_, colorAsNumber()})) {
      return kPersistFailed;
    }
    // The row holds what was just written: it is taken back as a load
    // would read it, without reading it.
    if (!id()) setStoredValues(mapObjId_, note_, colorAsNumber(), currentState());
    return kPersistInserted;
  }
  const bool updated = db.update(
      "update MapObjAttribute set persistState=?, attr_note=?, attr_color=?,"
      "lastUpdated=strftime('%s','now') where attr_map_obj_id=?",
      {currentState(), note_, colorAsNumber(), *mapObjId_});
  return updated ? kPersistUpdated : kPersistFailed;
}

void ORVHubMapObjAttributes::refresh(base::Database& db) {
  if (!mapObjId_) return;
  auto rows = db.query("select * from MapObjAttribute where attr_map_obj_id=?", {*mapObjId_});
  // When there is no row, the record keeps the values it has.
  if (rows.next()) setValuesFromResultSet(rows);
}

void ORVHubMapObjAttributes::setValuesFromResultSet(const base::ResultSet& row) {
  setStoredValues(row.getInt64(kHUB_SQL_COL_ATTR_MAP_OBJ_ID), row.getText(kHUB_SQL_COL_ATTR_NOTE),
                  row.getInt64(kHUB_SQL_COL_ATTR_COLOR),
                  static_cast<std::int32_t>(row.int64Value(kHUB_SQL_COL_PERSISTSTATE)));
}

void ORVHubMapObjAttributes::setStoredValues(std::optional<std::int64_t> mapObjId,
                                             std::optional<std::string> note,
                                             std::optional<std::int64_t> colour,
                                             std::int32_t state) {
  // From here to the end the setters neither start a push nor load the place. The second matters
  // because rows are read inside the Hub queue, where the place must not be loaded.
  setPersisted(true);
  mapObjId_ = mapObjId;
  setNote(std::move(note));
  // The column is read as 64 bits and cut to 32, so 4278190335 and -16776961 both give 0xFF0000FF,
  // opaque red.
  if (colour) setColor(convertToUIColor(static_cast<std::uint32_t>(*colour)));
  // The row's state wins over the 3 the setters applied.
  setCurrentState(state);
  // Cleared last, so that later edits push again.
  setPersisted(false);
}

std::shared_ptr<QXIndexable> ORVHubMapObjAttributes::getIndexable() {
  // Only a note can be searched for; a record with just a colour gives no entry.
  if (!note_) return nullptr;
  auto entry = std::make_shared<ORVHubDataIndexable>();
  entry->setType(ORVHubDataIndexable::kTypeNote);
  entry->setLocalMapObjID(mapObjId_);
  entry->setNoteMessage(note_);
  if (const auto place = mapobj()) {
    entry->setMapobjectID(place->uniqueId());
    const auto at = place->coordinate();
    entry->setLatitude(at.latitude);
    entry->setLongitue(at.longitude);
  }
  return entry;
}

std::optional<std::string> ORVHubMapObjAttributes::staleIndexableUID() {
  // The counterpart of getIndexable(): it answers just when the note is gone, with the id of the
  // entry an earlier note may have left. Type and local id must be set as they are there, or the
  // ids would not match.
  if (note_ || !mapObjId_) return std::nullopt;
  ORVHubDataIndexable entry;
  entry.setType(ORVHubDataIndexable::kTypeNote);
  entry.setLocalMapObjID(mapObjId_);
  return entry.getUID();
}

// --- Push list ------------------------------------------------------------------------------

void ORVHubMapObjAttributeList::refresh(base::Database& db) {
  attributes_.clear();
  result_.clear();
  // The join leaves out rows whose place has no Hub id yet; they keep their state and are found by
  // a later refresh.
  auto rows = db.query(
      "select a.*, m.Hub_MapObj_ID as hub_id from MapObjAttribute a INNER JOIN MapObject m ON "
      "a.attr_map_obj_id=m.Local_MapObj_ID where a.persistState>0 and m.Hub_MapObj_ID is not "
      "null");
  while (rows.next()) {
    auto record = ORVHubMapObjAttributes::create();
    record->setValuesFromResultSet(rows);
    // Must follow the load, which sets the local id. The record then carries the Hub id as its
    // place id and the local id as its own id. The write uses the place id as key, so
    // changeHubIDToLocalID() has to come before one.
    record->setMapObjId(rows.getInt64(kHUB_SQL_COL_HUB_ID));
    record->setId(rows.getInt64(kHUB_SQL_COL_ATTR_MAP_OBJ_ID));
    attributes_.push_back(record);
    result_.push_back(record);
  }
}

void ORVHubMapObjAttributeList::setResult(Records records) {
  attributes_.clear();
  for (const auto& record : records) {
    // Records of another type stay in result_ but are left out of attributes_, so the two may
    // differ in length.
    if (auto attributes = std::dynamic_pointer_cast<ORVHubMapObjAttributes>(record)) {
      attributes_.push_back(std::move(attributes));
    }
  }
  result_ = std::move(records);
}
