#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "catalogue/model/ORVGenericMapGroup.h"
#include "catalogue/model/ORVTileGeometry.h"
#include "platform/base/Mutex.h"
#include "platform/device/Location.h"

namespace base {
class Database;
}
class ORVHubDatabaseAccess;
class ORVMapCatalogueReader;
class ORVMapSearchIndexFactory;
class ORVMapsListWriter;
class ORVTileCacheCleaner;
class QXIndex;
class QXIndexDelegate;

// A rectangle of the latitude/longitude plane in degrees. Its x axis is the
// latitude and its y axis the longitude: origin (south latitude, west
// longitude), width = north - south, height = east - west.
struct ORVLatLongRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const ORVLatLongRect&) const = default;
};

// One city map: installed on the device (a row of the local maps list and its
// files in the maps directory) or offered by the downloadable-maps catalogue.
// Records are shared (std::shared_ptr) and compare equal, and hash, by mapId,
// so records made separately for the same map are interchangeable as keys.
// The statements on a map's row of the local maps list (registration, the
// active flag, the position last viewed) are operations of ORVMapsList; the
// catalogue queries about a map are operations of ORVMapCatalogue.
//
// A city package is a set of files sharing one base name in the maps
// directory: "<base>.orvdb" (the map database, SQLite, table MAP_CONFIG),
// "<base>.orvbin" (binary map), "<base>.orvdbAddon" (optional add-on
// database), "<base>.idx" and "<base>.bidx" (search and boundary indexes);
// the offline articles "wikipedia_<id>_<lang>..." in the storage directory;
// and the style-sheet directory "<name>_<time stamp>" holding "<name>.rsdb"
// and "icons/<n>x/".
//
// Threads and locks:
//  - Every field is guarded by the record's leaf lock (fieldsMutex_); any
//    thread may call the accessors. Lazily read values (MAP_CONFIG, the
//    bounds, the table checks, the style-sheet answer) are computed outside it
//    and stored under it.
//  - The class-wide recursive lock (classLock()) serialises opening a map
//    database with its attachments, the table checks, the reading of
//    MAP_CONFIG and the attaching of a guide edition's map database to the
//    Hub database; the installed-map pool also holds it while it builds a
//    guide edition's packaged map.
//  - Lock order: the catalogue lock (ORVMapCatalogue::catalogueLock()), then
//    the class-wide lock, then a map connection's lock (Database::mutex()) or
//    the local maps list's lock, then the Hub database queue; never the other
//    way round. Code that holds a map connection's lock must not ask a record for
//    a value it has not read yet (MAP_CONFIG, hasStation, hasRecommendation,
//    the first mapDB()), since that takes the class-wide lock.
class ORVMap : public ORVGenericMapGroup, public std::enable_shared_from_this<ORVMap> {
 public:
  // The metres by which the map's mercator rectangle, the part its tiles
  // draw, lies inside its corners on each side.
  static constexpr double kMercatorInset = 20.0;

  // A record with addressPosition -1 and everything else empty.
  ORVMap();
  ~ORVMap() override;

  // Equal when `other` is a map with the same mapId.
  bool isEqual(const ORVGenericMapGroup* other) const;
  std::size_t hash() const;
  // "<name> <mapId> - <country>", the label of analytics events about the map.
  std::string logDescription() const;

  // --- Directories and paths ---------------------------------------------

  // The directory of the map files: the application package's resource
  // directory in a guide edition, otherwise the storage directory.
  static std::string mapsDirectoryPath();
  // The directory of the offline articles: the storage directory.
  static std::string wikiDirectoryPath();

  // The maps directory joined with fileName; nothing without a file name.
  std::optional<std::string> getFullDBPath() const;
  // The maps directory joined with fileName less its last extension, plus
  // ".idx" (place index) or ".bidx" (boundary index).
  std::optional<std::string> getQuarrixMapDBPath() const;
  std::optional<std::string> getQuarrixBoundaryDBPath() const;
  // getFullDBPath less its extension, plus ".orvdbAddon".
  std::optional<std::string> addonDBPath() const;
  // "wikipedia_<mapId>_<content language>": the name of the article set.
  std::string getWikipediaDirectory() const;

  // --- Stored properties ---------------------------------------------------

