// The tile road's speed on the generated Vienna maps at the 2x screen size
// (512-pixel tiles):
//  - BM_ColdCacheTile: tiles drawn by the renderer (every tile a cache miss);
//  - BM_FirstTileOnNewThread: the first tile of a new drawing thread (its
//    renderer started) against its next one;
//  - BM_ColdScreenOnThreads/T/S: a cold screen of 20 tiles of zoom 16 drawn
//    by T drawing threads at once (each takes the next tile not yet taken),
//    as the tiled layer's threads do, the cache emptied before each round.
//    S = 1 is the control that draws one tile at a time (a lock around each
//    tile, as when every renderer call waited for one process-wide lock).
//    The threads live for the whole run (their renderer states stay, as the
//    layer's do); a first round untimed. Real time: compare /T/0 with /1/0
//    (the goal: at least 0.8 x T as fast) and with /T/1.
//  - BM_WarmCacheTile: tiles served from the cache (SQLite lookup on the
//    cache's queue and PNG decoding);
//  - BM_PlainBlobRead: the same rows read with a plain SQLite statement on the
//    benchmark's thread, without the queue and without decoding;
//  - BM_WarmHitToBlobReadRatio: both in turn; the counter "ratio" is the time
//    of a warm-cache hit divided by the time of a plain read of its row;
//  - BM_PlainDecode: the rows' bytes decoded by libpng at its fastest (rows
//    read as stored, 8-bit RGB, into one reused buffer, no conversion);
//  - BM_WarmHitToReadAndDecodeRatio: a warm-cache hit against a plain read
//    of its row followed by that decoding, in turn; "ratio" divides the two;
//  - BM_CacheLookup and BM_CacheDecode: the two halves of a hit apart, the
//    cache's lookup of the row and its decoding of the bytes into an image.
// items_per_second is tiles per second.
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/TileTestCity.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/tiles/ORVOpenStreetMapProjection.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

using Clock = std::chrono::steady_clock;

// The storage directory with the two generated maps installed, and a tile
// source over them; made once, removed at exit.
struct Road {
  Road() {
    base::setMinimumLogLevel(base::LogLevel::Error);
    char pattern[] = "/tmp/orvane-tiles-bench-XXXXXX";
    directory = mkdtemp(pattern) ? pattern : "";
    const std::string resources = directory + "/resources";
    base::files::createDirectories(resources);
    base::files::writeFileAtomically(resources + "/Info.json",
                                     R"({"CFBundleIdentifier": "com.orvane.citymaps",
                                         "CFBundleName": "Orvane",
                                         "CFBundleShortVersionString": "1.0"})");
    base::RunLoop::bindMainToCurrentThread();
    ORVLaunchOptions options;
    options.bundleIdentifier = "com.orvane.citymaps";
    options.storage = directory + "/storage";
    options.resources = resources;
    options.userDefaultsPath = directory + "/defaults.json";
    options.scale = 2;
    if (!ORVShellSetup::configure(options).ok()) std::abort();
    base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"en"}));
    ORVShellSetup::resetCachesForTesting();
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    if (!tiletest::installMaps({tiletest::viennaWest(), tiletest::viennaEast()}).ok()) std::abort();
    source = std::make_unique<ORVMapTileDataSource>();
  }
  ~Road() {
    source.reset();
    ORVTileCacheThread::resetSharedInstanceForTesting();
    if (!directory.empty()) base::files::removeAll(directory);
  }

  // The tiles of zoom `zoom` that the installed maps cover, row by row.
  std::vector<ORVTileCoord> tiles(int zoom) const {
    const auto nw = tiletest::tileAt(tiletest::viennaWest().northWest, zoom);
    const auto se = tiletest::tileAt(tiletest::viennaEast().southEast, zoom);
    const ORVOpenStreetMapProjection projection;
    std::vector<ORVTileCoord> result;
    for (std::uint32_t y = nw.y; y <= se.y; ++y) {
      for (std::uint32_t x = nw.x; x <= se.x; ++x) {
        const ORVTileCoord tile{x, y, static_cast<std::int16_t>(zoom)};
        bool cover = false;
        std::lock_guard lock(ORVMapCatalogue::catalogueLock());
        const auto maps =
            ORVMapDatabasePool::sharedInstance()->mapsForTileGoogleCoordsRectMapCoverWholeTile(
                tile, projection.tileToRect(tile), cover);
        if (maps && !maps->empty()) result.push_back(tile);
      }
    }
    return result;
  }

  // Writes what waits for the cache thread, then forgets every cached tile.
  void emptyCache() {
    ORVTileCacheThread::sharedInstance()->flushPendingWork();
    for (std::int64_t id : {tiletest::viennaWest().mapId, tiletest::viennaEast().mapId}) {
      ORVMap map;
      map.setMapId(id);
      source->tilecache().cleanCacheForMap(map);
    }
  }

  std::string directory;
  std::unique_ptr<ORVMapTileDataSource> source;
};

