#include "catalogue/lists/ORVMapsList.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapFiles.h"
#include "catalogue/model/ORVMapsListWriter.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVAppType.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVGuideConfigurationFactory.h"

namespace {

constexpr const char* kMapsListLog = "mapslist";

constexpr const char* kCreateStatement =
    "CREATE TABLE IF NOT EXISTS MAPS (MAP_ID INTEGER PRIMARY KEY  NOT NULL, MAP_NAME VARCHAR NOT "
    "NULL, FILE_NAME VARCHAR NOT NULL, DOWNLOAD_DATE DATETIME, VERSION INTEGER NOT NULL, ACTIVE "
    "INTEGER NOT NULL DEFAULT 0, LAST_LATITUDE DOUBLE, LAST_LONGITUDE DOUBLE, LAST_ZOOM DOUBLE, "
    "COUNTRY VARCHAR, STATE VARCHAR, COUNTRY_NAME_LOCALIZED VARCHAR, STATE_NAME_LOCALIZED "
    "VARCHAR, MAP_NAME_LOCALIZED VARCHAR, COORD1_LATITUDE DOUBLE, COORD1_LONGITUDE DOUBLE, "
    "COORD2_LATITUDE DOUBLE, COORD2_LONGITUDE DOUBLE, MIN_ZOOM DOUBLE, MAX_ZOOM DOUBLE, "
    "IS_WIKIPEDIA_DOWNLOADED INTEGER, MAP_DATA_DATE DATETIME, LAST_SYNC_DATE DATETIME)";

// A migration: when the probed column is missing, these statements run in order.
struct Migration {
  const char* probedColumn;
  std::vector<const char*> statements;
};

const std::vector<Migration>& localisedNamesAndBounds() {
  static const std::vector<Migration> steps = {
      {"COUNTRY_NAME_LOCALIZED",
       {"ALTER TABLE main.MAPS ADD COLUMN COUNTRY_NAME_LOCALIZED VARCHAR;",
        "ALTER TABLE main.MAPS ADD COLUMN STATE_NAME_LOCALIZED VARCHAR;",
        "ALTER TABLE main.MAPS ADD COLUMN MAP_NAME_LOCALIZED VARCHAR;",
        "ALTER TABLE main.MAPS ADD COLUMN COORD1_LATITUDE DOUBLE;",
        "ALTER TABLE main.MAPS ADD COLUMN COORD1_LONGITUDE DOUBLE;",
        "ALTER TABLE main.MAPS ADD COLUMN COORD2_LATITUDE DOUBLE;",
        "ALTER TABLE main.MAPS ADD COLUMN COORD2_LONGITUDE DOUBLE;",
        "ALTER TABLE main.MAPS ADD COLUMN MIN_ZOOM DOUBLE;",
        "ALTER TABLE main.MAPS ADD COLUMN MAX_ZOOM DOUBLE;"}},
      {"IS_WIKIPEDIA_DOWNLOADED",
       {"ALTER TABLE main.MAPS ADD COLUMN IS_WIKIPEDIA_DOWNLOADED INTEGER;",
        "ALTER TABLE main.MAPS ADD COLUMN MAP_DATA_DATE DATETIME;"}}};
  return steps;
}

const std::vector<Migration>& syncDateAndStyleSheet() {
  static const std::vector<Migration> steps = {
      {"LAST_SYNC_DATE", {"ALTER TABLE main.MAPS ADD COLUMN LAST_SYNC_DATE DATETIME;"}},
      {"STYLESHEET_NAME", {"ALTER TABLE main.MAPS ADD COLUMN STYLESHEET_NAME TEXT;"}},
      {"STYLESHEET_CREATED_AT",
       {"ALTER TABLE main.MAPS ADD COLUMN STYLESHEET_CREATED_AT INTEGER;"}}};
  return steps;
}

void migrate(base::Database& db, const std::vector<Migration>& steps) {
  for (const Migration& step : steps) {
    if (db.columnExists("MAPS", step.probedColumn)) continue;
    for (const char* statement : step.statements) db.execute(statement);
  }
}

// The shared connection; the slot and every statement on the connection are
// guarded by listMutex().
base::RecursiveMutex& listMutex() {
  static base::RecursiveMutex mutex;
  return mutex;
}

std::shared_ptr<base::Database>& sharedConnection() {
  static std::shared_ptr<base::Database> db;
  return db;
}

constexpr int kSqliteBusy = 5;

// Opens, creates or migrates the list. `busyTimeoutMs` limits how long each
// statement, the migrations included, waits for a locked file.
std::unique_ptr<base::Database> openMapsList(const std::string& path,
                                             std::optional<int> busyTimeoutMs);

// A connection of its own on the pool's path, opened with the migrations.
std::unique_ptr<base::Database> shortLivedConnection(
    std::optional<int> busyTimeoutMs = std::nullopt) {
  const auto path = ORVMapDatabasePool::sharedInstance()->mapsFileDBPath();
  if (!path) {
    base::logError(kMapsListLog) << "the installed-map pool has no maps list path";
    return nullptr;
  }
  return openMapsList(*path, busyTimeoutMs);
}

// --- Position writes in the background -------------------------------------------------------

// A position to store, with its map made the active one.
struct PendingPosition {
  std::int64_t mapId = 0;
  double latitude = 0;
  double longitude = 0;
  float zoom = 0;
};

// The writes asked and not finished, oldest first: the one being written
// stays at the front until it has run, so that the readers still see it.
// Lock order: listMutex() before `mutex`; a thread writes only while it
// holds listMutex() (`writing` is never set by a thread waiting for it).
struct PendingWrites {
  base::Mutex mutex;
  std::condition_variable finished;
  std::deque<PendingPosition> positions ORV_GUARDED_BY(mutex);
  bool writing ORV_GUARDED_BY(mutex) = false;
};

// Never destroyed: a worker may still look at it while the program ends.
PendingWrites& pendingWrites() {
  static auto* pending = new PendingWrites;
  return *pending;
}

// Set while the calling thread runs the work of ORVMapsList::inTransaction():
// a write let run there would become part of that work and be undone with it.
thread_local int transactionDepthOfThread = 0;

// The pending positions as they stand now, oldest first.
std::deque<PendingPosition> pendingPositions() {
  PendingWrites& pending = pendingWrites();
  base::MutexLock lock(pending.mutex);
  return pending.positions;
}

// The newest pending position of `mapId`, if any.
const PendingPosition* pendingPositionOf(const std::deque<PendingPosition>& positions,
                                         std::int64_t mapId) {
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    if (it->mapId == mapId) return &*it;
  }
  return nullptr;
}

