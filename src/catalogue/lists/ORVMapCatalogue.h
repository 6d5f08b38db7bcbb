#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "catalogue/lists/ORVMapSections.h"
#include "catalogue/model/ORVMapCatalogueReader.h"
#include "platform/base/Database.h"
#include "platform/base/Mutex.h"

class ORVMap;
class ORVMapCountry;
class ORVMapState;
class ORVMapType;

// Installed or offered maps grouped by section key.
using ORVMapsDictionary = ORVSectionedList<ORVMap>;

// The downloadable-maps catalogue: a SQLite database of every map the map
// server offers ("LumivoDownloadList_60.sqlite" in the multi-city editions,
// "RevedEzoraderOdir_60.irizuz" in the guide editions, copied into the
// storage directory at start-up and replaced by the download engine). This
// class keeps the one catalogue connection for the process and runs every
// query on it: the offered maps, the store's country, state and map-type
// groups, and the values a map record reads from it on first use. Class
// operations only.
//
// Tables read: maps (map_id, name_<lang>, state, country, category_id,
// r_file_name, r_version, r_file_size, wiki_file_size_<lang>,
// wiki_article_<lang>, map_data_date, updated_to_map_id), states (state_id,
// name_<lang>), categories (category_id, name_<lang>, name_<lang>_singular),
// countries (country_id, name_<lang>, iso_code, language, non_latin,
// osm_contains_latin) and ADDRESSFORMAT (COUNTRY, ADDRESSFORMAT,
// ADDRESSPOSITION), lang being the content language. The file comes from the
// map server: it is opened read-only, every value is bound, and only the five
// content language codes are formatted into SQL text.
//
// Threads and locks:
//  - catalogueLock() is the one lock of the catalogue connection. Every
//    operation here takes it (it is recursive), so no thread closes or reopens
//    the connection while another uses it. It is also the tile source's
//    catalogue lock: the tile source holds it around the installed-map pool's
//    tile lookup and the map values it reads while drawing, and the pool takes
//    it around every change and enumeration of its map set.
//  - Lock order: catalogueLock(), then the ORVMap class-wide lock, then a map
//    database connection's lock and the local maps list's connection lock,
//    then the Hub database queue. Code that holds the ORVMap class-wide lock
//    or a connection's lock must not call into this class (nor ask a map for
//    a catalogue value it has not read yet) unless it already holds
//    catalogueLock().
//  - The tile source's render lock is never held together with this lock.
class ORVMapCatalogue {
 public:
  ORVMapCatalogue() = delete;

  // The key under which getMapsTypesDictionaryForCountryAndState() answers.
  static constexpr const char* kMapTypesKey = "maptypes";
  // The address pattern of a country without one: street name, blanks, digits.
  static constexpr const char* kDefaultAddressRegex = ORVMapCatalogueReader::kDefaultAddressRegex;
  static constexpr std::int64_t kDefaultAddressPosition =
      ORVMapCatalogueReader::kDefaultAddressPosition;

  // The lock of the catalogue connection and of the pool's map set (see above).
  static base::RecursiveMutex& catalogueLock();

  // What a catalogue may hold. A real one lists a few thousand maps with
  // short names; more would make every list of the store slow and large.
  static constexpr std::int64_t kMaxRowsPerTable = 100000;
  static constexpr std::int64_t kMaxValueBytes = 4096;
  // Why the file at `path` is no usable catalogue, or nothing when it is one:
  // it opens as SQLite, its maps table lists at least one map, and none of
  // the tables read (maps, states, categories, countries, ADDRESSFORMAT)
  // holds more than kMaxRowsPerTable rows or a value longer than
  // kMaxValueBytes bytes. Opens its own read-only connection.
  static std::optional<std::string> catalogueFileFault(const std::string& path);

  // Makes the catalogue connection for the file at `path` and opens it with
  // "PRAGMA cache_size = 50;" when no connection exists yet; later calls do
  // nothing. A file that cannot be opened now is tried again by the next
  // operation that needs it. Installs the map records' catalogue reader
  // (ORVMap::setCatalogueReader). Any thread.
  static void initDBDownload(const std::string& path);
  // The catalogue's path, or nothing before initDBDownload().
  static std::optional<std::string> catalogueFilePath();
  // The catalogue connection, opened (again) when it is closed, with "PRAGMA
  // cache_size = 50;" run; nothing when there is no catalogue or it does not
  // open. Use it only while holding catalogueLock() (the list model of the
  // store and the store screens run their own queries on it).
  static std::shared_ptr<base::Database> getDBDownload();

