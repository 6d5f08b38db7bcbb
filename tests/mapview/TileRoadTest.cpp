#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/TileTestCity.h"
#include "mapview/TileTestSupport.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "mapview/tiles/ORVVectorTileRenderer.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "renderer/DSSingelton.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_entry.h"
#include "renderer/renderer_globals.h"
#include "support/BuildPaths.h"

// The whole tile road on generated maps: the installed-map pool, the vector
// renderer and the tile cache of the program.
namespace tiletest {
namespace {

using TileOrigin = ORVMapTileDataSource::TileOrigin;

ORVTileCoord tileOf(const device::Coordinate& c, int zoom) {
  const TileXYZ t = tileAt(c, zoom);
  return {t.x, t.y, static_cast<std::int16_t>(t.zoom)};
}

// Puts the renderer back where it is in a process that has drawn nothing yet.
void forgetRendererState() {
  orvane::DSSingelton::resetDSConnections();
  delete orvane::dbFeatureSet;
  orvane::resetRendererGlobalsForTesting();
  orvane::ruleGroupCache().clear();
  orvane::rulesMapCache().clear();
  freeFeatureCaches();
}

std::size_t distinctColours(const gfx::Image& image) {
  std::set<std::uint32_t> colours;
  const std::uint32_t* pixels = image.data();
  for (int i = 0; i < image.width() * image.height(); ++i) colours.insert(pixels[i] & 0xFFFFFFu);
  return colours.size();
}

class TileRoadTest : public TileTest {
 protected:
  void SetUp() override {
    TileTest::SetUp();
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    const citygen::Status status = installMaps({viennaWest(), viennaEast()});
    ASSERT_TRUE(status.ok()) << status.error();
    source_ = std::make_unique<ORVMapTileDataSource>();
  }

  std::optional<std::int64_t> cachedMapId(const ORVTileCoord& tile) {
    base::Database db;
    const auto& cache = source_->tilecache();
    if (!db.open(tile.zoom < 15 ? cache.lowCachePath() : cache.highCachePath(),
                 base::OpenMode::ReadOnly)) {
      return std::nullopt;
    }
    return db.queryInt64("SELECT MAP_ID FROM TILES WHERE x = ? AND y = ? AND zoom = ?",
                         {tile.x, tile.y, tile.zoom});
  }

