/*
 * Keeps two separately locked pieces of state: the set of installed maps, filled by loadedMaps()
 * when first needed, and the active map with its short list. Lookups by coordinate or tile get the
 * set from loadedMaps() under the catalogue lock and test its members one by one. The active map
 * changes through setActiveMap() or, in a guide edition, buildPackagedMap(); both store it under
 * stateMutex_, release that lock and then call notifyFollowers(). The path must be set before a
 * lookup can find a member, and a path set after loading has no effect until resetForTesting().
 */
#include "catalogue/lists/ORVMapDatabasePool.h"

#include <utility>

#include "catalogue/lists/ORVActiveMapFollower.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapsList.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "shell/ORVAppType.h"
#include "shell/ORVGuideConfigurationFactory.h"

namespace {

constexpr const char* kMapDatabasePoolLog = "mappool";
// Posted when the Hub user logs out; the guide edition's map then attaches
// its stations to the Hub database again.
constexpr const char* kHubLogOutNotification = "hubULogOut";

// The member of `maps` with that id, or nothing.
std::shared_ptr<ORVMap> memberWithId(const ORVMapSet& maps, std::int64_t mapId) {
  // The set finds members by map id, so a blank record carrying only the id is enough as a search
  // key.
  auto probe = std::make_shared<ORVMap>();
  probe->setMapId(mapId);
  const auto it = maps.find(probe);
  return it == maps.end() ? nullptr : *it;
}

}  // namespace

std::shared_ptr<ORVMapDatabasePool> ORVMapDatabasePool::sharedInstance() {
  // The constructor is private, which rules out std::make_shared here.
  static const std::shared_ptr<ORVMapDatabasePool> instance(new ORVMapDatabasePool());
  return instance;
}

ORVMapDatabasePool::ORVMapDatabasePool() {
  memoryWarningToken_ = base::NotificationCenter::defaultCenter().addObserver(
      kMemoryWarningNotification, nullptr, [this](const base::Notification&) { memoryLow(); });
}

ORVMapDatabasePool::~ORVMapDatabasePool() = default;

void ORVMapDatabasePool::memoryLow() {
  base::LockGuard lock(stateMutex_);
  // The flag must drop together with the list: setActiveMap() skips a map whose flag is still
  // true, so it would never enter the short list again.
  for (const auto& map : shortList_) map->setInShortList(false);
  shortList_.clear();
}

std::optional<std::string> ORVMapDatabasePool::mapsFileDBPath() const {
  base::LockGuard lock(stateMutex_);
  return mapsFileDBPath_;
}

void ORVMapDatabasePool::setMapsFileDBPath(const std::string& path) {
  base::LockGuard lock(stateMutex_);
  mapsFileDBPath_ = path;
}

ORVMapSet* ORVMapDatabasePool::loadedMaps() {
  if (maps_) return &*maps_;
  const auto path = mapsFileDBPath();
  // maps_ stays unset here, so a call made after the path arrives can still load the set.
  if (!path) return nullptr;
  // Emplaced before the file is read, so a failed read leaves an empty set that later calls return
  // without trying again.
  maps_.emplace();
  {
    base::LockGuard lock(stateMutex_);
    shortList_.clear();
  }
  // A plain read of the list, without the migrations of the shared connection.
  base::Database db;
  if (!base::files::exists(*path) || !db.open(*path, base::OpenMode::ReadOnly)) {
    base::logError(kMapDatabasePoolLog) << "cannot read the installed maps from " << *path;
    return &*maps_;
  }
  auto rows = db.query("select * from maps order by map_id desc;");
  while (rows.next()) {
    auto map = ORVMapsList::recordFromRow(rows, ORVMapsList::RowReader::PoolLoad);
    if (map->version() >= kMinimumVersion) maps_->insert(map);
    // Runs for rejected records too, so loading a long list does not leave a map database
    // connection open for each row.
    map->releaseMapDB();
  }
  return &*maps_;
}

std::optional<ORVMapSet> ORVMapDatabasePool::maps() {
  base::LockGuard lock(ORVMapCatalogue::catalogueLock());
  // The caller gets a copy of the set, usable after the lock is gone, but the ORVMap objects in it
  // are shared with the pool.
  if (const ORVMapSet* maps = loadedMaps()) return *maps;
  return std::nullopt;
}

void ORVMapDatabasePool::addMap(const std::shared_ptr<ORVMap>& map) {
  if (!map || map->version() < kMinimumVersion) return;
  base::LockGuard lock(ORVMapCatalogue::catalogueLock());
  if (ORVMapSet* maps = loadedMaps()) maps->insert(map);
}

