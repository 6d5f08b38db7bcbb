/*
 * Turns requests into delayed work on one run loop. A request waits in pending_, and its timer
 * carries only the key; when due, the work is taken out, run without holding pendingMutex_ and
 * counted off. Since the map owns the work and not the timer, a flush or a drop can remove an item
 * first, and the timer then finds nothing. A tile being stored stays visible in writing_, so it
 * can still be read or marked as dropped.
 */
#include "mapview/tiles/ORVTileCacheThread.h"

#include <atomic>
#include <optional>
#include <string>

#include "mapview/tiles/ORVTileCache.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/gfx/ImageIO.h"

namespace {

// RUN_ID is left out, so SQLite numbers new rows upwards and the trim can read it as age.
constexpr const char* kInsertTile =
    "INSERT OR IGNORE INTO TILES (hash, zoom, x, y, map_id, data ) VALUES (?, ?, ?, ?, ?,?)";
// With a largest RUN_ID of 5000 and 2500 bound, rows below 2500 go and 2500 to 5000 stay; gaps in
// the numbers leave fewer rows. On an empty table max() is NULL and nothing is deleted.
constexpr const char* kTrimTiles =
    "DELETE FROM TILES WHERE RUN_ID < (select max(RUN_ID)-? from TILES )";

// The registered instance. The registry is made only once a thread exists
// (and with it the run-loop machinery and the clock), so at exit it is
// destroyed, stopping the thread, before the things the thread uses.
std::atomic<bool> everRegistered{false};

base::InstalledService<ORVTileCacheThread>& registry() {
  static base::InstalledService<ORVTileCacheThread> r;
  return r;
}

}  // namespace

std::shared_ptr<ORVTileCacheThread> ORVTileCacheThread::sharedInstance() {
  if (!everRegistered.load()) return nullptr;
  return registry().get();
}

std::shared_ptr<ORVTileCacheThread> ORVTileCacheThread::initWithCachesDbHigh(
    std::shared_ptr<base::DatabaseQueue> low, std::shared_ptr<base::DatabaseQueue> high) {
  // Called only for its effect: the clock must exist before the registry to outlive it at exit.
  base::clock();
  std::shared_ptr<ORVTileCacheThread> thread(
      new ORVTileCacheThread(std::move(low), std::move(high)));
  // A replaced thread stops as install() drops it, outside the registry's lock.
  registry().install(thread);
  everRegistered.store(true);
  return thread;
}

void ORVTileCacheThread::resetSharedInstanceForTesting() {
  if (!everRegistered.load()) return;
  registry().reset();
}

ORVTileCacheThread::ORVTileCacheThread(std::shared_ptr<base::DatabaseQueue> low,
                                       std::shared_ptr<base::DatabaseQueue> high)
    : dbLow_(std::move(low)), dbHigh_(std::move(high)), thread_(kThreadName) {}

ORVTileCacheThread::~ORVTileCacheThread() {
  stop();
}

void ORVTileCacheThread::start() {
  thread_.start();
}

void ORVTileCacheThread::stop() {
  thread_.stop();
}

void ORVTileCacheThread::updateCacheDBWithParams(ORVTileCacheWrite params) {
  if (params.image.isNull()) return;
  schedule(std::move(params), kWriteDelay);
}

void ORVTileCacheThread::cacheRelease(ORVTileCacheTrim params) {
  schedule(params, kTrimDelay);
}

void ORVTileCacheThread::schedule(Work work, double delay) {
  WorkKey key;
  {
    base::LockGuard lock(pendingMutex_);
    // The id keeps keys unique: two requests due at 12.0 become (12.0, 4) and (12.0, 5) and run in
    // that order. With equal keys, emplace() would discard the second.
    key = {base::clock().now() + delay, nextId_++};
    pending_.emplace(key, std::move(work));
  }
  // The item is already in pending_, so even a timer that fires at once finds it.
  thread_.loop().performAfter("", delay, [this, key] { runScheduled(key); });
}

void ORVTileCacheThread::runScheduled(const WorkKey& key) {
  std::optional<Work> work;
  {
    base::LockGuard lock(pendingMutex_);
    auto it = pending_.find(key);
    if (it == pending_.end()) return;  // already run by a flush
    work = takePending(it);
  }
  runAndCount(*work);
}

// Both maps and the count change under one hold of the lock, so unwrittenImage() and
// pendingCount() see no gap between waiting and running.
ORVTileCacheThread::Work ORVTileCacheThread::takePending(std::map<WorkKey, Work>::iterator it) {
  Work work = std::move(it->second);
  pending_.erase(it);
  ++running_;
  if (const auto* write = std::get_if<ORVTileCacheWrite>(&work)) {
    writing_.emplace(write->hash, Writing{write->image, write->mapId, write->zoom});
  }
  return work;
}

