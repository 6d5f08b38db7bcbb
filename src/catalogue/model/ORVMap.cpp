/*
 * Holds what is known of one city map and fetches the rest on demand. Plain properties sit under
 * fieldsMutex_, while dearer values come on first use from the map's own SQLite file, the file
 * system or collaborators that other modules install, and are then remembered. Such a getter looks
 * under the lock, does the slow work unlocked, and locks again to store. Opening the map database
 * is serialised by the recursive class-wide lock, which is taken before a connection's mutex;
 * fieldsMutex_ comes last and is released before anything else is called. Corners feed the
 * geographic, Mercator and tile rectangles.
 */
#include "catalogue/model/ORVMap.h"

#include <cmath>
#include <utility>

#include "catalogue/model/ORVHubDatabaseAccess.h"
#include "catalogue/model/ORVMapCatalogueReader.h"
#include "catalogue/model/ORVMapFiles.h"
#include "catalogue/model/ORVMapSearchIndexFactory.h"
#include "catalogue/model/ORVMapsListWriter.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "shell/ORVAppType.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVDocumentStorage.h"

namespace {

constexpr const char* kMapLog = "map";
constexpr double kMercatorInset = ORVMap::kMercatorInset;
constexpr int kBinaryBaseZoom = 13;

// The services this model calls without depending on the modules that provide them. A slot may
// still be empty, so callers fetch the pointer, test it and do without the service when it is
// null.
struct Collaborators {
  base::InstalledService<ORVMapsListWriter> mapsListWriter;
  base::InstalledService<ORVMapCatalogueReader> catalogueReader;
  base::InstalledService<ORVTileCacheCleaner> tileCacheCleaner;
  base::InstalledService<ORVMapSearchIndexFactory> indexFactory;
  base::InstalledService<ORVHubDatabaseAccess> hubAccess;
};

// A function-local static is built on first use, so a module may install its service at any point
// of start-up, whatever the order in which static objects are initialised.
Collaborators& collaborators() {
  static Collaborators instance;
  return instance;
}

// The text after the last dot, without the dot: for "city.orvdb.zip" the base is "city.orvdb" with
// 10 characters, and the text from position 11 is "zip". Equal lengths mean that nothing was cut
// off, hence no extension.
std::string pathExtension(const std::string& name) {
  const std::string base = ORVMapFiles::deletingPathExtension(name);
  return base.size() == name.size() ? std::string() : name.substr(base.size() + 1);
}

// The values of the first MAP_CONFIG row, copied while the connection is held.
struct MapConfigRow {
  double centerLatitude = 0;
  double centerLongitude = 0;
  std::int64_t stylesheetCreatedAt = 0;
  std::optional<std::string> stylesheetName;
  // The first corner becomes the top left (north-west) and the second the bottom right
  // (south-east) when the row is handed to setCoordinatesLocked().
  double cord1Latitude = 0;
  double cord1Longitude = 0;
  double cord2Latitude = 0;
  double cord2Longitude = 0;
  double minZoom = 0;
  double maxZoom = 0;
};

}  // namespace

ORVMap::ORVMap() = default;

ORVMap::~ORVMap() = default;

// Two records are equal when their ids match, even if their other fields differ. A null argument
// or a group that is not a map fails the cast and gives false. hash() uses the same id, which
// keeps equal records on equal hashes.
bool ORVMap::isEqual(const ORVGenericMapGroup* other) const {
  const auto* map = dynamic_cast<const ORVMap*>(other);
  return map && (map == this || map->mapId() == mapId());
}

std::size_t ORVMap::hash() const {
  return static_cast<std::size_t>(mapId());
}

std::string ORVMap::logDescription() const {
  const auto name = this->name();
  const auto country = this->country();
  return (name ? *name : "(null)") + " " + std::to_string(mapId()) + " - " +
         (country ? *country : "(null)");
}

// --- Directories and paths ---------------------------------------------------

std::string ORVMap::mapsDirectoryPath() {
  return ORVAppType::isGuideApp() ? ORVApplicationBundle::resourcePath()
                                  : ORVDocumentStorage::storagePath();
}

std::string ORVMap::wikiDirectoryPath() {
  return ORVDocumentStorage::storagePath();
}

// Without a file name there is no path, and everything built on this one (opening the database,
// the add-on, the MAP_CONFIG read) then reports nothing instead of touching the bare directory.
std::optional<std::string> ORVMap::getFullDBPath() const {
  const auto name = fileName();
  if (!name) return std::nullopt;
  return base::files::join(mapsDirectoryPath(), *name);
}

// Companion files lie beside the map and differ only in extension: "city.orvdb" gives "city.idx"
// for the map index and "city.bidx" for the boundary index. The extension passed in must bring its
// dot.
std::optional<std::string> ORVMap::pathWithReplacedExtension(const char* extension) const {
  const auto name = fileName();
  if (!name) return std::nullopt;
  return base::files::join(mapsDirectoryPath(),
                           ORVMapFiles::deletingPathExtension(*name) + extension);
}

std::optional<std::string> ORVMap::getQuarrixMapDBPath() const {
  return pathWithReplacedExtension(".idx");
}

std::optional<std::string> ORVMap::getQuarrixBoundaryDBPath() const {
  return pathWithReplacedExtension(".bidx");
}

// Built from the full path, so the add-on is looked for in the directory of the map itself:
// ".../city.orvdb" gives ".../city.orvdbAddon".
std::optional<std::string> ORVMap::addonDBPath() const {
  const auto full = getFullDBPath();
  if (!full) return std::nullopt;
  return ORVMapFiles::deletingPathExtension(*full) + ".orvdbAddon";
}