void applyPosition(ORVMap& map, const PendingPosition& position) {
  map.setLastLatitude(position.latitude);
  map.setLastLongitude(position.longitude);
  map.setLastZoom(position.zoom);
}

bool clearActiveFlags() ORV_REQUIRES(listMutex()) {
  const auto& db = sharedConnection();
  return db && db->update("update MAPS SET ACTIVE=0");
}

// Clears every active flag and sets the map's, on the shared connection; false
// when an update failed or the map has no row.
bool activateRow(std::int64_t mapId) ORV_REQUIRES(listMutex()) {
  const auto& db = sharedConnection();
  if (!clearActiveFlags() || !db->update("update MAPS SET ACTIVE=1 WHERE MAP_ID = ?", {mapId})) {
    return false;
  }
  if (db->changes() == 0) {
    base::logError(kMapsListLog) << "map " << mapId
                                 << " has no row in the maps list; the active map stays";
    return false;
  }
  return true;
}

// Runs `work` inside a savepoint of the shared connection: kept when it
// returns true, undone otherwise (and when it throws).
bool withSavepoint(const std::function<bool()>& work) ORV_REQUIRES(listMutex()) {
  const auto& db = sharedConnection();
  if (!db) return false;
  // A savepoint nests: a step that runs its own inside another's is part of it.
  static int depth ORV_GUARDED_BY(listMutex()) = 0;
  const std::string name = "maps_list_" + std::to_string(depth);
  if (!db->execute("SAVEPOINT " + name)) return false;
  ++depth;
  ++transactionDepthOfThread;
  bool kept = false;
  try {
    kept = work();
  } catch (...) {
    --depth;
    --transactionDepthOfThread;
    db->execute("ROLLBACK TO " + name + "; RELEASE " + name);
    throw;
  }
  --depth;
  --transactionDepthOfThread;
  if (kept && db->execute("RELEASE " + name)) return true;
  db->execute("ROLLBACK TO " + name + "; RELEASE " + name);
  return false;
}