void ORVMapDatabasePool::removeMapWithID(std::int64_t mapId) {
  {
    base::LockGuard lock(ORVMapCatalogue::catalogueLock());
    if (ORVMapSet* maps = loadedMaps()) {
      // `member` is an owning copy, so the record outlives its removal from the set and can still
      // serve as the key for the short list.
      if (auto member = memberWithId(*maps, mapId)) {
        member->releaseMapDB();
        maps->erase(member);
        base::LockGuard stateLock(stateMutex_);
        shortList_.erase(member);
      }
    }
  }
  // Only the map that goes takes the active map with it: removing another
  // one must not leave the map screen, or the next start, without a map.
  bool wasActive = false;
  {
    base::LockGuard lock(stateMutex_);
    wasActive = activeMap_ && activeMap_->mapId() == mapId;
  }
  // Called with stateMutex_ released, because setActiveMap() takes it again and then calls the
  // followers.
  if (wasActive) setActiveMap(nullptr);
}

std::shared_ptr<ORVMap> ORVMapDatabasePool::activeMap() {
  {
    base::LockGuard lock(stateMutex_);
    // Outside a guide edition an empty field is a valid answer. In a guide edition the state lock
    // is released before building, since the build takes the catalogue lock first and stateMutex_
    // inside it.
    if (activeMap_ || !ORVAppType::isGuideApp()) return activeMap_;
  }
  return buildPackagedMap();
}

std::shared_ptr<ORVMap> ORVMapDatabasePool::buildPackagedMap() {
  std::shared_ptr<ORVMap> built;
  {
    // Concurrent first requests build the map once: the second finds it here.
    base::LockGuard catalogueGuard(ORVMapCatalogue::catalogueLock());
    base::LockGuard classGuard(ORVMap::classLock());
    {
      base::LockGuard lock(stateMutex_);
      if (activeMap_) return activeMap_;
    }
    auto map = std::make_shared<ORVMap>();
    // The id comes first because it is all the catalogue update has to go by. The file name is set
    // after that update, so the configured name is the one in place when the map database is read.
    map->setMapId(ORVGuideConfigurationFactory::mapID());
    ORVMapCatalogue::updateMapFromDownloadDB(*map);
    map->setFileName(ORVGuideConfigurationFactory::sqlMapFile());
    map->readAdditionalPropertiesFromMapDB();
    ORVMapsList::readWikiPropertyFromMapDB(*map);
    ORVMapsList::saveToLocaleMaps(*map);
    ORVMapsList::saveWikipediaToLocaleMaps(*map);
    // The record read back from the list replaces the one built.
    built = ORVMapsList::getActiveMap();
    if (!built) {
      base::logError(kMapDatabasePoolLog)
          << "the packaged map " << map->mapId() << " could not be registered and read back";
      // activeMap_ is still empty, so the next activeMap() call starts the build again.
      return nullptr;
    }
    // This is a different object from `map`, so the properties read above have to be read again
    // for it.
    built->readAdditionalPropertiesFromMapDB();
    base::LockGuard lock(stateMutex_);
    activeMap_ = built;
  }
  notifyFollowers(built);
  // A weak pointer keeps the observer from holding the map in memory after everyone else has let
  // it go.
  std::weak_ptr<ORVMap> weakMap = built;
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      kHubLogOutNotification, nullptr, [weakMap](const base::Notification&) {
        if (auto map = weakMap.lock()) map->attachStationDB();
      });
  base::LockGuard lock(stateMutex_);
  logOutToken_ = std::move(token);
  return built;
}

void ORVMapDatabasePool::setActiveMap(const std::shared_ptr<ORVMap>& map) {
  // Compares objects, not ids: another record of the same map counts as a change. In a guide
  // edition with no active map, this call builds the packaged map and announces it first.
  if (map == activeMap()) return;
  {
    base::LockGuard lock(stateMutex_);
    if (map && !map->inShortList()) {
      map->setInShortList(true);
      shortList_.insert(map);
    }
    activeMap_ = map;
  }
  notifyFollowers(map);
}

ORVMapSet ORVMapDatabasePool::shortList() const {
  base::LockGuard lock(stateMutex_);
  return shortList_;
}

void ORVMapDatabasePool::notifyFollowers(const std::shared_ptr<ORVMap>& map) {
  std::shared_ptr<ORVActiveMapFollower> searchThread;
  {
    base::LockGuard lock(stateMutex_);
    searchThread = searchThread_;
  }
  // Both followers are fetched before either is called, and with no lock held they may call back
  // into the pool.
  const auto ratingsCache = ratingsCache_.get();
  if (searchThread) searchThread->followActiveMap(map);
  if (ratingsCache) ratingsCache->followActiveMap(map);
}

std::shared_ptr<ORVMap> ORVMapDatabasePool::mapForCoordinate(const device::Coordinate& coordinate) {
  // The active map need not be a member of the set, so it is tested separately. Where installed
  // maps overlap, it wins; otherwise the set's order decides.
  if (auto active = activeMap(); active && active->coordinateInMap(coordinate)) return active;
  base::LockGuard lock(ORVMapCatalogue::catalogueLock());
  if (const ORVMapSet* maps = loadedMaps()) {
    for (const auto& map : *maps) {
      if (map->coordinateInMap(coordinate)) return map;
    }
  }
  return nullptr;
}

bool ORVMapDatabasePool::isCoordinateInMaps(const device::Coordinate& coordinate) {
  return mapForCoordinate(coordinate) != nullptr;
}

