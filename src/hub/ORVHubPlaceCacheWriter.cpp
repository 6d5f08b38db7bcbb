/*
 * Stores places as rows of the MapObject table and folds several rows of one place into one.
 * write() takes a kind from the exact class, packs the details as gzip-compressed JSON, looks for
 * the row if the place has no local id, and updates or inserts it. mergeSamePlace() moves what
 * refers to the surplus rows over to the kept one before deleting them. loadPlace() belongs before
 * write(), which does not call it. Both database operations hold the database mutex throughout,
 * because what they write depends on what they read first.
 */
#include "hub/ORVHubPlaceCacheWriter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubSQLColumns.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVPublicUserMapObject.h"
#include "places/ORVStation.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/Zlib.h"

namespace {

constexpr const char* kHubPlaceCacheWriterLog = "hub";

// The kinds as the type column stores them. An ORVPrivateUserMapObject is not listed, as it brings
// its own number through objType(). Rows already stored carry these numbers, so changing one
// changes what they mean.
constexpr int kKindPublic = 0;
constexpr int kKindAddon = 1;
constexpr int kKindUserPublic = 2;
constexpr int kKindAddress = 4;
constexpr int kKindPrivateRating = 5;

// Compares the dynamic class itself, so an object of a class derived from T does not match. A
// dynamic_cast would accept it and could give a new subclass the kind of its base.
template <typename T>
bool isExactly(const ORVGenericMapObject& place) {
  return typeid(place) == typeid(T);
}

// Rounds down to whole seconds: 12.9 becomes 12 and -0.5 becomes -1. NaN and infinity count as
// absent, since converting them to an integer is undefined.
base::SqlValue optionalDate(const std::optional<double>& seconds) {
  if (!seconds || !std::isfinite(*seconds)) return {};
  return static_cast<std::int64_t>(std::floor(*seconds));
}

// Keeps an unknown flag apart from a known false, which is stored as a value.
base::SqlValue optionalFlag(const std::optional<bool>& flag) {
  if (!flag) return {};
  return *flag;
}

// The row's values by column, in the column order of the insert statement.
using Row = std::vector<std::pair<const char*, base::SqlValue>>;

// Builds the same columns in the same order for every place; a column that does not apply gets an
// empty value and is not left out. write() makes its SQL text once from the first row it sees, so
// a column added only under a condition would shift the values of later rows. The local id is a
// parameter because a new place does not carry it yet.
Row rowForPlace(const ORVGenericMapObject& place, std::int64_t localId, int kind, bool fromHub,
                std::string meta) {
  // Unlike isExactly these casts also accept derived classes, so more than one of the pointers can
  // be set for the same place.
  const auto* publicPlace = dynamic_cast<const ORVPublicMapObject*>(&place);
  const auto* addon = dynamic_cast<const ORVAddonPublicMapObject*>(&place);
  const auto* userPlace = dynamic_cast<const ORVPublicUserMapObject*>(&place);
  const auto* privatePlace = dynamic_cast<const ORVPrivateUserMapObject*>(&place);
  // Where this holds, publicPlace is used below without a null check, so a class added here must
  // derive from ORVPublicMapObject.
  const bool exportDated = isExactly<ORVPublicUserMapObject>(place) ||
                           isExactly<ORVPublicMapObject>(place) || isExactly<ORVStation>(place);
  const bool ownState = privatePlace || userPlace;
  const auto& location = place.location();
  auto wiki = [&](int language) -> base::SqlValue {
    if (!publicPlace) return {};
    return publicPlace->wikiAvailabilityAsKnown(language);
  };

  Row row;
  row.reserve(60);
  row.emplace_back(kHUB_SQL_COL_ORVANE_ID, place.orvaneId());
  row.emplace_back(kHUB_SQL_COL_UNIQUEID, place.uniqueId());
  row.emplace_back(kHUB_SQL_COL_LOCAL_MAPOBJ_ID, localId);
  row.emplace_back(kHUB_SQL_COL_HUB_MAPOBJ_ID, place.hubMapObjectId());
  row.emplace_back(kHUB_SQL_COL_OVERLAP_ID,
                   addon ? base::SqlValue(addon->overlappedID()) : base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_MAPOBJ_TYPE, kind);
  row.emplace_back(kHUB_SQL_COL_OBJECT_NAME, place.name());
  row.emplace_back(kHUB_SQL_COL_OBJECT_NAME_EN, place.nameEN());
  row.emplace_back(kHUB_SQL_COL_OBJECT_NAME_DE, place.nameDE());
  row.emplace_back(kHUB_SQL_COL_OBJECT_NAME_FR, place.nameFR());
  row.emplace_back(kHUB_SQL_COL_OBJECT_NAME_ES, place.nameES());
  row.emplace_back(kHUB_SQL_COL_OBJECT_NAME_IT, place.nameIT());
  for (const char* column : {kHUB_SQL_COL_OBJECT_NAME_SEARCH, kHUB_SQL_COL_SEARCHTEXTNORM,
                             kHUB_SQL_COL_SEARCHTEXTNORM_EN, kHUB_SQL_COL_SEARCHTEXTNORM_DE,
                             kHUB_SQL_COL_SEARCHTEXTNORM_FR, kHUB_SQL_COL_SEARCHTEXTNORM_ES,
                             kHUB_SQL_COL_SEARCHTEXTNORM_IT}) {
    // The column is written empty instead of being skipped, so an update also clears what the row
    // held there. The same goes for the other columns given a bare SqlValue below.
    row.emplace_back(column, base::SqlValue());
  }
  row.emplace_back(kHUB_SQL_COL_OBJ_TYPE, place.mapObjectTypeId());
  row.emplace_back(kHUB_SQL_COL_LATITUDE,
                   location ? base::SqlValue(location->coordinate.latitude) : base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_LONGITUDE,
                   location ? base::SqlValue(location->coordinate.longitude) : base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_BOUNDARY_ID, base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_TILE_IDS, base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_PUBLISH, base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_OSMEXPORTDATE, exportDated && publicPlace->osmExportDate()
                                                   ? base::SqlValue(*publicPlace->osmExportDate())
                                                   : base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_OSMDELETED,
                   userPlace ? optionalFlag(userPlace->osmDeleted()) : base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_OSMCHANGESET, base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_PRIVATEDELETED, privatePlace
                                                    ? base::SqlValue(privatePlace->privateDeleted())
                                                    : base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_PRIVATEAUTHOR,
                   privatePlace ? base::SqlValue(privatePlace->authorId()) : base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_PRIVATEUPDATED,
                   privatePlace ? optionalDate(privatePlace->privateUpdated()) : base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_CREATEDTIMESTAMP,
                   privatePlace ? optionalDate(privatePlace->date()) : base::SqlValue());
  row.emplace_back(kHUB_SQL_COL_WIKI_SCORE, place.score());
  // The language numbers run en, de, fr, it, es, with Italian before Spanish, unlike the name
  // columns above. Keep each number with its column when reordering.
  row.emplace_back(kHUB_SQL_COL_WIKI_AVAIL_EN, wiki(0));
  row.emplace_back(kHUB_SQL_COL_WIKI_AVAIL_DE, wiki(1));
  row.emplace_back(kHUB_SQL_COL_WIKI_AVAIL_FR, wiki(2));
  row.emplace_back(kHUB_SQL_COL_WIKI_AVAIL_IT, wiki(3));
  row.emplace_back(kHUB_SQL_COL_WIKI_AVAIL_ES, wiki(4));
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTION, place.locationDescription());
  row.emplace_back(kHUB_SQL_COL_NAME, place.name());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTION_EN, place.locationDescriptionEN());
  row.emplace_back(kHUB_SQL_COL_NAME_EN, place.nameEN());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTION_FR, place.locationDescriptionFR());
  row.emplace_back(kHUB_SQL_COL_NAME_FR, place.nameFR());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTION_DE, place.locationDescriptionDE());
  row.emplace_back(kHUB_SQL_COL_NAME_DE, place.nameDE());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTION_IT, place.locationDescriptionIT());
  row.emplace_back(kHUB_SQL_COL_NAME_IT, place.nameIT());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTION_ES, place.locationDescriptionES());
  row.emplace_back(kHUB_SQL_COL_NAME_ES, place.nameES());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL, place.locationDescriptionGlobal());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_EN, place.locationDescriptionGlobal_EN());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_DE, place.locationDescriptionGlobal_DE());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_FR, place.locationDescriptionGlobal_FR());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_ES, place.locationDescriptionGlobal_ES());
  row.emplace_back(kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_IT, place.locationDescriptionGlobal_IT());
  // Bound as a blob because the text is compressed by now and may hold any byte, zero included.
  row.emplace_back(kHUB_SQL_COL_META, base::SqlValue::blob(std::move(meta)));
  row.emplace_back(kHUB_SQL_COL_CUSTOMSCORE, place.customScore());
  // Private and user places bring their own state. For the others it is 0 when the data came from
  // the Hub and 1 when it did not.
  row.emplace_back(kHUB_SQL_COL_PERSISTSTATE, ownState ? place.currentState() : (fromHub ? 0 : 1));
  return row;
}

