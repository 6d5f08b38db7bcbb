#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/model/ORVTileGeometry.h"
#include "platform/gfx/Image.h"

namespace base {
class DatabaseQueue;
}
class ORVMap;

// The two-level tile cache: drawn tiles as PNG images in two SQLite files of
// the caches directory, "lowCache54.sqlite" for zooms below 15 and
// "highCache54.sqlite" for zooms 15 and above, each with the one table
//   TILES (RUN_ID INTEGER PRIMARY KEY AUTOINCREMENT, hash INTEGER, zoom
//          INTEGER, x INTEGER, y INTEGER, MAP_ID INTEGER, data BLOB,
//          UNIQUE(hash))
// keyed by the tile hash (ORVOpenStreetMapProjection::tileHash). A file is
// chosen by zoom alone, for reading and writing alike.
//
// Tiles are written 2 s after they were handed over, on the tile-cache thread
// (ORVTileCacheThread); the files are trimmed once per run, 35 s after
// start-up, to their newest rows (2 500 high, 1 000 low). A damaged file
// (SQLite reports it corrupt or not a database) marks both files for
// destruction at the next start through the user default
// "CacheNeedsDestroying"; the running process goes on with them.
//
// Threads: every operation may be called from any thread. Each file is
// reached only through its serial database queue, so lookups of several
// drawing threads on one file run one after another. Lookups and per-map
// deletions wait for their queue; adds and trims never wait.
class ORVTileCache {
 public:
  static constexpr const char* kLowCacheFileName = "lowCache54.sqlite";
  static constexpr const char* kHighCacheFileName = "highCache54.sqlite";
  static constexpr const char* kCacheNeedsDestroyingKey = "CacheNeedsDestroying";
  static constexpr std::int64_t kDefaultCacheSizeHigh = 2500;
  static constexpr std::int64_t kDefaultCacheSizeLow = 1000;

  // Opens (creating them when missing) both files in the caches directory
  // (base::paths().caches, or `cachesDirectory`) and makes sure the
  // tile-cache thread runs: the first cache of the process makes and starts
  // it over its own two queues, and it serves every later cache, whose
  // connections then serve only their lookups and deletions.
  ORVTileCache();
  explicit ORVTileCache(const std::string& cachesDirectory);
  ~ORVTileCache();
  ORVTileCache(const ORVTileCache&) = delete;
  ORVTileCache& operator=(const ORVTileCache&) = delete;

  // A serial database queue on the file at `path` (created when missing)
  // with "PRAGMA cache_size = 0;" run and the TILES table created; errors of
  // both steps are logged and otherwise ignored.
  static std::shared_ptr<base::DatabaseQueue> databaseQueueAtPath(const std::string& path);

  // The stored PNG bytes of the tile, or nothing when it is not cached or
  // the file cannot be read (a damaged file is reported once per process
  // from here). A row without data counts as missing and is deleted, so that
  // the next drawing of the tile is stored. Waits for the file's queue.
  std::optional<std::string> cacheLookupForTileCoord(const ORVTileCoord& tile);
  // The picture of a tile handed to the tile-cache thread whose row is not
  // written yet (the one the row will hold), or a null image; null too
  // where lookups stopped.
  gfx::Image unwrittenTileForTileCoord(const ORVTileCoord& tile) const;
  // Deletes the stored tile (one that does not decode), so that the next
  // drawing of it is stored. Waits for the file's queue; errors are logged.
  void removeTileForTileCoord(const ORVTileCoord& tile);
  // Hands the tile to the tile-cache thread, which writes it 2 s later under
  // the tile's hash with `mapId` (stored as a 32-bit integer); a tile already
  // stored keeps its row. Returns at once.
  void addToCacheWithTileCoordMapID(gfx::Image image, const ORVTileCoord& tile, std::int64_t mapId);
  // Hands a trim of both files (cacheSizeHigh(), cacheSizeLow()) to the
  // tile-cache thread, which runs it 35 s later. Returns at once.
  void cacheRelease();
  // Deletes every tile stored for the map's id from the high-zoom file, then
  // from the low-zoom file, waits for both and returns whether both deletes
  // worked (a file that could not be opened holds nothing to delete). When
  // one failed, the map's old tiles may still be stored: the failure is
  // logged, lookups return nothing for the rest of the process (the tiles are
  // drawn afresh), and both files are marked to be destroyed at the next start.
  bool cleanCacheForMap(const ORVMap& map);
  // Deletes every tile of the low-zoom file and waits. A map download calls
  // it: a new map changes the overview tiles of the area around it. Runs on
  // the file's queue, so lookups and the writer thread keep a valid file.
  void clearLowZoomCache();

  std::int64_t cacheSizeHigh() const { return cacheSizeHigh_; }
  std::int64_t cacheSizeLow() const { return cacheSizeLow_; }
  const std::string& lowCachePath() const { return lowPath_; }
  const std::string& highCachePath() const { return highPath_; }

  // Records that the cache files are damaged: "CacheNeedsDestroying" = true in
  // the user defaults, written out at once.
  static void markForCacheDestroy();
  // True when that record is still there (a stored true or 1).
  static bool shouldDestroyCache();
  // Forgets the record, then removes both files of the caches directory
  // (with any journal left beside them), ignoring errors. Meant for start-up,
  // before the first cache of the process is made.
  static void destroyCache();

  // Whether an SQLite result code says the file is damaged: 11 (corrupt) or
  // 26 (not a database).
  static bool isDamagedFileCode(int code);
  // The damage reports of a lookup and of a write (tile-cache thread): each
  // marks the caches once per process.
  static void reportCorruptLookup();
  static void reportCorruptWrite();
  // Re-arms the two once-per-process reports and lets lookups read the files
  // again after a failed cleanCacheForMap.
  static void resetCorruptionReportsForTesting();

 private:
  base::DatabaseQueue& queueForZoom(int zoom) const;

  std::string lowPath_;
  std::string highPath_;
  std::shared_ptr<base::DatabaseQueue> dbLow_;
  std::shared_ptr<base::DatabaseQueue> dbHigh_;
  std::int64_t cacheSizeHigh_ = kDefaultCacheSizeHigh;
  std::int64_t cacheSizeLow_ = kDefaultCacheSizeLow;
};
