/*
 * Tests how ORVMapTileDataSource answers a tile request, with a scripted renderer and a fixed map
 * lookup in place of the real ones but with the real tile cache. A request is checked against the
 * grid, then looked up in the cache, and otherwise the maps are asked for, their backgrounds
 * painted and the maps drawn one after another. The doubles record the calls they get, and the
 * tests compare these records with the order expected. Cache writes happen later on another
 * thread, so a test must flush them before it reads the cache file. The last tests cover the map
 * rectangle and the values derived from it.
 */
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/ScriptedTileRenderer.h"
#include "mapview/TileTestCity.h"
#include "mapview/TileTestSupport.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/tiles/ORVOpenStreetMapProjection.h"
#include "mapview/tiles/ORVTileCache.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"

namespace tiletest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using TileOrigin = ORVMapTileDataSource::TileOrigin;

// This number is also part of the style directory's name in SetUp and stylePath(); change them
// together, or the maps made by map() no longer find their style.
constexpr std::int64_t kStyleTimeStamp = 1373637631;

// Holds the two doubles that sources made by source() share with the test. A test may therefore
// change the lookup's maps or the renderer's script while a source is in use, but a new renderer
// object reaches only sources created after it was assigned.
class TileSourceTest : public TileTest {
 protected:
  void SetUp() override {
    TileTest::SetUp();
    mapsDirectory_ = ORVMap::mapsDirectoryPath();
    const std::string styleDirectory = mapsDirectory_ + "/orvane_1373637631";
    base::files::createDirectories(styleDirectory);
    // An empty file will do, since the scripted renderer is given the style's path and draws
    // nothing from its content. The style named "missing" has no such file.
    base::files::writeFileAtomically(styleDirectory + "/orvane.rsdb", "");
    renderer_ = std::make_shared<ScriptedTileRenderer>();
    lookup_ = std::make_shared<FixedTileMapLookup>();
  }

  // The doubles note broken rules, such as those on locks, instead of failing at once, so the
  // notes are read here for each test. Just the renderer assigned last is checked; a test that
  // replaces it in a loop has to check the earlier ones itself. The pointers can be null because
  // gtest runs TearDown even when SetUp ended early.
  void TearDown() override {
    if (renderer_) {
      EXPECT_THAT(renderer_->violations(), ElementsAre());
    }
    if (lookup_) {
      EXPECT_THAT(lookup_->violations(), ElementsAre());
    }
    TileTest::TearDown();
  }

  // Builds a map in memory from the geometry, without a map file on disk. With withStyle false it
  // names a style for which SetUp made no directory, which gives a map that has no usable style.
  // Its zooms run from 10 to 18.
  std::shared_ptr<ORVMap> map(const TestMap& geometry, bool withStyle = true) {
    auto map = std::make_shared<ORVMap>();
    map->setMapId(geometry.mapId);
    map->setFileName(geometry.baseName + ".orvdb");
    map->setVersion(geometry.version);
    map->setOrvaneStylesheet(std::string(withStyle ? "orvane" : "missing"));
    map->setOrvaneStylesheetTimeStamp(kStyleTimeStamp);
    map->setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(
        geometry.northWest.latitude, geometry.northWest.longitude, geometry.southEast.latitude,
        geometry.southEast.longitude, 10, 18);
    return map;
  }

  // Builds a source on the shared doubles and leaves the cache to the source's own choice; tests
  // reach it through tilecache(). The default scale of 2 gives tiles of 512 x 512 pixels.
  std::unique_ptr<ORVMapTileDataSource> source(double scale = 2) {
    ORVMapTileDataSource::Collaborators c;
    c.renderer = renderer_;
    c.maps = lookup_;
    c.screenScale = scale;
    c.mapsPath = mapsDirectory_;
    c.userLanguage = "de";
    return std::make_unique<ORVMapTileDataSource>(c);
  }

  std::string mapPath(const TestMap& m) const {
    return mapsDirectory_ + "/" + m.baseName + ".orvdb";
  }
  std::string stylePath() const { return mapsDirectory_ + "/orvane_1373637631/orvane.rsdb"; }

  // Carries out the waiting cache writes now instead of after their delay, so the tests need not
  // sleep.
  static void flushCache() { ORVTileCacheThread::sharedInstance()->flushPendingWork(); }
  // Counts the rows of the whole file, not those of the given tile: the tile's zoom merely picks
  // the file, below 15 the low one, from 15 on the high one. A result of 0 means the file was
  // opened and is empty, while -1 means it could not be read.
  std::int64_t cachedRows(ORVMapTileDataSource& s, const ORVTileCoord& tile) {
    base::Database db;
    const std::string path =
        tile.zoom < 15 ? s.tilecache().lowCachePath() : s.tilecache().highCachePath();
    if (!db.open(path, base::OpenMode::ReadOnly)) return -1;
    return db.queryInt64("SELECT count(*) FROM TILES").value_or(-1);
  }

  std::string mapsDirectory_;
  std::shared_ptr<ScriptedTileRenderer> renderer_;
  std::shared_ptr<FixedTileMapLookup> lookup_;
};