// Each column adds a name and a placeholder with a trailing comma, which the last-updated column
// then closes. Columns a and b give "(a, b, " plus that column and "values (?, ?, " plus the clock
// call. SQLite fills in the time itself, so the arguments are exactly the row's values.
std::string insertStatement(const Row& row) {
  std::string columns;
  std::string values;
  for (const auto& [column, value] : row) {
    columns += std::string(column) + ", ";
    values += "?, ";
  }
  return "insert or replace into MapObject (" + columns + kHUB_SQL_COL_LASTUPDATED + ") values (" +
         values + "strftime('%s','now'))";
}

// Leaves out the Hub id, so that a place without one cannot wipe the id its row already has;
// write() fills it in separately. The arguments must skip the same column and end with the local
// id for the where clause.
std::string updateStatement(const Row& row) {
  std::string sql = "update MapObject set ";
  for (const auto& [column, value] : row) {
    if (std::string_view(column) == kHUB_SQL_COL_HUB_MAPOBJ_ID) continue;
    sql += std::string(column) + "=?, ";
  }
  return sql + kHUB_SQL_COL_LASTUPDATED + "=strftime('%s','now') where Local_MapObj_ID=?";
}

// Where a place without a local id goes: the row of the same place, if any,
// and the id a new row takes (one above the highest in the cache; the first
// is 1, as a NULL id reads as 0 elsewhere).
struct PlaceRow {
  // Empty when no row matches; the place is then inserted under `next`.
  std::optional<std::int64_t> same;
  std::int64_t next = 1;
};