// The position and the activation in one transaction: one disk sync.
void writePosition(const PendingPosition& position) ORV_REQUIRES(listMutex()) {
  const bool written = withSavepoint([&position]() ORV_REQUIRES(listMutex()) {
    const auto& db = sharedConnection();
    return db->update(
               "update maps set LAST_LATITUDE=?, LAST_LONGITUDE=?, LAST_ZOOM=? where MAP_ID = ?",
               {position.latitude, position.longitude, static_cast<double>(position.zoom),
                position.mapId}) &&
           activateRow(position.mapId);
  });
  if (!written) {
    base::logError(kMapsListLog) << "the position in map " << position.mapId
                                 << " was not stored nor the map made active";
  }
}

// Writes the pending positions, oldest first, unless another thread is
// writing them (it then writes those queued meanwhile too).
void runPendingWrites() {
  base::LockGuard listLock(listMutex());
  PendingWrites& pending = pendingWrites();
  base::UniqueLock lock(pending.mutex);
  if (pending.writing) return;
  pending.writing = true;
  while (!pending.positions.empty()) {
    const PendingPosition next = pending.positions.front();
    lock.unlock();
    writePosition(next);
    lock.lock();
    pending.positions.pop_front();
  }
  pending.writing = false;
  pending.finished.notify_all();
}

// Lets every pending write run before the caller reads or writes what they
// touch. Inside a transaction of the list they are left for later.
void finishWrites() {
  if (transactionDepthOfThread > 0) return;
  PendingWrites& pending = pendingWrites();
  for (;;) {
    {
      base::UniqueLock lock(pending.mutex);
      lock.wait(pending.finished,
                [&pending]() ORV_REQUIRES(pending.mutex) { return !pending.writing; });
      if (pending.positions.empty()) return;
    }
    runPendingWrites();
  }
}

bool hasText(const std::optional<std::string>& text) {
  return text && !text->empty();
}

// The name of the country of a two-letter code in the user's language
// ("Liechtenstein" for "LI"); the code itself when ICU knows no name.
std::optional<std::string> countryNameOfCode(const std::optional<std::string>& code) {
  if (!code || code->size() != 2) return code;
  const icu::Locale language(ORVDeviceInformationSingleton::currentUserLanguageString().c_str());
  icu::UnicodeString name;
  icu::Locale("", code->c_str()).getDisplayCountry(language, name);
  std::string text;
  name.toUTF8String(text);
  return text.empty() || text == *code ? code : std::optional<std::string>(text);
}

class MapsListWriter : public ORVMapsListWriter {
 public:
  void saveBoundingCoordinates(const ORVMap& map) override {
    ORVMapsList::saveBoundingCoordinates(map);
  }
  void saveLastSyncDate(const ORVMap& map, std::optional<double> date) override {
    ORVMapsList::saveLastHubSyncDate(map, date);
  }
};

struct Bounds {
  double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0, minZoom = 0, maxZoom = 0;
};

Bounds boundsOf(const base::ResultSet& row) {
  return {row.doubleValue("COORD1_LATITUDE"), row.doubleValue("COORD1_LONGITUDE"),
          row.doubleValue("COORD2_LATITUDE"), row.doubleValue("COORD2_LONGITUDE"),
          row.doubleValue("MIN_ZOOM"),        row.doubleValue("MAX_ZOOM")};
}