// Turns the helper's plain tile into the type the source takes; the cast is needed because braces
// do not allow narrowing to a 16-bit zoom.
ORVTileCoord tileContaining(const device::Coordinate& c, int zoom) {
  const TileXYZ t = tileAt(c, zoom);
  return {t.x, t.y, static_cast<std::int16_t>(t.zoom)};
}

TEST_F(TileSourceTest, TilesOfAMapDroppedFromTheCacheBeforeTheirWriteAreNeitherServedNorStored) {
  const TestMap west = viennaWest();
  const auto m = map(west);
  // The test keeps its own pointer to the map, because cleanCacheForMap() below needs the same map
  // that the tile was drawn from.
  lookup_->maps = ORVMapSet{m};
  lookup_->coverWholeTile = true;
  const auto s = source();
  const ORVTileCoord tile = tileContaining(centreOf(west), 15);
  ASSERT_EQ(s->serveTile(tile).origin, TileOrigin::Rendered);
  // Clearing the low zooms leaves a tile of zoom 15 on its way to the file.
  s->tilecache().clearLowZoomCache();
  // Zoom 15 is the first zoom of the high file, so clearing the low one must not touch this
  // waiting tile.
  EXPECT_FALSE(s->tilecache().unwrittenTileForTileCoord(tile).isNull());
  // The map's tiles dropped (the map updated): the old picture is not served
  // from memory and never reaches the file; the tile is drawn again.
  ASSERT_TRUE(s->tilecache().cleanCacheForMap(*m));
  EXPECT_TRUE(s->tilecache().unwrittenTileForTileCoord(tile).isNull());
  flushCache();
  // The flush would have stored the tile had its write still been waiting, so an empty file shows
  // that the write was dropped along with the picture in memory.
  EXPECT_EQ(cachedRows(*s, tile), 0);
  renderer_->clearCalls();
  // Being drawn again shows that neither memory nor file could answer.
  EXPECT_EQ(s->serveTile(tile).origin, TileOrigin::Rendered);
}

// Scales 1 and 1.5 give 320 pixels per unit of scale, scales 2 and 3 give 256, so 1.5 yields 480
// and 2 yields 512, not 640. The content scale is the pixel size divided by 256, as in 480 / 256 =
// 1.875. A pixel takes four bytes.
TEST_F(TileSourceTest, TheRenderSizeFollowsTheScreenScale) {
  struct Case {
    double scale;
    std::int32_t pixels;
    double contentScale;
  } cases[] = {{1, 320, 1.25}, {1.5, 480, 1.875}, {2, 512, 2}, {3, 768, 3}};
  for (const auto& c : cases) {
    const auto s = source(c.scale);
    EXPECT_EQ(s->mapRenderSizeInPixels(), c.pixels) << "scale " << c.scale;
    EXPECT_EQ(s->tileBytesPerRow(), c.pixels * 4) << "scale " << c.scale;
    EXPECT_EQ(s->tileSizeInBytes(), c.pixels * c.pixels * 4) << "scale " << c.scale;
    EXPECT_DOUBLE_EQ(s->contentScaleFactor(), c.contentScale) << "scale " << c.scale;
  }
  // Worked out by hand as 320 * 320 * 4, to pin the size independently of the table's own formula.
  EXPECT_EQ(source(1)->tileSizeInBytes(), 409600);
}

// Follows one tile through its three stages: drawn, served from memory while its write waits, and
// served from the file. After that a neighbouring tile shows what a renderer already running is
// asked to do.
TEST_F(TileSourceTest, OneMapCoveringTheTileIsStartedDrawnAndCached) {
  const TestMap west = viennaWest();
  lookup_->maps = ORVMapSet{map(west)};
  lookup_->coverWholeTile = true;
  const auto s = source();
  const ORVTileCoord tile = tileContaining(centreOf(west), 15);

  const auto drawn = s->serveTile(tile);
  ASSERT_FALSE(drawn.image.isNull());
  EXPECT_EQ(drawn.origin, TileOrigin::Rendered);
  EXPECT_TRUE(drawn.handedToCache);
  EXPECT_EQ(drawn.image.width(), 512);
  // The order matters: the background is painted before the renderer is started, and the cache
  // size is set once it has started and before the first map is drawn.
  EXPECT_THAT(renderer_->calls(),
              ElementsAre("background cover=1 size=512x512 first=1 style=" + stylePath() +
                              " tile=0.000000,0.000000 map=0.000000,0.000000",
                          "init base= map=" + mapPath(west) + " dir=" + mapsDirectory_ +
                              "/orvane_1373637631 style=" + stylePath() +
                              " caption=en/0 user=de size=512x512 scale=2.000000 binary=1",
                          "cache size 5000", "draw map=" + mapPath(west) + " cover=1"));
  // The tile's rectangle went to the lookup with its origin at the north-west corner.
  ASSERT_EQ(lookup_->askedRects().size(), 1u);
  EXPECT_EQ(lookup_->askedRects()[0], ORVOpenStreetMapProjection().tileToRect(tile));

  // Written 2 s later by the cache thread; asked again meanwhile (a screen
  // redrawing its map as it appears), the tile is the picture on its way
  // there, not drawn a second time.
  EXPECT_EQ(cachedRows(*s, tile), 0);
  // Forgetting the earlier calls lets the empty list below speak for the second request alone.
  renderer_->clearCalls();
  const auto again = s->serveTile(tile);
  EXPECT_EQ(again.origin, TileOrigin::Cache);
  EXPECT_FALSE(again.handedToCache);
  EXPECT_TRUE(again.image.samePixels(drawn.image));
  EXPECT_THAT(renderer_->calls(), ElementsAre());
  // From the write on, the tile comes from the file.
  flushCache();
  EXPECT_EQ(cachedRows(*s, tile), 1);
  // Once written, the picture is let go from memory, so the Cache answer below has to come from
  // the file and its pixels have been through storage and back.
  EXPECT_TRUE(s->tilecache().unwrittenTileForTileCoord(tile).isNull());
  renderer_->clearCalls();
  const auto cached = s->serveTile(tile);
  EXPECT_EQ(cached.origin, TileOrigin::Cache);
  EXPECT_TRUE(cached.image.samePixels(drawn.image));
  EXPECT_THAT(renderer_->calls(), ElementsAre());

  // The renderer is started once; the next tile points it at the map again.
  const auto next = s->serveTile({tile.x + 1, tile.y, tile.zoom});
  EXPECT_EQ(next.origin, TileOrigin::Rendered);
  // The running renderer gets its language and map through two calls in place of init, and the
  // cache size is not set again. Leaving out the language call would keep the captions of the map
  // drawn before.
  EXPECT_THAT(renderer_->calls(),
              ElementsAre(HasSubstr("background cover=1"), "language en/0",
                          "use base= map=" + mapPath(west) + " dir=" + mapsDirectory_ +
                              "/orvane_1373637631 style=" + stylePath() + " binary=1",
                          "draw map=" + mapPath(west) + " cover=1"));
}