// The row of the same place as `place`: the row of its catalogue id, else of
// its unique id, else of its Hub id (the lowest of several). A row found by
// catalogue or unique id is another place when it has another Hub id, and a
// row found by catalogue id (which repeats across cities) when it has another
// unique id. One statement answers all three and the next id; an id the place
// lacks matches no row. Nothing when the statement failed.
std::optional<PlaceRow> rowOfSamePlace(base::Database& db, const ORVGenericMapObject& place) {
  // ?1 is the catalogue id, ?2 the Hub id and ?3 the unique id. For a place with catalogue id 5
  // and Hub id 9, a row with catalogue id 5 and Hub id 8 is passed over, while a row with Hub id 9
  // is still found by the third search. A missing id matches nothing because comparing with NULL
  // is never true in SQL.
  static const std::string kSql =
      "select (select min(Local_MapObj_ID) from MapObject where orvane_id=?1 and "
      "Local_MapObj_ID is not null and (?2 is null or Hub_MapObj_ID is null or Hub_MapObj_ID=?2) "
      "and (?3 is null or uniqueID is null or uniqueID=?3)) as byCatalogue, (select "
      "min(Local_MapObj_ID) from MapObject where uniqueID=?3 and Local_MapObj_ID is not null and "
      "(?2 is null or Hub_MapObj_ID is null or Hub_MapObj_ID=?2)) as byUnique, (select "
      "min(Local_MapObj_ID) from MapObject where Hub_MapObj_ID=?2 and Local_MapObj_ID is not "
      "null) as byHub, (" +
      ORVHubPlaceCacheWriter::highestPlaceIdSql() + ") + 1 as nextId";
  auto rows = db.query(kSql, {place.orvaneId(), place.hubMapObjectId(), place.uniqueId()});
  // A select without a table gives exactly one row, so no row here means the query failed, not
  // that the place is new.
  if (!rows.next()) return std::nullopt;
  PlaceRow found;
  // The first three columns stand in order of preference, and the search ends at the first that
  // holds an id.
  for (int column = 0; column < 3 && !found.same; ++column) found.same = rows.getInt64(column);
  const auto next = rows.getInt64(3);
  if (!next) return std::nullopt;
  found.next = *next;
  return found;
}

}  // namespace