ORVMapSet ORVMapDatabasePool::mapForMerkatorZoom(const ORVMercatorRect& topLeftRect,
                                                 double /*zoom*/) {
  ORVMapSet found;
  base::LockGuard lock(ORVMapCatalogue::catalogueLock());
  if (const ORVMapSet* maps = loadedMaps()) {
    for (const auto& map : *maps) {
      if (map->mercatorInMap(topLeftRect)) found.insert(map);
    }
  }
  return found;
}

std::optional<ORVMapSet> ORVMapDatabasePool::mapsForTileGoogleCoordsRectMapCoverWholeTile(
    const ORVTileCoord& tile, const ORVMercatorRect& tileRect, bool& mapCoverWholeTile) {
  // Tested before locking, so a sleeping pool answers without waiting for the catalogue lock.
  if (sleeping()) return std::nullopt;
  base::LockGuard lock(ORVMapCatalogue::catalogueLock());
  mapCoverWholeTile = false;
  const bool detailed = tile.zoom >= 12;
  const double m = detailed ? 20 : 100;  // metres
  const double e = tileRect.origin.easting;
  const double n = tileRect.origin.northing;
  const double w = tileRect.size.width;
  const double h = tileRect.size.height;

  // Northing falls towards the bottom of the tile. At zoom 14 with origin (10000, 50000) and size
  // 2000 by 2000, m is 20: left 10020, right 12000, middle easting 11020, top 50020, bottom 48000,
  // middle northing 49020.
  const double left = e + m;
  const double right = e + w;
  const double middleEasting = e + m + w / 2;
  const double top = n + m;
  const double bottom = n - h;
  const double middleNorthing = n + m - h / 2;
  // Four corner samples, then the edges' middles, the centre last.
  const ORVMercatorPoint samples[] = {{left, bottom},
                                      {right, top},
                                      {right, bottom},
                                      {left, top},
                                      {left, middleNorthing},
                                      {right, middleNorthing},
                                      {middleEasting, bottom},
                                      {middleEasting, top},
                                      {middleEasting, middleNorthing}};
  // Both constants are positions in `samples`; reordering the array means changing them too.
  constexpr std::size_t kCornerSamples = 4;
  constexpr std::size_t kCentreSample = 8;
  const ORVMercatorRect movedTile{{e + m, n + m}, {w, h}};

  ORVMapSet answer;
  int singleMapCorners = 0;
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    const ORVMapSet hits = mapForMerkatorZoom({samples[i], {1, 1}}, tile.zoom);
    if (hits.empty()) continue;
    // One map alone at this sample that also contains the whole shifted tile settles the answer;
    // maps gathered from earlier samples are dropped.
    if (detailed && hits.size() == 1 && (*hits.begin())->mercatorInMap(movedTile)) {
      mapCoverWholeTile = true;
      return hits;
    }
    answer.insert(hits.begin(), hits.end());
    // The centre has to come last, so that `answer` already holds the hits of all nine samples. If
    // one map alone is hit at three corners and the centre, the size is 1 and the corner count 3,
    // so the flag becomes true.
    if (i == kCentreSample && detailed && answer.size() == 1 && singleMapCorners > 0) {
      mapCoverWholeTile = true;
    }
    if (i < kCornerSamples && hits.size() == 1) ++singleMapCorners;
  }
  // A map smaller than the tile can lie between the samples; it is still drawn
  // there, though it covers nothing whole.
  if (answer.empty()) {
    // This test uses the unshifted tile rectangle, and the flag keeps the false set at the start.
    if (const ORVMapSet* maps = loadedMaps()) {
      for (const auto& map : *maps) {
        if (map->mercatorMeetsMap(tileRect)) answer.insert(map);
      }
    }
  }
  return answer;
}

bool ORVMapDatabasePool::sleeping() const {
  return sleeping_.load();
}

void ORVMapDatabasePool::setSleeping(bool sleeping) {
  sleeping_.store(sleeping);
}

void ORVMapDatabasePool::setSearchThread(std::shared_ptr<ORVActiveMapFollower> searchThread) {
  base::LockGuard lock(stateMutex_);
  // A notification already under way has its own copy of the previous follower and finishes with
  // that one.
  searchThread_ = std::move(searchThread);
}

void ORVMapDatabasePool::setRatingsCache(std::shared_ptr<ORVActiveMapFollower> ratingsCache) {
  ratingsCache_.install(std::move(ratingsCache));
}

void ORVMapDatabasePool::resetForTesting() {
  base::LockGuard catalogueGuard(ORVMapCatalogue::catalogueLock());
  maps_.reset();
  sleeping_.store(false);
  base::ObserverToken logOut;
  {
    base::LockGuard lock(stateMutex_);
    shortList_.clear();
    activeMap_.reset();
    mapsFileDBPath_.reset();
    searchThread_.reset();
    // Moved into a local so that the token is destroyed after stateMutex_ is released. The memory
    // warning token is kept, so the pool still answers those warnings.
    logOut = std::move(logOutToken_);
  }
  ratingsCache_.reset();
}