// The backgrounds of both maps are painted before either map is drawn; otherwise the second
// background could cover what the first map had drawn. The eight calls are two backgrounds, init,
// cache size and draw for the first map, then language, use and draw for the second.
TEST_F(TileSourceTest, TwoMapsShareTheTileBackgroundsFirstThenEachMapDrawn) {
  const TestMap west = viennaWest();
  const TestMap east = viennaEast();
  lookup_->maps = ORVMapSet{map(west), map(east)};
  lookup_->coverWholeTile = false;
  std::vector<std::string> order;
  // The set decides which map comes first, so the expected order is read from it rather than
  // assumed to be west before east.
  for (const auto& m : *lookup_->maps) order.push_back(mapsDirectory_ + "/" + *m->fileName());
  const auto s = source();
  const ORVTileCoord tile = tileContaining(overlapCentre(), 12);

  const auto result = s->serveTile(tile);
  ASSERT_EQ(result.origin, TileOrigin::Rendered);
  const auto calls = renderer_->calls();
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_THAT(calls[0], HasSubstr("background cover=0 size=512x512 first=1"));
  // first=0 marks a background that is added to a tile already begun.
  EXPECT_THAT(calls[1], HasSubstr("background cover=0 size=512x512 first=0"));
  EXPECT_THAT(calls[2], HasSubstr("init base= map=" + order[0]));
  EXPECT_EQ(calls[3], "cache size 5000");
  EXPECT_EQ(calls[4], "draw map=" + order[0] + " cover=0");
  EXPECT_EQ(calls[5], "language en/0");
  EXPECT_EQ(calls[6], "use base= map=" + order[1] + " dir=" + mapsDirectory_ +
                          "/orvane_1373637631 style=" + stylePath() + " binary=1");
  EXPECT_EQ(calls[7], "draw map=" + order[1] + " cover=0");

  // The rectangles in centimetres: the tile's from its north-west origin, each
  // map's from its mercator rectangle (origin at the south-west corner).
  const ORVMercatorRect r = ORVOpenStreetMapProjection().tileToRect(tile);
  for (const auto& draw : renderer_->draws()) {
    // The expected value is multiplied by 100 as a double and then cast, since the comparison is
    // exact. A float has 24 significant bits, so near 180 000 000 cm its steps are 16 cm, and
    // rounding at another point could give a different number.
    EXPECT_EQ(draw.tile.left, static_cast<float>(r.origin.easting * 100));
    EXPECT_EQ(draw.tile.top, static_cast<float>(r.origin.northing * 100));
    EXPECT_EQ(draw.tile.right, static_cast<float>((r.origin.easting + r.size.width) * 100));
    EXPECT_EQ(draw.tile.bottom, static_cast<float>((r.origin.northing - r.size.height) * 100));
  }
  const auto first = *lookup_->maps->begin();
  const ORVMercatorRect m = first->mercatorRect();
  const auto draw = renderer_->draws().front();
  EXPECT_EQ(draw.map.left, static_cast<float>(m.origin.easting * 100));
  EXPECT_EQ(draw.map.bottom, static_cast<float>(m.origin.northing * 100));
  EXPECT_EQ(draw.map.right, static_cast<float>((m.origin.easting + m.size.width) * 100));
  // For a map the height is added to reach the top, whereas for the tile above it is subtracted to
  // reach the bottom. Treating both rectangles alike would turn one of them upside down.
  EXPECT_EQ(draw.map.top, static_cast<float>((m.origin.northing + m.size.height) * 100));

  // The tile is cached under the map drawn last.
  flushCache();
  base::Database db;
  ASSERT_TRUE(db.open(s->tilecache().lowCachePath(), base::OpenMode::ReadOnly));
  // The file holds this single tile, so the query needs no condition.
  EXPECT_EQ(db.queryInt64("SELECT MAP_ID FROM TILES"),
            (*std::next(lookup_->maps->begin()))->mapId());
}