// Takes the higher of the largest id in the table and the one SQLite remembers in sqlite_sequence
// for autoincrement tables, so ids of deleted rows are not given out again. With 40 in the table
// and 52 remembered the result is 52, and the next place gets 53. The coalesce calls are needed
// because max with a NULL argument is NULL. `schema` is put directly before the table names, so it
// must include its dot.
std::string ORVHubPlaceCacheWriter::highestPlaceIdSql(const std::string& schema) {
  return "select max((select coalesce(max(Local_MapObj_ID), 0) from " + schema +
         "MapObject where Local_MapObj_ID is not null), (select coalesce(max(seq), 0) from " +
         schema + "sqlite_sequence where name='MapObject'))";
}

// Runs the loads for what they leave in the place; the returned availabilities are dropped. The
// row and its details are later read through the as-loaded and as-known getters, so a caller that
// wants these values stored calls this first.
void ORVHubPlaceCacheWriter::loadPlace(ORVGenericMapObject& place) {
  if (auto* mapObject = dynamic_cast<ORVMapObject*>(&place)) mapObject->loadDownloadedDetailData();
  if (auto* publicPlace = dynamic_cast<ORVPublicMapObject*>(&place)) {
    for (int language = 0; language < ORVGenericMapObject::kLanguageCount; ++language) {
      publicPlace->wikiAvailabilityForLanguage(language);
    }
  }
}

// The tests are exact, so at most one matches and their order does not matter. A station shares
// the kind of a public place. A class not named here gets no kind, and write() then refuses it.
std::optional<int> ORVHubPlaceCacheWriter::kindOfPlace(const ORVGenericMapObject& place) {
  if (isExactly<ORVPrivateUserMapObject>(place)) {
    return static_cast<int>(static_cast<const ORVPrivateUserMapObject&>(place).objType());
  }
  if (isExactly<ORVPrivateUserRatingMapObject>(place)) return kKindPrivateRating;
  if (isExactly<ORVPublicUserMapObject>(place)) return kKindUserPublic;
  if (isExactly<ORVAddonPublicMapObject>(place)) return kKindAddon;
  if (isExactly<ORVPublicMapObject>(place) || isExactly<ORVStation>(place)) return kKindPublic;
  if (isExactly<ORVAddressMapObject>(place)) return kKindAddress;
  return std::nullopt;
}

