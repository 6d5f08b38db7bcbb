#include "mapview/tiles/ORVTileCache.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "catalogue/model/ORVMap.h"
#include "mapview/tiles/ORVOpenStreetMapProjection.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/Paths.h"
#include "platform/base/UserDefaults.h"

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS TILES (RUN_ID INTEGER PRIMARY KEY AUTOINCREMENT, hash INTEGER, "
    "zoom INTEGER, x INTEGER, y INTEGER, MAP_ID INTEGER, data BLOB, UNIQUE(hash))";
constexpr const char* kLookupTile = "SELECT data FROM TILES WHERE hash = ?";
constexpr const char* kDeleteTile = "DELETE FROM TILES WHERE hash = ?";
constexpr const char* kDeleteMapTiles = "DELETE FROM TILES WHERE map_id = ?";
constexpr const char* kDeleteAllTiles = "DELETE FROM TILES";

// The once-per-process damage reports, one for each place that can see it.
std::atomic<bool> lookupReported{false};
std::atomic<bool> writeReported{false};
// Set when a map's tiles could not be dropped: from then on no cached tile is
// read in this process, since any of them may show a map that has changed.
std::atomic<bool> lookupsStopped{false};

void reportOnce(std::atomic<bool>& reported, const char* where) {
  if (reported.exchange(true)) return;
  base::logError("tilecache") << "damaged tile cache seen (" << where
                              << "); both cache files are destroyed at the next start";
  ORVTileCache::markForCacheDestroy();
}

// Serialises "is there a tile-cache thread? else make one" between caches
// made on different threads.
base::Mutex& threadCreationMutex() {
  static base::Mutex m;
  return m;
}

}  // namespace

ORVTileCache::ORVTileCache() : ORVTileCache(base::paths().caches) {}

ORVTileCache::ORVTileCache(const std::string& cachesDirectory)
    : lowPath_(base::files::join(cachesDirectory, kLowCacheFileName)),
      highPath_(base::files::join(cachesDirectory, kHighCacheFileName)) {
  base::files::createDirectories(cachesDirectory);
  dbLow_ = databaseQueueAtPath(lowPath_);
  dbHigh_ = databaseQueueAtPath(highPath_);
  base::LockGuard lock(threadCreationMutex());
  if (!ORVTileCacheThread::sharedInstance()) {
    ORVTileCacheThread::initWithCachesDbHigh(dbLow_, dbHigh_)->start();
  }
}

ORVTileCache::~ORVTileCache() = default;

std::shared_ptr<base::DatabaseQueue> ORVTileCache::databaseQueueAtPath(const std::string& path) {
  auto queue = std::make_shared<base::DatabaseQueue>("tile cache " + path);
  if (!queue->open(path)) return queue;  // logged; every later statement fails and is ignored
  queue->inDatabase([](base::Database& db) { db.execute("PRAGMA cache_size = 0;"); });
  queue->inDatabase([](base::Database& db) { db.execute(kCreateTable); });
  return queue;
}

base::DatabaseQueue& ORVTileCache::queueForZoom(int zoom) const {
  return zoom < ORVTileCacheThread::kHighZoomStart ? *dbLow_ : *dbHigh_;
}

std::optional<std::string> ORVTileCache::cacheLookupForTileCoord(const ORVTileCoord& tile) {
  if (lookupsStopped) return std::nullopt;
  const auto hash = static_cast<std::int64_t>(ORVOpenStreetMapProjection::tileHash(tile));
  std::optional<std::string> data;
  int errorCode = SQLITE_OK;
  queueForZoom(tile.zoom).inDatabase([&](base::Database& db) {
    bool withoutData = false;
    {
      base::ResultSet rows = db.query(kLookupTile, {hash});
      if (rows.next()) {
        data = rows.getBlob(0);
        withoutData = !data;
      } else if (!rows.valid() || rows.failed()) {
        errorCode = db.handle() ? sqlite3_errcode(db.handle()) : SQLITE_CANTOPEN;
      }
    }
    // A row without data is no tile; left in place, it would keep the drawn
    // tile from ever being stored (a tile already stored keeps its row).
    if (withoutData) db.update(kDeleteTile, {hash});
  });
  if (isDamagedFileCode(errorCode)) reportCorruptLookup();
  return data;
}