// What a missing style does depends on the map's place in the set: in the first map it ends the
// tile before a background is painted, in a later one it merely skips that map's drawing.
TEST_F(TileSourceTest, AMapWithoutStyleIsPaintedButNotDrawnAndAFirstOneStopsTheTile) {
  const TestMap west = viennaWest();
  const TestMap east = viennaEast();
  const ORVTileCoord tile = tileContaining(overlapCentre(), 13);

  // Without style as the only (so first) map: no image, no renderer call.
  lookup_->maps = ORVMapSet{map(west, false)};
  const auto s = source();
  EXPECT_EQ(s->serveTile(tile).origin, TileOrigin::None);
  EXPECT_THAT(renderer_->calls(), ElementsAre());

  // Second in the set: its background is painted, it is not drawn.
  lookup_->maps = ORVMapSet{map(west), map(east)};
  const auto first = *lookup_->maps->begin();
  const auto second = *std::next(lookup_->maps->begin());
  // The style is taken away after the set is built, because only then is it known which map comes
  // second.
  second->setOrvaneStylesheet(std::string("missing"));
  EXPECT_EQ(s->serveTile(tile).origin, TileOrigin::Rendered);
  const auto calls = renderer_->calls();
  // Two backgrounds, then init, cache size and one draw for the first map; the second map adds no
  // language, use or draw call.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_THAT(calls[0], HasSubstr("first=1 style=" + stylePath()));
  EXPECT_THAT(calls[1], HasSubstr("first=0 style=(null)"));
  ASSERT_EQ(renderer_->draws().size(), 1u);
  EXPECT_EQ(renderer_->draws()[0].mapPath, mapsDirectory_ + "/" + *first->fileName());
}

// Zoom 10 has 1024 columns and rows, so tile {100, 100} is a valid one and the refusal comes from
// the maps. An empty set and no set at all are two different answers of the lookup, and both must
// end without an image.
TEST_F(TileSourceTest, NoMapsOrASleepingPoolGiveNoTile) {
  const auto s = source();
  const ORVTileCoord tile{100, 100, 10};
  lookup_->maps = ORVMapSet();
  EXPECT_EQ(s->serveTile(tile).origin, TileOrigin::None);
  lookup_->maps.reset();
  EXPECT_TRUE(s->tileImageForTileCoord(tile).isNull());
  EXPECT_THAT(renderer_->calls(), ElementsAre());
}

// The zooms served are 1 to 18, and zoom 3 has columns and rows 0 to 7, so 8 is the first number
// outside. The lookup does have a map to offer, which leaves the grid check as the reason for the
// refusal.
TEST_F(TileSourceTest, TilesOutsideTheGridAreRefusedBeforeAnythingIsAsked) {
  lookup_->maps = ORVMapSet{map(viennaWest())};
  const auto s = source();
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  for (const ORVTileCoord tile :
       {ORVTileCoord{0, 0, 0}, ORVTileCoord{0, 0, 19}, ORVTileCoord{8, 0, 3}, ORVTileCoord{0, 8, 3},
        ORVTileCoord::empty()}) {
    EXPECT_EQ(s->serveTile(tile).origin, TileOrigin::None)
        << tile.x << "," << tile.y << "," << tile.zoom;
  }
  EXPECT_TRUE(lookup_->askedRects().empty());
  EXPECT_THAT(renderer_->calls(), ElementsAre());
}

