/*
 * Answers questions about the offered maps from one shared SQLite connection that is opened on
 * demand and closed again after some of the queries. An operation on it takes the recursive
 * catalogue lock, gets the connection from openCatalogue(), which returns null when there is none,
 * and turns rows into records; lists are then sorted and grouped into sections. Lookups of a
 * single map record go through the same grouped query and take the first record out.
 * initDBDownload() must run first, since it supplies the path; it also installs the reader through
 * which map records call back into this class. catalogueFileFault() stands apart and judges any
 * file on a private connection.
 */
#include "catalogue/lists/ORVMapCatalogue.h"

#include <utility>
#include <vector>

#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapCountry.h"
#include "catalogue/model/ORVMapState.h"
#include "catalogue/model/ORVMapType.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kMapCatalogueLog = "catalogue";

// The catalogue connection of the process.
struct CatalogueConnection {
  std::optional<std::string> path ORV_GUARDED_BY(ORVMapCatalogue::catalogueLock());
  // Closing keeps this object, so a pointer handed out earlier refers to the same connection after
  // a reopening. A non-null value also marks initDBDownload() as done.
  std::shared_ptr<base::Database> db ORV_GUARDED_BY(ORVMapCatalogue::catalogueLock());
};

CatalogueConnection& connection() {
  static CatalogueConnection instance;
  return instance;
}

// Opens the catalogue connection when it is closed.
std::shared_ptr<base::Database> openCatalogue() ORV_REQUIRES(ORVMapCatalogue::catalogueLock()) {
  auto& c = connection();
  if (!c.path) return nullptr;
  if (!c.db) c.db = std::make_shared<base::Database>();
  if (!c.db->isOpen()) {
    // Read-only: the file comes from the map server, and a missing file must
    // not be created empty in its place.
    if (!base::files::exists(*c.path)) {
      base::logError(kMapCatalogueLog) << "no catalogue at " << *c.path;
      return nullptr;
    }
    if (!c.db->open(*c.path, base::OpenMode::ReadOnly)) return nullptr;
  }
  // SQLite keeps this setting per connection and not in the file, so it has to be given again
  // after a reopening; on a connection already open it is just repeated.
  c.db->execute("PRAGMA cache_size = 50;");
  return c.db;
}

void closeCatalogue() ORV_REQUIRES(ORVMapCatalogue::catalogueLock()) {
  auto& c = connection();
  if (c.db) c.db->close();
}

