/*
 * Creates and fills the SQLite tables of a city's two databases from rows held in memory.
 * writePlaceTables() covers the map database and writeAddonPlaces() the hotels; both build on the
 * same column list, insert list and placeArgs(). Tables are made with plain CREATE TABLE, so each
 * function needs a database that does not hold them yet. The first statement that fails ends the
 * work with the database's message, and undoing the rows written before it is left to the caller's
 * transaction.
 */
#include "citygen/PlaceTables.h"

#include <map>

#include "citygen/SqliteFile.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Database.h"

namespace citygen {

namespace {

constexpr const char* kPlaceColumns =
    "MM_OBJECT_ID INTEGER PRIMARY KEY, obj_type INTEGER, OBJECT_NAME TEXT, OBJECT_NAME_EN TEXT, "
    "OBJECT_NAME_DE TEXT, OBJECT_NAME_FR TEXT, OBJECT_NAME_IT TEXT, OBJECT_NAME_ES TEXT, "
    "LATITUDE REAL, LONGITUDE REAL, BOUNDARY_ID INTEGER, SEARCHTEXTNORM TEXT, "
    "SEARCHTEXTNORM_EN TEXT, SEARCHTEXTNORM_DE TEXT, SEARCHTEXTNORM_FR TEXT, "
    "SEARCHTEXTNORM_IT TEXT, SEARCHTEXTNORM_ES TEXT, PHONE TEXT, WEBSITE TEXT, "
    "OPENING_HOURS TEXT, ADDRHOUSENO TEXT, ADDRSTREET TEXT, cuisine TEXT, denomination TEXT, "
    "operator TEXT";

// The parenthesis is left open so that the add-on insert can append its own columns before closing
// it. Values are bound by position, so this list and placeArgs() must keep the same order.
constexpr const char* kPlaceInsert =
    "(MM_OBJECT_ID, obj_type, OBJECT_NAME, OBJECT_NAME_EN, OBJECT_NAME_DE, OBJECT_NAME_FR, "
    "OBJECT_NAME_IT, OBJECT_NAME_ES, LATITUDE, LONGITUDE, BOUNDARY_ID, SEARCHTEXTNORM, "
    "SEARCHTEXTNORM_EN, SEARCHTEXTNORM_DE, SEARCHTEXTNORM_FR, SEARCHTEXTNORM_IT, "
    "SEARCHTEXTNORM_ES, PHONE, WEBSITE, OPENING_HOURS, ADDRHOUSENO, ADDRSTREET, cuisine, "
    "denomination, operator";

// An absent name stays absent instead of being folded as an empty text.
std::optional<std::string> folded(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  return ORVSearchThread::normalizeSearchText(*name);
}

base::SqlArgs placeArgs(const PlaceRow& p) {
  return {p.id,
          p.type,
          p.name,
          p.nameEn,
          p.nameDe,
          p.nameFr,
          p.nameIt,
          p.nameEs,
          p.latitude,
          p.longitude,
          p.boundaryId,
          ORVSearchThread::normalizeSearchText(p.name),
          folded(p.nameEn),
          folded(p.nameDe),
          folded(p.nameFr),
          folded(p.nameIt),
          folded(p.nameEs),
          p.phone,
          p.website,
          p.openingHours,
          p.houseNumber,
          p.street,
          p.cuisine,
          p.denomination,
          p.operatorName};
}

// Runs only when the city has stations, so lines alone produce no metro tables. The link table has
// one row per line and station; its index serves the way from a station to its lines.
Status writeMetroTables(base::Database& db, const PlaceTables& tables) {
  const auto failed = [&](const std::string& what) {
    return Status::failure("map database: " + what + ": " + db.lastErrorMessage());
  };
  if (!db.execute("CREATE TABLE metro_station (station_id INTEGER PRIMARY KEY, name TEXT, "
                  "namenormalized TEXT, mapx REAL, mapy REAL, MM_OBJECT_ID INTEGER)") ||
      !db.execute("CREATE TABLE metro_line (line_id INTEGER PRIMARY KEY, name TEXT, "
                  "namenormalized TEXT, namesorting TEXT, logo TEXT)") ||
      !db.execute("CREATE TABLE metro_line_station (line_id INTEGER, station_id INTEGER)") ||
      !db.execute("CREATE INDEX metro_line_station_station ON metro_line_station (station_id)")) {
    return failed("metro tables");
  }
  for (const StationRow& s : tables.stations) {
    // Longitude is bound before latitude, because mapx, the fourth column, carries the longitude.
    if (!db.update("INSERT INTO metro_station VALUES (?, ?, ?, ?, ?, ?)",
                   {s.id, s.name, ORVSearchThread::normalizeSearchText(s.name), s.longitude,
                    s.latitude, s.placeId})) {
      return failed("station " + std::to_string(s.id));
    }
  }
  for (const LineRow& l : tables.lines) {
    if (!db.update(
            "INSERT INTO metro_line VALUES (?, ?, ?, ?, ?)",
            {l.id, l.name, ORVSearchThread::normalizeSearchText(l.name), l.sorting, l.logo})) {
      return failed("line " + std::to_string(l.id));
    }
    for (const std::int64_t station : l.stations) {
      if (!db.update("INSERT INTO metro_line_station VALUES (?, ?)", {l.id, station})) {
        return failed("line " + std::to_string(l.id));
      }
    }
  }
  return Status();
}

}  // namespace

// The name mm_object differs from the add-on's MM_OBJECT only in case, which SQLite ignores, so
// the two write functions cannot share one database.
Status writePlaceTables(base::Database& db, const PlaceTables& tables) {
  const auto failed = [&](const std::string& what) {
    return Status::failure("map database: " + what + ": " + db.lastErrorMessage());
  };
  if (!db.execute(std::string("CREATE TABLE mm_object (") + kPlaceColumns + ")")) {
    return failed("mm_object");
  }
  // 25 is the number of columns in kPlaceInsert and of values from placeArgs(). A new place column
  // has to go into both and into kPlaceColumns, and raises this count and the 34 in
  // writeAddonPlaces().
  const std::string insertPlace =
      std::string("INSERT INTO mm_object ") + kPlaceInsert + ") VALUES (" + placeholders(25) + ")";
  for (const PlaceRow& p : tables.places) {
    // MM_OBJECT_ID is the primary key, so a second place with the same id fails here.
    if (!db.update(insertPlace, placeArgs(p))) return failed("place " + std::to_string(p.id));
  }

  std::string wikipedia = "CREATE TABLE wikipedia (orvane_id INTEGER PRIMARY KEY";
  for (const char* lang : {"en", "de", "fr", "it", "es"}) {
    wikipedia += std::string(", title_") + lang + " TEXT, abstract_" + lang + " TEXT";
  }
  if (!db.execute(wikipedia + ", score INTEGER)")) return failed("wikipedia");
  // 12 values: the id, a title and an abstract in each of five languages, and the score. The
  // insert names no columns, so the arguments below must follow the order of the CREATE TABLE,
  // title before abstract.
  const std::string insertArticle = "INSERT INTO wikipedia VALUES (" + placeholders(12) + ")";
  for (const ArticleRow& a : tables.articles) {
    base::SqlArgs args{a.placeId};
    for (std::size_t i = 0; i < a.titles.size(); ++i) {
      args.emplace_back(a.titles[i]);
      args.emplace_back(a.abstracts[i]);
    }
    args.emplace_back(a.score);
    if (!db.update(insertArticle, args)) return failed("article " + std::to_string(a.placeId));
  }

  std::string boundaries =
      "CREATE TABLE orv_aggregated_boundaries (BOUNDARY_ID INTEGER PRIMARY KEY";
  // Levels 3 to 11 are nine columns, matching the size of BoundaryRow::levels; with the id and
  // BOUNDARY_empty they make the 11 placeholders below.
  for (int level = 3; level <= 11; ++level) {
    boundaries += ", BOUNDARY_" + std::to_string(level) + " TEXT";
  }
  if (!db.execute(boundaries + ", BOUNDARY_empty TEXT)"))
    return failed("orv_aggregated_boundaries");
  const std::string insertBoundary =
      "INSERT INTO orv_aggregated_boundaries VALUES (" + placeholders(11) + ")";
  for (const BoundaryRow& b : tables.boundaries) {
    base::SqlArgs args{b.id};
    for (const auto& name : b.levels) args.emplace_back(name);
    args.emplace_back(b.unlevelled);
    if (!db.update(insertBoundary, args)) return failed("boundary " + std::to_string(b.id));
  }

  // There is no primary key here, since a street has one row per house number, all under the
  // street's id.
  if (!db.execute("CREATE TABLE ORV_ADDRESSES (MM_OBJECT_ID INTEGER, addrhouseno TEXT, "
                  "latitude REAL, longitude REAL)")) {
    return failed("ORV_ADDRESSES");
  }
  for (const AddressRow& a : tables.addresses) {
    if (!db.update("INSERT INTO ORV_ADDRESSES VALUES (?, ?, ?, ?)",
                   {a.streetId, a.houseNumber, a.latitude, a.longitude})) {
      return failed("address");
    }
  }

  if (!tables.stations.empty()) {
    const Status metro = writeMetroTables(db, tables);
    if (!metro.ok()) return metro;
  }

  if (!db.execute(
          "CREATE TABLE obj_type_counts (obj_type INTEGER PRIMARY KEY, obj_count INTEGER)")) {
    return failed("obj_type_counts");
  }
  // Both lists are added up per type: two places and one add-on row of type 5 give the row (5, 3).
  // A type without rows in either list gets no row, rather than a count of 0.
  std::map<std::int32_t, std::int64_t> counts;
  for (const PlaceRow& p : tables.places) ++counts[p.type];
  for (const PlaceRow& p : tables.addonPlaces) ++counts[p.type];
  for (const auto& [type, count] : counts) {
    if (!db.update("INSERT INTO obj_type_counts VALUES (?, ?)", {type, count})) {
      return failed("obj_type_counts");
    }
  }
  return Status();
}

Status writeAddonPlaces(base::Database& db, const std::vector<PlaceRow>& places) {
  const auto failed = [&](const std::string& what) {
    return Status::failure("add-on database: " + what + ": " + db.lastErrorMessage());
  };
  if (!db.execute(std::string("CREATE TABLE MM_OBJECT (") + kPlaceColumns +
                  ", OVERLAP_ID INTEGER, ORIG_ID_BEFORE_MATCH INTEGER, PRICE_MIN INTEGER, "
                  "PRICE_MAX INTEGER, CURRENCY TEXT, RATING REAL, REVIEWS_SCORE REAL, "
                  "REVIEWS_NUMBER INTEGER, URL TEXT)")) {
    return failed("MM_OBJECT");
  }
  // The 25 shared columns and the nine appended here make 34 placeholders.
  const std::string insert = std::string("INSERT INTO MM_OBJECT ") + kPlaceInsert +
                             ", OVERLAP_ID, ORIG_ID_BEFORE_MATCH, PRICE_MIN, PRICE_MAX, CURRENCY, "
                             "RATING, REVIEWS_SCORE, REVIEWS_NUMBER, URL) VALUES (" +
                             placeholders(34) + ")";
  for (const PlaceRow& p : places) {
    base::SqlArgs args = placeArgs(p);
    // The fields differ in type, so each is wrapped to give the braced list one element type;
    // their order is that of the appended columns. The loop takes copies because elements of such
    // a list are const and cannot be moved from.
    for (base::SqlValue value :
         {base::SqlValue(p.overlapId), base::SqlValue(p.origIdBeforeMatch),
          base::SqlValue(p.priceMin), base::SqlValue(p.priceMax), base::SqlValue(p.currency),
          base::SqlValue(p.rating), base::SqlValue(p.reviewsScore), base::SqlValue(p.reviewsNumber),
          base::SqlValue(p.url)}) {
      args.push_back(std::move(value));
    }
    if (!db.update(insert, args)) return failed("place " + std::to_string(p.id));
  }
  return Status();
}

}  // namespace citygen