void ORVTileCacheThread::runAndCount(Work& work) {
  const auto* write = std::get_if<ORVTileCacheWrite>(&work);
  const std::uint64_t hash = write ? write->hash : 0;
  // Must run unlocked: storing a tile calls writeDropped(), which takes pendingMutex_ itself.
  run(work);
  base::LockGuard lock(pendingMutex_);
  --running_;
  if (write) {
    // Stored (or failed): the file answers for the tile from now on.
    if (auto it = writing_.find(hash); it != writing_.end()) writing_.erase(it);
  }
}

gfx::Image ORVTileCacheThread::unwrittenImage(std::uint64_t hash) const {
  base::LockGuard lock(pendingMutex_);
  // A write being stored came first; of the scheduled ones, the earliest.
  if (auto it = writing_.find(hash); it != writing_.end() && !it->second.dropped) {
    return it->second.image;
  }
  // Writes share one delay and keys sort by due time, so the first match is the oldest drawing,
  // whose row INSERT OR IGNORE keeps. A dropped entry in writing_ does not hide a newer drawing
  // waiting here.
  for (const auto& [key, work] : pending_) {
    const auto* write = std::get_if<ORVTileCacheWrite>(&work);
    if (write && write->hash == hash) return write->image;
  }
  return {};
}

void ORVTileCacheThread::dropWrites(const std::function<bool(int mapId, int zoom)>& which) {
  base::LockGuard lock(pendingMutex_);
  for (auto it = pending_.begin(); it != pending_.end();) {
    const auto* write = std::get_if<ORVTileCacheWrite>(&it->second);
    if (write && which(write->mapId, write->zoom)) {
      it = pending_.erase(it);  // its scheduled run finds nothing
    } else {
      ++it;
    }
  }
  for (auto& [hash, write] : writing_) {
    // Marked and not erased: without the entry, writeDropped() would answer false and the insert
    // would go ahead.
    if (which(write.mapId, write.zoom)) write.dropped = true;
  }
}

bool ORVTileCacheThread::writeDropped(std::uint64_t hash) const {
  base::LockGuard lock(pendingMutex_);
  const auto it = writing_.find(hash);
  return it != writing_.end() && it->second.dropped;
}

void ORVTileCacheThread::flushPendingWork() {
  auto runAll = [this] {
    for (;;) {
      std::optional<Work> work;
      {
        base::LockGuard lock(pendingMutex_);
        if (pending_.empty()) return;
        // Takes the earliest due item, not the earliest requested: a trim asked for at 9 is due at
        // 44 and runs after a write asked for at 10, due at 12.
        work = takePending(pending_.begin());
      }
      runAndCount(*work);
    }
  };
  if (thread_.isRunning()) {
    thread_.loop().postAndWait(runAll);
  } else {
    runAll();  // never started: nothing else runs the work
  }
}

std::size_t ORVTileCacheThread::pendingCount() const {
  base::LockGuard lock(pendingMutex_);
  return pending_.size() + running_;
}

void ORVTileCacheThread::run(Work& work) {
  if (auto* write = std::get_if<ORVTileCacheWrite>(&work)) {
    delayedUpdateWithParams(*write);
  } else {
    delayCacheRelease(std::get<ORVTileCacheTrim>(work));
  }
}

void ORVTileCacheThread::delayedUpdateWithParams(ORVTileCacheWrite& params) {
  // Must split as ORVTileCache::queueForZoom() does (14 low, 15 high), or lookups would search the
  // other file.
  base::DatabaseQueue& queue = params.zoom < kHighZoomStart ? *dbLow_ : *dbHigh_;
  // Encoded before entering the queue, so lookups sharing it do not wait for the compression.
  std::optional<std::string> png = gfx::encodePng(params.image, gfx::PngCompression::Fast);
  params.image = gfx::Image();  // the cache's reference goes with the encoding
  if (!png) {
    base::logError("tilecache") << "tile " << params.x << "," << params.y << "," << params.zoom
                                << " not cached: PNG encoding failed";
    return;
  }
  int errorCode = 0;
  queue.inDatabase([&](base::Database& db) {
    // Dropped while it was encoded: the file's rows of its map are being
    // deleted (before this, on the same queue, or after, deleting it too).
    if (writeDropped(params.hash)) return;
    if (!db.update(kInsertTile, {static_cast<std::int64_t>(params.hash), params.zoom, params.x,
                                 params.y, params.mapId, base::SqlValue::blob(std::move(*png))})) {
      // Read within the same turn of the queue, before another statement on this connection can
      // replace it.
      errorCode = db.lastErrorCode();
    }
  });
  if (ORVTileCache::isDamagedFileCode(errorCode)) ORVTileCache::reportCorruptWrite();
}

void ORVTileCacheThread::delayCacheRelease(const ORVTileCacheTrim& params) {
  dbHigh_->inDatabase([&](base::Database& db) { db.update(kTrimTiles, {params.keepHigh}); });
  dbLow_->inDatabase([&](base::Database& db) { db.update(kTrimTiles, {params.keepLow}); });
}