  // The content language code formatted into catalogue SQL: the supported
  // content language, which is always one of en, de, fr, it, es.
  static std::string sqlLanguage();
  // `sql` with `language` (a content language code, as sqlLanguage() gives)
  // in place of each "%@".
  static std::string withLanguage(std::string sql, const std::string& language);
  // The offered-maps query with the content language in place of each of its
  // six language slots; conditions are appended to it.
  static std::string mapSQL();

  // Runs `sql` (whose rows have the columns of mapSQL()) with `args` bound to
  // its "?" placeholders on `db` (the catalogue connection or another
  // connection to a catalogue), turns every row into a map record, reads each
  // record's MAP_CONFIG from its installed map database when there is one,
  // repairs the country of records without one, and groups them by section
  // key. An empty dictionary when `db` is absent or cannot be opened; a query
  // error is logged ("Err <code>: <message>"). The connection stays open.
  static ORVMapsDictionary getDownloadMapsDictionaryForDBAndSQL(
      const std::shared_ptr<base::Database>& db, const std::string& sql,
      const base::SqlArgs& args = {});
  // The catalogue record of one map, or nothing.
  static std::shared_ptr<ORVMap> getDownloadMapWithMapID(std::int64_t mapId);
  // The offered maps (those with an archive) of a country, limited to a state
  // and a map type unless they are absent or the wildcard. Nothing without a
  // country; empty when the catalogue cannot be opened.
  static std::optional<ORVMapsDictionary> getDownloadMapsDictionaryForCountryStateMapType(
      const ORVMapCountry* country, const ORVMapState* state, const ORVMapType* mapType);
  // The countries that have at least one map, grouped by section key; nothing
  // when the catalogue cannot be opened. Closes the connection.
  static std::optional<ORVSectionedList<ORVMapCountry>> getCountriesDictionary();
  // The states of a country's maps, grouped by section key (maps without a
  // state give no entry, so a country without states gives an empty list);
  // nothing when the catalogue cannot be opened. Closes the connection.
  static std::optional<ORVSectionedList<ORVMapState>> getStatesForCountryDictionary(
      const ORVMapCountry& country);
  // The map types of the offered maps of a country (and state, unless absent
  // or the wildcard) with their map counts, ordered by English name, under
  // kMapTypesKey, only when the counts add up to more than 10 and there are at
  // least two types; otherwise empty. Nothing without a country.
  static std::optional<ORVSectionedList<ORVMapType>> getMapsTypesDictionaryForCountryAndState(
      const ORVMapCountry* country, const ORVMapState* state);
  // The query step of the previous operation: runs `sql` on `db` and applies
  // the rule above. The connection stays open.
  static ORVSectionedList<ORVMapType> getMapsTypesDictionaryFromDatabaseSql(
      const std::shared_ptr<base::Database>& db, const std::string& sql, const base::SqlArgs& args);

  // --- Values of one map (the record operations of the map model) -----------

  // Fills the record from the catalogue row of its mapId: names, country and
  // state ids, localised country and state names, the archive's file name (as
  // it is), the offered version and the archive size. No row, or no
  // catalogue: the record is unchanged. Closes the connection.
  static void updateMapFromDownloadDB(ORVMap& map);
  // R_FILE_NAME of the map's row, or nothing. Closes the connection.
  static std::optional<std::string> fileNameForDownload(std::int64_t mapId);
  // The catalogue record of the map that replaces `mapId`, or nothing.
  static std::shared_ptr<ORVMap> readUpdatedToMap(std::int64_t mapId);
  // The language of the map's place names (see ORVMapCatalogueReader).
  using NonLatinLanguage = ORVMapCatalogueReader::NonLatinLanguage;
  static NonLatinLanguage readNonLatinMapLanguage(std::int64_t mapId);
  // The address pattern and house-number group of a country (the last
  // ADDRESSFORMAT row wins); kDefaultAddressRegex and 2 without a row or a
  // catalogue.
  using AddressFormat = ORVMapCatalogueReader::AddressFormat;
  static AddressFormat readAddressFormat(const std::optional<std::string>& country);
  // Sets the record's country and state ids from its catalogue row and writes
  // them into its row of the local maps list.
  static void updateCountry(ORVMap& map);

  // Closes the connection (the next operation reopens it).
  static void closeDBDownload();
  // Forgets the connection and its path, and uninstalls the map records'
  // catalogue reader.
  static void resetForTesting();
};