Road& road() {
  static Road r;
  return r;
}

void BM_ColdCacheTile(benchmark::State& state) {
  Road& r = road();
  const auto tiles = r.tiles(static_cast<int>(state.range(0)));
  r.emptyCache();
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == tiles.size()) {
      state.PauseTiming();
      r.emptyCache();
      next = 0;
      state.ResumeTiming();
    }
    const auto result = r.source->serveTile(tiles[next++]);
    if (result.origin != ORVMapTileDataSource::TileOrigin::Rendered) {
      state.SkipWithError("a tile was not drawn");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["tiles"] = static_cast<double>(tiles.size());
}
BENCHMARK(BM_ColdCacheTile)->Arg(14)->Arg(16)->Unit(benchmark::kMillisecond);

// The first tile a new drawing thread draws (its renderer started: the map
// opened, the style and fonts loaded) against the next tile that thread
// draws, the cache empty for both; each iteration a new thread. Timed: the
// first tile; "first_to_next" divides the two.
void BM_FirstTileOnNewThread(benchmark::State& state) {
  Road& r = road();
  const auto tiles = r.tiles(static_cast<int>(state.range(0)));
  if (tiles.size() < 2) {
    state.SkipWithError("the maps cover fewer than two tiles");
    return;
  }
  double firstSeconds = 0, nextSeconds = 0;
  bool failed = false;
  for (auto _ : state) {
    r.emptyCache();
    double first = 0, next = 0;
    std::thread drawing([&] {
      for (std::size_t i = 0; i < 2; ++i) {
        const auto start = Clock::now();
        const auto result = r.source->serveTile(tiles[i]);
        (i == 0 ? first : next) = std::chrono::duration<double>(Clock::now() - start).count();
        if (result.origin != ORVMapTileDataSource::TileOrigin::Rendered) failed = true;
      }
    });
    drawing.join();
    if (failed) {
      state.SkipWithError("a tile was not drawn");
      return;
    }
    state.SetIterationTime(first);
    firstSeconds += first;
    nextSeconds += next;
  }
  if (nextSeconds > 0) state.counters["first_to_next"] = firstSeconds / nextSeconds;
  state.counters["next_ms"] = 1000 * nextSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstTileOnNewThread)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

void BM_ColdScreenOnThreads(benchmark::State& state) {
  Road& r = road();
  auto tiles = r.tiles(16);
  constexpr std::size_t kScreen = 20;
  if (tiles.size() < kScreen) {
    state.SkipWithError("the maps cover fewer tiles than a screen");
    return;
  }
  tiles.resize(kScreen);
  const int threadCount = static_cast<int>(state.range(0));
  const bool oneAtATime = state.range(1) != 0;
  std::mutex oneTile;
  std::atomic<std::size_t> next{0};
  std::atomic<int> failed{0};
  std::atomic<bool> done{false};
  // Rounds start and end for every thread at once, the main thread too.
  std::barrier<> round(threadCount + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&] {
      for (;;) {
        round.arrive_and_wait();
        if (done) return;
        for (std::size_t i; (i = next.fetch_add(1)) < tiles.size();) {
          std::unique_lock lock(oneTile, std::defer_lock);
          if (oneAtATime) lock.lock();
          if (r.source->serveTile(tiles[i]).origin != ORVMapTileDataSource::TileOrigin::Rendered)
            ++failed;
        }
        round.arrive_and_wait();
      }
    });
  }
  const auto drawScreen = [&] {
    r.emptyCache();
    next = 0;
    round.arrive_and_wait();
    round.arrive_and_wait();
  };
  drawScreen();
  for (auto _ : state) {
    state.PauseTiming();
    r.emptyCache();
    next = 0;
    state.ResumeTiming();
    round.arrive_and_wait();
    round.arrive_and_wait();
  }
  done = true;
  round.arrive_and_wait();
  for (auto& thread : threads) thread.join();
  if (failed != 0) state.SkipWithError("a tile was not drawn");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kScreen));
}
BENCHMARK(BM_ColdScreenOnThreads)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