  std::int64_t mapId() const;
  void setMapId(std::int64_t mapId);
  std::optional<std::string> fileName() const;
  // A name that isAcceptableFileName() refuses is logged and not stored (the
  // record is left without a file name).
  void setFileName(std::optional<std::string> fileName);
  std::int64_t version() const;
  void setVersion(std::int64_t version);
  std::optional<std::string> country() const;
  void setCountry(std::optional<std::string> country);
  std::optional<std::string> countryNameLocalized() const;
  void setCountryNameLocalized(std::optional<std::string> name);
  std::optional<std::string> state() const;
  void setState(std::optional<std::string> state);
  std::optional<std::string> stateNameLocalized() const;
  void setStateNameLocalized(std::optional<std::string> name);
  // Seconds since 1970.
  std::optional<double> downloadDate() const;
  void setDownloadDate(std::optional<double> date);
  std::optional<double> creationDate() const;
  void setCreationDate(std::optional<double> date);
  double lastLatitude() const;
  void setLastLatitude(double latitude);
  double lastLongitude() const;
  void setLastLongitude(double longitude);
  float lastZoom() const;
  void setLastZoom(float zoom);
  bool inShortList() const;
  void setInShortList(bool inShortList);
  float size() const;
  void setSize(float megabytes);
  float wikipediaSize() const;
  void setWikipediaSize(float megabytes);
  std::int64_t wikipediaCount() const;
  void setWikipediaCount(std::int64_t count);
  bool isWikipediaDownloaded() const;
  void setIsWikipediaDownloaded(bool downloaded);
  std::int64_t orvaneStylesheetTimeStamp() const;
  void setOrvaneStylesheetTimeStamp(std::int64_t timeStamp);
  // Not owned; receives the results of index searches on this map.
  std::shared_ptr<QXIndexDelegate> quarrixDelegate() const;
  void setQuarrixDelegate(const std::weak_ptr<QXIndexDelegate>& delegate);
  // ACTIVE as read from the local maps list.
  std::int64_t active() const;
  void setActive(std::int64_t active);
  // The map is installed: set on records read from the local maps list and by
  // the store's list model on catalogue records of installed maps.
  bool alreadyDownloaded() const;
  void setAlreadyDownloaded(bool alreadyDownloaded);

  // A newer version is offered or the style sheet is missing. Setting it
  // forgets the cached existStyleSheetLocally() answer.
  bool outdated() const;
  void setOutdated(bool outdated);

  // The style sheet's name; "original" whenever none is known. Setting
  // nothing stores "original"; a name that isAcceptableBaseName() refuses
  // (it would become a path and an address) is logged and "original" stored.
  std::string orvaneStylesheet() const;
  void setOrvaneStylesheet(const std::optional<std::string>& name);

  // Values read from the downloadable-maps catalogue (ORVMapCatalogue) on
  // first use. Before the catalogue is set up (ORVMapCatalogue::initDBDownload)
  // nothing is read and the fields are returned as they stand; they are asked
  // again on the next use. They take the catalogue lock: do not call them
  // while holding the class-wide lock or a connection's lock (see the lock
  // order in ORVMapCatalogue.h).
  //
  // The address pattern of the map's country, which splits a typed address
  // into street and house number, and which of its capture groups holds the
  // house number. Read together when the pattern is absent or the position is
  // -1 (the value init gives); a country without a pattern gets
  // "(.+)\s+(\d+)" and 2.
  std::optional<std::string> addressRegex();
  void setAddressRegex(std::optional<std::string> regex);
  std::int64_t addressPosition();
  void setAddressPosition(std::int64_t position);
  // The language code of a map whose place names are not in Latin script, or
  // nothing. Read until the catalogue answers with a row of a non-Latin
  // country; a map without such a row is asked again on every use. The setter
  // stores a value that counts as read.
  std::optional<std::string> nonLatinMapLanguage();
  void setNonLatinMapLanguage(std::optional<std::string> language);
  bool didReadNonLatinMapLanguageFromDB() const;
  // The catalogue record of the map that replaces this one; read until found.
  std::shared_ptr<ORVMap> updatedToMap();
  void setUpdatedToMap(std::shared_ptr<ORVMap> map);
  // The file name of the map's archive on the map server (the catalogue's
  // R_FILE_NAME), read afresh on every call; nothing without a row.
  std::optional<std::string> fileNameForDownload() const;

  // The catalogue offers the archive's name ("vienna.v42.zip"); the installed
  // map database takes the base name with "orvdb" ("vienna.orvdb"). A name
  // whose extension is not "zip" is left alone.
  void changeDownloadFileNameToLocalDB();

  // --- Values read on first use -------------------------------------------