// The language is part of the name, so articles in different languages do not share a directory:
// map 12 with the language string "de" gives "wikipedia_12_de". The result is a bare name, not a
// path.
std::string ORVMap::getWikipediaDirectory() const {
  return "wikipedia_" + std::to_string(mapId()) + "_" +
         ORVDeviceInformationSingleton::getSupportedLanguageString();
}

// --- Stored properties ---------------------------------------------------------

std::int64_t ORVMap::mapId() const {
  base::LockGuard lock(fieldsMutex_);
  return mapId_;
}

// Equality and hash rest on this id, so changing it while the record sits in a hashed container
// would make the record impossible to find there.
void ORVMap::setMapId(std::int64_t mapId) {
  base::LockGuard lock(fieldsMutex_);
  mapId_ = mapId;
}

std::optional<std::string> ORVMap::fileName() const {
  base::LockGuard lock(fieldsMutex_);
  return fileName_;
}

void ORVMap::setFileName(std::optional<std::string> fileName) {
  // The name is later joined to the maps directory and opened, so it is checked here, on the way
  // in. A refused name is stored as nothing, which also replaces the name held before.
  if (fileName && !ORVMapFiles::isAcceptableFileName(*fileName)) {
    base::logError(kMapLog) << "refusing the map file name \"" << *fileName
                            << "\" (only letters, digits, '_', '-', '.' and '/' between "
                               "such names are accepted)";
    fileName.reset();
  }
  base::LockGuard lock(fieldsMutex_);
  fileName_ = std::move(fileName);
}

std::int64_t ORVMap::version() const {
  base::LockGuard lock(fieldsMutex_);
  return version_;
}

void ORVMap::setVersion(std::int64_t version) {
  base::LockGuard lock(fieldsMutex_);
  version_ = version;
}

std::optional<std::string> ORVMap::country() const {
  base::LockGuard lock(fieldsMutex_);
  return country_;
}

void ORVMap::setCountry(std::optional<std::string> country) {
  base::LockGuard lock(fieldsMutex_);
  country_ = std::move(country);
}

std::optional<std::string> ORVMap::countryNameLocalized() const {
  base::LockGuard lock(fieldsMutex_);
  return countryNameLocalized_;
}

void ORVMap::setCountryNameLocalized(std::optional<std::string> name) {
  base::LockGuard lock(fieldsMutex_);
  countryNameLocalized_ = std::move(name);
}

std::optional<std::string> ORVMap::state() const {
  base::LockGuard lock(fieldsMutex_);
  return state_;
}

void ORVMap::setState(std::optional<std::string> state) {
  base::LockGuard lock(fieldsMutex_);
  state_ = std::move(state);
}

std::optional<std::string> ORVMap::stateNameLocalized() const {
  base::LockGuard lock(fieldsMutex_);
  return stateNameLocalized_;
}

void ORVMap::setStateNameLocalized(std::optional<std::string> name) {
  base::LockGuard lock(fieldsMutex_);
  stateNameLocalized_ = std::move(name);
}

std::optional<double> ORVMap::downloadDate() const {
  base::LockGuard lock(fieldsMutex_);
  return downloadDate_;
}

void ORVMap::setDownloadDate(std::optional<double> date) {
  base::LockGuard lock(fieldsMutex_);
  downloadDate_ = date;
}

std::optional<double> ORVMap::creationDate() const {
  base::LockGuard lock(fieldsMutex_);
  return creationDate_;
}

void ORVMap::setCreationDate(std::optional<double> date) {
  base::LockGuard lock(fieldsMutex_);
  creationDate_ = date;
}

double ORVMap::lastLatitude() const {
  base::LockGuard lock(fieldsMutex_);
  return lastLatitude_;
}

void ORVMap::setLastLatitude(double latitude) {
  base::LockGuard lock(fieldsMutex_);
  lastLatitude_ = latitude;
}

double ORVMap::lastLongitude() const {
  base::LockGuard lock(fieldsMutex_);
  return lastLongitude_;
}

void ORVMap::setLastLongitude(double longitude) {
  base::LockGuard lock(fieldsMutex_);
  lastLongitude_ = longitude;
}

float ORVMap::lastZoom() const {
  base::LockGuard lock(fieldsMutex_);
  return lastZoom_;
}

void ORVMap::setLastZoom(float zoom) {
  base::LockGuard lock(fieldsMutex_);
  lastZoom_ = zoom;
}

bool ORVMap::inShortList() const {
  base::LockGuard lock(fieldsMutex_);
  return inShortList_;
}

void ORVMap::setInShortList(bool inShortList) {
  base::LockGuard lock(fieldsMutex_);
  inShortList_ = inShortList;
}

float ORVMap::size() const {
  base::LockGuard lock(fieldsMutex_);
  return size_;
}

void ORVMap::setSize(float megabytes) {
  base::LockGuard lock(fieldsMutex_);
  size_ = megabytes;
}

float ORVMap::wikipediaSize() const {
  base::LockGuard lock(fieldsMutex_);
  return wikipediaSize_;
}

void ORVMap::setWikipediaSize(float megabytes) {
  base::LockGuard lock(fieldsMutex_);
  wikipediaSize_ = megabytes;
}

std::int64_t ORVMap::wikipediaCount() const {
  base::LockGuard lock(fieldsMutex_);
  return wikipediaCount_;
}

void ORVMap::setWikipediaCount(std::int64_t count) {
  base::LockGuard lock(fieldsMutex_);
  wikipediaCount_ = count;
}

bool ORVMap::isWikipediaDownloaded() const {
  base::LockGuard lock(fieldsMutex_);
  return isWikipediaDownloaded_;
}

void ORVMap::setIsWikipediaDownloaded(bool downloaded) {
  base::LockGuard lock(fieldsMutex_);
  isWikipediaDownloaded_ = downloaded;
}

std::int64_t ORVMap::orvaneStylesheetTimeStamp() const {
  base::LockGuard lock(fieldsMutex_);
  return orvaneStylesheetTimeStamp_;
}

