/*
 * Tests the tile cache through its two SQLite files, one for low and one for high zooms. Adding a
 * tile and trimming only queue work on the shared cache thread, so the tests flush that thread or
 * move a virtual clock before they count rows, which they do through a connection of their own.
 * Lookups and the cleaning of a map have taken effect when they return. The later tests damage the
 * files and follow the mark in the user defaults from the failure that sets it to the destruction
 * at the next start.
 */
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/model/ORVMap.h"
#include "mapview/TileTestSupport.h"
#include "mapview/tiles/ORVOpenStreetMapProjection.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"

namespace tiletest {
namespace {

// Only red varies between the images, so it alone tells which tile came back. The fourth byte of a
// pixel stays 0.
gfx::Image solidImage(std::uint8_t red) {
  std::vector<std::uint8_t> pixels(8 * 8 * 4, 0);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = red;
    pixels[i + 1] = 100;
    pixels[i + 2] = 50;
  }
  return gfx::Image::fromPixels(8, 8, 32, gfx::PixelLayout::RGBX, pixels.data());
}

// Rows of TILES read through a connection of the test's own.
std::optional<std::int64_t> scalar(const std::string& path, const std::string& sql,
                                   const base::SqlArgs& args = {}) {
  base::Database db;
  // Opened read-only, so looking at a file cannot change it. A file that does not open gives no
  // value, which fails a comparison with an expected number.
  if (!db.open(path, base::OpenMode::ReadOnly)) return std::nullopt;
  return db.queryInt64(sql, args);
}

// A failure gives -1, so a missing file or table is not mistaken for an empty one.
std::int64_t rowCount(const std::string& path) {
  return scalar(path, "SELECT count(*) FROM TILES").value_or(-1);
}

class TileCacheTest : public TileTest {
 protected:
  void SetUp() override {
    TileTest::SetUp();
    cache_ = std::make_unique<ORVTileCache>();
  }

  ORVTileCacheThread& thread() { return *ORVTileCacheThread::sharedInstance(); }

  // Inserts rows straight into a cache file, in one transaction.
  void insertRows(const std::string& path, int count, int mapId, std::int16_t zoom) {
    base::Database db;
    ASSERT_TRUE(db.open(path, base::OpenMode::ReadWrite));
    // Without the transaction SQLite would commit each insert by itself, which is slow for
    // thousands of rows.
    ASSERT_TRUE(db.beginTransaction());
    for (int i = 0; i < count; ++i) {
      // x counts the rows and y is the map id, so rows of different maps get different tiles: map
      // 42 has (0,42), (1,42) and so on, map 7 has (0,7).
      const ORVTileCoord tile{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(mapId),
                              zoom};
      // The data is not a real PNG. These rows are for counting and deleting, not for decoding.
      ASSERT_TRUE(
          db.update("INSERT INTO TILES (hash, zoom, x, y, MAP_ID, data) VALUES (?,?,?,?,?,?)",
                    {static_cast<std::int64_t>(ORVOpenStreetMapProjection::tileHash(tile)), zoom,
                     tile.x, tile.y, mapId, base::SqlValue::blob("png")}));
    }
    ASSERT_TRUE(db.commit());
  }