  // The centre from MAP_CONFIG (read first when not read yet); (0, 0) while
  // the map database cannot be read.
  device::Coordinate center();
  // A location at center(), made once and kept.
  device::Location centerLocation();
  // Metres from the current position to the centre; -1 without a position.
  double distanceFromMapCenter();
  // Whether the add-on database file exists; asked once.
  bool hasAddon();
  // Whether the map database holds a table metro_station, respectively
  // recommendation; asked once (false, kept, when the database cannot be
  // opened). Take the class-wide lock.
  bool hasStation();
  bool hasRecommendation();
  // Whether the style database exists; asked once, until setOutdated().
  bool existStyleSheetLocally();
  // The map's names are not in Latin script and its language is not the
  // device's first preferred language (exact comparison).
  bool nonLatinMapForCurrentUserLang();

  // The date of the last Hub sync of this map's places. The getter first
  // raises a stored date that is earlier than creationDate to creationDate
  // (through the setter). The setter, given a date other than the stored one,
  // writes it to the local maps list when a date was stored before, then
  // stores it; the first date given to a record without one stays in memory.
  std::optional<double> lastHubSyncDate();
  void setLastHubSyncDate(std::optional<double> date);

  // --- Map database ---------------------------------------------------------

  // The map database, opened read-only on first use with "PRAGMA cache_size =
  // 200;", the application package's "category_names.sqlite" attached as
  // attachedcategorydb, the add-on database (when present) as addondb, and in
  // a guide edition the station attachment. Nothing when no file is there or
  // it does not open (the next call tries again). Users lock
  // Database::mutex() around their statements.
  std::shared_ptr<base::Database> mapDB();
  // Drops this record's reference to the connection; the next mapDB() opens
  // it afresh.
  void releaseMapDB();
  // In a guide edition whose map has stations: attaches the map database to
  // the Hub database as stationdb, on the Hub database queue, holding the
  // class-wide lock.
  void attachStationDB();
  // Reads MAP_CONFIG once: centre, style sheet (name, time stamp; "orvane"
  // with time stamp 0 becomes 1373637631) and, while the bounds are unknown,
  // the bounds, through a connection of its own that is closed at once. An
  // empty table or a missing database leaves everything as it was and the
  // next call tries again.
  void readAdditionalPropertiesFromMapDB();
  bool didReadAdditionalPropertiesFromMapDB() const;
  // Clearing it makes the next readAdditionalPropertiesFromMapDB() read again
  // (registration does so after a map database was installed).
  void setDidReadAdditionalPropertiesFromMapDB(bool didRead);

  // --- Search indexes --------------------------------------------------------

  // The place index over getQuarrixMapDBPath(), made on first use through the
  // installed index factory (record class ORVMapObjectIndexable, approximate
  // word sizes 3 and 8) and kept; nothing while no factory is installed.
  std::shared_ptr<QXIndex> indexMap();
  // The boundary index over getQuarrixBoundaryDBPath() (ORVBoundaryIndexable).
  std::shared_ptr<QXIndex> boundaryIndex();
  // Places are searched through the index: version 40 or above, or any map
  // of a guide edition.
  bool supportsQuarrix() const;

  // --- Style sheet -------------------------------------------------------------

  // "<orvaneStylesheet>_<orvaneStylesheetTimeStamp>".
  std::string orvaneStylesheetDirectory() const;
  // "<orvaneStylesheet>.rsdb".
  std::string orvaneStyleSheetFileNameWithExtension() const;
  // The style-sheet directory: inside the application package when an item of
  // that name is there, else in the maps directory when it holds an item
  // "orvane.rsdb"; nothing otherwise.
  std::optional<std::string> getOrvaneStyleSheetDirectoryPath() const;
  // The directory path joined with the style database's file name.
  std::optional<std::string> getOrvaneStyleSheetPath() const;

  // --- Values read together ----------------------------------------------------
  // Each snapshot is taken under one hold of the record's lock, so its values
  // belong together even while another thread changes the record.

  struct Files {
    std::int64_t mapId = 0;
    std::optional<std::string> fileName;
  };
  Files files() const;

  // The style sheet's directory and database path (as
  // getOrvaneStyleSheetDirectoryPath() and getOrvaneStyleSheetPath()), both
  // from one name and time stamp, and existStyleSheetLocally().
  struct StyleSheet {
    std::optional<std::string> directoryPath;
    std::optional<std::string> path;
    bool existsLocally = false;
  };
  StyleSheet styleSheet();