// Sorts the renderer's troubles into two kinds. After a standard or configuration error, or a
// background painted without its style, the remaining maps are still drawn and the tile is served,
// but it is not cached, so a later request can draw it properly. A failed drawing, an exception or
// a map that cannot be opened ends the tile with no image.
TEST_F(TileSourceTest, RendererFailuresDecideWhetherTheTileIsServedAndCached) {
  const TestMap west = viennaWest();
  const TestMap east = viennaEast();
  lookup_->maps = ORVMapSet{map(west), map(east)};
  const std::string first = mapsDirectory_ + "/" + *(*lookup_->maps->begin())->fileName();
  const std::string second =
      mapsDirectory_ + "/" + *(*std::next(lookup_->maps->begin()))->fileName();

  struct Case {
    const char* what;
    std::function<void(ScriptedTileRenderer&)> script;
    TileOrigin origin;
    bool cached;
    // Number of maps whose drawing was begun: 2 when the tile went through, 1 when the first map
    // stopped it, 0 when that map could not even be opened.
    std::size_t draws;
    // Part of a log line that must appear, or null when no line is asked for.
    const char* logged;
  } cases[] = {
      {"drawn", [](ScriptedTileRenderer&) {}, TileOrigin::Rendered, true, 2, nullptr},
      {"a standard error on the first map",
       [&](ScriptedTileRenderer& r) { r.results[first] = ORVTileRenderResult::StandardError; },
       TileOrigin::Rendered, false, 2, "renderer_map_google failed with exit code 1"},
      {"a configuration error on the second map",
       [&](ScriptedTileRenderer& r) { r.results[second] = ORVTileRenderResult::ConfigError; },
       TileOrigin::Rendered, false, 2, "renderer_map_google failed with exit code 2"},
      {"an unusable drawing stops the tile",
       [&](ScriptedTileRenderer& r) { r.results[first] = ORVTileRenderResult::Failed; },
       TileOrigin::None, false, 1, "not drawn: the renderer failed"},
      {"an exception while drawing",
       [&](ScriptedTileRenderer& r) { r.throwsWhileDrawing[first] = true; }, TileOrigin::None,
       false, 1, "scripted failure while drawing"},
      {"a background painted before any style was read",
       [&](ScriptedTileRenderer& r) {
         // Backgrounds are scripted by style path, not by map path as the drawing results are.
         r.unstyledBackgrounds.insert(*(*lookup_->maps->begin())->getOrvaneStyleSheetPath());
       },
       TileOrigin::Rendered, false, 2, "painted before its style was read; not cached"},
      {"the map cannot be opened",
       [&](ScriptedTileRenderer& r) { r.versions[first] = std::nullopt; }, TileOrigin::None, false,
       0, "the renderer cannot open map"},
  };
  // Moves on by one column per case, so that a tile stored by the first case cannot answer a later
  // one from the cache.
  std::uint32_t column = tileContaining(overlapCentre(), 14).x;
  for (const auto& c : cases) {
    // The new renderer must be assigned before source() is called, because the source takes
    // whichever one the fixture holds at that moment.
    renderer_ = std::make_shared<ScriptedTileRenderer>();
    // Counts as started, so the cases go through the switch to a map and not through the
    // renderer's start.
    renderer_->setStarted();
    c.script(*renderer_);
    auto scripted = source();
    const ORVTileCoord tile{column++, tileContaining(overlapCentre(), 14).y, 14};
    // Declared before the capture so that it is destroyed after it; the capture's function writes
    // into this vector.
    std::vector<std::string> lines;
    base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
      lines.push_back(line);
    });
    const auto result = scripted->serveTile(tile);
    EXPECT_EQ(result.origin, c.origin) << c.what;
    EXPECT_EQ(result.handedToCache, c.cached) << c.what;
    EXPECT_EQ(renderer_->draws().size(), c.draws) << c.what;
    if (c.logged) {
      EXPECT_THAT(lines, Contains(HasSubstr(c.logged))) << c.what;
    }
    flushCache();
    // Looked up after the flush, so a tile wrongly handed over would have reached the file by now.
    EXPECT_EQ(scripted->tilecache().cacheLookupForTileCoord(tile).has_value(), c.cached) << c.what;
    // Both locks are free again, whatever happened.
    EXPECT_FALSE(isHeld(ORVMapTileDataSource::renderLock())) << c.what;
    // A lock left held by a failure or an exception would block whichever request takes it next.
    EXPECT_FALSE(isHeld(ORVMapCatalogue::catalogueLock())) << c.what;
    // The next case replaces the renderer, and TearDown would see just the last one.
    EXPECT_THAT(renderer_->violations(), ElementsAre()) << c.what;
  }
}

// A failed start must not be remembered as a success: the same source and the same tile work on
// the second request, with nothing reset in between.
TEST_F(TileSourceTest, ARendererThatCannotStartIsStartedAgainByTheNextTile) {
  lookup_->maps = ORVMapSet{map(viennaWest())};
  lookup_->coverWholeTile = true;
  const auto s = source();
  const ORVTileCoord tile = tileContaining(centreOf(viennaWest()), 16);
  renderer_->initFailsOnce = true;
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  EXPECT_EQ(s->serveTile(tile).origin, TileOrigin::None);
  EXPECT_FALSE(renderer_->started());
  EXPECT_EQ(s->serveTile(tile).origin, TileOrigin::Rendered);
  EXPECT_TRUE(renderer_->started());
  const auto calls = renderer_->calls();
  // Counts the calls that begin with "init ", the failed one included, hence 2.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("init ", 0) == 0; }),
            2);
}