// An absent text leaves its key out instead of storing a null. The value starts as an object, so a
// place without details dumps as "{}", the text write() compares with to reuse its ready-made
// blob.
nlohmann::json ORVHubPlaceCacheWriter::attributeObject(const ORVGenericMapObject& place) {
  nlohmann::json meta = nlohmann::json::object();
  auto text = [&meta](const char* key, const std::optional<std::string>& value) {
    if (value) meta[key] = *value;
  };
  if (const auto* mapObject = dynamic_cast<const ORVMapObject*>(&place)) {
    const ORVMapObject::DetailFields details = mapObject->detailFieldsAsLoaded();
    text("CUISINE", details.cuisine);
    text("DENOMINATION", details.denomination);
    text("OPERATOR", details.operatorName);
    text("PHONE", details.phone);
    text("WEBSITE", details.website);
    text("OPENING_HOURS", details.openingHours);
    text("ADDRSTREET", details.address1);
  }
  if (const auto* addon = dynamic_cast<const ORVAddonPublicMapObject*>(&place)) {
    const ORVAddonPublicMapObject::PartnerFields partner = addon->partnerFieldsAsLoaded();
    // The numbers are set without a test, so an add-on place never gives an empty object.
    meta["PRICE_MIN"] = partner.priceFrom;
    meta["PRICE_MAX"] = partner.priceTo;
    meta["RATING"] = partner.rating;
    text("URL", partner.bookingUri);
    text("CURRENCY", partner.priceCurrency);
    meta["REVIEWS_NUMBER"] = partner.reviewsNumber;
    meta["REVIEWS_SCORE"] = partner.reviewsScore;
    if (addon->overlappedID()) meta["OVERLAP_ID"] = *addon->overlappedID();
  }
  if (const auto* address = dynamic_cast<const ORVAddressMapObject*>(&place)) {
    text("ADDRPOSTCODE", address->streetName());
    text("ADDRHOUSENO", address->houseNo());
  }
  return meta;
}