void setBounds(ORVMap& map, const Bounds& b) {
  map.setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(
      b.lat1, b.lon1, b.lat2, b.lon2, b.minZoom, b.maxZoom);
}

std::unique_ptr<base::Database> openMapsList(const std::string& path,
                                             std::optional<int> busyTimeoutMs) {
  const bool existed = base::files::exists(path);
  auto db = std::make_unique<base::Database>();
  if (!db->open(path, base::OpenMode::ReadWriteCreate)) return nullptr;
  if (busyTimeoutMs) db->setBusyTimeout(*busyTimeoutMs);
  db->execute("PRAGMA cache_size = 50;");
  if (!db->execute(kCreateStatement)) {
    if (db->lastErrorCode() == kSqliteBusy) {
      base::logWarning(kMapsListLog) << "the maps list " << path << " is locked";
    } else {
      // Not a database (or a damaged one): leave the file as it is for a repair.
      base::logError(kMapsListLog)
          << "the maps list " << path << " cannot be used: " << db->lastErrorMessage();
    }
    return nullptr;
  }
  if (!existed) {
    db->execute("ALTER TABLE main.MAPS ADD COLUMN STYLESHEET_NAME TEXT;");
    db->execute("ALTER TABLE main.MAPS ADD COLUMN STYLESHEET_CREATED_AT INTEGER;");
    ORVDocumentStorage::addSkipBackupAttributeToFile(path);
    return db;
  }
  migrate(*db, localisedNamesAndBounds());
  auto& defaults = base::UserDefaults::standard();
  if (!defaults.boolForKey(ORVMapsList::kCornersEmptiedKey)) {
    // Corners stored by older versions were wrong; every map brings its bounds
    // in again from its own database on first use.
    if (db->update("update MAPS set COORD1_LATITUDE = null, COORD1_LONGITUDE = null, "
                   "COORD2_LATITUDE = null, COORD2_LONGITUDE = null;")) {
      defaults.setBool(ORVMapsList::kCornersEmptiedKey, true);
    } else {
      base::logError(kMapsListLog) << "UUPS: the stored corners could not be emptied; "
                                      "trying again at the next open";
    }
  }
  migrate(*db, syncDateAndStyleSheet());
  return db;
}

}  // namespace

std::unique_ptr<base::Database> ORVMapsList::getMapsListLocalDBWithPath(const std::string& path) {
  return openMapsList(path, std::nullopt);
}

bool ORVMapsList::initDB(const std::string& path) {
  {
    base::LockGuard lock(listMutex());
    auto& shared = sharedConnection();
    if (shared && shared->isOpen()) return true;
    auto db = getMapsListLocalDBWithPath(path);
    if (!db) {
      base::logError(kMapsListLog) << "cannot open the maps list " << path;
      return false;
    }
    shared = std::move(db);
  }
  ORVMap::setMapsListWriter(std::make_shared<MapsListWriter>());
  return true;
}

void ORVMapsList::resetForTesting() {
  finishWrites();
  ORVMap::setMapsListWriter(nullptr);
  base::LockGuard lock(listMutex());
  sharedConnection().reset();
}