// For a map of version 30 the renderer is told which base tiles, those of zoom 13, the drawn tile
// touches; for version 31 the range stays zero. The range is counted from the map's own top-left
// base tile, which is why tl is subtracted from the absolute numbers in the table.
TEST_F(TileSourceTest, OlderMapsGetTheirBaseTileRangeNewerOnesNot) {
  TestMap old = viennaWest();
  const auto oldMap = map(old);
  lookup_->maps = ORVMapSet{oldMap};
  renderer_->versions[mapPath(old)] = 30;
  const auto s = source();
  const ORVTileCoord tl = oldMap->TLCoordAtBinaryBaseLevel();
  const std::int64_t perRow = oldMap->maxTilesperRowOnBinaryBaseLevel();
  const ORVTileCoord base = tileContaining(centreOf(old), 13);

  struct Case {
    ORVTileCoord tile;
    // Signed 64-bit numbers, so a tile that begins west or north of the map gives a negative start
    // after tl is subtracted instead of wrapping round.
    std::int64_t startX, startY, endX, endY;  // absolute base tiles
  } cases[] = {
      {{base.x >> 1, base.y >> 1, 12},
       (base.x >> 1) * 2,
       (base.y >> 1) * 2,
       (base.x >> 1) * 2 + 1,
       (base.y >> 1) * 2 + 1},
      {{base.x >> 3, base.y >> 3, 10},
       (base.x >> 3) * 8,
       (base.y >> 3) * 8,
       (base.x >> 3) * 8 + 7,
       (base.y >> 3) * 8 + 7},
      {base, base.x, base.y, base.x, base.y},
      {{base.x * 4 + 3, base.y * 4 + 1, 15}, base.x, base.y, base.x, base.y},
  };
  // Below zoom 13 a tile spans several base tiles. With base column 4465, zoom 12 has column 2232
  // and spans 4464 to 4465, and zoom 10 has column 558 and spans 4464 to 4471. From zoom 13 on,
  // start and end are the same base tile.
  for (const auto& c : cases) {
    // Otherwise draws().at(0) would still be the draw of the first case.
    renderer_->clearCalls();
    ASSERT_EQ(s->serveTile(c.tile).origin, TileOrigin::Rendered) << "zoom " << c.tile.zoom;
    const auto params = renderer_->draws().at(0).params;
    EXPECT_EQ(params.startX, c.startX - tl.x) << "zoom " << c.tile.zoom;
    EXPECT_EQ(params.startY, c.startY - tl.y) << "zoom " << c.tile.zoom;
    EXPECT_EQ(params.endX, c.endX - tl.x) << "zoom " << c.tile.zoom;
    EXPECT_EQ(params.endY, c.endY - tl.y) << "zoom " << c.tile.zoom;
    EXPECT_EQ(params.tilesPerRow, perRow);
    EXPECT_EQ(params.tileX, static_cast<std::int32_t>(c.tile.x));
    EXPECT_EQ(params.tileY, static_cast<std::int32_t>(c.tile.y));
    EXPECT_EQ(params.zoom, c.tile.zoom);
    EXPECT_EQ(params.topLeftX, static_cast<std::int32_t>(tl.x));
    EXPECT_EQ(params.topLeftY, static_cast<std::int32_t>(tl.y));
    EXPECT_EQ(params.isBinaryMap, 1);
  }

  // Changed on the renderer already in use, so the version has to be asked for again and not kept
  // from the earlier tiles.
  renderer_->versions[mapPath(old)] = 31;
  renderer_->clearCalls();
  // One row further south, because the base tile itself was drawn above and would now come from
  // the cache without a draw.
  ASSERT_EQ(s->serveTile({base.x, base.y + 1, 13}).origin, TileOrigin::Rendered);
  const auto params = renderer_->draws().at(0).params;
  EXPECT_EQ(params.startX, 0);
  EXPECT_EQ(params.startY, 0);
  EXPECT_EQ(params.endX, 0);
  EXPECT_EQ(params.endY, 0);
  // The tile's own numbers are still filled in; it is the base tile range that is left out.
  EXPECT_EQ(params.tileY, static_cast<std::int32_t>(base.y + 1));
}

// The map's non-Latin language changes the caption mode from 0 to 2. It reaches the renderer by
// two ways, with init for the first tile and through the language call later, and both are
// checked.
TEST_F(TileSourceTest, AMapInAnotherScriptIsCaptionedInBothLanguages) {
  auto foreign = map(viennaWest());
  foreign->setNonLatinMapLanguage(std::string("ja"));
  lookup_->maps = ORVMapSet{foreign};
  const auto s = source();
  ASSERT_EQ(s->serveTile(tileContaining(centreOf(viennaWest()), 15)).origin, TileOrigin::Rendered);
  EXPECT_THAT(renderer_->calls()[1], HasSubstr("caption=en/2"));
  // Another zoom gives a tile not yet cached, so the renderer is called again.
  ASSERT_EQ(s->serveTile(tileContaining(centreOf(viennaWest()), 16)).origin, TileOrigin::Rendered);
  EXPECT_THAT(renderer_->calls(), Contains("language en/2"));
}

// Plants a row under the tile's real key, so that the lookup finds it and the failure comes from
// decoding the picture.
TEST_F(TileSourceTest, ACachedValueThatIsNoImageIsDrawnAfreshAndReplaced) {
  lookup_->maps = ORVMapSet{map(viennaWest())};
  const auto s = source();
  const ORVTileCoord tile = tileContaining(centreOf(viennaWest()), 15);
  {
    base::Database db;
    // The source was created first, and this connection is closed at the end of the block, before
    // the source reads the row.
    ASSERT_TRUE(db.open(s->tilecache().highCachePath()));
    ASSERT_TRUE(db.update("INSERT INTO TILES (hash, zoom, x, y, MAP_ID, data) VALUES (?,?,?,?,?,?)",
                          {static_cast<std::int64_t>(ORVOpenStreetMapProjection::tileHash(tile)),
                           tile.zoom, tile.x, tile.y, 1, base::SqlValue::blob("not a png")}));
  }
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  EXPECT_EQ(s->serveTile(tile).origin, TileOrigin::Rendered);
  // Not damage: the caches are not marked.
  EXPECT_FALSE(ORVTileCache::shouldDestroyCache());
  flushCache();
  // Still one row: the new picture replaced the planted one instead of being stored beside it.
  EXPECT_EQ(cachedRows(*s, tile), 1);
  EXPECT_EQ(s->serveTile(tile).origin, TileOrigin::Cache) << "the drawn tile took its place";
}