int ORVHubPlaceCacheWriter::write(base::Database& db, ORVGenericMapObject& place, bool fromHub) {
  // Held to the end: between the lookup and the insert another writer could otherwise take the
  // same next id, and db.changes() could report someone else's statement.
  base::LockGuard lock(db.mutex());
  const auto kind = kindOfPlace(place);
  if (!kind) {
    base::logError(kHubPlaceCacheWriterLog)
        << "the place cache keeps no place of class " << typeid(place).name() << "; not written";
    return ORVHubModelPersistence::kPersistFailed;
  }

  const auto ownLocalId = place.localMapObjectId();
  const auto hubId = place.hubMapObjectId();
  // A place that already has a local id only learns its Hub id here. Its other columns stay as
  // they are, so the Hub's answer does not overwrite local content.
  if (fromHub && ownLocalId && hubId) {
    if (!db.update("update MapObject set Hub_MapObj_ID=? where Local_MapObj_ID=?",
                   {*hubId, *ownLocalId})) {
      return ORVHubModelPersistence::kPersistFailed;
    }
    return ORVHubModelPersistence::kPersistHubIdOnly;
  }

  std::string meta;
  try {
    meta = attributeObject(place).dump();
  } catch (const nlohmann::json::exception&) {
    // A detail that is not UTF-8 text: the row is written without details.
    base::logWarning(kHubPlaceCacheWriterLog)
        << "the details of a place are not UTF-8 text; cached without them";
    meta = "{}";
  }
  // Most places carry no details: their blob is always the same bytes.
  static const std::optional<std::string> kNoDetails = base::zlib::gzipCompress("{}");
  auto compressed = meta == "{}" && kNoDetails ? kNoDetails : base::zlib::gzipCompress(meta);
  if (!compressed) {
    base::logError(kHubPlaceCacheWriterLog)
        << "the details of a place do not compress; not written";
    return ORVHubModelPersistence::kPersistFailed;
  }

  std::optional<std::int64_t> localId = ownLocalId;
  // A place with its own local id is taken to have a row without a lookup; the update below shows
  // whether that is true. Otherwise the row found decides: with no match and 41 as the highest id,
  // the place becomes 42 and `known` turns false.
  bool known = true;
  if (!localId) {
    const auto found = rowOfSamePlace(db, place);
    if (!found) return ORVHubModelPersistence::kPersistFailed;
    known = found->same.has_value();
    localId = found->same.value_or(found->next);
  }

  int result = ORVHubModelPersistence::kPersistUpdated;
  Row row = rowForPlace(place, *localId, *kind, fromHub, std::move(*compressed));
  // Every row has the same columns: the statements are made once.
  static const std::string kUpdate = updateStatement(row);
  static const std::string kInsert = insertStatement(row);
  bool inserted = false;
  if (known) {
    base::SqlArgs args;
    args.reserve(row.size());
    for (const auto& [column, value] : row) {
      // Skips the same column as updateStatement, compared by text and not by pointer; otherwise
      // every later value would land one placeholder too far.
      if (std::string_view(column) != kHUB_SQL_COL_HUB_MAPOBJ_ID) args.push_back(value);
    }
    args.push_back(*localId);
    // SQLite counts a matched row as changed even when its values stay equal, so zero changes
    // afterwards can only mean that no row has this id. The count belongs to the latest statement
    // and must be read before the next one.
    if (!db.update(kUpdate, args)) return ORVHubModelPersistence::kPersistFailed;
    // A place that keeps the id of a row that is gone (the store was reset)
    // gets its row back.
    inserted = db.changes() == 0;
    // A row of the same place made before the Hub knew it takes the place's
    // Hub id, so that what the Hub names by that id finds it.
    if (!inserted && hubId &&
        !db.update("update MapObject set Hub_MapObj_ID=? where Local_MapObj_ID=? and "
                   "Hub_MapObj_ID is null",
                   {*hubId, *localId})) {
      return ORVHubModelPersistence::kPersistFailed;
    }
  }
  if (!known || inserted) {
    base::SqlArgs args;
    args.reserve(row.size());
    // Moves the values out of the row, which is not used after this. The Hub id is included here,
    // as a new row has none to protect.
    for (auto& [column, value] : row) args.push_back(std::move(value));
    if (!db.update(kInsert, args)) return ORVHubModelPersistence::kPersistFailed;
    result = ORVHubModelPersistence::kPersistInserted;
  }
  // Set only once the writing has succeeded, so after a failure the place still has no local id
  // and a later attempt looks for its row again.
  if (!ownLocalId) place.setLocalMapObjectId(*localId);
  return result;
}