  std::unique_ptr<ORVMapTileDataSource> source_;
};

TEST_F(TileRoadTest, ATileOfAnInstalledMapIsDrawnThenServedFromTheCache) {
  const ORVTileCoord tile = tileOf(centreOf(viennaWest()), 16);
  const auto drawn = source_->serveTile(tile);
  ASSERT_EQ(drawn.origin, TileOrigin::Rendered);
  EXPECT_EQ(drawn.image.width(), 512);
  EXPECT_EQ(drawn.image.height(), 512);
  // Landuse, streets with their casing, icons and labels: far more than a background.
  EXPECT_GT(distinctColours(drawn.image), 20u);

  ORVTileCacheThread::sharedInstance()->flushPendingWork();
  EXPECT_EQ(cachedMapId(tile), 1);
  const auto cached = source_->serveTile(tile);
  EXPECT_EQ(cached.origin, TileOrigin::Cache);
  EXPECT_TRUE(cached.image.samePixels(drawn.image));
}

TEST_F(TileRoadTest, AMapOrStyleThatCannotBeReadDrawsNothingUntilItIsRepaired) {
  const std::string maps = ORVMap::mapsDirectoryPath();
  struct Case {
    const char* label;
    std::string path;
    int zoom;
  } cases[] = {{"a damaged style", maps + "/orvane_1373637631/orvane.rsdb", 16},
               {"a damaged binary map", maps + "/vienna_west.orvbin", 17}};
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The renderer is on the other map, so the next tile opens this one afresh.
    ASSERT_EQ(source_->serveTile(tileOf(centreOf(viennaEast()), c.zoom)).origin,
              TileOrigin::Rendered);
    const auto original = base::files::readFile(c.path);
    ASSERT_TRUE(original);
    ASSERT_TRUE(base::files::writeFileAtomically(c.path, std::string(original->size(), 'x')));
    const ORVTileCoord tile = tileOf(centreOf(viennaWest()), c.zoom);

    EXPECT_EQ(source_->serveTile(tile).origin, TileOrigin::None);
    ORVTileCacheThread::sharedInstance()->flushPendingWork();
    EXPECT_EQ(cachedMapId(tile), std::nullopt) << "nothing of it is kept";

    ASSERT_TRUE(base::files::writeFileAtomically(c.path, *original));
    const auto drawn = source_->serveTile(tile);
    EXPECT_EQ(drawn.origin, TileOrigin::Rendered);
    EXPECT_GT(distinctColours(drawn.image), 20u);
    ORVTileCacheThread::sharedInstance()->flushPendingWork();
    EXPECT_EQ(cachedMapId(tile), 1);
  }
}

TEST_F(TileRoadTest, ATileDrawnFromATruncatedBinaryMapIsNeverCached) {
  const std::string path = ORVMap::mapsDirectoryPath() + "/vienna_west.orvbin";
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // The renderer is on the other map, so the next tile opens this one afresh.
  ASSERT_EQ(source_->serveTile(tileOf(centreOf(viennaEast()), 16)).origin, TileOrigin::Rendered);
  const auto original = base::files::readFile(path);
  ASSERT_TRUE(original);
  // The header and tile table stay; the blocks of the tiles are cut off.
  ASSERT_TRUE(base::files::writeFileAtomically(path, original->substr(0, original->size() / 2)));
  const ORVTileCoord tile = tileOf(centreOf(viennaWest()), 16);

  const auto truncated = source_->serveTile(tile);
  EXPECT_FALSE(truncated.handedToCache);
  ORVTileCacheThread::sharedInstance()->flushPendingWork();
  EXPECT_EQ(cachedMapId(tile), std::nullopt);

  ASSERT_TRUE(base::files::writeFileAtomically(path, *original));
  // The renderer opens the repaired file when it comes back to this map.
  ASSERT_EQ(source_->serveTile(tileOf(centreOf(viennaEast()), 17)).origin, TileOrigin::Rendered);
  const auto drawn = source_->serveTile(tile);
  EXPECT_EQ(drawn.origin, TileOrigin::Rendered);
  EXPECT_GT(distinctColours(drawn.image), 20u);
  ORVTileCacheThread::sharedInstance()->flushPendingWork();
  EXPECT_EQ(cachedMapId(tile), 1);
}

TEST_F(TileRoadTest, WhereTheMapsOverlapBothAreDrawnIntoOneTile) {
  const ORVTileCoord tile = tileOf(overlapCentre(), 13);
  bool cover = true;
  const auto maps =
      ORVMapDatabasePool::sharedInstance()->mapsForTileGoogleCoordsRectMapCoverWholeTile(
          tile, ORVOpenStreetMapProjection().tileToRect(tile), cover);
  ASSERT_TRUE(maps);
  ASSERT_EQ(maps->size(), 2u);
  EXPECT_FALSE(cover);

  const auto drawn = source_->serveTile(tile);
  ASSERT_EQ(drawn.origin, TileOrigin::Rendered);
  gfx::writePngFile(drawn.image, orvtest::outputDirectory("mapview") + "/two-maps-z13.png");
  ORVTileCacheThread::sharedInstance()->flushPendingWork();
  // Cached under the map drawn last, which the set yields second.
  EXPECT_EQ(cachedMapId(tile), (*std::next(maps->begin()))->mapId());
}

TEST_F(TileRoadTest, BeyondAMapCoveringMostOfATileTheTileIsGrey) {
  // A map over the south-west three quarters of a zoom-13 tile: the lookup
  // counts the tile as covered (its centre and a corner lie in the map), yet
  // beyond the map the tile shows the grey of every tile beside a map.
  const ORVTileCoord tile = tileOf({47.07, 15.43}, 13);
  const double n = 8192;
  const auto latitudeOfRow = [&](double row) {
    return std::atan(std::sinh(M_PI * (1 - 2 * row / n))) * 180 / M_PI;
  };
  const double west = tile.x / n * 360 - 180;
  const double east = (tile.x + 1) / n * 360 - 180;
  const double north = latitudeOfRow(tile.y);
  const double south = latitudeOfRow(tile.y + 1);
  TestMap partial{9300,
                  "partial",
                  {south + 0.75 * (north - south), west - 0.02},
                  {south - 0.02, west + 0.75 * (east - west)}};
  ASSERT_TRUE(installMaps({partial}).ok());
  bool cover = false;
  ORVMapDatabasePool::sharedInstance()->mapsForTileGoogleCoordsRectMapCoverWholeTile(
      tile, ORVOpenStreetMapProjection().tileToRect(tile), cover);
  ASSERT_TRUE(cover) << "the lookup's own rule";

  const auto drawn = source_->serveTile(tile);
  ASSERT_EQ(drawn.origin, TileOrigin::Rendered);
  gfx::writePngFile(drawn.image, orvtest::outputDirectory("mapview") + "/partial-map-z13.png");
  const int side = drawn.image.width();
  const gfx::Rgba8 beyond = drawn.image.pixel(side - 4, 4);
  EXPECT_EQ((std::vector<int>{beyond.r, beyond.g, beyond.b}), (std::vector<int>{85, 85, 85}))
      << "the north-east corner lies beyond the map";
  const gfx::Rgba8 inside = drawn.image.pixel(4, side - 4);
  EXPECT_NE((std::vector<int>{inside.r, inside.g, inside.b}), (std::vector<int>{85, 85, 85}))
      << "the south-west corner lies in the map";
}

TEST_F(TileRoadTest, NoTileOutsideTheMapsOrWhileThePoolSleeps) {
  EXPECT_EQ(source_->serveTile(tileOf({47.0, 14.0}, 14)).origin, TileOrigin::None);
  ORVMapDatabasePool::sharedInstance()->setSleeping(true);
  EXPECT_EQ(source_->serveTile(tileOf(centreOf(viennaWest()), 15)).origin, TileOrigin::None);
  ORVMapDatabasePool::sharedInstance()->setSleeping(false);
  EXPECT_EQ(source_->serveTile(tileOf(centreOf(viennaWest()), 15)).origin, TileOrigin::Rendered);
}

// Sixteen drawing threads ask for overlapping tiles of the two maps, each in
// another order: every answer is the tile one thread alone draws. Run under
// ThreadSanitizer (ORV_TSAN) this also proves the render and catalogue locks.
TEST_F(TileRoadTest, SixteenThreadsAskForOverlappingTilesOfTwoMaps) {
  std::vector<ORVTileCoord> tiles;
  const ORVTileCoord overlap = tileOf(overlapCentre(), 15);
  for (std::uint32_t dx = 0; dx < 3; ++dx) {
    for (std::uint32_t dy = 0; dy < 2; ++dy) tiles.push_back({overlap.x + dx, overlap.y + dy, 15});
  }
  tiles.push_back(tileOf(overlapCentre(), 13));
  tiles.push_back(tileOf(centreOf(viennaWest()), 14));
  tiles.push_back(tileOf(centreOf(viennaEast()), 14));
  tiles.push_back(tileOf(centreOf(viennaEast()), 16));

  // The same tiles drawn by one thread, with a cache of their own.
  std::map<std::size_t, gfx::Image> expected;
  {
    ORVMapTileDataSource::Collaborators c;
    c.cache = std::make_shared<ORVTileCache>(temp_.file("reference-cache"));
    ORVMapTileDataSource reference(c);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      expected[i] = reference.tileImageForTileCoord(tiles[i]);
      ASSERT_FALSE(expected[i].isNull()) << "tile " << i;
    }
  }