std::shared_ptr<ORVMap> ORVMapsList::recordFromRow(const base::ResultSet& row, RowReader reader) {
  auto map = std::make_shared<ORVMap>();
  map->setMapId(row.int64Value("MAP_ID"));
  map->setName(row.getText("MAP_NAME"));
  map->setName_localized(row.getText("MAP_NAME_LOCALIZED"));
  map->setCountry(row.getText("COUNTRY"));
  map->setState(row.getText("STATE"));
  map->setCountryNameLocalized(row.getText("COUNTRY_NAME_LOCALIZED"));
  map->setStateNameLocalized(row.getText("STATE_NAME_LOCALIZED"));
  map->setFileName(row.getText("FILE_NAME"));
  map->setVersion(row.int64Value("VERSION"));
  if (reader != RowReader::PoolLoad) {
    map->setDownloadDate(row.getDouble("DOWNLOAD_DATE"));
    map->setActive(row.int64Value("ACTIVE"));
    map->setLastLatitude(row.doubleValue("LAST_LATITUDE"));
    map->setLastLongitude(row.doubleValue("LAST_LONGITUDE"));
    map->setLastZoom(static_cast<float>(row.doubleValue("LAST_ZOOM")));
  }
  map->setIsWikipediaDownloaded(row.int64Value("IS_WIKIPEDIA_DOWNLOADED") != 0);
  map->setCreationDate(row.getDouble("MAP_DATA_DATE"));
  // A record without a date keeps the first one in memory only.
  map->setLastHubSyncDate(row.getDouble("LAST_SYNC_DATE"));

  auto stylesheet = row.getText("STYLESHEET_NAME");
  if (!hasText(stylesheet)) stylesheet.reset();
  map->setOrvaneStylesheet(stylesheet);
  std::int64_t timeStamp = row.int64Value("STYLESHEET_CREATED_AT");
  if (timeStamp == 0 && map->orvaneStylesheet() == "orvane") {
    timeStamp = ORVMap::kOrvaneDefaultStylesheetTimeStamp;
  }
  map->setOrvaneStylesheetTimeStamp(timeStamp);

  if (reader != RowReader::ActiveMap) setBounds(*map, boundsOf(row));
  if (reader == RowReader::LocalMapsDictionary) {
    map->changeDownloadFileNameToLocalDB();
    map->setAlreadyDownloaded(true);
    if (!hasText(map->name_localized())) map->setName_localized(map->name());
    if (!hasText(map->countryNameLocalized())) {
      map->setCountryNameLocalized(countryNameOfCode(map->country()));
    }
    if (map->state() && !hasText(map->stateNameLocalized())) {
      map->setStateNameLocalized(map->state());
    }
  }
  return map;
}

std::shared_ptr<ORVMap> ORVMapsList::getActiveMap() {
  const std::deque<PendingPosition> pending = pendingPositions();
  auto db = shortLivedConnection();
  if (!db) return nullptr;
  std::shared_ptr<ORVMap> map;
  Bounds bounds;
  const auto readFirstRow = [&](base::ResultSet rows) {
    if (!rows.next()) return false;
    map = recordFromRow(rows, RowReader::ActiveMap);
    bounds = boundsOf(rows);
    return true;
  };
  if (ORVAppType::isGuideApp()) {
    readFirstRow(
        db->query("SELECT * FROM MAPS WHERE map_id = ?", {ORVGuideConfigurationFactory::mapID()}));
  } else {
    // A pending write makes its map the active one (the newest with a row).
    bool found = false;
    for (auto it = pending.rbegin(); it != pending.rend() && !found; ++it) {
      found = readFirstRow(db->query("SELECT * FROM MAPS WHERE MAP_ID = ?", {it->mapId}));
    }
    if (!found) readFirstRow(db->query("SELECT * FROM MAPS WHERE ACTIVE = 1"));
  }
  db->close();
  if (!map) return nullptr;
  if (const PendingPosition* position = pendingPositionOf(pending, map->mapId())) {
    applyPosition(*map, *position);
    map->setActive(1);
  }
  // A map whose style sheet is missing, or of a version searched by SQL, is
  // not restored.
  if (!map->existStyleSheetLocally() || !map->supportsQuarrix()) return nullptr;
  setBounds(*map, bounds);
  if (!hasText(map->country())) ORVMapCatalogue::updateCountry(*map);
  map->hasStation();
  return map;
}