// Keeps row `localId` and removes the others with its Hub id, returning their ids. If rows 5, 9
// and 14 share a Hub id, a call with 9 returns 5 and 14. The list is empty when there is nothing
// to merge, also when the kept row has no Hub id; no value means failure.
std::optional<std::vector<std::int64_t>> ORVHubPlaceCacheWriter::mergeSamePlace(
    base::Database& db, std::int64_t localId) {
  base::LockGuard lock(db.mutex());
  std::vector<std::int64_t> merged;
  {
    auto rows = db.query(
        "select o.Local_MapObj_ID as idd from MapObject s, MapObject o where s.Local_MapObj_ID=? "
        "and s.Hub_MapObj_ID is not null and o.Hub_MapObj_ID=s.Hub_MapObj_ID and "
        "o.Local_MapObj_ID is not null and o.Local_MapObj_ID<>s.Local_MapObj_ID order by "
        "o.Local_MapObj_ID",
        {localId});
    if (!rows.valid()) return std::nullopt;
    while (rows.next()) {
      if (const auto id = rows.getInt64("idd")) merged.push_back(*id);
    }
    // Reading can also break off midway. Without this check a shortened list would pass for the
    // whole one.
    if (rows.failed()) return std::nullopt;
  }
  if (merged.empty()) return merged;

  // Per table: the rows of the merged place that lose to the kept place's
  // (it has a pending change, or neither has one), the kept place's rows that
  // lose to the merged place's pending changes, then the rest moves over.
  // `same` ties a row of the kept place to one of the merged place.
  struct Owned {
    const char* table;
    const char* column;
    // Empty text makes any row of one place a rival of any row of the other. For lists only rows
    // of the same list compete: a place in lists 1 and 2 merged with one in 2 and 3 ends in 1, 2
    // and 3.
    const char* same;
  };
  const Owned owned[] = {
      {"Annotation", "anno_mapobj_id", ""},
      {"mapObjAttribute", "attr_map_obj_id", ""},
      {"list_mapobj", "list_mapobj_id", " and o.list_id=list_mapobj.list_id"},
  };
  std::vector<std::pair<std::string, base::SqlArgs>> statements;
  for (const std::int64_t gone : merged) {
    for (const Owned& t : owned) {
      const std::string table = t.table;
      const std::string column = t.column;
      // With states 0 and 0, or 1 and 1, the merged place's row goes. With 0 on the kept row and 1
      // on the merged one it stays, and the next statement removes the kept row instead.
      statements.push_back({"delete from " + table + " where " + column +
                                "=? and exists (select 1 from " + table + " o where o." + column +
                                "=?" + t.same + " and (o.persistState<>0 or " + table +
                                ".persistState=0))",
                            {gone, localId}});
      // Needs no look at the states, because a merged row that still has a rival has won. Run
      // before the delete above, it would drop the kept place's pending changes.
      statements.push_back({"delete from " + table + " where " + column +
                                "=? and exists (select 1 from " + table + " o where o." + column +
                                "=?" + t.same + ")",
                            {localId, gone}});
      statements.push_back(
          {"update " + table + " set " + column + "=? where " + column + "=?", {localId, gone}});
    }
    // Recommendations and images do not compete, so all of them move over.
    statements.push_back(
        {"update Recommendation set mapobj_id=? where mapobj_id=?", {localId, gone}});
    statements.push_back(
        {"update poi_image set poilocalmapobjid=? where poilocalmapobjid=?", {localId, gone}});
    // Fills only the ids the kept row lacks: an empty unique id takes 77 from the other row, while
    // an existing 12 stays. It must run before that row is deleted. With several merged rows the
    // lowest local id that has a value provides it.
    statements.push_back(
        {"update MapObject set Hub_MapObj_ID=coalesce(Hub_MapObj_ID, (select Hub_MapObj_ID from "
         "MapObject where Local_MapObj_ID=?)), uniqueID=coalesce(uniqueID, (select uniqueID from "
         "MapObject where Local_MapObj_ID=?)), Orvane_ID=coalesce(Orvane_ID, (select Orvane_ID "
         "from MapObject where Local_MapObj_ID=?)) where Local_MapObj_ID=?",
         {gone, gone, gone, localId}});
    statements.push_back({"delete from MapObject where Local_MapObj_ID=?", {gone}});
  }

  // A savepoint also works inside a transaction the caller has open, where a plain begin would
  // fail. It makes the merge all or nothing.
  if (!db.update("savepoint place_merge")) return std::nullopt;
  for (const auto& [sql, args] : statements) {
    if (!db.update(sql, args)) {
      db.update("rollback to place_merge");
      // Rolling back to a savepoint undoes the changes but leaves it open, so it must be released
      // as well.
      db.update("release place_merge");
      base::logError(kHubPlaceCacheWriterLog) << "two rows of one place could not be merged";
      return std::nullopt;
    }
  }
  // As the outermost savepoint this release is the commit and can itself fail, so success is
  // reported only after it.
  if (!db.update("release place_merge")) return std::nullopt;
  base::logInfo(kHubPlaceCacheWriterLog)
      << "merged " << merged.size() << " other row(s) of one place into place " << localId;
  return merged;
}
