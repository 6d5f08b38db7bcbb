/*
 * Checks the tile grid arithmetic of the catalogue: zoom rounding, the column and row of a
 * Mercator point, the projection of coordinates and the empty tile. Most inputs sit on or past a
 * limit, where a wrong sign, wrap or rounding shows first. The cases rely on kPlanetOrigin being
 * the negative west edge, so its negation serves as both the east and the north edge.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "catalogue/model/ORVTileGeometry.h"

namespace {

TEST(TileGridTest, ZoomIsRoundedAndLimitedToTheGrid) {
  // Halves round up (2.5 gives 3, 17.5 gives 18), the result stays within 1 to 18, and NaN falls
  // to the lowest zoom.
  struct Case {
    double zoom;
    int expected;
  } cases[] = {{0.4, 1},   {0.2, 1}, {-3, 1},
               {2.5, 3},   {13, 13}, {17.5, 18},
               {18.4, 18}, {25, 18}, {std::numeric_limits<double>::quiet_NaN(), 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVTileGrid::pointToTile({0, 0}, c.zoom).zoom, c.expected) << "zoom " << c.zoom;
  }
}

TEST(TileGridTest, PointToTileAtThePlanetsEdges) {
  // Columns count from the west and rows from the north. At zoom 2 the grid is 4 by 4, so 100 past
  // the east edge lands in column 0 and 100 past the west edge in column 3. Northing does not
  // wrap: above the plane the row stays 0.
  const double east = -ORVTileGrid::kPlanetOrigin;
  struct Case {
    const char* what;
    ORVMercatorPoint point;
    double zoom;
    ORVTileCoord expected;
  } cases[] = {
      {"origin of the plane", {0, 0}, 1, {1, 1, 1}},
      {"north-west corner", {ORVTileGrid::kPlanetOrigin + 1, east - 1}, 3, {0, 0, 3}},
      {"beyond the east edge wraps west", {east + 100, 0}, 2, {0, 2, 2}},
      {"beyond the west edge wraps east", {ORVTileGrid::kPlanetOrigin - 100, 0}, 2, {3, 2, 2}},
      {"north of the plane gives row 0", {0, east + 5000}, 4, {8, 0, 4}},
  };
  for (const auto& c : cases) {
    const ORVTileCoord tile = ORVTileGrid::pointToTile(c.point, c.zoom);
    EXPECT_EQ(tile.x, c.expected.x) << c.what;
    EXPECT_EQ(tile.y, c.expected.y) << c.what;
    EXPECT_EQ(tile.zoom, c.expected.zoom) << c.what;
  }
  // A far-off easting is folded into the planet instead of being stepped there.
  EXPECT_LT(ORVTileGrid::pointToTile({1e300, 0}, 1).x, 2u);
  // An infinite easting has no place to fold to, so the column is the same value an empty tile
  // carries.
  EXPECT_EQ(ORVTileGrid::pointToTile({std::numeric_limits<double>::infinity(), 0}, 1).x,
            4294967295u);
}

TEST(TileGridTest, SphericalMercatorProjection) {
  const ORVMercatorPoint origin = ORVTileGrid::mercatorFromCoordinate(0, 0);
  EXPECT_DOUBLE_EQ(origin.easting, 0);
  EXPECT_NEAR(origin.northing, 0, 1e-9);

  // This latitude is where the projected plane becomes square, so northing and easting reach the
  // same edge value.
  const ORVMercatorPoint northEdge = ORVTileGrid::mercatorFromCoordinate(85.0511287798, 180);
  EXPECT_NEAR(northEdge.northing, -ORVTileGrid::kPlanetOrigin, 0.01);
  EXPECT_NEAR(northEdge.easting, -ORVTileGrid::kPlanetOrigin, 0.01);
}

TEST(TileGridTest, EmptyTileValue) {
  constexpr ORVTileCoord empty = ORVTileCoord::empty();
  EXPECT_EQ(empty.x, 4294967295u);
  EXPECT_EQ(empty.y, 4294967295u);
  EXPECT_EQ(empty.zoom, -1);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE((ORVTileCoord{0, 0, 0}).isEmpty());
}

}  // namespace