  std::unique_ptr<ORVTileCache> cache_;
};

TEST_F(TileCacheTest, ANewCacheCreatesBothFilesWithTheEmptyTable) {
  EXPECT_EQ(cache_->lowCachePath(), cachesDirectory() + "/lowCache54.sqlite");
  EXPECT_EQ(cache_->highCachePath(), cachesDirectory() + "/highCache54.sqlite");
  // Nothing was added or flushed, so the constructor alone must have made the files and their
  // tables.
  EXPECT_EQ(rowCount(cache_->lowCachePath()), 0);
  EXPECT_EQ(rowCount(cache_->highCachePath()), 0);
  EXPECT_EQ(cache_->cacheLookupForTileCoord({1, 1, 3}), std::nullopt);
}

TEST_F(TileCacheTest, TheZoomChoosesTheFileForWritingAndReading) {
  struct Case {
    ORVTileCoord tile;
    // The border lies between zoom 14, the last in the low file, and zoom 15, the first in the
    // high one.
    bool high;
  } cases[] = {{{1, 1, 1}, false},
               {{9000, 5000, 14}, false},
               {{18000, 11000, 15}, true},
               {{142871, 90819, 18}, true}};
  // The four tiles get red 10, 50, 90 and 130, so an image returned for the wrong tile is noticed.
  // The second loop starts at 10 again to expect the same values.
  std::uint8_t red = 10;
  for (const auto& c : cases) {
    cache_->addToCacheWithTileCoordMapID(solidImage(red), c.tile, 3);
    red += 40;
  }
  // The additions are only queued until now; the rows must be written before the test's own
  // connection looks for them.
  thread().flushPendingWork();

  red = 10;
  for (const auto& c : cases) {
    const std::string where = "zoom " + std::to_string(c.tile.zoom);
    // SQLite integers are signed and 64 bits wide, so the hash is bound in that form, as in
    // insertRows().
    const auto hash = static_cast<std::int64_t>(ORVOpenStreetMapProjection::tileHash(c.tile));
    const std::string sql =
        "SELECT count(*) FROM TILES WHERE hash = ? AND zoom = ? AND x = ? AND "
        "y = ? AND MAP_ID = 3";
    const base::SqlArgs args{hash, c.tile.zoom, c.tile.x, c.tile.y};
    // One row in the expected file and none in the other: a tile written to both would fail the
    // second check.
    EXPECT_EQ(scalar(c.high ? cache_->highCachePath() : cache_->lowCachePath(), sql, args), 1)
        << where;
    EXPECT_EQ(scalar(c.high ? cache_->lowCachePath() : cache_->highCachePath(), sql, args), 0)
        << where;
    const auto data = cache_->cacheLookupForTileCoord(c.tile);
    ASSERT_TRUE(data) << where;
    // The pixels are compared after decoding, so the test does not depend on how the PNG was
    // compressed.
    EXPECT_TRUE(gfx::decodePng(*data).samePixels(solidImage(red))) << where;
    red += 40;
  }
}

TEST_F(TileCacheTest, AddingATileTwiceKeepsTheFirstImage) {
  const ORVTileCoord tile{4464, 2836, 13};
  cache_->addToCacheWithTileCoordMapID(solidImage(200), tile, 1);
  // Both the image and the map id differ from the first addition, so an overwrite of either column
  // would show below.
  cache_->addToCacheWithTileCoordMapID(solidImage(20), tile, 2);
  thread().flushPendingWork();

  EXPECT_EQ(rowCount(cache_->lowCachePath()), 1);
  EXPECT_EQ(scalar(cache_->lowCachePath(), "SELECT MAP_ID FROM TILES"), 1);
  const auto data = cache_->cacheLookupForTileCoord(tile);
  ASSERT_TRUE(data);
  EXPECT_TRUE(gfx::decodePng(*data).samePixels(solidImage(200)));
}

TEST_F(TileCacheTest, ARowWithoutDataCountsAsMissingAndIsReplaced) {
  const ORVTileCoord tile{4464, 2836, 13};
  const auto hash = static_cast<std::int64_t>(ORVOpenStreetMapProjection::tileHash(tile));
  {
    // The block ends this connection before the cache thread writes to the same file.
    base::Database db;
    ASSERT_TRUE(db.open(cache_->lowCachePath()));
    ASSERT_TRUE(
        db.update("INSERT INTO TILES (hash, zoom, x, y, MAP_ID, data) VALUES (?, ?, ?, ?, "
                  "1, NULL)",
                  {hash, tile.zoom, tile.x, tile.y}));
  }
  EXPECT_EQ(cache_->cacheLookupForTileCoord(tile), std::nullopt);

  cache_->addToCacheWithTileCoordMapID(solidImage(200), tile, 2);
  thread().flushPendingWork();
  EXPECT_EQ(rowCount(cache_->lowCachePath()), 1);
  // Map id 2 in a single row shows that the empty row was replaced, not kept and not joined by a
  // second one.
  EXPECT_EQ(scalar(cache_->lowCachePath(), "SELECT MAP_ID FROM TILES"), 2);
  const auto data = cache_->cacheLookupForTileCoord(tile);
  ASSERT_TRUE(data);
  EXPECT_TRUE(gfx::decodePng(*data).samePixels(solidImage(200)));
}

TEST_F(TileCacheTest, WritesAndTrimsWaitTheirDelayOnTheCacheThread) {
  base::VirtualClock clock;
  // Declared after the clock, so the override ends before the clock it points to is destroyed.
  base::ScopedClockOverride useClock(clock);
  insertRows(cache_->lowCachePath(), 1200, 9, 12);
  cache_->cacheRelease();
  // The trim is queued first but the write is due first, so the test shows that the delay decides
  // and not the order of the calls.
  cache_->addToCacheWithTileCoordMapID(solidImage(1), {5, 5, 16}, 4);
  auto& main = base::RunLoop::main();

  clock.advance(1.9);
  // Two jobs are pending, and a short wait sees neither finish at 1.9 seconds. The write becomes
  // due at 1.9 + 0.1 = 2 seconds.
  EXPECT_FALSE(main.runUntil([&] { return thread().pendingCount() < 2; }, 0.05));
  EXPECT_EQ(rowCount(cache_->highCachePath()), 0);

  clock.advance(0.1);
  ASSERT_TRUE(main.runUntil([&] { return thread().pendingCount() == 1; }));
  EXPECT_EQ(rowCount(cache_->highCachePath()), 1);
  // The trim has not run yet. It becomes due at 2 + 32.9 + 0.1 = 35 seconds, and at 34.9 it must
  // still be pending.
  EXPECT_EQ(rowCount(cache_->lowCachePath()), 1200);

  clock.advance(32.9);
  EXPECT_FALSE(main.runUntil([&] { return thread().pendingCount() == 0; }, 0.05));
  clock.advance(0.1);
  ASSERT_TRUE(main.runUntil([&] { return thread().pendingCount() == 0; }));
  // The largest RUN_ID is 1200 and the limit for low zooms is 1000, so the rows from 200 to 1200
  // stay, which are 1001.
  EXPECT_EQ(rowCount(cache_->lowCachePath()), 1001);
}

TEST_F(TileCacheTest, TheTrimKeepsTheNewestRowsOfEachFile) {
  insertRows(cache_->highCachePath(), 3000, 5, 16);
  // 800 rows are below the low file's limit of 1000, so the trim must leave them all.
  insertRows(cache_->lowCachePath(), 800, 5, 10);
  cache_->cacheRelease();
  thread().flushPendingWork();

  // Rows whose RUN_ID is at least the largest minus the limit stay.
  EXPECT_EQ(rowCount(cache_->highCachePath()), 2501);
  EXPECT_EQ(scalar(cache_->highCachePath(), "SELECT min(RUN_ID) FROM TILES"), 500);
  EXPECT_EQ(scalar(cache_->highCachePath(), "SELECT max(RUN_ID) FROM TILES"), 3000);
  EXPECT_EQ(rowCount(cache_->lowCachePath()), 800);

  // The thread's trim takes any limits.
  thread().cacheRelease({10, 0});
  thread().flushPendingWork();
  // The first limit is for the high file: 3000 - 10 = 2990, so 2990 to 3000 stay, 11 rows. A limit
  // of 0 still keeps the newest row, so a trim does not empty a filled table.
  EXPECT_EQ(rowCount(cache_->highCachePath()), 11);
  EXPECT_EQ(rowCount(cache_->lowCachePath()), 1);
}

TEST_F(TileCacheTest, CleaningAMapRemovesItsTilesFromBothFilesOnly) {
  // The four counts differ, so a deletion of the wrong map or in the wrong file cannot give the
  // expected numbers by chance.
  insertRows(cache_->lowCachePath(), 30, 42, 11);
  insertRows(cache_->lowCachePath(), 20, 7, 12);
  insertRows(cache_->highCachePath(), 40, 42, 17);
  insertRows(cache_->highCachePath(), 10, 7, 16);
  ORVMap map;
  map.setMapId(42);
  // No flush follows: the rows must be gone when the call returns.
  cache_->cleanCacheForMap(map);

  const std::string count42 = "SELECT count(*) FROM TILES WHERE MAP_ID = 42";
  EXPECT_EQ(scalar(cache_->lowCachePath(), count42), 0);
  EXPECT_EQ(scalar(cache_->highCachePath(), count42), 0);
  EXPECT_EQ(rowCount(cache_->lowCachePath()), 20);
  EXPECT_EQ(rowCount(cache_->highCachePath()), 10);
}

TEST_F(TileCacheTest, AFailedCleaningStopsLookupsAndMarksTheFilesForDestruction) {
  cache_->addToCacheWithTileCoordMapID(solidImage(9), {3, 4, 16}, 42);
  thread().flushPendingWork();
  // The tile is found before the cleaning, so the missing answer later can only come from the
  // failed cleaning.
  ASSERT_TRUE(cache_->cacheLookupForTileCoord({3, 4, 16}));
  {
    // The high-zoom file refuses every delete from now on.
    base::Database db;
    ASSERT_TRUE(db.open(cache_->highCachePath(), base::OpenMode::ReadWrite));
    // The trigger aborts a DELETE but leaves reading alone, so the tile could still be read if the
    // cache did not stop its lookups.
    ASSERT_TRUE(
        db.update("CREATE TRIGGER refuse BEFORE DELETE ON TILES "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  // Declared before the capture, which writes into it until the end of the test.
  std::vector<std::string> errors;
  base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string& text) {
    if (level == base::LogLevel::Error) errors.push_back(text);
  });
  ORVMap map;
  map.setMapId(42);
  EXPECT_FALSE(cache_->cleanCacheForMap(map));

  // The old tile is still stored, but never shown again in this run.
  EXPECT_EQ(scalar(cache_->highCachePath(), "SELECT count(*) FROM TILES WHERE MAP_ID = 42"), 1);
  // The row is still in the file, as just counted, so the cache itself holds the tile back.
  // Showing it could bring up an outdated picture of the map.
  EXPECT_EQ(cache_->cacheLookupForTileCoord({3, 4, 16}), std::nullopt);
  EXPECT_TRUE(ORVTileCache::shouldDestroyCache());
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("map 42 cannot be dropped"), std::string::npos) << errors.back();
}

TEST_F(TileCacheTest, CleaningSucceedsOnFilesThatHoldNothingOfTheMap) {
  ORVMap map;
  map.setMapId(5);
  // Deleting no rows is a success and leaves no mark; only a delete that fails counts as a failed
  // cleaning.
  EXPECT_TRUE(cache_->cleanCacheForMap(map));
  EXPECT_FALSE(ORVTileCache::shouldDestroyCache());
}

// Unlike TileCacheTest this fixture opens no cache of its own, so a test can damage the files
// before they are first opened.
class TileCacheDamageTest : public TileTest {
 protected:
  bool marked() const { return ORVTileCache::shouldDestroyCache(); }
};

TEST_F(TileCacheDamageTest, ACachesDirectoryThatCannotBeUsedCachesNothing) {
  const std::string notADirectory = temp_.file("caches-file");
  // A plain file stands where the directory should be, so no cache file can be created below it.
  ASSERT_TRUE(base::files::writeFileAtomically(notADirectory, "x"));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // Drops the shared thread first, so the cache with the unusable directory works with a new one.
  ORVTileCacheThread::resetSharedInstanceForTesting();
  ORVTileCache cache(notADirectory);
  cache.addToCacheWithTileCoordMapID(solidImage(9), {5, 5, 10}, 1);
  cache.cacheRelease();
  // The queued write and trim have no file to work on, and the flush must still come back.
  ORVTileCacheThread::sharedInstance()->flushPendingWork();
  EXPECT_EQ(cache.cacheLookupForTileCoord({5, 5, 10}), std::nullopt);
  ORVMap map;
  map.setMapId(1);
  // Files that cannot be opened hold no stale tile, and are no damage.
  EXPECT_TRUE(cache.cleanCacheForMap(map));
  EXPECT_FALSE(marked());
}

TEST(TileCacheDestroyMarkTest, OnlyAStoredTrueAsksForDestruction) {
  orvtest::TempDir temp;
  base::UserDefaults& defaults = base::UserDefaults::standard();
  defaults.open(temp.file("defaults.json"));
  EXPECT_FALSE(ORVTileCache::shouldDestroyCache());
  // A stored number 1 counts as true, while the text "YES" further down does not. A missing key
  // means no destruction.
  defaults.setObject(ORVTileCache::kCacheNeedsDestroyingKey, nlohmann::json(1));
  EXPECT_TRUE(ORVTileCache::shouldDestroyCache());
  defaults.setBool(ORVTileCache::kCacheNeedsDestroyingKey, false);
  EXPECT_FALSE(ORVTileCache::shouldDestroyCache());
  defaults.setObject(ORVTileCache::kCacheNeedsDestroyingKey, nlohmann::json("YES"));
  EXPECT_FALSE(ORVTileCache::shouldDestroyCache());
  ORVTileCache::markForCacheDestroy();
  EXPECT_TRUE(ORVTileCache::shouldDestroyCache());

  // Written out at once: a fresh store of the same file sees it.
  base::UserDefaults reread;
  // A second store knows only what is on disk, so it would miss a mark that was kept in memory.
  reread.open(temp.file("defaults.json"));
  EXPECT_TRUE(reread.boolForKey(ORVTileCache::kCacheNeedsDestroyingKey));
}

// A cache file whose header and schema page are intact but whose table and
// index pages are overwritten: SQLite reports it corrupt (11) when a
// statement reaches them.
void writeDamagedCacheFile(const std::string& path) {
  { auto queue = ORVTileCache::databaseQueueAtPath(path); }
  {
    base::Database db;
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(db.beginTransaction());
    // 200 rows of 1500 bytes make about 300000 bytes, so the table spreads over many pages. The
    // hashes 1, 8, 15 and so on are distinct.
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(
          db.update("INSERT INTO TILES (hash, zoom, x, y, MAP_ID, data) VALUES (?,?,?,?,?,?)",
                    {i * 7 + 1, 10, i, i, 1, base::SqlValue::blob(std::string(1500, 'p'))}));
    }
    ASSERT_TRUE(db.commit());
  }
  const auto bytes = base::files::readFile(path);
  // Makes sure that there are pages behind the first one; otherwise the loop below would damage
  // little or nothing.
  ASSERT_TRUE(bytes && bytes->size() > 3 * 4096);
  std::string damaged = *bytes;
  // The first 4096 bytes stay as they are, so the file still opens as a database and the damage
  // appears only when a statement reads further. The size does not change.
  for (std::size_t i = 4096; i < damaged.size(); ++i) damaged[i] = static_cast<char>(0xA5);
  ASSERT_TRUE(base::files::writeFileAtomically(path, damaged));
}