  // mercatorRect() with TLCoordAtBinaryBaseLevel() and
  // maxTilesperRowOnBinaryBaseLevel() (computed now when not yet known; the
  // corners must be known).
  struct Bounds {
    ORVMercatorRect mercatorRect;
    ORVTileCoord topLeftBaseTile;
    std::int64_t tilesPerRow = 0;
  };
  Bounds bounds();

  // --- Geometry ----------------------------------------------------------------

  // Sets every bound from the north-west corner (lat1, lon1), the south-east
  // corner (lat2, lon2) and the zoom range. Four zero corners mean "unknown":
  // then nothing at all changes. The base-level values are not recomputed.
  void setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(double lat1, double lon1,
                                                                        double lat2, double lon2,
                                                                        double minZoom,
                                                                        double maxZoom);
  bool didReadCoordinatesFromDB() const;
  // Clearing it lets the next MAP_CONFIG read set the bounds again.
  void setDidReadCoordinatesFromDB(bool didRead);
  // The fields as they stand; they read nothing.
  device::Coordinate coordinateTL() const;
  device::Coordinate coordinateBR() const;
  ORVLatLongRect latlongRect() const;
  // Origin at the bottom-left corner: the south-west corner moved 20 m inward.
  ORVMercatorRect mercatorRect() const;
  ORVMercatorPoint mercatorPointBL() const;
  ORVMercatorPoint mercatorPointTR() const;
  double minZoom() const;
  double maxZoom() const;
  // Whether the coordinate lies in latlongRect (south and west edges inside,
  // north and east edges outside). Brings the bounds in first when unknown.
  bool coordinateInMap(const device::Coordinate& coordinate);
  // Whether a rectangle whose origin is its top-left corner lies wholly inside
  // mercatorRect, edges included. Brings the bounds in first when unknown.
  bool mercatorInMap(const ORVMercatorRect& topLeftRect);
  // Whether a rectangle whose origin is its top-left corner shares any area
  // with mercatorRect. Brings the bounds in first when unknown.
  bool mercatorMeetsMap(const ORVMercatorRect& topLeftRect);
  // The zoom-13 tile holding coordinateTL and the number of zoom-13 columns
  // from the north-west to the south-east corner; computed once, on the first
  // call of either (the corners must be known by then).
  ORVTileCoord TLCoordAtBinaryBaseLevel();
  std::int64_t maxTilesperRowOnBinaryBaseLevel();
  // Reads MAP_CONFIG, then writes the corners and zoom range to the map's row
  // of the local maps list (through the installed maps-list writer).
  void saveBoundingCoordinatesToMapsListDB();

  // --- Class-wide state ---------------------------------------------------------

  // The class-wide recursive lock (see the lock order above).
  static base::RecursiveMutex& classLock();
  // Collaborators that other modules install at start-up; any of them may be
  // absent (the operations that need one then do nothing). Any thread.
  static void setMapsListWriter(std::shared_ptr<ORVMapsListWriter> writer);
  static void setSearchIndexFactory(std::shared_ptr<ORVMapSearchIndexFactory> factory);
  static void setHubDatabaseAccess(std::shared_ptr<ORVHubDatabaseAccess> access);
  static void setCatalogueReader(std::shared_ptr<ORVMapCatalogueReader> reader);
  static void setTileCacheCleaner(std::shared_ptr<ORVTileCacheCleaner> cleaner);
  // The installed tile-cache cleaner, or nothing.
  static std::shared_ptr<ORVTileCacheCleaner> tileCacheCleaner();

  // The time stamp an "orvane" style sheet takes when its map states none.
  static constexpr std::int64_t kOrvaneDefaultStylesheetTimeStamp = 1373637631;
  static constexpr const char* kDefaultStylesheetName = "original";

 private:
  std::shared_ptr<base::Database> openMapDB();
  bool tableExists(const char* sql);
  void setCoordinatesLocked(double lat1, double lon1, double lat2, double lon2, double minZoom,
                            double maxZoom) ORV_REQUIRES(fieldsMutex_);
  // Whether a rectangle (origin top-left) lies wholly in mercatorRect, or
  // shares any area with it.
  bool compareWithMap(const ORVMercatorRect& topLeftRect, bool wholly);
  void computeBaseLevelLocked() ORV_REQUIRES(fieldsMutex_);
  // The style-sheet directory of that name: in the application package, else
  // in the maps directory when it holds "orvane.rsdb".
  static std::optional<std::string> styleSheetDirectoryPathNamed(const std::string& name);
  void bringBoundsInIfUnknown();
  void readAddressFormatIfNeeded();
  std::optional<std::string> pathWithReplacedExtension(const char* extension) const;