void ORVMap::setOrvaneStylesheetTimeStamp(std::int64_t timeStamp) {
  base::LockGuard lock(fieldsMutex_);
  orvaneStylesheetTimeStamp_ = timeStamp;
}

std::shared_ptr<QXIndexDelegate> ORVMap::quarrixDelegate() const {
  base::LockGuard lock(fieldsMutex_);
  // The record does not own its delegate; once the owner has let go of it, this gives null.
  return quarrixDelegate_.lock();
}

void ORVMap::setQuarrixDelegate(const std::weak_ptr<QXIndexDelegate>& delegate) {
  base::LockGuard lock(fieldsMutex_);
  quarrixDelegate_ = delegate;
}

std::int64_t ORVMap::active() const {
  base::LockGuard lock(fieldsMutex_);
  return active_;
}

void ORVMap::setActive(std::int64_t active) {
  base::LockGuard lock(fieldsMutex_);
  active_ = active;
}

bool ORVMap::alreadyDownloaded() const {
  base::LockGuard lock(fieldsMutex_);
  return alreadyDownloaded_;
}

void ORVMap::setAlreadyDownloaded(bool alreadyDownloaded) {
  base::LockGuard lock(fieldsMutex_);
  alreadyDownloaded_ = alreadyDownloaded;
}

bool ORVMap::outdated() const {
  base::LockGuard lock(fieldsMutex_);
  return outdated_;
}

void ORVMap::setOutdated(bool outdated) {
  base::LockGuard lock(fieldsMutex_);
  outdated_ = outdated;
  // The remembered answer may no longer hold after an update, so the next styleSheet() call asks
  // the file system again.
  existStyleSheetLocally_.reset();
}

std::string ORVMap::orvaneStylesheet() const {
  base::LockGuard lock(fieldsMutex_);
  return orvaneStylesheet_;
}

// The name becomes part of a directory and a file name, hence the check. There is always a usable
// name afterwards: both a missing and a refused one end as kDefaultStylesheetName.
void ORVMap::setOrvaneStylesheet(const std::optional<std::string>& name) {
  std::string stored = kDefaultStylesheetName;
  if (name) {
    if (ORVMapFiles::isAcceptableBaseName(*name)) {
      stored = *name;
    } else {
      base::logError(kMapLog) << "refusing the style sheet name \"" << *name
                              << "\" (only letters, digits, '_' and '-' are accepted)";
    }
  }
  base::LockGuard lock(fieldsMutex_);
  orvaneStylesheet_ = std::move(stored);
}

// Expression and position belong together, so one missing half (no expression, or position -1)
// fetches both anew and overwrites the half that was there. The country is copied first because
// the reader is called without the lock. With no reader installed the fields stay as they are, and
// a later call tries again.
void ORVMap::readAddressFormatIfNeeded() {
  std::optional<std::string> country;
  {
    base::LockGuard lock(fieldsMutex_);
    if (addressRegex_ && addressPosition_ != -1) return;
    country = country_;
  }
  const auto reader = collaborators().catalogueReader.get();
  if (!reader) return;
  auto format = reader->readAddressFormat(country);
  base::LockGuard lock(fieldsMutex_);
  addressRegex_ = std::move(format.regex);
  addressPosition_ = format.position;
}

std::optional<std::string> ORVMap::addressRegex() {
  readAddressFormatIfNeeded();
  base::LockGuard lock(fieldsMutex_);
  return addressRegex_;
}

void ORVMap::setAddressRegex(std::optional<std::string> regex) {
  base::LockGuard lock(fieldsMutex_);
  addressRegex_ = std::move(regex);
}

std::int64_t ORVMap::addressPosition() {
  readAddressFormatIfNeeded();
  base::LockGuard lock(fieldsMutex_);
  return addressPosition_;
}

void ORVMap::setAddressPosition(std::int64_t position) {
  base::LockGuard lock(fieldsMutex_);
  addressPosition_ = position;
}

// "No language" is a valid answer, so an empty field cannot tell whether the catalogue was asked;
// the separate flag does. It is set only when the reader reports a completed read, and a failed
// one is therefore repeated on the next call.
std::optional<std::string> ORVMap::nonLatinMapLanguage() {
  std::int64_t id = 0;
  {
    base::LockGuard lock(fieldsMutex_);
    if (didReadNonLatinMapLanguageFromDB_) return nonLatinMapLanguage_;
    nonLatinMapLanguage_.reset();
    id = mapId_;
  }
  const auto reader = collaborators().catalogueReader.get();
  if (!reader) return std::nullopt;
  auto answer = reader->readNonLatinMapLanguage(id);
  base::LockGuard lock(fieldsMutex_);
  // The flag is tested again because setNonLatinMapLanguage() or another reader may have stored a
  // value while the catalogue was being asked; that value is kept.
  if (answer.read && !didReadNonLatinMapLanguageFromDB_) {
    nonLatinMapLanguage_ = std::move(answer.language);
    didReadNonLatinMapLanguageFromDB_ = true;
  }
  return nonLatinMapLanguage_;
}

bool ORVMap::didReadNonLatinMapLanguageFromDB() const {
  base::LockGuard lock(fieldsMutex_);
  return didReadNonLatinMapLanguageFromDB_;
}

void ORVMap::setNonLatinMapLanguage(std::optional<std::string> language) {
  base::LockGuard lock(fieldsMutex_);
  nonLatinMapLanguage_ = std::move(language);
  didReadNonLatinMapLanguageFromDB_ = true;
}