TEST_F(TileCacheDamageTest, ADamagedFileIsMarkedAndDestroyedAtTheNextStart) {
  const std::string lowPath = cachesDirectory() + "/lowCache54.sqlite";
  const std::string highPath = cachesDirectory() + "/highCache54.sqlite";
  base::files::createDirectories(cachesDirectory());
  writeDamagedCacheFile(lowPath);
  {
    base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
    ORVTileCache cache;
    // Opening the cache does not notice the damage, because the header and the schema can still be
    // read. The first lookup reaches the overwritten pages.
    EXPECT_FALSE(marked());
    // The running process goes on: the lookup answers nothing.
    EXPECT_EQ(cache.cacheLookupForTileCoord({3, 3, 10}), std::nullopt);
    EXPECT_TRUE(marked());
    // Once per process from the lookup: a second failure does not mark again.
    base::UserDefaults::standard().removeObjectForKey(ORVTileCache::kCacheNeedsDestroyingKey);
    EXPECT_EQ(cache.cacheLookupForTileCoord({4, 3, 10}), std::nullopt);
    EXPECT_FALSE(marked());
    // A write into the damaged file is reported from the writer's own place.
    cache.addToCacheWithTileCoordMapID(solidImage(9), {5, 5, 10}, 1);
    // The write sets the mark again although the lookup has used up its one report, so the two are
    // counted apart.
    ORVTileCacheThread::sharedInstance()->flushPendingWork();
    EXPECT_TRUE(marked());
  }
  // The cache object ended with its block and now the shared thread goes too, which stands for the
  // end of the process before the next start.
  ORVTileCacheThread::resetSharedInstanceForTesting();

  // The next start.
  ASSERT_TRUE(ORVTileCache::shouldDestroyCache());
  // Has to run before a new cache opens the files. It removes both of them, the sound high file as
  // well, and clears the mark so that the following start keeps its tiles.
  ORVTileCache::destroyCache();
  EXPECT_FALSE(ORVTileCache::shouldDestroyCache());
  EXPECT_FALSE(base::files::exists(lowPath));
  EXPECT_FALSE(base::files::exists(highPath));
  EXPECT_FALSE(base::files::exists(lowPath + "-journal"));

  ORVTileCache fresh;
  EXPECT_EQ(rowCount(lowPath), 0);
  EXPECT_EQ(rowCount(highPath), 0);
  // Writing and reading a tile proves that the new file works, beyond having an empty table.
  fresh.addToCacheWithTileCoordMapID(solidImage(9), {5, 5, 10}, 1);
  ORVTileCacheThread::sharedInstance()->flushPendingWork();
  EXPECT_TRUE(fresh.cacheLookupForTileCoord({5, 5, 10}));
  EXPECT_FALSE(marked());
}

TEST_F(TileCacheDamageTest, AFileThatIsNoDatabaseCountsAsDamaged) {
  base::files::createDirectories(cachesDirectory());
  // Here even the header is wrong, unlike in writeDamagedCacheFile(), so the file is not
  // recognised as a database at all.
  ASSERT_TRUE(base::files::writeFileAtomically(cachesDirectory() + "/highCache54.sqlite",
                                               std::string(8192, 'x')));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  ORVTileCache cache;
  // Zoom 16 leads to the high file. The low file is not touched by this lookup.
  EXPECT_EQ(cache.cacheLookupForTileCoord({100, 100, 16}), std::nullopt);
  EXPECT_TRUE(marked());
  // The low-zoom file is sound and keeps working.
  cache.addToCacheWithTileCoordMapID(solidImage(9), {5, 5, 10}, 1);
  ORVTileCacheThread::sharedInstance()->flushPendingWork();
  // The mark concerns the next start only: in this run, tiles at low zooms are still stored and
  // found.
  EXPECT_TRUE(cache.cacheLookupForTileCoord({5, 5, 10}));
}

}  // namespace
}  // namespace tiletest
