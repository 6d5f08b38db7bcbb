#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"

namespace base {
class DatabaseQueue;
}

// One drawn tile for the cache: its key (ORVOpenStreetMapProjection::
// tileHash), zoom, column, row, the id of the map it was drawn for, and the
// image, which the thread keeps until the row is written.
struct ORVTileCacheWrite {
  std::uint64_t hash = 0;
  int zoom = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  int mapId = 0;
  gfx::Image image;
};

// A trim: how far below the largest RUN_ID rows survive, in the high-zoom
// file and in the low-zoom file.
struct ORVTileCacheTrim {
  std::int64_t keepHigh = 0;
  std::int64_t keepLow = 0;
};

// The one thread ("orvane tile cache thread", with its own run loop) that
// writes and trims the tile caches, away from the drawing threads: a tile is
// PNG-encoded and inserted 2.0 s after it was handed over ("INSERT OR IGNORE":
// a tile already stored keeps its row), a trim runs 35.0 s after it was asked
// for. Scheduled work is never cancelled or merged; each request runs once.
// The statements run inside the database queue of their file (zoom below 15:
// the low-zoom queue, else the high-zoom queue), so they are serialised with
// the lookups of the drawing threads. Delays follow the process clock
// (base::clock()).
//
// A failed insert leaves the tile uncached; an insert that finds the file
// damaged marks the caches for destruction at the next start
// (ORVTileCache::markForCacheDestroy), once per process from here.
//
// Threads: every operation may be called from any thread. The shared
// instance is registered under a lock and lives until the process ends (or
// resetSharedInstanceForTesting); the destructor stops and joins the thread,
// dropping work that has not run yet.
class ORVTileCacheThread {
 public:
  static constexpr const char* kThreadName = "orvane tile cache thread";
  static constexpr double kWriteDelay = 2.0;
  static constexpr double kTrimDelay = 35.0;
  // Tiles of this zoom and above go to the high-zoom file.
  static constexpr int kHighZoomStart = 15;

  // The registered thread, or nothing before one was made.
  static std::shared_ptr<ORVTileCacheThread> sharedInstance();
  // Makes a thread over the two cache queues (low-zoom file, high-zoom file)
  // and registers it as the shared instance. Not started.
  static std::shared_ptr<ORVTileCacheThread> initWithCachesDbHigh(
      std::shared_ptr<base::DatabaseQueue> low, std::shared_ptr<base::DatabaseQueue> high);

  ~ORVTileCacheThread();
  ORVTileCacheThread(const ORVTileCacheThread&) = delete;
  ORVTileCacheThread& operator=(const ORVTileCacheThread&) = delete;

  // Starts the thread and its run loop; does nothing when it runs.
  void start();
  // Ends the run loop after the work that is running and joins the thread;
  // work not yet run is dropped. The destructor calls it.
  void stop();
  // Schedules the write of one tile kWriteDelay seconds from now. A write
  // without an image is ignored. Returns at once.
  void updateCacheDBWithParams(ORVTileCacheWrite params);
  // Schedules a trim of both files kTrimDelay seconds from now: "DELETE FROM
  // TILES WHERE RUN_ID < (select max(RUN_ID)-? from TILES )" with keepHigh on
  // the high-zoom file, then with keepLow on the low-zoom file (errors
  // ignored). Returns at once.
  void cacheRelease(ORVTileCacheTrim params);

  // Runs every scheduled write and trim now, in the order they were due, on
  // the thread, and returns when they are done. For tests and for programs
  // that end before the delays pass (a command-line tool).
  void flushPendingWork();
  // Writes and trims scheduled and not yet finished.
  std::size_t pendingCount() const;
  // The image of the first write of the tile `hash` handed over and not yet
  // stored (the one its row will hold), or a null image. A tile drawn again
  // before its row is written is so taken from memory instead of being drawn
  // a second time.
  gfx::Image unwrittenImage(std::uint64_t hash) const;
  // Forgets the writes not yet stored whose map and zoom `which` names (the
  // tiles of a map being dropped from the cache): those scheduled are not
  // run, one being stored is not offered and is not stored after the drop.
  void dropWrites(const std::function<bool(int mapId, int zoom)>& which);

  // Stops and forgets the shared instance (its unwritten work is dropped).
  static void resetSharedInstanceForTesting();

 private:
  using Work = std::variant<ORVTileCacheWrite, ORVTileCacheTrim>;

  ORVTileCacheThread(std::shared_ptr<base::DatabaseQueue> low,
                     std::shared_ptr<base::DatabaseQueue> high);
  // Scheduled work is keyed by its due time, then by the order of requests.
  using WorkKey = std::pair<double, std::uint64_t>;

  void schedule(Work work, double delay);
  // On the thread: runs the scheduled item `key` unless it already ran.
  void runScheduled(const WorkKey& key);
  void run(Work& work);
  // Takes the work of `it` out of pending_ (a write's tile stays readable in
  // writing_ until it is stored).
  Work takePending(std::map<WorkKey, Work>::iterator it) ORV_REQUIRES(pendingMutex_);
  // run(), then counts the work as finished.
  void runAndCount(Work& work);
  // The scheduled write of one tile, and the scheduled trim.
  void delayedUpdateWithParams(ORVTileCacheWrite& params);
  void delayCacheRelease(const ORVTileCacheTrim& params);

  const std::shared_ptr<base::DatabaseQueue> dbLow_;
  const std::shared_ptr<base::DatabaseQueue> dbHigh_;

  mutable base::Mutex pendingMutex_;
  // Guarded by pendingMutex_: work not yet run.
  std::map<WorkKey, Work> pending_ ORV_GUARDED_BY(pendingMutex_);
  std::size_t running_ ORV_GUARDED_BY(pendingMutex_) = 0;  // taken from pending_ and not finished
  // The writes taken from pending_ and not finished, by hash.
  struct Writing {
    gfx::Image image;
    int mapId = 0;
    int zoom = 0;
    bool dropped = false;
  };
  std::multimap<std::uint64_t, Writing> writing_ ORV_GUARDED_BY(pendingMutex_);
  // Whether the write of `hash` being stored was dropped since it began.
  bool writeDropped(std::uint64_t hash) const;
  std::uint64_t nextId_ ORV_GUARDED_BY(pendingMutex_) = 1;

  // Last member: stopped first, so no scheduled work outlives the fields.
  base::RunLoopThread thread_;
};