// A successor is remembered once found. A null answer is not, so a map without a successor asks
// the catalogue on each call. When two threads ask at once, the record stored first is returned to
// both.
std::shared_ptr<ORVMap> ORVMap::updatedToMap() {
  {
    base::LockGuard lock(fieldsMutex_);
    if (updatedToMap_) return updatedToMap_;
  }
  const auto reader = collaborators().catalogueReader.get();
  if (!reader) return nullptr;
  auto successor = reader->readUpdatedToMap(mapId());
  base::LockGuard lock(fieldsMutex_);
  if (!updatedToMap_) updatedToMap_ = std::move(successor);
  return updatedToMap_;
}

std::optional<std::string> ORVMap::fileNameForDownload() const {
  const auto reader = collaborators().catalogueReader.get();
  return reader ? reader->fileNameForDownload(mapId()) : std::nullopt;
}

void ORVMap::setUpdatedToMap(std::shared_ptr<ORVMap> map) {
  base::LockGuard lock(fieldsMutex_);
  updatedToMap_ = std::move(map);
}

// Turns the name of the downloaded archive into that of the unpacked database: "city.orvdb.zip"
// loses two extensions and gets one back, giving "city.orvdb", and "city.zip" gives the same. A
// name without the "zip" ending is left alone, so a second call changes nothing.
void ORVMap::changeDownloadFileNameToLocalDB() {
  base::LockGuard lock(fieldsMutex_);
  if (!fileName_ || pathExtension(*fileName_) != "zip") return;
  fileName_ =
      ORVMapFiles::deletingPathExtension(ORVMapFiles::deletingPathExtension(*fileName_)) + ".orvdb";
}

// --- Values read on first use ----------------------------------------------------

device::Coordinate ORVMap::center() {
  // This must come before the lock below, because the read takes fieldsMutex_ itself.
  readAdditionalPropertiesFromMapDB();
  base::LockGuard lock(fieldsMutex_);
  return center_;
}

device::Location ORVMap::centerLocation() {
  const device::Coordinate coordinate = center();
  base::LockGuard lock(fieldsMutex_);
  if (!centerLocation_) {
    device::Location location;
    location.coordinate = coordinate;
    centerLocation_ = location;
  }
  return *centerLocation_;
}

// A negative result means that the device position is unknown; callers must test for it before
// comparing or sorting distances.
double ORVMap::distanceFromMapCenter() {
  const auto current = ORVCLLocation::sharedInstance()->currentLocation();
  if (!current) return -1;
  return device::distanceBetween(current->coordinate, centerLocation().coordinate);
}

bool ORVMap::hasAddon() {
  {
    base::LockGuard lock(fieldsMutex_);
    if (hasAddon_) return *hasAddon_;
  }
  const auto path = addonDBPath();
  const bool exists = path && base::files::exists(*path);
  base::LockGuard lock(fieldsMutex_);
  hasAddon_ = exists;
  return exists;
}

// True when the statement returns at least one row, false also when the map has no database to
// open. The class-wide lock is taken before the connection's mutex, the order openMapDB() uses as
// well, so the two cannot block each other.
bool ORVMap::tableExists(const char* sql) {
  base::LockGuard classGuard(classLock());
  const auto db = mapDB();
  if (!db) return false;
  base::LockGuard connectionGuard(db->mutex());
  auto rows = db->query(sql);
  return rows.next();
}

// Runs in the middle of opening the database too, through attachStationDB(). The query is made
// with fieldsMutex_ released, since tableExists() goes through mapDB(), which takes that lock.
bool ORVMap::hasStation() {
  {
    base::LockGuard lock(fieldsMutex_);
    if (hasStations_) return *hasStations_;
  }
  const bool answer =
      tableExists("SELECT name FROM sqlite_master WHERE type='table' AND name='metro_station'");
  base::LockGuard lock(fieldsMutex_);
  hasStations_ = answer;
  return answer;
}

bool ORVMap::hasRecommendation() {
  {
    base::LockGuard lock(fieldsMutex_);
    if (hasRecommendations_) return *hasRecommendations_;
  }
  const bool answer =
      tableExists("SELECT name FROM sqlite_master WHERE type='table' AND name='recommendation'");
  base::LockGuard lock(fieldsMutex_);
  hasRecommendations_ = answer;
  return answer;
}

bool ORVMap::existStyleSheetLocally() {
  return styleSheet().existsLocally;
}

// True only when the catalogue names a language for the map's non-Latin script and it differs from
// the user's. No language, or none read yet, gives false.
bool ORVMap::nonLatinMapForCurrentUserLang() {
  const auto language = nonLatinMapLanguage();
  return language && *language != ORVDeviceInformationSingleton::currentUserLanguageString();
}

std::optional<double> ORVMap::lastHubSyncDate() {
  std::optional<double> stored;
  std::optional<double> created;
  {
    base::LockGuard lock(fieldsMutex_);
    stored = lastHubSyncDate_;
    created = creationDate_;
  }
  // A sync date older than the map data itself is moved up to the creation date: stored 900 and
  // created 1000 give 1000. Since a date was already present, the setter also writes the new one
  // to the maps list.
  if (created && stored && *stored < *created) setLastHubSyncDate(created);
  base::LockGuard lock(fieldsMutex_);
  return lastHubSyncDate_;
}

// The first date given to a record without one is only kept in memory; a change of an existing
// date, including its removal, also goes to the maps list. An equal date returns early and saves
// the write.
void ORVMap::setLastHubSyncDate(std::optional<double> date) {
  bool hadDate = false;
  {
    base::LockGuard lock(fieldsMutex_);
    if (lastHubSyncDate_ == date) return;
    hadDate = lastHubSyncDate_.has_value();
  }
  if (hadDate) {
    if (auto writer = collaborators().mapsListWriter.get()) {
      // The writer is handed the record itself, so it has to be called with fieldsMutex_ released.
      writer->saveLastSyncDate(*this, date);
    }
  }
  base::LockGuard lock(fieldsMutex_);
  lastHubSyncDate_ = date;
}

// --- Map database -------------------------------------------------------------

