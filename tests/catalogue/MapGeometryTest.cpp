/*
 * Checks how a map turns two corner coordinates into its degree rectangle, its Mercator rectangle
 * and its tile range, and how it answers whether a point or rectangle lies inside. The first tests
 * set the corners directly. The database tests leave them unset, so that the first inside test has
 * to read them from the map's file and pass them to the maps list writer. The last one does this
 * from several threads sharing one map.
 */
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/CatalogueTestSupport.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/Files.h"

namespace cataloguetest {
namespace {

// The first corner is the north-west one and the second the south-east one, followed by the zoom
// range 10 to 18.
void setVienna(ORVMap& map) {
  map.setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(48.33, 16.18, 48.12, 16.58,
                                                                       10, 18);
}

TEST(MapGeometryTest, BoundsDerivedFromTheCorners) {
  ORVMap map;
  setVienna(map);
  EXPECT_TRUE(map.didReadCoordinatesFromDB());
  EXPECT_EQ(map.coordinateTL(), (device::Coordinate{48.33, 16.18}));
  EXPECT_EQ(map.coordinateBR(), (device::Coordinate{48.12, 16.58}));

  // Here x and width run along latitude, y and height along longitude: 48.33 - 48.12 = 0.21 and
  // 16.58 - 16.18 = 0.40.
  const ORVLatLongRect r = map.latlongRect();
  EXPECT_DOUBLE_EQ(r.x, 48.12);
  EXPECT_DOUBLE_EQ(r.y, 16.18);
  EXPECT_NEAR(r.width, 0.21, 1e-12);
  EXPECT_NEAR(r.height, 0.40, 1e-12);

  const ORVMercatorPoint sw = ORVTileGrid::mercatorFromCoordinate(48.12, 16.18);
  const ORVMercatorPoint ne = ORVTileGrid::mercatorFromCoordinate(48.33, 16.58);
  // Each corner moves 20 metres inwards, so both sides of the Mercator rectangle lose 40 metres:
  // the full width of 44527 becomes 44487.
  EXPECT_EQ(map.mercatorPointBL(), (ORVMercatorPoint{sw.easting + 20, sw.northing + 20}));
  EXPECT_EQ(map.mercatorPointTR(), (ORVMercatorPoint{ne.easting - 20, ne.northing - 20}));
  const ORVMercatorRect m = map.mercatorRect();
  EXPECT_EQ(m.origin, map.mercatorPointBL());
  EXPECT_EQ(m.size.width, 44487);
  EXPECT_EQ(m.size.height, 35049);
  EXPECT_EQ(map.minZoom(), 10);
  EXPECT_EQ(map.maxZoom(), 18);

  // At zoom 13 the world is 8192 tiles wide. The west edge gives (16.18 + 180) / 360 * 8192 =
  // 4464.2, so column 4464; the east edge falls in column 4473, which makes 10 columns counting
  // both ends.
  EXPECT_EQ(map.TLCoordAtBinaryBaseLevel(), (ORVTileCoord{4464, 2836, 13}));
  EXPECT_EQ(map.maxTilesperRowOnBinaryBaseLevel(), 10);
}

// The half-open range means that a point on the border shared by two adjoining maps belongs to one
// of them, not both.
TEST(MapGeometryTest, PointTestKeepsTheSouthAndWestEdgesOnly) {
  ORVMap map;
  setVienna(map);
  struct Case {
    const char* what;
    device::Coordinate point;
    bool inside;
  } cases[] = {
      {"inside", {48.2, 16.3}, true},
      {"north edge", {48.33, 16.3}, false},
      {"south-west corner", {48.12, 16.18}, true},
      {"east edge", {48.2, 16.58}, false},
      {"south of the map", {48.11, 16.3}, false},
      {"west of the map", {48.2, 16.17}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(map.coordinateInMap(c.point), c.inside) << c.what;
}

TEST(MapGeometryTest, ZeroCornersMeanUnknown) {
  ORVMap known;
  setVienna(known);
  // A call with all corners zero is ignored as a whole: known corners survive, and the zoom range
  // 3 to 4 is dropped too.
  known.setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(0, 0, 0, 0, 3, 4);
  EXPECT_EQ(known.coordinateTL(), (device::Coordinate{48.33, 16.18}));
  EXPECT_EQ(known.mercatorRect().size.width, 44487);
  EXPECT_EQ(known.minZoom(), 10);

  ORVMap fresh;
  fresh.setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(0, 0, 0, 0, 3, 4);
  EXPECT_FALSE(fresh.didReadCoordinatesFromDB());
  EXPECT_EQ(fresh.latlongRect(), ORVLatLongRect{});
  EXPECT_EQ(fresh.minZoom(), 0);
}

TEST(MapGeometryTest, RectangleTestHonoursTheTwentyMetreInset) {
  ORVMap map;
  setVienna(map);
  const ORVMercatorPoint ne = ORVTileGrid::mercatorFromCoordinate(48.33, 16.58);
  // The square's origin is its top-left corner, so at 10 metres it lies wholly between the inset
  // edge, 20 metres in, and the true corner.
  const auto square = [&](double metresSouthWest) {
    return ORVMercatorRect{{ne.easting - metresSouthWest, ne.northing - metresSouthWest}, {1, 1}};
  };
  EXPECT_FALSE(map.mercatorInMap(square(10))) << "inside the map but within the inset";
  EXPECT_TRUE(map.mercatorInMap(square(30)));

  const ORVMercatorRect m = map.mercatorRect();
  // mercatorRect() has its origin at the bottom left, while mercatorInMap() expects the top left,
  // hence the height added to the northing.
  const ORVMercatorRect whole{{m.origin.easting, m.origin.northing + m.size.height}, m.size};
  EXPECT_TRUE(map.mercatorInMap(whole)) << "edges are included";
  ORVMercatorRect wider = whole;
  wider.size.width += 1;
  EXPECT_FALSE(map.mercatorInMap(wider));
}

TEST(MapGeometryTest, NarrowAndReversedMaps) {
  ORVMap narrow;
  narrow.setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(48.210, 16.370, 48.205,
                                                                          16.372, 10, 18);
  // Both edges fall in column 4468 at zoom 13 (4468.51 and 4468.55), and a single shared column
  // still counts as one.
  EXPECT_EQ(narrow.maxTilesperRowOnBinaryBaseLevel(), 1);

  // North below south and west east of east: the point test uses the true
  // extent and the mercator size its absolute value.
  ORVMap reversed;
  reversed.setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(48.12, 16.58, 48.33,
                                                                            16.18, 10, 18);
  EXPECT_LT(reversed.latlongRect().width, 0);
  EXPECT_TRUE(reversed.coordinateInMap({48.2, 16.3}));
  EXPECT_FALSE(reversed.coordinateInMap({48.4, 16.3}));
  // With the corners swapped, the inset pushes the edges apart instead of together: 44527 + 40 =
  // 44567, which is 80 more than the normal 44487.
  EXPECT_EQ(reversed.mercatorRect().size.width, 44487 + 80);
  EXPECT_EQ(reversed.mercatorRect().size.height, 35049 + 80);
}

TEST(MapGeometryTest, BaseLevelIsComputedOnce) {
  ORVMap map;
  setVienna(map);
  // This first request fixes both the column count and the top-left tile. Corners set afterwards
  // change neither, so the corners must be in place before it.
  EXPECT_EQ(map.maxTilesperRowOnBinaryBaseLevel(), 10);
  map.setCoordinatesCoord1LatCoord1LonCoord2LatCoord2LonMinZoomMaxZoom(52.6, 13.1, 52.3, 13.8, 10,
                                                                       18);
  EXPECT_EQ(map.TLCoordAtBinaryBaseLevel(), (ORVTileCoord{4464, 2836, 13}));
  EXPECT_EQ(map.maxTilesperRowOnBinaryBaseLevel(), 10);
}

class MapBoundsFromDatabaseTest : public CatalogueTest {};

TEST_F(MapBoundsFromDatabaseTest, UnknownBoundsAreBroughtInOnceAndSavedToTheMapsList) {
  auto writer = std::make_shared<RecordingMapsListWriter>();
  ORVMap::setMapsListWriter(writer);
  auto map = writeMap("vienna", viennaConfig(), 42);
  EXPECT_FALSE(map->didReadCoordinatesFromDB());

  EXPECT_TRUE(map->coordinateInMap({48.2, 16.3}));
  EXPECT_TRUE(map->didReadCoordinatesFromDB());
  ASSERT_EQ(writer->boundsWrites.size(), 1u);
  const auto& w = writer->boundsWrites[0];
  EXPECT_EQ(w.mapId, 42);
  EXPECT_EQ(w.lat1, 48.33);
  EXPECT_EQ(w.lon1, 16.18);
  EXPECT_EQ(w.lat2, 48.12);
  EXPECT_EQ(w.lon2, 16.58);
  EXPECT_EQ(w.minZoom, 10);
  EXPECT_EQ(w.maxZoom, 18);

  // The rectangle is far from the map, so the answer is no, but it comes from the corners already
  // held and causes no second write.
  EXPECT_FALSE(map->mercatorInMap({{0, 0}, {1, 1}}));
  EXPECT_EQ(writer->boundsWrites.size(), 1u) << "known bounds need no database";
}

TEST_F(MapBoundsFromDatabaseTest, AMapWithoutDatabaseHoldsNothingAndKeepsTrying) {
  auto writer = std::make_shared<RecordingMapsListWriter>();
  ORVMap::setMapsListWriter(writer);
  auto map = std::make_shared<ORVMap>();
  map->setMapId(5);
  map->setFileName(std::string("missing.orvdb"));

  EXPECT_FALSE(map->coordinateInMap({0, 0}));
  EXPECT_FALSE(map->mercatorInMap({{0, 1}, {1, 1}}));
  ASSERT_EQ(writer->boundsWrites.size(), 2u) << "every test tries the database again";
  // A failed read still reports to the writer, with zero corners.
  EXPECT_EQ(writer->boundsWrites[1].lat1, 0);

  // Once the database is there, the next test brings the bounds in.
  writeMap("missing", viennaConfig(), 5);
  EXPECT_TRUE(map->coordinateInMap({48.2, 16.3}));
}

TEST_F(MapBoundsFromDatabaseTest, AllZeroCornersInTheDatabaseLeaveTheBoundsUnknown) {
  citygen::MapConfig zero = viennaConfig();
  zero.northWest = {0, 0};
  zero.southEast = {0, 0};
  auto map = writeMap("zero", zero);
  EXPECT_FALSE(map->coordinateInMap({0, 0}));
  // Reading the database and knowing the bounds are separate states: the other properties count as
  // read although the zero corners were not accepted.
  EXPECT_FALSE(map->didReadCoordinatesFromDB());
  EXPECT_TRUE(map->didReadAdditionalPropertiesFromMapDB());
}

TEST_F(MapBoundsFromDatabaseTest, DrawingThreadsMayBringTheBoundsInTogether) {
  auto map = writeMap("vienna", viennaConfig());
  const ORVMercatorPoint c = ORVTileGrid::mercatorFromCoordinate(48.2085, 16.3731);
  std::vector<std::thread> threads;
  std::atomic<int> agreed{0};
  for (int i = 0; i < 8; ++i) {
    // The threads race to trigger the first read and the base level computation. A thread counts
    // as agreeing when all five answers are right.
    threads.emplace_back([&] {
      const bool inside = map->mercatorInMap({{c.easting, c.northing}, {100, 100}}) &&
                          map->coordinateInMap({48.2, 16.3}) &&
                          map->existStyleSheetLocally() == false &&
                          map->maxTilesperRowOnBinaryBaseLevel() == 10 &&
                          map->orvaneStylesheetDirectory() == "orvane_1373637631";
      if (inside) ++agreed;
    });
  }
  // Changes other properties while the threads are reading. Nothing before the joins may leave the
  // function early, because destroying a joinable std::thread ends the process.
  map->setOutdated(true);
  map->setName_localized(std::string("Wien"));
  for (auto& t : threads) t.join();
  EXPECT_EQ(agreed, 8);
  EXPECT_EQ(map->TLCoordAtBinaryBaseLevel(), (ORVTileCoord{4464, 2836, 13}));
}

}  // namespace
}  // namespace cataloguetest
