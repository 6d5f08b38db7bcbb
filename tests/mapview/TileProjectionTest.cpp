/*
 * Checks the arithmetic that turns map positions into tiles and back, on a plane measured in
 * metres with its origin in the centre, rows counted from the north and columns from the west. The
 * hash tests pin the number made from a tile's column, row and zoom. The projection tests go from
 * points to tiles, from tiles to rectangles, and round again from a tile through the centre of its
 * rectangle. No state is shared between the tests, so they can run in any order.
 */
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "mapview/tiles/ORVOpenStreetMapProjection.h"

namespace {

constexpr double kEast = -ORVTileGrid::kPlanetOrigin;  // 20 037 508.34

// Column bits take the even places, row bits the odd ones, and a single 1 is set above them at bit
// 2 * zoom. For {3, 5, 3}, column 011 gives 1 + 4, row 101 gives 2 + 32 and the zoom bit gives 64,
// together 103. Zooms -1 and 32 yield 0, a value no real tile has, since the zoom bit makes even
// {0, 0, 0} a 1.
TEST(TileHashTest, InterleavesColumnAndRowAboveTheZoomBit) {
  struct Case {
    ORVTileCoord tile;
    std::uint64_t hash;
  } cases[] = {
      {{1, 0, 1}, 5},
      {{0, 1, 1}, 6},
      {{3, 5, 3}, 103},
      {{0, 0, 0}, 1},
      {{0, 0, 18}, std::uint64_t{1} << 36},
      {{262143, 262143, 18}, (std::uint64_t{1} << 37) - 1},
      {{0, 0, -1}, 0},
      {{0, 0, 32}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVOpenStreetMapProjection::tileHash(c.tile), c.hash)
        << c.tile.x << "," << c.tile.y << "," << c.tile.zoom;
  }
  // At zoom 18 the interleaved bits fill places 0 to 35, so shifting by 36 must leave just the
  // zoom bit, whatever the column and row.
  for (const ORVTileCoord tile : {ORVTileCoord{1, 2, 18}, ORVTileCoord{140000, 91000, 18}}) {
    const std::uint64_t hash = ORVOpenStreetMapProjection::tileHash(tile);
    EXPECT_EQ(hash >> 36, 1u) << tile.x << "," << tile.y;
  }
}

// Without the zoom bit, tile {0, 0} would get the same number at each zoom. Zooms 0 to 6 hold 1 +
// 4 + 16 + ... + 4096 = 5461 tiles, and a set drops duplicates, so equal counts mean no collision.
TEST(TileHashTest, EveryTileOfTheFirstZoomsHasItsOwnKey) {
  std::set<std::uint64_t> seen;
  std::size_t count = 0;
  for (std::int16_t zoom = 0; zoom <= 6; ++zoom) {
    for (std::uint32_t x = 0; x < (1u << zoom); ++x) {
      for (std::uint32_t y = 0; y < (1u << zoom); ++y) {
        seen.insert(ORVOpenStreetMapProjection::tileHash({x, y, zoom}));
        ++count;
      }
    }
  }
  EXPECT_EQ(seen.size(), count);
}

TEST(TileProjectionTest, PointToTileRoundsTheZoomIntoTheGrid) {
  const ORVOpenStreetMapProjection projection;
  struct Case {
    double zoom;
    std::int16_t expected;
  } cases[] = {{18.4, 18}, {0.2, 1}, {0.4, 1}, {2.5, 3}, {17.5, 18}, {25, 18}, {12.49, 12}};
  for (const auto& c : cases) {
    EXPECT_EQ(projection.pointToTileAtResolution({1000, 1000}, c.zoom).zoom, c.expected)
        << "zoom " << c.zoom;
  }
}

// Columns wrap round the world while rows stop at its edge: 100 m past the east edge at zoom 1 is
// column 2, which becomes 0, but 100 m past the north edge stays in row 0.
TEST(TileProjectionTest, PointToTileAtTheEdgesOfThePlane) {
  const ORVOpenStreetMapProjection projection;
  struct Case {
    const char* what;
    ORVMercatorPoint point;
    double zoom;
    ORVTileCoord expected;
  } cases[] = {
      {"the plane's centre", {0, 0}, 1, {1, 1, 1}},
      {"beyond the east edge wraps to column 0", {kEast + 100, 0}, 1, {0, 1, 1}},
      {"north of the plane is row 0", {0, kEast + 100}, 3, {4, 0, 3}},
      {"south of the plane is the last row", {0, -kEast + 1}, 3, {4, 7, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(projection.pointToTileAtResolution(c.point, c.zoom), c.expected) << c.what;
  }
  // Latitude comes first. For the column, (16.18 + 180) / 360 * 8192 is about 4464.2, hence 4464.
  EXPECT_EQ(projection.coordToTileAtResolution({48.33, 16.18}, 13), (ORVTileCoord{4464, 2836, 13}));
  EXPECT_EQ(projection.coordToTileAtResolution({0, 0}, 1), (ORVTileCoord{1, 1, 1}));
}

// The height is a positive length although northing shrinks southwards, so the south border is the
// origin's northing minus the height.
TEST(TileProjectionTest, TileToRectHasItsOriginAtTheNorthWestCorner) {
  const ORVOpenStreetMapProjection projection;
  const ORVMercatorRect first = projection.tileToRect({0, 0, 1});
  EXPECT_EQ(first.origin, (ORVMercatorPoint{-kEast, kEast}));
  EXPECT_DOUBLE_EQ(first.size.width, kEast);
  EXPECT_DOUBLE_EQ(first.size.height, kEast);

  // Adding origin and size of a small tile may round, so the far corner is compared within a
  // tolerance, unlike the exact origin above.
  const ORVMercatorRect last = projection.tileToRect({262143, 262143, 18});
  EXPECT_NEAR(last.origin.easting + last.size.width, kEast, 1e-6);
  EXPECT_NEAR(last.origin.northing - last.size.height, -kEast, 1e-6);

  // The zoom is not limited here: a zoom-0 tile is the whole plane.
  EXPECT_DOUBLE_EQ(projection.tileToRect({0, 0, 0}).size.width, ORVTileGrid::kPlanetSide);
}

TEST(TileProjectionTest, TheCentreOfATilesRectangleLiesInThatTile) {
  const ORVOpenStreetMapProjection projection;
  const ORVTileCoord tiles[] = {{1, 0, 1}, {5, 3, 3}, {4464, 2836, 13}, {142871, 90819, 18}};
  for (const ORVTileCoord& tile : tiles) {
    const ORVMercatorRect r = projection.tileToRect(tile);
    // The centre is the point least exposed to rounding: a corner could fall into a neighbouring
    // tile.
    const ORVMercatorPoint centre{r.origin.easting + r.size.width / 2,
                                  r.origin.northing - r.size.height / 2};
    EXPECT_EQ(projection.pointToTileAtResolution(centre, tile.zoom), tile)
        << tile.x << "," << tile.y << "," << tile.zoom;
    EXPECT_TRUE(ORVOpenStreetMapProjection::tileRectContainsPoint(r, centre));
  }
}

// A tile owns its west and north borders but not its east and south ones, so neighbours neither
// overlap nor leave a gap.
TEST(TileProjectionTest, APointOnATileBorderBelongsToExactlyOneTile) {
  const ORVOpenStreetMapProjection projection;
  const ORVTileCoord tile{4, 4, 3};
  const ORVMercatorRect r = projection.tileToRect(tile);
  const ORVMercatorRect east = projection.tileToRect({5, 4, 3});
  const ORVMercatorRect south = projection.tileToRect({4, 5, 3});
  // The border is read from the neighbour's own origin, so the comparison is with the exact value
  // at which that tile starts. The 1000 m keep the point off the corner; a zoom-3 tile is about
  // 5009 km wide.
  const ORVMercatorPoint onEastBorder{east.origin.easting, r.origin.northing - 1000};
  const ORVMercatorPoint onSouthBorder{r.origin.easting + 1000, south.origin.northing};

  // Each border point lies in the tile pointToTile names for it, and only there.
  EXPECT_FALSE(ORVOpenStreetMapProjection::tileRectContainsPoint(r, onEastBorder));
  EXPECT_TRUE(ORVOpenStreetMapProjection::tileRectContainsPoint(east, onEastBorder));
  EXPECT_EQ(projection.pointToTileAtResolution(onEastBorder, 3), (ORVTileCoord{5, 4, 3}));
  EXPECT_FALSE(ORVOpenStreetMapProjection::tileRectContainsPoint(r, onSouthBorder));
  EXPECT_TRUE(ORVOpenStreetMapProjection::tileRectContainsPoint(south, onSouthBorder));
  EXPECT_EQ(projection.pointToTileAtResolution(onSouthBorder, 3), (ORVTileCoord{4, 5, 3}));
  // The tile's own west and north borders belong to it.
  EXPECT_TRUE(ORVOpenStreetMapProjection::tileRectContainsPoint(r, r.origin));
}

}  // namespace