gfx::Image ORVTileCache::unwrittenTileForTileCoord(const ORVTileCoord& tile) const {
  if (lookupsStopped) return {};
  const auto thread = ORVTileCacheThread::sharedInstance();
  return thread ? thread->unwrittenImage(ORVOpenStreetMapProjection::tileHash(tile)) : gfx::Image();
}

void ORVTileCache::removeTileForTileCoord(const ORVTileCoord& tile) {
  const auto hash = static_cast<std::int64_t>(ORVOpenStreetMapProjection::tileHash(tile));
  queueForZoom(tile.zoom).inDatabase([&](base::Database& db) { db.update(kDeleteTile, {hash}); });
}

void ORVTileCache::addToCacheWithTileCoordMapID(gfx::Image image, const ORVTileCoord& tile,
                                                std::int64_t mapId) {
  auto thread = ORVTileCacheThread::sharedInstance();
  if (!thread) return;
  thread->updateCacheDBWithParams({ORVOpenStreetMapProjection::tileHash(tile), tile.zoom, tile.x,
                                   tile.y, static_cast<int>(mapId), std::move(image)});
}

void ORVTileCache::cacheRelease() {
  if (auto thread = ORVTileCacheThread::sharedInstance()) {
    thread->cacheRelease({cacheSizeHigh_, cacheSizeLow_});
  }
}

bool ORVTileCache::cleanCacheForMap(const ORVMap& map) {
  const int mapId = static_cast<int>(map.mapId());
  // Tiles of the map drawn a moment ago and not stored yet go too: stored
  // after the deletion, they would show the map as it was.
  if (auto thread = ORVTileCacheThread::sharedInstance()) {
    thread->dropWrites([mapId](int writeMap, int) { return writeMap == mapId; });
  }
  bool cleaned = true;
  for (base::DatabaseQueue* queue : {dbHigh_.get(), dbLow_.get()}) {
    queue->inDatabase([&](base::Database& db) {
      // A file that could not be opened holds no tile to drop.
      if (db.handle() && !db.update(kDeleteMapTiles, {mapId})) cleaned = false;
    });
  }
  if (cleaned) return true;
  lookupsStopped = true;
  base::logError("tilecache") << "the cached tiles of map " << mapId
                              << " cannot be dropped; cached tiles are not read again in this "
                                 "run, and both cache files are made anew at the next start";
  markForCacheDestroy();
  return false;
}

void ORVTileCache::clearLowZoomCache() {
  if (auto thread = ORVTileCacheThread::sharedInstance()) {
    thread->dropWrites([](int, int zoom) { return zoom < ORVTileCacheThread::kHighZoomStart; });
  }
  dbLow_->inDatabase([](base::Database& db) { db.update(kDeleteAllTiles); });
}

void ORVTileCache::markForCacheDestroy() {
  base::UserDefaults::standard().setBool(kCacheNeedsDestroyingKey, true);
}

bool ORVTileCache::shouldDestroyCache() {
  const auto value = base::UserDefaults::standard().objectForKey(kCacheNeedsDestroyingKey);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  return value->is_number() && value->get<double>() == 1;
}

void ORVTileCache::destroyCache() {
  base::UserDefaults& defaults = base::UserDefaults::standard();
  defaults.removeObjectForKey(kCacheNeedsDestroyingKey);
  defaults.synchronize();
  const std::string& caches = base::paths().caches;
  for (const char* name : {kLowCacheFileName, kHighCacheFileName}) {
    const std::string path = base::files::join(caches, name);
    // A journal left beside a removed file would be rolled into the next
    // file of that name.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      std::error_code ignored;
      std::filesystem::remove(path + suffix, ignored);
    }
  }
}

bool ORVTileCache::isDamagedFileCode(int code) {
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

void ORVTileCache::reportCorruptLookup() {
  reportOnce(lookupReported, "lookup");
}

void ORVTileCache::reportCorruptWrite() {
  reportOnce(writeReported, "write");
}

void ORVTileCache::resetCorruptionReportsForTesting() {
  lookupReported = false;
  writeReported = false;
  lookupsStopped = false;
}