ORVMapsDictionary ORVMapsList::getLocalMapsDictionary() {
  std::vector<std::shared_ptr<ORVMap>> records;
  const std::deque<PendingPosition> pending = pendingPositions();
  {
    base::LockGuard lock(listMutex());
    const auto& db = sharedConnection();
    if (!db) return {};
    auto rows = db->query("SELECT * FROM MAPS");
    while (rows.next()) records.push_back(recordFromRow(rows, RowReader::LocalMapsDictionary));
  }
  // The rows as the pending writes leave them: the newest one's map with a
  // row is the active one.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    const auto written = std::find_if(records.begin(), records.end(), [&](const auto& record) {
      return record->mapId() == it->mapId;
    });
    if (written == records.end()) continue;
    for (const auto& record : records) record->setActive(record == *written ? 1 : 0);
    break;
  }
  for (const auto& record : records) {
    if (const PendingPosition* position = pendingPositionOf(pending, record->mapId())) {
      applyPosition(*record, *position);
    }
  }
  records = ORVMapSections::sorted(std::move(records));
  for (const auto& record : records) {
    if (!hasText(record->country())) ORVMapCatalogue::updateCountry(*record);
  }
  return ORVMapSections::grouped(records);
}

bool ORVMapsList::resetActive() {
  finishWrites();
  base::LockGuard lock(listMutex());
  return clearActiveFlags();
}

bool ORVMapsList::deleteFromLocalMapsWithMapID(std::int64_t mapId) {
  finishWrites();
  ORVMapDatabasePool::sharedInstance()->removeMapWithID(mapId);
  bool hasRow = false;
  std::optional<std::string> fileName;
  {
    base::LockGuard lock(listMutex());
    const auto& db = sharedConnection();
    if (!db) return false;
    auto rows = db->query("select file_name from MAPS where map_id = ?", {mapId});
    if (rows.next()) {
      hasRow = true;
      fileName = rows.getText("file_name");
    }
  }
  if (hasRow) {
    if (hasText(fileName)) ORVMapFiles::removeAllMapFilesWithAllExtensionWithName(*fileName);
    ORVMapFiles::removeAllWikiPlusFiles(mapId);
  }
  base::LockGuard lock(listMutex());
  const auto& db = sharedConnection();
  return db && db->update("delete from MAPS where map_id = ?", {mapId});
}

void ORVMapsList::updateLocalMapsToLanguage() {
  const std::string language = ORVMapCatalogue::sqlLanguage();
  auto& defaults = base::UserDefaults::standard();
  if (defaults.stringForKey(kLanguageKey) == language) return;
  const auto cataloguePath = ORVMapCatalogue::catalogueFilePath();
  // ATTACH would create an empty file in place of a missing catalogue.
  if (!cataloguePath || !base::files::exists(*cataloguePath)) {
    base::logError(kMapsListLog) << "no catalogue to refresh the localised map names from";
    return;
  }
  const std::string update = ORVMapCatalogue::withLanguage(
      "UPDATE main.MAPS SET COUNTRY_NAME_LOCALIZED = (select c.name_%@ from "
      "attacheddb1.countries c where  c.country_id = main.MAPS.country), STATE_NAME_LOCALIZED "
      "= (select ifnull(s.name_%@, s.name_en) from attacheddb1.states s where  s.name_en = "
      "main.MAPS.state or s.state_id = main.MAPS.state), MAP_NAME_LOCALIZED = (select "
      "ifnull(m.name_%@, m.name_en) || ifnull(k.name_%@_singular,'') from attacheddb1.maps m "
      "inner join attacheddb1.categories k on m.category_id = k.category_id where  m.map_id = "
      "main.MAPS.map_id); ",
      language);

  bool updated = false;
  {
    base::LockGuard lock(listMutex());
    const auto& db = sharedConnection();
    if (!db) return;
    if (!db->update("ATTACH DATABASE ? AS attacheddb1", {*cataloguePath})) return;
    updated = db->execute(update);
    // Detached whatever happened, so the next refresh can attach again.
    if (!db->update("DETACH DATABASE attacheddb1")) {
      base::logError(kMapsListLog) << "could not detach the catalogue from the maps list";
    }
  }
  if (updated) {
    defaults.setString(kLanguageKey, language);
  } else {
    base::logError(kMapsListLog) << "the localised map names were not refreshed to \"" << language
                                 << "\"; trying again at the next start";
  }
}