TEST_F(TileSourceTest, AMemoryWarningEmptiesTheRenderersCaches) {
  const auto s = source();
  // No tile was asked for before, so the call must go through even to a renderer that has not been
  // started.
  s->memoryWarning();
  EXPECT_THAT(renderer_->calls(), ElementsAre("free caches"));
}

// Drawing threads draw at once, each with its own renderer state; a memory
// warning meanwhile waits until none draws.
TEST_F(TileSourceTest, ManyDrawingThreadsNeverSwitchOneAnothersRendererMidTile) {
  const TestMap west = viennaWest();
  const TestMap east = viennaEast();
  const auto westMap = map(west);
  const auto eastMap = map(east);
  lookup_->maps = ORVMapSet{westMap, eastMap};
  // Under contention "held by someone" says nothing about the caller: count
  // the threads inside the renderer instead (none while the caches are freed).
  renderer_ = std::make_shared<ScriptedTileRenderer>(false);
  // The lookup's lock check is turned off for the same reason as the renderer's.
  lookup_->checkLocks = false;
  // Created after the renderer was replaced, so that the threads use the one that counts them.
  const auto s = source();
  const ORVTileCoord centre = tileContaining(overlapCentre(), 16);

  std::vector<std::thread> threads;
  std::atomic<int> missing{0};
  // Sixteen threads walk the same block of 4 x 3 tiles, starting at tile t % 12, so that different
  // tiles and equal ones are both asked for at the same time.
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 12; ++i) {
        const int k = (t + i) % 12;
        const ORVTileCoord tile{centre.x + k % 4, centre.y + k / 4, 16};
        if (s->tileImageForTileCoord(tile).isNull()) ++missing;
      }
    });
  }
  // Runs while the threads draw, so that freeing the caches competes with tiles in progress.
  for (int i = 0; i < 20; ++i) s->memoryWarning();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(missing.load(), 0);

  // Every draw was made for the map the renderer had been pointed at in the
  // same hold of the render lock: its parameters are that map's.
  const std::map<std::string, std::int32_t> topLeftX = {
      {mapPath(west), static_cast<std::int32_t>(westMap->TLCoordAtBinaryBaseLevel().x)},
      {mapPath(east), static_cast<std::int32_t>(eastMap->TLCoordAtBinaryBaseLevel().x)}};
  // If both maps began in the same column, the comparison at the end could not tell one map's
  // parameters from the other's.
  ASSERT_NE(topLeftX.at(mapPath(west)), topLeftX.at(mapPath(east)));
  const auto draws = renderer_->draws();
  // Tiles written to the cache meanwhile (2 s after drawing) are not drawn again.
  EXPECT_GE(draws.size(), 2u * 12);
  // Between 2 * 12 = 24 draws, when each tile is drawn once with its two maps, and 2 * 16 * 12 =
  // 384, when no request is answered by the cache.
  EXPECT_LE(draws.size(), 2u * 16 * 12);
  for (const auto& draw : draws) {
    EXPECT_EQ(draw.params.topLeftX, topLeftX.at(draw.mapPath)) << draw.mapPath;
  }
}

// --- The map rectangle ------------------------------------------------------------

// The centre of a tile in degrees.
device::Coordinate centreOfTile(std::uint32_t x, std::uint32_t y, int zoom) {
  // Goes back from metres to degrees by the inverse of the Mercator formula. The centre is used
  // because a corner converted to degrees and back could round into the neighbouring tile.
  const ORVMercatorRect r =
      ORVOpenStreetMapProjection().tileToRect({x, y, static_cast<std::int16_t>(zoom)});
  const double e = r.origin.easting + r.size.width / 2;
  const double n = r.origin.northing - r.size.height / 2;
  // 180 / pi, the degrees in one radian.
  constexpr double kDegrees = 57.29577951308232;
  return {(2 * std::atan(std::exp(n / ORVTileGrid::kEarthRadius)) - M_PI / 2) * kDegrees,
          e / ORVTileGrid::kEarthRadius * kDegrees};
}