// Tiles drawn and written to the cache before the timing starts.
std::vector<ORVTileCoord> warmTiles(Road& r, int zoom) {
  auto tiles = r.tiles(zoom);
  for (const auto& tile : tiles) r.source->serveTile(tile);
  ORVTileCacheThread::sharedInstance()->flushPendingWork();
  return tiles;
}

// Times `one(i)` for i = 0, 1, ... count - 1 in turn, over and over; stops
// with `error` when it answers false.
template <class One>
void inTurn(benchmark::State& state, std::size_t count, const char* error, One one) {
  std::size_t next = 0;
  for (auto _ : state) {
    if (!one(next)) {
      state.SkipWithError(error);
      break;
    }
    next = (next + 1) % count;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WarmCacheTile(benchmark::State& state) {
  Road& r = road();
  const auto tiles = warmTiles(r, static_cast<int>(state.range(0)));
  inTurn(state, tiles.size(), "a tile did not come from the cache", [&](std::size_t i) {
    return r.source->serveTile(tiles[i]).origin == ORVMapTileDataSource::TileOrigin::Cache;
  });
}
BENCHMARK(BM_WarmCacheTile)->Arg(14)->Arg(16)->Unit(benchmark::kMicrosecond);

std::string cachePath(Road& r, int zoom) {
  return zoom < ORVTileCacheThread::kHighZoomStart ? r.source->tilecache().lowCachePath()
                                                   : r.source->tilecache().highCachePath();
}

std::size_t plainRead(base::Database& db, const ORVTileCoord& tile) {
  const auto hash = static_cast<std::int64_t>(ORVOpenStreetMapProjection::tileHash(tile));
  base::ResultSet rows = db.query("SELECT data FROM TILES WHERE hash = ?", {hash});
  return rows.next() ? rows.getBlob(0).value_or("").size() : 0;
}

void BM_PlainBlobRead(benchmark::State& state) {
  Road& r = road();
  const int zoom = static_cast<int>(state.range(0));
  const auto tiles = warmTiles(r, zoom);
  base::Database db;
  db.open(cachePath(r, zoom), base::OpenMode::ReadOnly);
  inTurn(state, tiles.size(), "a row is missing",
         [&](std::size_t i) { return plainRead(db, tiles[i]) > 0; });
}
BENCHMARK(BM_PlainBlobRead)->Arg(14)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_WarmHitToBlobReadRatio(benchmark::State& state) {
  Road& r = road();
  const int zoom = static_cast<int>(state.range(0));
  const auto tiles = warmTiles(r, zoom);
  base::Database db;
  db.open(cachePath(r, zoom), base::OpenMode::ReadOnly);
  Clock::duration hits{};
  Clock::duration reads{};
  std::size_t next = 0;
  for (auto _ : state) {
    const ORVTileCoord& tile = tiles[next];
    next = (next + 1) % tiles.size();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(r.source->serveTile(tile));
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(plainRead(db, tile));
    const auto end = Clock::now();
    hits += middle - start;
    reads += end - middle;
  }
  state.counters["ratio"] =
      reads.count() > 0 ? static_cast<double>(hits.count()) / static_cast<double>(reads.count())
                        : 0;
}
BENCHMARK(BM_WarmHitToBlobReadRatio)->Arg(14)->Arg(16)->Unit(benchmark::kMicrosecond);

// The PNG bytes decoded as plainly as libpng can: the stored rows into one
// buffer, without transformations. False when libpng refuses them. The
// buffers belong to the caller, so that nothing of this frame changes
// between setjmp and a longjmp.
struct DecodeBuffers {
  std::vector<unsigned char> pixels;
  std::vector<png_bytep> rows;
};

bool plainDecode(const std::string& bytes, DecodeBuffers& buffers) {
  struct Source {
    const std::string* bytes;
    std::size_t offset;
  } source{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t length) {
    auto* s = static_cast<Source*>(png_get_io_ptr(p));
    if (length > s->bytes->size() - s->offset) png_error(p, "short");
    std::memcpy(out, s->bytes->data() + s->offset, length);
    s->offset += length;
  });
  png_read_info(png, info);
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  buffers.pixels.resize(rowBytes * height);
  buffers.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) buffers.rows[y] = buffers.pixels.data() + y * rowBytes;
  png_read_image(png, buffers.rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string blobOf(base::Database& db, const ORVTileCoord& tile) {
  const auto hash = static_cast<std::int64_t>(ORVOpenStreetMapProjection::tileHash(tile));
  base::ResultSet rows = db.query("SELECT data FROM TILES WHERE hash = ?", {hash});
  return rows.next() ? rows.getBlob(0).value_or("") : "";
}

// The stored bytes of the cached tiles of a zoom.
std::vector<std::string> cachedBlobs(Road& r, int zoom) {
  const auto tiles = warmTiles(r, zoom);
  base::Database db;
  db.open(cachePath(r, zoom), base::OpenMode::ReadOnly);
  std::vector<std::string> blobs;
  for (const auto& tile : tiles) blobs.push_back(blobOf(db, tile));
  return blobs;
}

void BM_PlainDecode(benchmark::State& state) {
  const auto blobs = cachedBlobs(road(), static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (const auto& blob : blobs) bytes += blob.size();
  DecodeBuffers buffers;
  inTurn(state, blobs.size(), "libpng refuses a cached tile",
         [&](std::size_t i) { return plainDecode(blobs[i], buffers); });
  state.counters["bytes_per_tile"] = static_cast<double>(bytes) / static_cast<double>(blobs.size());
}
BENCHMARK(BM_PlainDecode)->Arg(14)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_WarmHitToReadAndDecodeRatio(benchmark::State& state) {
  Road& r = road();
  const int zoom = static_cast<int>(state.range(0));
  const auto tiles = warmTiles(r, zoom);
  base::Database db;
  db.open(cachePath(r, zoom), base::OpenMode::ReadOnly);
  DecodeBuffers buffers;
  Clock::duration hits{};
  Clock::duration plain{};
  std::size_t next = 0;
  for (auto _ : state) {
    const ORVTileCoord& tile = tiles[next];
    next = (next + 1) % tiles.size();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(r.source->serveTile(tile));
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(plainDecode(blobOf(db, tile), buffers));
    const auto end = Clock::now();
    hits += middle - start;
    plain += end - middle;
  }
  state.counters["ratio"] =
      plain.count() > 0 ? static_cast<double>(hits.count()) / static_cast<double>(plain.count())
                        : 0;
}
BENCHMARK(BM_WarmHitToReadAndDecodeRatio)->Arg(14)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_CacheLookup(benchmark::State& state) {
  Road& r = road();
  const auto tiles = warmTiles(r, static_cast<int>(state.range(0)));
  inTurn(state, tiles.size(), "a row is missing", [&](std::size_t i) {
    return r.source->tilecache().cacheLookupForTileCoord(tiles[i]).has_value();
  });
}
BENCHMARK(BM_CacheLookup)->Arg(14)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_CacheDecode(benchmark::State& state) {
  const auto blobs = cachedBlobs(road(), static_cast<int>(state.range(0)));
  inTurn(state, blobs.size(), "a cached tile does not decode",
         [&](std::size_t i) { return !gfx::decodePng(blobs[i]).isNull(); });
}
BENCHMARK(BM_CacheDecode)->Arg(14)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