bool ORVMapsList::saveToLocaleMaps(ORVMap& map) {
  finishWrites();
  // Centre, style sheet and bounds come from the map database now installed.
  map.setDidReadCoordinatesFromDB(false);
  map.setDidReadAdditionalPropertiesFromMapDB(false);
  map.readAdditionalPropertiesFromMapDB();
  bool inserted = false;
  {
    base::LockGuard lock(listMutex());
    const auto& db = sharedConnection();
    if (!db) {
      base::logError(kMapsListLog)
          << "the maps list is not open; map " << map.mapId() << " is not registered";
      return false;
    }
    // The active flag of a row it replaces stays: an update of the active map
    // (or a program ended right after it) must never leave no map active.
    inserted = db->update(
        "insert or replace into MAPS (MAP_ID, MAP_NAME, MAP_NAME_LOCALIZED, COUNTRY, "
        "COUNTRY_NAME_LOCALIZED, STATE, STATE_NAME_LOCALIZED, FILE_NAME, DOWNLOAD_DATE, VERSION, "
        "LAST_LATITUDE, LAST_LONGITUDE, LAST_ZOOM, IS_WIKIPEDIA_DOWNLOADED, STYLESHEET_NAME, "
        "STYLESHEET_CREATED_AT, ACTIVE) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
        "coalesce((select ACTIVE from MAPS where MAP_ID = ?), 0))",
        {map.mapId(), map.name(), map.name_localized(), map.country(), map.countryNameLocalized(),
         map.state(), map.stateNameLocalized(), map.fileName(), map.downloadDate(), map.version(),
         map.lastLatitude(), map.lastLongitude(), static_cast<double>(map.lastZoom()),
         map.isWikipediaDownloaded() ? 1 : 0, map.orvaneStylesheet(),
         map.orvaneStylesheetTimeStamp(), map.mapId()});
  }
  map.saveBoundingCoordinatesToMapsListDB();
  return inserted;
}

bool ORVMapsList::saveWikipediaToLocaleMaps(const ORVMap& map) {
  base::LockGuard lock(listMutex());
  const auto& db = sharedConnection();
  return db && db->update("update MAPS set IS_WIKIPEDIA_DOWNLOADED = ? where map_id = ?",
                          {map.isWikipediaDownloaded() ? 1 : 0, map.mapId()});
}

bool ORVMapsList::setActive(const ORVMap& map) {
  // One step: an interruption or a failed write between clearing the flag
  // and setting it would leave no active map.
  finishWrites();
  base::LockGuard lock(listMutex());
  const std::int64_t mapId = map.mapId();
  return withSavepoint([mapId]() ORV_REQUIRES(listMutex()) { return activateRow(mapId); });
}

bool ORVMapsList::inTransaction(const std::function<bool()>& work) {
  finishWrites();
  base::LockGuard lock(listMutex());
  return withSavepoint(work);
}

bool ORVMapsList::saveCoords(const ORVMap& map) {
  // The map screen saves its position on the main thread; a locked file is
  // retried once and the position is then not saved, rather than waiting.
  auto db = shortLivedConnection(1);
  if (!db) return false;
  return db->update(
      "update maps set LAST_LATITUDE=?, LAST_LONGITUDE=?, LAST_ZOOM=? where MAP_ID = ?",
      {map.lastLatitude(), map.lastLongitude(), static_cast<double>(map.lastZoom()), map.mapId()});
}