  constexpr int kThreads = 16;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < tiles.size(); ++i) {
        const std::size_t k = (i + t) % tiles.size();
        const gfx::Image image = source_->tileImageForTileCoord(tiles[k]);
        if (image.isNull() || !image.samePixels(expected.at(k))) ++wrong;
      }
      source_->originTileAtResolution(13 + t % 5);
    });
  }
  source_->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
      viennaWest().northWest, viennaEast().southEast, 10, 18);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Four drawing threads, each with its own renderer state, draw tiles of two
// maps in turns (every thread switches its renderer from one map to the other
// over and over) while the main thread switches the active map and sends
// memory warnings, which wait for every drawing thread: every tile is the
// tile one thread alone draws. Run under ThreadSanitizer (ORV_TSAN) this
// proves that the drawing threads share nothing unguarded.
TEST_F(TileRoadTest, FourThreadsDrawTwoMapsWhileTheActiveMapIsSwitched) {
  std::vector<ORVTileCoord> tiles;
  for (int zoom : {14, 15, 16}) {
    tiles.push_back(tileOf(centreOf(viennaWest()), zoom));
    tiles.push_back(tileOf(centreOf(viennaEast()), zoom));
  }
  tiles.push_back(tileOf(overlapCentre(), 15));
  std::vector<gfx::Image> expected;
  {
    ORVMapTileDataSource::Collaborators c;
    c.cache = std::make_shared<ORVTileCache>(temp_.file("reference-cache"));
    ORVMapTileDataSource reference(c);
    for (const ORVTileCoord& tile : tiles) {
      expected.push_back(reference.tileImageForTileCoord(tile));
      ASSERT_FALSE(expected.back().isNull());
    }
  }
  const auto pool = ORVMapDatabasePool::sharedInstance();
  const auto installed = pool->maps();
  ASSERT_TRUE(installed && installed->size() == 2);
  const std::vector<std::shared_ptr<ORVMap>> maps(installed->begin(), installed->end());

  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  std::atomic<int> wrong{0};
  std::atomic<int> running{kThreads};
  std::latch start(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < tiles.size(); ++i) {
          // West and east tiles alternate in every thread's order.
          const std::size_t k = (i + static_cast<std::size_t>(t) * 3) % tiles.size();
          const gfx::Image image = source_->tileImageForTileCoord(tiles[k]);
          if (image.isNull() || !image.samePixels(expected[k])) ++wrong;
        }
      }
      --running;
    });
  }
  start.arrive_and_wait();
  for (std::size_t i = 0; running > 0; ++i) {
    pool->setActiveMap(maps[i % 2]);
    source_->memoryWarning();
    std::this_thread::yield();
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0) << "tiles drawn unlike the tile one thread draws";
}