std::shared_ptr<base::Database> ORVMap::mapDB() {
  {
    base::LockGuard lock(fieldsMutex_);
    if (mapDB_) return mapDB_;
  }
  // Only one thread at a time opens a map database. openMapDB() looks at the field once more, as
  // another thread may have finished opening while this one waited here.
  base::LockGuard classGuard(classLock());
  return openMapDB();
}

// Call with classLock() held. Gives null, and leaves the field empty, when there is no file name,
// no file or the open fails, so a later call tries again. A failing attachment does not undo the
// open.
std::shared_ptr<base::Database> ORVMap::openMapDB() {
  {
    base::LockGuard lock(fieldsMutex_);
    if (mapDB_) return mapDB_;
  }
  const auto path = getFullDBPath();
  if (!path || !base::files::exists(*path)) return nullptr;
  auto db = std::make_shared<base::Database>();
  // The program only reads city map databases; they come from the map server.
  if (!db->open(*path, base::OpenMode::ReadOnly)) return nullptr;
  {
    // The connection must be stored before the attachments: attachStationDB() asks hasStation(),
    // which comes back through mapDB() on this same thread. With the field still empty, that call
    // would open the file a second time and recurse.
    base::LockGuard lock(fieldsMutex_);
    mapDB_ = db;
  }
  {
    base::LockGuard connectionGuard(db->mutex());
    // A positive value counts pages, so this caps the page cache of the map file at 200 pages.
    db->execute("PRAGMA cache_size = 200;");
    if (const auto categories = ORVApplicationBundle::pathForResource("category_names", "sqlite")) {
      db->update("ATTACH DATABASE ? AS attachedcategorydb", {*categories});
    } else {
      base::logWarning(kMapLog) << "no category_names.sqlite in the application package";
    }
  }
  if (hasAddon()) {
    // The connection's mutex is taken only for the statement and is free again before
    // attachStationDB(), whose table query locks it anew.
    base::LockGuard connectionGuard(db->mutex());
    db->update("ATTACH DATABASE ? AS addondb", {*addonDBPath()});
  }
  attachStationDB();
  return db;
}

void ORVMap::releaseMapDB() {
  // Declared ahead of the guard and so destroyed after it: if this was the last reference, the
  // connection closes with fieldsMutex_ already released. Whoever still holds the pointer from
  // mapDB() keeps a working connection; the next mapDB() call opens a new one.
  std::shared_ptr<base::Database> dropped;
  base::LockGuard lock(fieldsMutex_);
  dropped = std::move(mapDB_);
}

// Only in a guide edition, and only for a map with a metro_station table, the map file is attached
// to the Hub connection, where Hub statements reach it under the name stationdb.
void ORVMap::attachStationDB() {
  if (!ORVAppType::isGuideApp() || !hasStation()) return;
  const auto access = collaborators().hubAccess.get();
  const auto path = getFullDBPath();
  if (!access || !path) return;
  // Normally held already by the thread that is opening the database; the lock is recursive, so
  // taking it again does not block. The block below may capture the path by reference because
  // inHubDatabase() returns only after it has run.
  base::LockGuard classGuard(classLock());
  access->inHubDatabase(
      [&](base::Database& hub) { hub.update("ATTACH DATABASE ? as stationdb", {*path}); });
}

// Passing false makes the next access read MAP_CONFIG afresh. The corners follow only if
// setDidReadCoordinatesFromDB(false) is called too, since known corners are not overwritten.
void ORVMap::setDidReadAdditionalPropertiesFromMapDB(bool didRead) {
  base::LockGuard lock(fieldsMutex_);
  didReadAdditionalPropertiesFromMapDB_ = didRead;
}

bool ORVMap::didReadAdditionalPropertiesFromMapDB() const {
  base::LockGuard lock(fieldsMutex_);
  return didReadAdditionalPropertiesFromMapDB_;
}

void ORVMap::readAdditionalPropertiesFromMapDB() {
  if (didReadAdditionalPropertiesFromMapDB()) return;

  std::optional<MapConfigRow> row;
  // A connection of its own, closed when the row is read: every record of a
  // catalogue list that names an installed map reads it, and keeping each
  // one's connection open would use up the file descriptors.
  const auto path = getFullDBPath();
  if (path && base::files::exists(*path)) {
    base::Database db;
    if (db.open(*path, base::OpenMode::ReadOnly)) {
      auto rows = db.query("select * from MAP_CONFIG");
      if (rows.next()) {
        MapConfigRow r;
        r.centerLatitude = rows.doubleValue("CENTER_LATITUDE");
        r.centerLongitude = rows.doubleValue("CENTER_LONGITUDE");
        r.stylesheetCreatedAt = rows.int64Value("STYLESHEET_CREATED_AT");
        r.stylesheetName = rows.getText("STYLESHEET_NAME");
        r.cord1Latitude = rows.doubleValue("CORD1_LATITUDE");
        r.cord1Longitude = rows.doubleValue("CORD1_LONGITUDE");
        r.cord2Latitude = rows.doubleValue("CORD2_LATITUDE");
        r.cord2Longitude = rows.doubleValue("CORD2_LONGITUDE");
        r.minZoom = rows.doubleValue("MIN_ZOOM");
        r.maxZoom = rows.doubleValue("MAX_ZOOM");
        row = r;
      }
    }
  }
  // No file, a failed open or an empty table leaves every field and the flag untouched, so the
  // next access tries again.
  if (!row) return;

  // An empty name counts as no name, and the setter then falls back to the default style sheet.
  if (row->stylesheetName && row->stylesheetName->empty()) row->stylesheetName.reset();
  // Called ahead of the lock because the setter takes fieldsMutex_ itself; it also has to run
  // before the time stamp rule below, which looks at the stored name.
  setOrvaneStylesheet(row->stylesheetName);
  base::LockGuard lock(fieldsMutex_);
  center_ = {row->centerLatitude, row->centerLongitude};
  orvaneStylesheetTimeStamp_ = row->stylesheetCreatedAt;
  // The style sheet directory is named after sheet and time stamp, so a row without a stamp would
  // lead to "orvane_0". For this one sheet a fixed stamp stands in; other sheets keep their 0.
  if (orvaneStylesheetTimeStamp_ == 0 && orvaneStylesheet_ == "orvane") {
    orvaneStylesheetTimeStamp_ = kOrvaneDefaultStylesheetTimeStamp;
  }
  // Corners the record already has, for instance from its maps-list row, win over those in the map
  // file.
  if (!didReadCoordinatesFromDB_) {
    setCoordinatesLocked(row->cord1Latitude, row->cord1Longitude, row->cord2Latitude,
                         row->cord2Longitude, row->minZoom, row->maxZoom);
  }
  // Set last and under the same lock as the values, so a thread that sees the flag also sees the
  // values.
  didReadAdditionalPropertiesFromMapDB_ = true;
}