void ORVMapsList::savePositionInBackground(const ORVMap& map) {
  // A program that ends with a write still queued (the global queues drop
  // the work not started by then) writes it on its way out. What the write
  // uses is made first, so that it is destroyed only after that.
  static std::once_flag writeAtExit;
  std::call_once(writeAtExit, [] {
    listMutex();
    sharedConnection();
    pendingWrites();
    std::atexit([] { finishWrites(); });
  });
  PendingWrites& pending = pendingWrites();
  {
    base::MutexLock lock(pending.mutex);
    pending.positions.push_back({.mapId = map.mapId(),
                                 .latitude = map.lastLatitude(),
                                 .longitude = map.lastLongitude(),
                                 .zoom = map.lastZoom()});
  }
  base::dispatchGlobal(base::QueuePriority::Default, runPendingWrites);
}

void ORVMapsList::finishPendingWrites() {
  finishWrites();
}

void ORVMapsList::loadCoords(ORVMap& map) {
  // A position still being written is the one stored.
  const std::deque<PendingPosition> pending = pendingPositions();
  if (const PendingPosition* position = pendingPositionOf(pending, map.mapId())) {
    applyPosition(map, *position);
    return;
  }
  auto db = shortLivedConnection();
  if (!db) return;
  auto rows = db->query("SELECT * FROM MAPS WHERE map_id = ?", {map.mapId()});
  if (!rows.next()) return;
  map.setLastLatitude(rows.doubleValue("LAST_LATITUDE"));
  map.setLastLongitude(rows.doubleValue("LAST_LONGITUDE"));
  map.setLastZoom(static_cast<float>(rows.doubleValue("LAST_ZOOM")));
}

ORVMapsList::OpeningView ORVMapsList::loadOpeningView(ORVMap& map) {
  OpeningView view{.position = map.center(), .zoom = kOpeningZoom};
  loadCoords(map);
  if (map.lastLatitude() != 0) {
    view.position = {map.lastLatitude(), map.lastLongitude()};
    const double stored = map.lastZoom();
    if (stored >= kMinimumStoredZoom && stored <= kMaximumStoredZoom) view.zoom = stored;
  }
  return view;
}

void ORVMapsList::readWikiPropertyFromMapDB(ORVMap& map) {
  if (!ORVAppType::isGuideApp()) return;
  const auto mapId = ORVGuideConfigurationFactory::mapID();
  base::LockGuard lock(listMutex());
  const auto& db = sharedConnection();
  if (!db) return;
  auto rows = db->query("SELECT * FROM maps WHERE map_id = ?", {mapId});
  if (rows.next()) map.setIsWikipediaDownloaded(rows.int64Value("IS_WIKIPEDIA_DOWNLOADED") != 0);
}

bool ORVMapsList::saveBoundingCoordinates(const ORVMap& map) {
  const auto tl = map.coordinateTL();
  const auto br = map.coordinateBR();
  const double minZoom = static_cast<float>(map.minZoom());
  const double maxZoom = static_cast<float>(map.maxZoom());
  base::LockGuard lock(listMutex());
  const auto& db = sharedConnection();
  return db &&
         db->update(
             "update maps set COORD1_LATITUDE=?, COORD1_LONGITUDE=?, COORD2_LATITUDE=?, "
             "COORD2_LONGITUDE=?, MIN_ZOOM=?, MAX_ZOOM=? where MAP_ID = ?",
             {tl.latitude, tl.longitude, br.latitude, br.longitude, minZoom, maxZoom, map.mapId()});
}

bool ORVMapsList::saveLastHubSyncDate(const ORVMap& map, std::optional<double> date) {
  auto db = shortLivedConnection();
  return db && db->update("update maps set LAST_SYNC_DATE=? where MAP_ID = ?", {date, map.mapId()});
}

bool ORVMapsList::saveCountryAndState(std::int64_t mapId, const std::optional<std::string>& state,
                                      const std::optional<std::string>& country) {
  base::LockGuard lock(listMutex());
  const auto& db = sharedConnection();
  return db &&
         db->update("update MAPS SET STATE=?, COUNTRY=? WHERE MAP_ID = ?", {state, country, mapId});
}