  // All guarded by fieldsMutex_ (inherited).
  std::int64_t mapId_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  std::optional<std::string> fileName_ ORV_GUARDED_BY(fieldsMutex_);
  std::shared_ptr<ORVMap> updatedToMap_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<std::string> country_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<std::string> countryNameLocalized_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<std::string> state_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<std::string> stateNameLocalized_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<std::string> addressRegex_ ORV_GUARDED_BY(fieldsMutex_);
  std::int64_t addressPosition_ ORV_GUARDED_BY(fieldsMutex_) = -1;
  bool didReadAdditionalPropertiesFromMapDB_ ORV_GUARDED_BY(fieldsMutex_) = false;
  bool didReadCoordinatesFromDB_ ORV_GUARDED_BY(fieldsMutex_) = false;
  std::optional<std::string> nonLatinMapLanguage_ ORV_GUARDED_BY(fieldsMutex_);
  bool didReadNonLatinMapLanguageFromDB_ ORV_GUARDED_BY(fieldsMutex_) = false;
  device::Coordinate center_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<device::Location> centerLocation_ ORV_GUARDED_BY(fieldsMutex_);
  device::Coordinate coordinateTL_ ORV_GUARDED_BY(fieldsMutex_);
  device::Coordinate coordinateBR_ ORV_GUARDED_BY(fieldsMutex_);
  ORVTileCoord TLCoordAtBinaryBaseLevel_ ORV_GUARDED_BY(fieldsMutex_);
  std::int64_t maxTilesperRowOnBinaryBaseLevel_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  ORVLatLongRect latlongRect_ ORV_GUARDED_BY(fieldsMutex_);
  ORVMercatorRect mercatorRect_ ORV_GUARDED_BY(fieldsMutex_);
  ORVMercatorPoint mercatorPointBL_ ORV_GUARDED_BY(fieldsMutex_);
  ORVMercatorPoint mercatorPointTR_ ORV_GUARDED_BY(fieldsMutex_);
  std::shared_ptr<base::Database> mapDB_ ORV_GUARDED_BY(fieldsMutex_);
  std::int64_t version_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  double minZoom_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  double maxZoom_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  double lastLatitude_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  double lastLongitude_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  float lastZoom_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  bool inShortList_ ORV_GUARDED_BY(fieldsMutex_) = false;
  std::optional<double> downloadDate_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<double> creationDate_ ORV_GUARDED_BY(fieldsMutex_);
  bool alreadyDownloaded_ ORV_GUARDED_BY(fieldsMutex_) = false;
  bool outdated_ ORV_GUARDED_BY(fieldsMutex_) = false;
  std::int64_t active_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  float size_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  float wikipediaSize_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  std::int64_t wikipediaCount_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  bool isWikipediaDownloaded_ ORV_GUARDED_BY(fieldsMutex_) = false;
  std::optional<bool> hasAddon_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<double> lastHubSyncDate_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<bool> hasStations_ ORV_GUARDED_BY(fieldsMutex_);
  std::optional<bool> hasRecommendations_ ORV_GUARDED_BY(fieldsMutex_);
  std::string orvaneStylesheet_ ORV_GUARDED_BY(fieldsMutex_) = kDefaultStylesheetName;
  std::int64_t orvaneStylesheetTimeStamp_ ORV_GUARDED_BY(fieldsMutex_) = 0;
  std::optional<bool> existStyleSheetLocally_ ORV_GUARDED_BY(fieldsMutex_);
  std::weak_ptr<QXIndexDelegate> quarrixDelegate_ ORV_GUARDED_BY(fieldsMutex_);
  std::shared_ptr<QXIndex> mapIndex_ ORV_GUARDED_BY(fieldsMutex_);
  std::shared_ptr<QXIndex> boundaryIndex_ ORV_GUARDED_BY(fieldsMutex_);
};

// Hash and equality of shared records by mapId, for sets and maps of maps.
struct ORVMapHash {
  std::size_t operator()(const std::shared_ptr<ORVMap>& map) const { return map ? map->hash() : 0; }
};
struct ORVMapEqual {
  bool operator()(const std::shared_ptr<ORVMap>& a, const std::shared_ptr<ORVMap>& b) const {
    return a == b || (a && b && a->isEqual(b.get()));
  }
};
using ORVMapSet = std::unordered_set<std::shared_ptr<ORVMap>, ORVMapHash, ORVMapEqual>;