// --- Search indexes -----------------------------------------------------------------

std::shared_ptr<QXIndex> ORVMap::indexMap() {
  {
    base::LockGuard lock(fieldsMutex_);
    if (mapIndex_) return mapIndex_;
  }
  const auto factory = collaborators().indexFactory.get();
  const auto path = getQuarrixMapDBPath();
  if (!factory || !path) return nullptr;
  // The index gets only a weak reference to the map; a strong one would form a cycle, as the map
  // owns the index. The record must itself be owned by a shared_ptr, otherwise this reference is
  // empty.
  auto index = factory->indexWithFilename(*path, weak_from_this(),
                                          ORVMapSearchIndexFactory::RecordClass::MapObject);
  if (!index) return nullptr;
  // Done before the index is stored, so other threads do not meet it without these limits.
  factory->setMinWordSizeForApprox(*index, 3, 8);
  base::LockGuard lock(fieldsMutex_);
  // Two threads may both have built an index; the first one stored is kept and handed to both, the
  // other is dropped.
  if (!mapIndex_) mapIndex_ = std::move(index);
  return mapIndex_;
}

std::shared_ptr<QXIndex> ORVMap::boundaryIndex() {
  {
    base::LockGuard lock(fieldsMutex_);
    if (boundaryIndex_) return boundaryIndex_;
  }
  const auto factory = collaborators().indexFactory.get();
  const auto path = getQuarrixBoundaryDBPath();
  if (!factory || !path) return nullptr;
  auto index = factory->indexWithFilename(*path, weak_from_this(),
                                          ORVMapSearchIndexFactory::RecordClass::Boundary);
  if (!index) return nullptr;
  base::LockGuard lock(fieldsMutex_);
  // As with the map index, the first one stored wins.
  if (!boundaryIndex_) boundaryIndex_ = std::move(index);
  return boundaryIndex_;
}

bool ORVMap::supportsQuarrix() const {
  // Guide editions count as searchable whatever version their map carries; other maps need version
  // 40 or later.
  return version() >= 40 || ORVAppType::isGuideApp();
}

// --- Style sheet -----------------------------------------------------------------------

std::string ORVMap::orvaneStylesheetDirectory() const {
  // Name and stamp are read under one lock, so the result cannot mix the old sheet with the new
  // stamp. Sheet "orvane" with stamp 1400000000 gives "orvane_1400000000".
  base::LockGuard lock(fieldsMutex_);
  return orvaneStylesheet_ + "_" + std::to_string(orvaneStylesheetTimeStamp_);
}

std::string ORVMap::orvaneStyleSheetFileNameWithExtension() const {
  return orvaneStylesheet() + ".rsdb";
}

std::optional<std::string> ORVMap::getOrvaneStyleSheetDirectoryPath() const {
  return styleSheetDirectoryPathNamed(orvaneStylesheetDirectory());
}

std::optional<std::string> ORVMap::styleSheetDirectoryPathNamed(const std::string& name) {
  // A directory in the application package wins over one of the same name among the maps.
  const std::string inPackage = base::files::join(ORVApplicationBundle::resourcePath(), name);
  if (base::files::exists(inPackage)) return inPackage;
  const std::string inMaps = base::files::join(mapsDirectoryPath(), name);
  if (base::files::exists(base::files::join(inMaps, "orvane.rsdb"))) return inMaps;
  return std::nullopt;
}

std::optional<std::string> ORVMap::getOrvaneStyleSheetPath() const {
  const auto directory = getOrvaneStyleSheetDirectoryPath();
  if (!directory) return std::nullopt;
  return base::files::join(*directory, orvaneStyleSheetFileNameWithExtension());
}

// --- Values read together --------------------------------------------------------------

ORVMap::Files ORVMap::files() const {
  // Taken under one lock, so id and file name belong to the same state of the record; two separate
  // getters could straddle a change.
  base::LockGuard lock(fieldsMutex_);
  return Files{mapId_, fileName_};
}

ORVMap::StyleSheet ORVMap::styleSheet() {
  std::string directoryName;
  std::string databaseName;
  std::optional<bool> knownToExist;
  {
    // Both names and the remembered answer come from one moment, so directory and database name
    // the same sheet even if another thread replaces it meanwhile.
    base::LockGuard lock(fieldsMutex_);
    directoryName = orvaneStylesheet_ + "_" + std::to_string(orvaneStylesheetTimeStamp_);
    databaseName = orvaneStylesheet_ + ".rsdb";
    knownToExist = existStyleSheetLocally_;
  }
  // The file system is asked outside the lock.
  StyleSheet style;
  style.directoryPath = styleSheetDirectoryPathNamed(directoryName);
  if (style.directoryPath) style.path = base::files::join(*style.directoryPath, databaseName);
  // The paths above are looked up on every call; only the yes-or-no answer is remembered, until
  // setOutdated() clears it.
  if (knownToExist) {
    style.existsLocally = *knownToExist;
    return style;
  }
  style.existsLocally = style.path && base::files::exists(*style.path);
  base::LockGuard lock(fieldsMutex_);
  existStyleSheetLocally_ = style.existsLocally;
  return style;
}