TEST_F(TileSourceTest, TheMapRectangleIsWidenedByItsMarginAndClampedAtTheWorldsEdges) {
  const auto s = source();
  // Corner tiles given at zoom `min`; the margin is 2^(min - 4) tiles of that
  // zoom on every side: 16 384 tiles of zoom 18 for zooms 10 to 18 and for 18 to 18.
  struct Boundaries {
    // Distance in points between each side of the widened rectangle and the same side of the given
    // one, at 96 points per zoom-18 tile.
    double left, top, right, bottom;
  };
  // The full margin of a side that is not clamped. A clamped side keeps what is left of the world:
  // with column 10000 at the west that is 10000 * 96 = 960 000, and with 260000 at the east it is
  // (262143 - 260000) * 96.
  constexpr double kFull = 16384 * 96.0;  // 1 572 864 points
  struct Case {
    const char* what;
    int min;
    ORVTileCoord nw, se;  // corner tiles at zoom min
    ORVTileCoord tl, br;  // the widened rectangle's corners at zoom 18
    Boundaries boundaries;
  } cases[] = {
      // clang-format off
      {"margins on every side", 18, {100000, 90000, 18}, {101000, 91000, 18},
       {83616, 73616, 18}, {117384, 107384, 18}, {kFull, kFull, kFull, kFull}},
      {"clamped at the west and north edges", 18, {10000, 2000, 18}, {11000, 3000, 18},
       {0, 0, 18}, {27384, 19384, 18}, {960000, 192000, kFull, kFull}},
      {"clamped at the east and south edges", 18, {250000, 255000, 18}, {260000, 262000, 18},
       {233616, 238616, 18}, {262143, 262143, 18}, {kFull, kFull, 2143 * 96.0, 143 * 96.0}},
      {"zooms 10 to 18: whole tiles of zoom 10", 10, {500, 350, 10}, {502, 351, 10},
       {500 * 256 - 16384, 350 * 256 - 16384, 18},
       {503 * 256 - 1 + 16384, 352 * 256 - 1 + 16384, 18}, {kFull, kFull, kFull, kFull}},
      // clang-format on
  };
  for (const auto& c : cases) {
    // The same source takes the cases one after another, so anything kept from the previous
    // rectangle would show. In the last case zoom-10 column 500 starts at 500 * 256 = 128 000 in
    // zoom 18, and the margin of 64 zoom-10 tiles takes 16 384 off, giving 111 616. The east side
    // starts from the last zoom-18 column inside 502, which is 503 * 256 - 1.
    s->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
        centreOfTile(c.nw.x, c.nw.y, c.min), centreOfTile(c.se.x, c.se.y, c.min), c.min, 18);
    EXPECT_EQ(s->tlTile(), c.tl) << c.what;
    EXPECT_EQ(s->brTile(), c.br) << c.what;
    EXPECT_DOUBLE_EQ(s->boundaryLeft(), c.boundaries.left) << c.what;
    EXPECT_DOUBLE_EQ(s->boundaryTop(), c.boundaries.top) << c.what;
    EXPECT_DOUBLE_EQ(s->boundaryRight(), c.boundaries.right) << c.what;
    EXPECT_DOUBLE_EQ(s->boundaryBottom(), c.boundaries.bottom) << c.what;
    EXPECT_EQ(s->minResolution(), c.min) << c.what;
    EXPECT_EQ(s->maxResolution(), 18) << c.what;

    // The projected bounds lie 2 m inside the corner tiles, origin at the south-west.
    const ORVOpenStreetMapProjection projection;
    const ORVMercatorRect a = projection.tileToRect(s->tlTile());
    const ORVMercatorRect b = projection.tileToRect(s->brTile());
    const ORVMercatorRect bounds = s->getProjectedBounds();
    EXPECT_DOUBLE_EQ(bounds.origin.easting, a.origin.easting + 2) << c.what;
    // The south border of the bottom-right tile is its northing minus its height; the 2 m are then
    // added to move inwards.
    EXPECT_DOUBLE_EQ(bounds.origin.northing, b.origin.northing - b.size.height + 2) << c.what;
    EXPECT_DOUBLE_EQ(bounds.size.width,
                     (b.origin.easting + b.size.width - 2) - (a.origin.easting + 2))
        << c.what;
    EXPECT_DOUBLE_EQ(bounds.size.height,
                     (a.origin.northing - 2) - (b.origin.northing - b.size.height + 2))
        << c.what;
  }
}

// Derives other zooms by halving or doubling the corner tile: column 2 and row 3 of zoom 3 become
// 2 / 4 = 0 and 3 / 4 = 0 at zoom 1, and 2 * 4 = 8 and 3 * 4 = 12 at zoom 5. The map's size counts
// 320 points per tile.
TEST_F(TileSourceTest, MapSizeAndOriginTilesFollowTheRectangle) {
  const auto s = source();
  // Zooms 3 to 3 have no margin: 3 x 2 tiles are 960 x 640 points.
  s->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(centreOfTile(2, 3, 3),
                                                                 centreOfTile(4, 4, 3), 3, 3);
  EXPECT_EQ(s->mapSize(), (gfx::Size{960, 640}));
  EXPECT_EQ(s->originTileAtResolution(3), (ORVTileCoord{2, 3, 3}));
  EXPECT_EQ(s->originTileAtResolution(1), (ORVTileCoord{0, 0, 1}));
  EXPECT_EQ(s->originTileAtResolution(5), (ORVTileCoord{8, 12, 5}));

  // A new rectangle replaces the origin tiles computed before.
  s->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(centreOfTile(5, 1, 3),
                                                                 centreOfTile(6, 2, 3), 3, 3);
  // Zoom 5 was asked for before the change, so an answer kept from the old rectangle would show up
  // as {8, 12, 5}.
  EXPECT_EQ(s->originTileAtResolution(5), (ORVTileCoord{20, 4, 5}));
  EXPECT_EQ(s->mapSize(), (gfx::Size{640, 640}));
}

}  // namespace
}  // namespace tiletest