// `name` as an SQL identifier (the column names come from the file).
std::string quotedIdentifier(const std::string& name) {
  // An inner quote is doubled, as SQL requires: the column a"b becomes "a""b", so a name from the
  // file cannot end the identifier early.
  std::string quoted = "\"";
  for (const char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// Why one table of the catalogue is beyond the bounds, or nothing. A table
// the file lacks holds nothing.
std::optional<std::string> catalogueTableFault(base::Database& db, const char* table) {
  std::vector<std::string> columns;
  {
    auto rows = db.query("SELECT name FROM pragma_table_info(?)", {std::string(table)});
    while (rows.next()) columns.push_back(rows.textValue("name"));
    if (!rows.valid() || rows.failed()) return std::string("its table list cannot be read");
  }
  if (columns.empty()) return std::nullopt;
  const std::string from = std::string(" FROM ") + quotedIdentifier(table);
  const auto count = db.queryInt64("SELECT count(*)" + from);
  if (!count) return std::string("the table ") + table + " cannot be read";
  if (*count > ORVMapCatalogue::kMaxRowsPerTable) {
    return std::string("the table ") + table + " has more than " +
           std::to_string(ORVMapCatalogue::kMaxRowsPerTable) + " rows";
  }
  // The longest value of any column, in bytes, in one pass over the table.
  std::string longest = "SELECT max(max(0";
  // length() counts characters in a text but bytes in a blob, hence the cast: in a UTF-8 database
  // "Zürich" has 6 characters and 7 bytes. SQLite's max() with several arguments gives NULL as
  // soon as one is NULL, so ifnull() counts a NULL field as 0 instead of letting it hide the rest
  // of its row. The leading 0 keeps the inner max() at two arguments or more; with one it would be
  // the aggregate function.
  for (const auto& column : columns) {
    longest += ", ifnull(length(CAST(" + quotedIdentifier(column) + " AS BLOB)), 0)";
  }
  longest += "))" + from;
  const auto bytes = db.queryInt64(longest);
  // Over an empty table the outer max() is NULL, so an absent result is a fault only when rows
  // were counted.
  if (!bytes && *count > 0) return std::string("the table ") + table + " cannot be read";
  if (bytes.value_or(0) > ORVMapCatalogue::kMaxValueBytes) {
    return std::string("the table ") + table + " holds a value of more than " +
           std::to_string(ORVMapCatalogue::kMaxValueBytes) + " bytes";
  }
  return std::nullopt;
}

bool present(const std::optional<std::string>& text) {
  return text && !text->empty();
}

// One row of an offered-maps query as a map record.
std::shared_ptr<ORVMap> mapFromCatalogueRow(const base::ResultSet& row) {
  auto map = std::make_shared<ORVMap>();
  map->setMapId(row.int64Value("map_id"));
  map->setName(row.getText("name_en"));
  map->setName_localized(row.getText("map_name_localized"));
  map->setCountry(row.getText("country"));
  map->setCountryNameLocalized(row.getText("country_name_localized"));
  const auto stateNameEn = row.getText("state_name_en");
  // The English state name is preferred; the id from the maps table stands in when the outer join
  // found no state or an empty name. updateMapFromDownloadDB() and updateCountry() store the id
  // itself.
  map->setState(present(stateNameEn) ? stateNameEn : row.getText("state"));
  map->setStateNameLocalized(row.getText("state_name_localized"));
  map->setFileName(row.getText("file_name"));
  map->changeDownloadFileNameToLocalDB();
  map->setSize(static_cast<float>(row.doubleValue("file_size")));
  map->setWikipediaSize(static_cast<float>(row.doubleValue("wiki_file_size")));
  map->setCreationDate(row.getDouble("map_data_date"));
  // mapSQL() does not select this column; it is read just for queries that bring it.
  if (row.columnIndex("LAST_SYNC_DATE") >= 0)
    map->setLastHubSyncDate(row.getDouble("LAST_SYNC_DATE"));
  map->setWikipediaCount(row.int64Value("WIKI_ARTICLE_COUNT"));
  map->setVersion(row.int64Value("version"));
  return map;
}

// Takes a single record out of a grouped answer. Empty sections are passed over, as front() on an
// empty list is undefined.
template <typename T>
std::shared_ptr<T> firstRecord(const ORVSectionedList<T>& sections) {
  for (const auto& [key, records] : sections) {
    if (!records.empty()) return records.front();
  }
  return nullptr;
}

}  // namespace

// Recursive because operations nest: getDownloadMapWithMapID() holds it while
// getDownloadMapsDictionaryForDBAndSQL() takes it again and may reach updateCountry(), which takes
// it a third time.
base::RecursiveMutex& ORVMapCatalogue::catalogueLock() {
  static base::RecursiveMutex lock;
  return lock;
}

// The map records' reads, answered by this class.
class CatalogueRecordReader : public ORVMapCatalogueReader {
 public:
  AddressFormat readAddressFormat(const std::optional<std::string>& country) override {
    return ORVMapCatalogue::readAddressFormat(country);
  }
  NonLatinLanguage readNonLatinMapLanguage(std::int64_t mapId) override {
    return ORVMapCatalogue::readNonLatinMapLanguage(mapId);
  }
  std::shared_ptr<ORVMap> readUpdatedToMap(std::int64_t mapId) override {
    return ORVMapCatalogue::readUpdatedToMap(mapId);
  }
  std::optional<std::string> fileNameForDownload(std::int64_t mapId) override {
    return ORVMapCatalogue::fileNameForDownload(mapId);
  }
};

void ORVMapCatalogue::initDBDownload(const std::string& path) {
  {
    base::LockGuard lock(catalogueLock());
    auto& c = connection();
    // This return leaves the whole function, so a second call neither changes the path nor
    // installs the reader again.
    if (c.db) return;
    c.db = std::make_shared<base::Database>();
    c.path = path;
    openCatalogue();
  }
  ORVMap::setCatalogueReader(std::make_shared<CatalogueRecordReader>());
}

std::optional<std::string> ORVMapCatalogue::catalogueFilePath() {
  base::LockGuard lock(catalogueLock());
  return connection().path;
}

std::optional<std::string> ORVMapCatalogue::catalogueFileFault(const std::string& path) {
  base::Database db;
  if (!base::files::exists(path) || !db.open(path, base::OpenMode::ReadOnly)) {
    return std::string("it does not open as a database");
  }
  for (const char* table : {"maps", "states", "categories", "countries", "ADDRESSFORMAT"}) {
    if (auto fault = catalogueTableFault(db, table)) return fault;
  }
  // A file without a maps table gets through the loop above, since a missing table is within the
  // bounds; it is refused here because the count cannot be read.
  const auto count = db.queryInt64("select count(*) as MAP_COUNT from MAPS");
  if (!count || *count <= 0) return std::string("it lists no maps");
  return std::nullopt;
}

std::shared_ptr<base::Database> ORVMapCatalogue::getDBDownload() {
  base::LockGuard lock(catalogueLock());
  return openCatalogue();
}

void ORVMapCatalogue::closeDBDownload() {
  base::LockGuard lock(catalogueLock());
  closeCatalogue();
}

void ORVMapCatalogue::resetForTesting() {
  {
    base::LockGuard lock(catalogueLock());
    closeCatalogue();
    connection() = CatalogueConnection();
  }
  ORVMap::setCatalogueReader(nullptr);
}

std::string ORVMapCatalogue::sqlLanguage() {
  const std::string language = ORVDeviceInformationSingleton::getSupportedLanguageString();
  for (const char* code : ORVDeviceInformationSingleton::kContentLanguageCodes) {
    if (language == code) return language;
  }
  // Only the fixed codes may become part of a column name.
  base::logError(kMapCatalogueLog)
      << "content language \"" << language << "\" is not one of en, de, fr, it, es; using en";
  return "en";
}

std::string ORVMapCatalogue::withLanguage(std::string sql, const std::string& language) {
  // The search goes on behind the inserted text, so that text is not searched itself: with "de",
  // name_%@ becomes name_de and the next search starts after the "e".
  for (auto at = sql.find("%@"); at != std::string::npos;
       at = sql.find("%@", at + language.size())) {
    sql.replace(at, 2, language);
  }
  return sql;
}

// The inner joins drop a map whose category or country has no row, while the outer join keeps one
// without a state. The singular suffix needs ifnull() because joining a text with NULL gives NULL,
// which would lose the whole name. The text ends in a blank and has no WHERE, so callers append
// their own.
std::string ORVMapCatalogue::mapSQL() {
  return withLanguage(
      "select m.name_en, ifnull(m.name_%@, m.name_en) || ifnull(k.name_%@_singular,'') as "
      "map_name_localized, m.state, ifnull(s.name_%@,s.name_en) as state_name_localized, "
      "s.name_en as state_name_en, m.country, c.name_%@ as country_name_localized, m.map_id, "
      "m.r_file_name as file_name, m.r_version as version, m.r_file_size as file_size, "
      "wiki_file_size_%@ as wiki_file_size, wiki_article_%@ as WIKI_ARTICLE_COUNT, "
      "map_data_date  from maps m left outer join states s on m.state  = s.state_id  inner "
      "join categories k on m.category_id = k.category_id  inner join countries c on "
      "m.country  = c.country_id ",
      sqlLanguage());
}

ORVMapsDictionary ORVMapCatalogue::getDownloadMapsDictionaryForDBAndSQL(
    const std::shared_ptr<base::Database>& db, const std::string& sql, const base::SqlArgs& args) {
  base::LockGuard lock(catalogueLock());
  if (!db) return {};
  std::vector<std::shared_ptr<ORVMap>> records;
  {
    // Taken after the catalogue lock, as the lock order demands, and released before the records
    // read their own map databases below.
    base::LockGuard connectionGuard(db->mutex());
    if (!db->isOpen()) {
      // The shared connection is reopened through openCatalogue(), which checks that the file
      // exists and sets the cache size; another connection is reopened from its own path.
      if (db == connection().db) {
        if (!openCatalogue()) return {};
      } else if (db->path().empty() || !db->open(db->path(), base::OpenMode::ReadOnly)) {
        return {};
      }
    }
    auto rows = db->query(sql, args);
    while (rows.next()) records.push_back(mapFromCatalogueRow(rows));
    // An error while stepping ends the loop just as the last row does, so it has to be asked for
    // here. Records read before it are kept.
    if (!rows.valid() || rows.failed()) {
      base::logError(kMapCatalogueLog)
          << "Err " << db->lastErrorCode() << ": " << db->lastErrorMessage();
    }
  }
  // An installed map brings its centre, style sheet and bounds from its own
  // database; an offered one finds nothing and stays without them.
  for (const auto& record : records) record->readAdditionalPropertiesFromMapDB();
  records = ORVMapSections::sorted(std::move(records));
  // The repair runs after the result set and the connection guard are gone, because
  // updateCountry() queries the catalogue again and writes to the local maps list.
  for (const auto& record : records) {
    if (!present(record->country())) updateCountry(*record);
  }
  return ORVMapSections::grouped(records);
}

std::shared_ptr<ORVMap> ORVMapCatalogue::getDownloadMapWithMapID(std::int64_t mapId) {
  base::LockGuard lock(catalogueLock());
  return firstRecord(getDownloadMapsDictionaryForDBAndSQL(
      openCatalogue(), mapSQL() + " where m.map_id = ?", {mapId}));
}

std::optional<ORVMapsDictionary> ORVMapCatalogue::getDownloadMapsDictionaryForCountryStateMapType(
    const ORVMapCountry* country, const ORVMapState* state, const ORVMapType* mapType) {
  if (!country) return std::nullopt;
  const bool byState = state && !state->isWildcard();
  const bool byType = mapType && !mapType->isWildcard();
  std::string sql = mapSQL() + " where m.r_file_name is not null";
  base::SqlArgs args;
  // Each condition is added together with its value, so the values stand in the order of the
  // placeholders. For a country and type 3 without a state, the text gets m.country = ? and
  // m.category_id = ?, and the values are the country's id and 3.
  sql += " and m.country = ?";
  args.emplace_back(country->countryID());
  if (byState) {
    sql += " and m.state = ?";
    args.emplace_back(state->stateid());
  }
  if (byType) {
    sql += " and m.category_id = ?";
    args.emplace_back(mapType->database_id());
  }
  base::LockGuard lock(catalogueLock());
  return getDownloadMapsDictionaryForDBAndSQL(openCatalogue(), sql, args);
}

std::optional<ORVSectionedList<ORVMapCountry>> ORVMapCatalogue::getCountriesDictionary() {
  std::vector<std::shared_ptr<ORVMapCountry>> countries;
  {
    base::LockGuard lock(catalogueLock());
    const auto db = openCatalogue();
    if (!db) return std::nullopt;
    {
      // The inner block ends the result set before the connection is closed: SQLite does not fully
      // close a connection while a statement on it is unfinished.
      auto rows = db->query(withLanguage(
          "SELECT DISTINCT c.name_en, c.name_%@ as name_localized, c.iso_code, c.country_id "
          "FROM maps m INNER JOIN countries c on m.country = c.country_id",
          sqlLanguage()));
      while (rows.next()) {
        auto country = std::make_shared<ORVMapCountry>(rows.getText("name_en"));
        country->setName_localized(rows.getText("name_localized"));
        country->setIsocode(rows.getText("ISO_CODE"));
        country->setCountryID(rows.getText("COUNTRY_ID"));
        countries.push_back(std::move(country));
      }
    }
    // The recursive lock does not keep out its own thread: a caller that got the connection from
    // getDBDownload() earlier finds it closed after this and must ask for it again.
    closeCatalogue();
  }
  return ORVMapSections::grouped(ORVMapSections::sorted(std::move(countries)));
}

std::optional<ORVSectionedList<ORVMapState>> ORVMapCatalogue::getStatesForCountryDictionary(
    const ORVMapCountry& country) {
  std::vector<std::shared_ptr<ORVMapState>> states;
  {
    base::LockGuard lock(catalogueLock());
    const auto db = openCatalogue();
    if (!db) return std::nullopt;
    {
      auto rows = db->query(
          withLanguage("SELECT DISTINCT m.STATE as state_id, s.name_en, ifnull(s.name_%@, "
                       "s.name_en) as name_localized FROM MAPS m left outer join states s on "
                       "m.state  = s.state_id WHERE m.COUNTRY = ?",
                       sqlLanguage()),
          {country.countryID()});
      while (rows.next()) {
        // Maps without a state are reached through the store's "all maps"
        // entry; they are not a state of their own.
        const auto stateId = rows.getText("state_id");
        if (!present(stateId)) continue;
        states.push_back(std::make_shared<ORVMapState>(stateId, rows.getText("name_en"),
                                                       rows.getText("name_localized")));
      }
    }
    closeCatalogue();
  }
  return ORVMapSections::grouped(ORVMapSections::sorted(std::move(states)));
}

std::optional<ORVSectionedList<ORVMapType>>
ORVMapCatalogue::getMapsTypesDictionaryForCountryAndState(const ORVMapCountry* country,
                                                          const ORVMapState* state) {
  if (!country) return std::nullopt;
  std::string sql = withLanguage(
      "SELECT c.category_id, c.name_en, ifnull(c.name_%@, c.name_en) name_localized, "
      "count(m.map_id) MAP_COUNT from categories c inner join maps m on m.category_id = "
      "c.category_id  where m.r_file_name is not null ",
      sqlLanguage());
  // The country comes first in both forms of the query; the state's value follows only with the
  // condition that uses it.
  base::SqlArgs args{country->countryID()};
  if (state && !state->isWildcard()) {
    sql +=
        " and m.country = ? and m.state = ? group by c.category_id, c.name_en order by "
        "c.name_en;";
    args.emplace_back(state->stateid());
  } else {
    sql += " and m.country = ? group by c.category_id, c.name_en order by c.name_en;";
  }
  base::LockGuard lock(catalogueLock());
  return getMapsTypesDictionaryFromDatabaseSql(openCatalogue(), sql, args);
}

ORVSectionedList<ORVMapType> ORVMapCatalogue::getMapsTypesDictionaryFromDatabaseSql(
    const std::shared_ptr<base::Database>& db, const std::string& sql, const base::SqlArgs& args) {
  base::LockGuard lock(catalogueLock());
  if (!db) return {};
  base::LockGuard connectionGuard(db->mutex());
  // Unlike the maps query above, this one does not reopen a closed connection, so the caller has
  // to pass an open one.
  if (!db->isOpen()) return {};
  std::vector<std::shared_ptr<ORVMapType>> types;
  std::int64_t total = 0;
  auto rows = db->query(sql, args);
  while (rows.next()) {
    auto type = std::make_shared<ORVMapType>();
    type->setName(rows.getText("name_en"));
    type->setName_localized(rows.getText("name_localized"));
    type->setDatabase_id(rows.int64Value("CATEGORY_ID"));
    type->setMapcount(rows.int64Value("MAP_COUNT"));
    total += type->mapcount();
    types.push_back(std::move(type));
  }
  ORVSectionedList<ORVMapType> answer;
  // Counts of 6 and 4 make 10 and give an empty answer; 6 and 5 make 11 and give both types; a
  // single type with 50 maps gives none. The types keep the order of the query.
  if (total > 10 && types.size() >= 2) answer[kMapTypesKey] = std::move(types);
  return answer;
}

void ORVMapCatalogue::updateMapFromDownloadDB(ORVMap& map) {
  base::LockGuard lock(catalogueLock());
  const auto db = openCatalogue();
  if (!db) return;
  {
    auto rows = db->query(
        withLanguage(
            "select ifnull(m.name_%@, m.name_en) || ifnull(k.name_%@_singular,'') as "
            "map_name_localized, ifnull(s.name_%@,s.name_en) as state_name_localized, "
            "c.name_%@ as country_name_localized, m.name_en, m.COUNTRY, m.STATE, "
            "m.R_FILE_NAME, m.R_VERSION, m.R_FILE_SIZE FROM MAPS m left outer join states s "
            "on m.state  = s.state_id  inner join categories k on m.category_id = "
            "k.category_id  inner join countries c on m.country  = c.country_id where MAP_ID "
            "= ?",
            sqlLanguage()),
        {map.mapId()});
    if (rows.next()) {
      map.setName(rows.getText("NAME_EN"));
      map.setName_localized(rows.getText("map_name_localized"));
      map.setCountry(rows.getText("COUNTRY"));
      map.setState(rows.getText("STATE"));
      map.setCountryNameLocalized(rows.getText("country_name_localized"));
      map.setStateNameLocalized(rows.getText("state_name_localized"));
      map.setFileName(rows.getText("R_FILE_NAME"));
      map.setVersion(rows.int64Value("R_VERSION"));
      map.setSize(static_cast<float>(rows.doubleValue("R_FILE_SIZE")));
    }
  }
  closeCatalogue();
}

std::optional<std::string> ORVMapCatalogue::fileNameForDownload(std::int64_t mapId) {
  base::LockGuard lock(catalogueLock());
  const auto db = openCatalogue();
  if (!db) return std::nullopt;
  std::optional<std::string> fileName;
  {
    auto rows = db->query("select R_FILE_NAME from maps where MAP_ID = ?", {mapId});
    if (rows.next()) fileName = rows.getText("R_FILE_NAME");
  }
  closeCatalogue();
  return fileName;
}

std::shared_ptr<ORVMap> ORVMapCatalogue::readUpdatedToMap(std::int64_t mapId) {
  base::LockGuard lock(catalogueLock());
  // When the map has no row or no successor, the subquery gives NULL. A comparison with NULL is
  // not true for any row, so the answer is then a null record.
  return firstRecord(getDownloadMapsDictionaryForDBAndSQL(
      openCatalogue(),
      mapSQL() + " where m.map_id = (select updated_to_map_id from maps where map_id = ?) ",
      {mapId}));
}

ORVMapCatalogue::NonLatinLanguage ORVMapCatalogue::readNonLatinMapLanguage(std::int64_t mapId) {
  base::LockGuard lock(catalogueLock());
  NonLatinLanguage answer;
  const auto db = openCatalogue();
  if (!db) return answer;
  auto rows = db->query(
      "SELECT language, osm_contains_latin FROM MAPS m inner join countries c on m.country = "
      "c.country_id WHERE MAP_ID = ? and non_latin = 1",
      {mapId});
  // A row comes back only for a country marked non_latin; otherwise the answer keeps its defaults.
  // When OSM_CONTAINS_LATIN is not 0, read is true but language stays unset, which tells this case
  // from a lookup that found nothing.
  if (rows.next()) {
    answer.read = true;
    if (rows.int64Value("OSM_CONTAINS_LATIN") == 0) answer.language = rows.getText("LANGUAGE");
  }
  return answer;
}

ORVMapCatalogue::AddressFormat ORVMapCatalogue::readAddressFormat(
    const std::optional<std::string>& country) {
  AddressFormat format;
  std::optional<std::string> regex;
  {
    base::LockGuard lock(catalogueLock());
    if (const auto db = openCatalogue()) {
      auto rows = db->query("SELECT * FROM ADDRESSFORMAT WHERE COUNTRY = ?", {country});
      while (rows.next()) {
        regex = rows.getText("ADDRESSFORMAT");
        format.position = rows.int64Value("ADDRESSPOSITION");
      }
    }
  }
  // Reached without a row or a catalogue too; position then keeps the default of AddressFormat.
  format.regex = regex ? *regex : kDefaultAddressRegex;
  return format;
}

void ORVMapCatalogue::updateCountry(ORVMap& map) {
  base::LockGuard lock(catalogueLock());
  const auto db = openCatalogue();
  if (!db) return;
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> found;
  {
    auto rows = db->query("SELECT * FROM MAPS WHERE MAP_ID = ?", {map.mapId()});
    while (rows.next()) found.emplace_back(rows.getText("COUNTRY"), rows.getText("STATE"));
  }
  // The rows are collected first so that the catalogue's result set is finished before the local
  // maps list is written. The catalogue lock stays held, which fits the lock order.
  for (const auto& [country, state] : found) {
    map.setCountry(country);
    map.setState(state);
    // The state goes before the country here, the reverse of the pair's order. Both have the same
    // type, so the compiler would not notice a swap.
    ORVMapsList::saveCountryAndState(map.mapId(), state, country);
  }
}