ORVMap::Bounds ORVMap::bounds() {
  // The three values are copied under one lock, so a caller such as a drawing thread gets
  // rectangle, first tile and row length of the same state.
  base::LockGuard lock(fieldsMutex_);
  computeBaseLevelLocked();
  return Bounds{mercatorRect_, TLCoordAtBinaryBaseLevel_, maxTilesperRowOnBinaryBaseLevel_};
}

// --- Geometry -------------------------------------------------------------------------

void ORVMap::setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(
    double lat1, double lon1, double lat2, double lon2, double minZoom, double maxZoom) {
  base::LockGuard lock(fieldsMutex_);
  setCoordinatesLocked(lat1, lon1, lat2, lon2, minZoom, maxZoom);
}

// Call with fieldsMutex_ held. The first corner is the north-west one, the second the south-east
// one, in degrees. Four zeros change nothing at all: earlier corners, zoom range and flag remain,
// and the bounds still count as unknown if they did before.
void ORVMap::setCoordinatesLocked(double lat1, double lon1, double lat2, double lon2,
                                  double minZoom, double maxZoom) {
  if (lat1 == 0 && lon1 == 0 && lat2 == 0 && lon2 == 0) return;  // "unknown" everywhere
  coordinateTL_ = {lat1, lon1};
  coordinateBR_ = {lat2, lon2};
  // Here x and width are latitude, y and height longitude. Corners (53, 13) and (52, 14.5) give x
  // 52, y 13, width 1 and height 1.5. coordinateInMap() depends on this layout.
  latlongRect_ = {lat2, lon1, lat1 - lat2, lon2 - lon1};

  // The Mercator rectangle starts at the bottom left, so the given corners are recombined:
  // south-west takes the latitude of the second and the longitude of the first, north-east the
  // reverse.
  const ORVMercatorPoint southWest = ORVTileGrid::mercatorFromCoordinate(lat2, lon1);
  const ORVMercatorPoint northEast = ORVTileGrid::mercatorFromCoordinate(lat1, lon2);
  // The inset is added to one corner and subtracted from the other, which makes each side shorter
  // by twice its value.
  mercatorPointBL_ = {southWest.easting + kMercatorInset, southWest.northing + kMercatorInset};
  mercatorPointTR_ = {northEast.easting - kMercatorInset, northEast.northing - kMercatorInset};

  // Truncated toward zero to 32 bits, as the stored integers always were;
  // out-of-range differences (corners beyond the planet) saturate.
  const auto trunc32 = [](double value) -> double {
    // NaN has to be caught first: it would fail both range comparisons below and be returned as it
    // is, and later comparisons with the rectangle would then all be false.
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    if (t > 2147483647.0) return 2147483647.0;
    if (t < -2147483648.0) return -2147483648.0;
    return t;
  };
  mercatorRect_.origin = mercatorPointBL_;
  // The sign is dropped after truncation, so a difference of 20500.9 and one of -20500.9 both give
  // 20500.
  mercatorRect_.size.width =
      std::fabs(trunc32(mercatorPointTR_.easting - mercatorPointBL_.easting));
  mercatorRect_.size.height =
      std::fabs(trunc32(mercatorPointTR_.northing - mercatorPointBL_.northing));

  minZoom_ = minZoom;
  maxZoom_ = maxZoom;
  // From here on readAdditionalPropertiesFromMapDB() leaves the corners alone and the inside tests
  // skip loading them.
  didReadCoordinatesFromDB_ = true;
}

// Passing false lets the corners of the next MAP_CONFIG read replace the present ones; the values
// themselves stay until then.
void ORVMap::setDidReadCoordinatesFromDB(bool didRead) {
  base::LockGuard lock(fieldsMutex_);
  didReadCoordinatesFromDB_ = didRead;
}

bool ORVMap::didReadCoordinatesFromDB() const {
  base::LockGuard lock(fieldsMutex_);
  return didReadCoordinatesFromDB_;
}

device::Coordinate ORVMap::coordinateTL() const {
  base::LockGuard lock(fieldsMutex_);
  return coordinateTL_;
}

device::Coordinate ORVMap::coordinateBR() const {
  base::LockGuard lock(fieldsMutex_);
  return coordinateBR_;
}

ORVLatLongRect ORVMap::latlongRect() const {
  base::LockGuard lock(fieldsMutex_);
  return latlongRect_;
}

ORVMercatorRect ORVMap::mercatorRect() const {
  base::LockGuard lock(fieldsMutex_);
  return mercatorRect_;
}

ORVMercatorPoint ORVMap::mercatorPointBL() const {
  base::LockGuard lock(fieldsMutex_);
  return mercatorPointBL_;
}

ORVMercatorPoint ORVMap::mercatorPointTR() const {
  base::LockGuard lock(fieldsMutex_);
  return mercatorPointTR_;
}

double ORVMap::minZoom() const {
  base::LockGuard lock(fieldsMutex_);
  return minZoom_;
}

double ORVMap::maxZoom() const {
  base::LockGuard lock(fieldsMutex_);
  return maxZoom_;
}

// Run by the inside tests before they look at a rectangle. It may read the map file and write to
// the maps list, so the caller must not hold fieldsMutex_.
void ORVMap::bringBoundsInIfUnknown() {
  if (!didReadCoordinatesFromDB()) saveBoundingCoordinatesToMapsListDB();
}