// A fresh storage drawn at once by eight threads, as the map view does at
// start: the first tiles are painted while the renderer is still being
// started by another thread. Every round starts the renderer and the cache
// afresh; every tile drawn and every tile cached is the tile one thread alone
// draws. A few rounds here; --gtest_repeat gives the longer run.
TEST_F(TileRoadTest, EightThreadsDrawTheSameViewOfAFreshStorageAlike) {
  ASSERT_TRUE(installMaps({grazBare()}).ok());
  const ORVTileCoord centre = tileOf(centreOf(grazBare()), 15);
  std::vector<ORVTileCoord> view;
  for (std::uint32_t dx = 0; dx < 3; ++dx) {
    for (std::uint32_t dy = 0; dy < 3; ++dy)
      view.push_back({centre.x + dx - 1, centre.y + dy - 1, 15});
  }
  constexpr int kRounds = 3;
  constexpr std::size_t kThreads = 8;
  auto freshSource = [&](const std::string& cacheName) {
    forgetRendererState();
    // The cache's writer thread is made by the first cache, for its files.
    ORVTileCacheThread::resetSharedInstanceForTesting();
    ORVMapTileDataSource::Collaborators c;
    c.renderer = std::make_shared<ORVVectorTileRenderer>();
    c.cache = std::make_shared<ORVTileCache>(temp_.file(cacheName));
    return std::make_unique<ORVMapTileDataSource>(c);
  };

  std::vector<gfx::Image> expected;
  {
    auto alone = freshSource("reference-cache");
    for (const ORVTileCoord& tile : view) {
      expected.push_back(alone->tileImageForTileCoord(tile));
      ASSERT_FALSE(expected.back().isNull());
    }
    const gfx::Rgba8 ground = expected.front().pixel(2, 2);
    ASSERT_EQ((std::vector<int>{ground.r, ground.g, ground.b}), (std::vector<int>{243, 240, 232}))
        << "the style's background shows on this map";
  }

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto source = freshSource("cache-" + std::to_string(round));
    std::atomic<int> wrong{0};
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        // The threads share the view, as the layer's drawing threads do.
        for (std::size_t k = t; k < view.size(); k += kThreads) {
          const gfx::Image image = source->tileImageForTileCoord(view[k]);
          if (image.isNull() || !image.samePixels(expected[k])) ++wrong;
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "tiles drawn unlike the tile one thread draws";

    ORVTileCacheThread::sharedInstance()->flushPendingWork();
    std::size_t cached = 0;
    for (std::size_t k = 0; k < view.size(); ++k) {
      const auto data = source->tilecache().cacheLookupForTileCoord(view[k]);
      if (!data) continue;  // not cached is allowed; cached wrong is not
      ++cached;
      EXPECT_TRUE(gfx::decodePng(*data).samePixels(expected[k])) << "cached tile " << k;
    }
    EXPECT_GT(cached, 0u);
  }
}

}  // namespace
}  // namespace tiletest