bool ORVMap::coordinateInMap(const device::Coordinate& coordinate) {
  bringBoundsInIfUnknown();
  const ORVLatLongRect r = latlongRect();
  // The rectangle's true extent, whatever the order its corners came in.
  const double minX = std::min(r.x, r.x + r.width);
  const double maxX = std::max(r.x, r.x + r.width);
  const double minY = std::min(r.y, r.y + r.height);
  const double maxY = std::max(r.y, r.y + r.height);
  // The lower edges belong to the map and the upper ones do not. For latitudes 52 to 53 and
  // longitudes 13 to 14.5, the point (52, 13) is inside, while (53, 13) and (52, 14.5) are
  // outside.
  return coordinate.latitude >= minX && coordinate.latitude < maxX &&
         coordinate.longitude >= minY && coordinate.longitude < maxY;
}

bool ORVMap::mercatorInMap(const ORVMercatorRect& topLeftRect) {
  return compareWithMap(topLeftRect, true);
}

bool ORVMap::mercatorMeetsMap(const ORVMercatorRect& topLeftRect) {
  return compareWithMap(topLeftRect, false);
}

// The argument has its origin at the top left and extends south, whereas the map's rectangle has
// its origin at the bottom left and extends north. Take a map covering 1000 to 1500 both ways and
// a square of side 200 with origin (1400, 1600): it spans 1400 to 1600 in both directions, so it
// meets the map but is not wholly in it.
bool ORVMap::compareWithMap(const ORVMercatorRect& topLeftRect, bool wholly) {
  bringBoundsInIfUnknown();
  const ORVMercatorRect map = mercatorRect();
  // A map without extent, such as one whose bounds are still unknown, contains and meets nothing.
  if (map.size.width <= 0 || map.size.height <= 0) return false;
  const double west = topLeftRect.origin.easting;
  const double east = west + topLeftRect.size.width;
  const double north = topLeftRect.origin.northing;
  const double south = north - topLeftRect.size.height;
  const double mapEast = map.origin.easting + map.size.width;
  const double mapNorth = map.origin.northing + map.size.height;
  if (wholly) {
    return west >= map.origin.easting && east <= mapEast && south >= map.origin.northing &&
           north <= mapNorth;
  }
  // Strict comparisons: a rectangle that merely shares an edge with the map does not meet it,
  // though one lying inside may touch the edge in the test above.
  return west < mapEast && east > map.origin.easting && south < mapNorth &&
         north > map.origin.northing;
}

// Call with fieldsMutex_ held. A row length of 0 stands for "not computed yet"; any other value
// ends the work here. The corners are used as given, without the inset applied to the Mercator
// rectangle.
void ORVMap::computeBaseLevelLocked() {
  if (maxTilesperRowOnBinaryBaseLevel_ != 0) return;
  const ORVTileCoord tl = ORVTileGrid::pointToTile(
      ORVTileGrid::mercatorFromCoordinate(coordinateTL_.latitude, coordinateTL_.longitude),
      kBinaryBaseZoom);
  const ORVTileCoord br = ORVTileGrid::pointToTile(
      ORVTileGrid::mercatorFromCoordinate(coordinateBR_.latitude, coordinateBR_.longitude),
      kBinaryBaseZoom);
  TLCoordAtBinaryBaseLevel_ = tl;
  // Both end columns count, hence the 1: columns 4400 to 4409 give 10 tiles per row.
  const std::uint32_t perRow = br.x + 1u - tl.x;  // unsigned 32-bit, as the renderer reads it
  maxTilesperRowOnBinaryBaseLevel_ = static_cast<std::int64_t>(perRow);
}

ORVTileCoord ORVMap::TLCoordAtBinaryBaseLevel() {
  base::LockGuard lock(fieldsMutex_);
  computeBaseLevelLocked();
  return TLCoordAtBinaryBaseLevel_;
}

std::int64_t ORVMap::maxTilesperRowOnBinaryBaseLevel() {
  base::LockGuard lock(fieldsMutex_);
  computeBaseLevelLocked();
  return maxTilesperRowOnBinaryBaseLevel_;
}

void ORVMap::saveBoundingCoordinatesToMapsListDB() {
  // The corners must be in the record before the writer is called, because it takes them from
  // there. The read does nothing when MAP_CONFIG has been read already.
  readAdditionalPropertiesFromMapDB();
  if (auto writer = collaborators().mapsListWriter.get()) {
    writer->saveBoundingCoordinates(*this);
  }
}

// --- Class-wide state -------------------------------------------------------------------

base::RecursiveMutex& ORVMap::classLock() {
  // One lock for all records, recursive because opening a database comes back to it on the same
  // thread through hasStation() and attachStationDB().
  static base::RecursiveMutex lock;
  return lock;
}

void ORVMap::setMapsListWriter(std::shared_ptr<ORVMapsListWriter> writer) {
  collaborators().mapsListWriter.install(std::move(writer));
}

void ORVMap::setSearchIndexFactory(std::shared_ptr<ORVMapSearchIndexFactory> factory) {
  collaborators().indexFactory.install(std::move(factory));
}

void ORVMap::setHubDatabaseAccess(std::shared_ptr<ORVHubDatabaseAccess> access) {
  collaborators().hubAccess.install(std::move(access));
}

void ORVMap::setCatalogueReader(std::shared_ptr<ORVMapCatalogueReader> reader) {
  collaborators().catalogueReader.install(std::move(reader));
}

void ORVMap::setTileCacheCleaner(std::shared_ptr<ORVTileCacheCleaner> cleaner) {
  collaborators().tileCacheCleaner.install(std::move(cleaner));
}

std::shared_ptr<ORVTileCacheCleaner> ORVMap::tileCacheCleaner() {
  // Null until a cleaner has been installed; the caller has to test for it.
  return collaborators().tileCacheCleaner.get();
}
