/*
 * Builds binary maps in memory from hand-made features and reads them back through the renderer's
 * own reader, so that writer and reader are checked against each other. Positions come from edges,
 * build turns a filled input into bytes and opens a reader on them, load selects one base tile
 * with a zoom and a sub-tile mask, and drain then collects the features of that selection. The
 * input is in metres, while tile origins and untransformed vertices are in centimetres, hence the
 * factor of 100 in many places. The reader also depends on global renderer state, which the
 * fixture resets around each test. The refusal test stops at the writer's error message, and the
 * last test goes through a file on disk.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "RendererTestSupport.h"
#include "citygen/BaseTileGrid.h"
#include "citygen/OrvbinWriter.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/renderer_globals.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using citygen::BinaryMapInput;
using citygen::MapFeature;
using citygen::grid::MercatorPoint;
using renderertest::drain;
using renderertest::fids;
using renderertest::vertices;

// A base tile in Vienna and its edges in metres, as the render pass puts it.
constexpr int kColumn = 4468;
constexpr int kRow = 2840;
struct Edges {
  double west, south, east, north;
};
// The origin functions give the south-west corner in centimetres, and dividing by 100 turns it
// into the metres that MapFeature positions use. North is the larger y, so e.north - 10 lies
// inside the tile.
Edges edges(int column, int row) {
  const double west = baseTileOriginX(column) / 100.0;
  const double south = baseTileOriginY(row) / 100.0;
  return {west, south, west + kBaseTileSide, south + kBaseTileSide};
}

// The nested braces make one part holding one position, the only shape the writer accepts for a
// point.
MapFeature pointAt(std::int32_t fid, double x, double y) {
  MapFeature f;
  f.fid = fid;
  f.ruleGroupId = 1;
  f.type = MapFeature::Type::Point;
  f.parts = {{{x, y}}};
  return f;
}

// A refused input is reported with EXPECT, because ASSERT cannot be used in a function that
// returns a value. The test then goes on with an empty string, so callers still have to check the
// header or the result of load.
std::unique_ptr<orvbin_featureset> build(const BinaryMapInput& input) {
  citygen::Status status;
  auto bytes = citygen::OrvbinWriter::build(input, status);
  EXPECT_TRUE(bytes) << status.error();
  return orvbin_featureset::fromBytes(bytes.value_or(""));
}

// Loads the tile at (column, row) of the map for drawing at `zoom`. Above
// the base zoom the vertices go through a transform onto the base tile at
// 256 pixels, so that the outside test keeps what lies on the tile; at or
// below it they stay in centimetres.
bool load(orvbin_featureset& reader, int column, int row, int zoom, std::uint16_t mask) {
  // The reader receives only a raw pointer, so the transform has to outlive this function. The
  // next call replaces it.
  static std::unique_ptr<CoordTransformDouble> transform;
  const double west = baseTileOriginX(column);
  const double south = baseTileOriginY(row);
  transform = std::make_unique<CoordTransformDouble>(
      256, 256,
      Envelope<double>(west, south, west + kBaseTileSide * 100, south + kBaseTileSide * 100));
  reader.setCoordTransform(zoom > 13 ? transform.get() : nullptr);
  const orvbin_grid& g = reader.getMapHeader()->grids[0];
  // Tiles are numbered row by row from the grid's first tile. With first tile (4468, 2840) and 2
  // tiles per row, tile (4469, 2840) has index 1. The column and row must lie within the grid, as
  // nothing here checks them.
  const int index = (column - g.firstTileX) + (row - g.firstTileY) * g.tilesPerRow;
  return reader.initTile(index, zoom, baseTileOriginX(column), baseTileOriginY(row), mask);
}

class OrvbinWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    renderertest::resetRendererState();
    // Set after the reset, so that the reset cannot undo it.
    orv_isBinaryMap = true;
  }
  void TearDown() override { renderertest::resetRendererState(); }
};

TEST_F(OrvbinWriterTest, GridAgreesWithTheRenderPass) {
  // At zoom 13 there are 2^13 = 8192 tiles per side, so 0 and 8191 are the first and last index.
  for (int i : {0, 1, 2839, 4096, 4468, 8191}) {
    EXPECT_EQ(citygen::grid::originX(i), baseTileOriginX(i)) << i;
    EXPECT_EQ(citygen::grid::originY(i), baseTileOriginY(i)) << i;
    const Edges e = edges(i, i);
    // One metre inside the edge avoids the border itself, where a tiny rounding error would decide
    // between two neighbouring tiles.
    EXPECT_EQ(citygen::grid::tileColumn(e.west + 1), i);
    EXPECT_EQ(citygen::grid::tileRow(e.south + 1), i);
    EXPECT_EQ(citygen::grid::tileRow(e.north - 1), i);
  }
  // Column 4096 is half of 8192 and starts at x 0. Rows count southwards but their origin is the
  // south edge, so y 0 belongs to row 4095 and not to 4096.
  EXPECT_EQ(baseTileOriginX(4096), 0);
  EXPECT_EQ(baseTileOriginY(4095), 0) << "the row north of the equator ends on it";
}

TEST_F(OrvbinWriterTest, FeaturesRoundTripFieldForField) {
  const Edges e = edges(kColumn, kRow);
  BinaryMapInput input;
  input.minZoom = 10;
  input.maxZoom = 18;
  input.ruleGroups = {{1, {10, 11}}, {3, {12}}};
  // The offsets are 100000.4 and 200000.6 centimetres, so neither survives storage in whole
  // centimetres. The 0.6 tolerance further down leaves room for rounding by up to half a
  // centimetre.
  MapFeature p = pointAt(1, e.west + 1000.004, e.south + 2000.006);
  p.ruleGroupId = 3;
  p.kind = 5;
  p.name = "Stephansdom";
  p.nameEn = "St. Stephen's Cathedral";
  p.nameDe = "Stephansdom";
  p.nameFr = "Cathédrale Saint-Étienne";
  p.nameEs = "Catedral de San Esteban";
  p.nameIt = "Duomo di Santo Stefano";
  p.ref = "1";
  p.houseNumber = "3";
  MapFeature road;
  road.fid = 2;
  road.ruleGroupId = 1;
  road.type = MapFeature::Type::Line;
  // Starts 300 m before the east edge and ends 250.5 m beyond it, which is why the grid is
  // expected to be two columns wide although no tile range is given.
  road.parts = {{{e.east - 300, e.south + 100}, {e.east + 250.5, e.south + 150}}};
  MapFeature park;
  park.fid = 3;
  park.ruleGroupId = 1;
  park.type = MapFeature::Type::Polygon;
  // An outer ring and a second ring inside it, three vertices each with no repeated closing
  // vertex. The reader gives them as one run of six, so the second ring starts at index 3.
  park.parts = {
      {{e.west + 10, e.south + 10}, {e.west + 500, e.south + 10}, {e.west + 500, e.south + 400}},
      {{e.west + 100, e.south + 100},
       {e.west + 200, e.south + 100},
       {e.west + 200, e.south + 200}}};
  input.features = {p, road, park};
  auto reader = build(input);
  const orvbin_header* h = reader->getMapHeader();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->version, 32u);
  const orvbin_grid& g = h->grids[0];
  EXPECT_EQ(g.baseZoom, 13);
  EXPECT_EQ(g.firstTileX, kColumn) << "the tiles under the features";
  EXPECT_EQ(g.firstTileY, kRow);
  EXPECT_EQ(g.lastTileX, kColumn + 1);
  EXPECT_EQ(g.lastTileY, kRow);
  EXPECT_EQ(g.tilesPerRow, 2);
  EXPECT_EQ(g.minZoom, 10);
  EXPECT_EQ(g.maxZoom, 18);
  const auto section = reader->readRuleSection();
  ASSERT_EQ(section.size(), 2u);
  EXPECT_EQ(section[1].ruleGroupId, 3u);
  EXPECT_EQ(section[1].ruleIds, (std::vector<std::uint32_t>{12}));

  reader->setLanguageFlags({false, true, true, true, true, true});
  ASSERT_TRUE(load(*reader, kColumn, kRow, 13, 0));
  auto features = drain(*reader);
  // No feature sets a zoom of its own, so the records keep the input order. The indices 0, 1 and 2
  // below rely on that.
  ASSERT_EQ(fids(features), (std::vector<std::uint32_t>{1, 2, 3}));
  feature& f = *features[0];
  EXPECT_EQ(f.ruleGroupId(), 3u);
  EXPECT_EQ(f.kind(), 5);
  EXPECT_EQ(*f.text(feature::NAME), "Stephansdom");
  EXPECT_EQ(*f.text(feature::NAME_EN), "St. Stephen's Cathedral");
  EXPECT_EQ(*f.text(feature::NAME_FR), "Cathédrale Saint-Étienne");
  EXPECT_EQ(*f.text(feature::NAME_ES), "Catedral de San Esteban");
  EXPECT_EQ(*f.text(feature::NAME_IT), "Duomo di Santo Stefano");
  EXPECT_EQ(*f.text(feature::REF), "1");
  EXPECT_EQ(*f.text(feature::HOUSENUMBER), "3");

  // Without a transform the reader gives centimetres: the input to the centimetre.
  auto expectAt = [](const renderertest::vertex_row& v, const MercatorPoint& p) {
    EXPECT_NEAR(v.x, p.x * 100, 0.6);
    EXPECT_NEAR(v.y, p.y * 100, 0.6);
  };
  expectAt(vertices(*f.get_geometry())[0], p.parts[0][0]);
  const auto roadHere = vertices(*features[1]->get_geometry());
  ASSERT_EQ(roadHere.size(), 2u);
  // This end lies in the neighbouring tile, so the line is stored whole and not cut at the tile's
  // edge.
  expectAt(roadHere[1], road.parts[0][1]);
  const auto parkRings = vertices(*features[2]->get_geometry());
  ASSERT_EQ(parkRings.size(), 6u);
  EXPECT_EQ(parkRings[3].command, SEG_MOVETO);
  expectAt(parkRings[4], park.parts[1][1]);

  ASSERT_TRUE(load(*reader, kColumn + 1, kRow, 13, 0));
  features = drain(*reader);
  ASSERT_EQ(fids(features), (std::vector<std::uint32_t>{2})) << "the road crosses into the tile";
  const auto roadThere = vertices(*features[0]->get_geometry());
  expectAt(roadThere[0], road.parts[0][0]);
  expectAt(roadThere[1], road.parts[0][1]);
}

TEST_F(OrvbinWriterTest, SubTileMasksFollowWhatFeaturesTouch) {
  const Edges e = edges(kColumn, kRow);
  // A base tile is divided into 4 by 4 cells, one for each bit of the 16-bit mask.
  const double cell = kBaseTileSide / 4;
  BinaryMapInput input;
  input.tiles = citygen::BaseTileRange{kColumn, kRow, kColumn, kRow};
  MapFeature northWest = pointAt(1, e.west + 10, e.north - 10);
  MapFeature southEast = pointAt(2, e.east - 10, e.south + 10);
  // Along the north edge, then down the east edge.
  MapFeature bend;
  bend.fid = 3;
  bend.type = MapFeature::Type::Line;
  bend.parts = {
      {{e.west + 10, e.north - 10}, {e.east - 10, e.north - 10}, {e.east - 10, e.south + 10}}};
  // Two cells wide and high in the middle.
  MapFeature square;
  square.fid = 4;
  square.type = MapFeature::Type::Polygon;
  // Only three corners are given, so this is a triangle whose long side runs through the tile's
  // centre. It meets the north-west one of the four middle cells just at that cell's corner, yet
  // the expected sets count it there too. The inset of one metre keeps it off the outer cells.
  square.parts = {{{e.west + cell + 1, e.south + cell + 1},
                   {e.east - cell - 1, e.south + cell + 1},
                   {e.east - cell - 1, e.north - cell - 1}}};
  MapFeature everywhere = pointAt(5, e.west + 10, e.north - 10);
  // The position equals that of feature 1, which is expected in one cell only, so the flag alone
  // accounts for the other fifteen.
  everywhere.everySubTile = true;
  input.features = {northWest, southEast, bend, square, everywhere};
  auto reader = build(input);

  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      std::set<std::uint32_t> expected{5};
      if (r == 0 && c == 0) expected.insert(1);
      if (r == 3 && c == 3) expected.insert(2);
      if (r == 0 || c == 3) expected.insert(3);
      if (r >= 1 && r <= 2 && c >= 1 && c <= 2) expected.insert(4);
      // Bit 15 is the north-west cell, and the bits go down eastwards, then southwards. Row 0,
      // column 0 gives 0x8000, row 1, column 2 gives bit 9 or 0x0200, and row 3, column 3 gives
      // 0x0001.
      const auto mask = static_cast<std::uint16_t>(1u << (15 - (4 * r + c)));
      // Two zooms above the base zoom of 13 a tile is a quarter as wide, so one cell is exactly
      // one tile at zoom 15.
      ASSERT_TRUE(load(*reader, kColumn, kRow, 15, mask));
      const auto ids = fids(drain(*reader));
      EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()), expected)
          << "row " << r << " column " << c;
    }
  }
}

TEST_F(OrvbinWriterTest, RecordsAreOrderedByTheZoomTheyAreDrawnFrom) {
  const Edges e = edges(kColumn, kRow);
  BinaryMapInput input;
  input.minZoom = 10;
  input.maxZoom = 16;
  const int zooms[] = {16, 12, 14, 0, 12};
  for (int i = 0; i < 5; ++i) {
    MapFeature f = pointAt(i + 1, e.west + 100 * (i + 1), e.south + 100);
    // Feature 4 keeps its zoom unset, and the next line replaces feature 5's 12 with 3. Features 1
    // to 5 thus start at 16, 12, 14, unset and 3.
    if (i != 3) f.minZoom = zooms[i];
    if (i == 4) f.minZoom = 3;  // below the file's lowest zoom
    input.features.push_back(f);
  }
  auto reader = build(input);
  struct Case {
    int zoom;
    std::vector<std::uint32_t> expected;
  };
  // Each list is the beginning of the next one, as the records are sorted by starting zoom.
  // Feature 4 stays ahead of 5 because an unset zoom and one below the file's range both count as
  // the lowest, and ties keep the input order.
  const Case cases[] = {{10, {4, 5}}, {12, {4, 5, 2}}, {14, {4, 5, 2, 3}}, {16, {4, 5, 2, 3, 1}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(load(*reader, kColumn, kRow, c.zoom, 0xFFFF));
    EXPECT_EQ(fids(drain(*reader)), c.expected) << "zoom " << c.zoom;
  }
}

TEST_F(OrvbinWriterTest, CoordinateUnitsAndVersions) {
  const Edges e = edges(kColumn, kRow);
  const MercatorPoint at{e.west + 1234.567, e.south + 765.432};
  struct Case {
    std::uint32_t version;
    float unit;
    double tolerance;  // centimetres
  };
  // The tolerance is half a unit in centimetres plus some slack: 0.1 m is 10 cm, so 5 becomes 5.1,
  // and 1 m gives 50, so 51. Version 31 ignores the requested 0.5 and keeps 0.01, hence its tight
  // 0.6.
  const Case cases[] = {{31, 0.5f, 0.6}, {32, 0.01f, 0.6}, {32, 0.1f, 5.1}, {32, 1.0f, 51}};
  for (const Case& c : cases) {
    BinaryMapInput input;
    input.version = c.version;
    input.coordinateUnit = c.unit;
    input.features = {pointAt(1, at.x, at.y)};
    auto reader = build(input);
    ASSERT_NE(reader->getMapHeader(), nullptr);
    EXPECT_EQ(reader->getMapHeader()->coordinateUnit, c.version >= 32 ? c.unit : 0.01f);
    ASSERT_TRUE(load(*reader, kColumn, kRow, 13, 0));
    auto features = drain(*reader);
    ASSERT_EQ(features.size(), 1u);
    const auto v = vertices(*features[0]->get_geometry());
    EXPECT_NEAR(v[0].x, at.x * 100, c.tolerance) << c.version << " " << c.unit;
    EXPECT_NEAR(v[0].y, at.y * 100, c.tolerance) << c.version << " " << c.unit;
  }
}

TEST_F(OrvbinWriterTest, LongLinesAndLongTextsFitTheFormat) {
  const Edges e = edges(kColumn, kRow);
  MapFeature line;
  line.fid = 9;
  line.type = MapFeature::Type::Line;
  line.name = std::string(300, 'a');
  line.ref = "";
  for (int i = 0; i < 150; ++i) line.ref->append("é");  // 300 bytes of two-byte letters
  std::vector<MercatorPoint> points;
  // The vertices are 5 cm apart, which makes the line about 3500 m long, and their number exceeds
  // the 65535 that a 16-bit count can hold.
  for (int i = 0; i < 70000; ++i) points.push_back({e.west + 1 + i * 0.05, e.south + 1});
  line.parts = {points};
  BinaryMapInput input;
  input.features = {line};
  auto reader = build(input);
  ASSERT_TRUE(load(*reader, kColumn, kRow, 13, 0));
  auto features = drain(*reader);
  ASSERT_EQ(fids(features), (std::vector<std::uint32_t>{9, 9})) << "split in two records";
  auto first = vertices(*features[0]->get_geometry());
  auto second = vertices(*features[1]->get_geometry());
  EXPECT_EQ(first.size(), 65535u);
  // The second record begins again with the vertex at index 65534, the last of the first record,
  // so it holds 4466 vertices and the drawn line has no gap.
  EXPECT_EQ(second.size(), 70000u - 65534u);
  EXPECT_NEAR(first.back().x, second.front().x, 1e-3) << "the pieces share a vertex";
  EXPECT_EQ(features[0]->text(feature::NAME)->size(), 255u);
  // Of the 255 bytes available, 127 two-byte letters fill 254. The next letter would need byte
  // 256, so one byte stays unused.
  EXPECT_EQ(*features[0]->text(feature::REF), line.ref->substr(0, 254))
      << "cut before a letter that would not fit whole";
}

TEST_F(OrvbinWriterTest, MarginReachesIntoNeighbouringTiles) {
  const Edges e = edges(kColumn, kRow);
  for (double margin : {0.0, 20.0}) {
    BinaryMapInput input;
    // Both tiles are named because without a margin the point alone would give a range of one
    // tile, and the neighbour could not be loaded.
    input.tiles = citygen::BaseTileRange{kColumn, kRow, kColumn + 1, kRow};
    input.margin = margin;
    // The point is 10 m from the east edge, so a margin of 20 m reaches 10 m into the next tile.
    input.features = {pointAt(1, e.east - 10, e.north - 10)};
    auto reader = build(input);
    ASSERT_TRUE(load(*reader, kColumn + 1, kRow, 13, 0));
    EXPECT_EQ(drain(*reader).size(), margin > 0 ? 1u : 0u) << margin;
    if (margin > 0) {
      // Only the neighbour's north-west cell is touched.
      ASSERT_TRUE(load(*reader, kColumn + 1, kRow, 15, 0x8000));
      EXPECT_EQ(drain(*reader).size(), 1u);
      // The next cell to the east begins a quarter of a tile further on, far beyond those 10 m.
      ASSERT_TRUE(load(*reader, kColumn + 1, kRow, 15, 0x4000));
      EXPECT_EQ(drain(*reader).size(), 0u);
    }
  }
}

TEST_F(OrvbinWriterTest, InputsTheFormatCannotHoldAreRefused) {
  const Edges e = edges(kColumn, kRow);
  const MapFeature good = pointAt(1, e.west + 10, e.south + 10);
  struct Case {
    const char* tag;
    BinaryMapInput input;
    const char* messagePart;
  };
  std::vector<Case> cases;
  // Every case starts from an input the writer accepts and changes it in one respect, so the
  // refusal can be put down to that change.
  auto add = [&](const char* tag, auto change, const char* part) {
    BinaryMapInput input;
    input.features = {good};
    change(input);
    cases.push_back({tag, input, part});
  };
  add(
      "zooms reversed", [](BinaryMapInput& i) { i.minZoom = 15, i.maxZoom = 14; }, "minZoom");
  add(
      "feature above the zooms", [](BinaryMapInput& i) { i.features[0].minZoom = 19; },
      "highest zoom");
  add(
      "nothing to take the tiles from", [](BinaryMapInput& i) { i.features.clear(); },
      "no tile range");
  add(
      "not a number", [](BinaryMapInput& i) { i.features[0].parts[0][0].x = std::nan(""); },
      "finite");
  add(
      "point of two positions",
      [](BinaryMapInput& i) {
        i.features[0].parts[0].push_back({1, 1});
      },
      "exactly one");
  add(
      "version 30", [](BinaryMapInput& i) { i.version = 30; }, "below 31");
  add(
      "unit 0", [](BinaryMapInput& i) { i.coordinateUnit = 0; }, "coordinate unit");
  add(
      "tiles reversed",
      [](BinaryMapInput& i) {
        i.tiles = citygen::BaseTileRange{10, 10, 9, 10};
      },
      "tile range");
  add(
      "no coordinates", [](BinaryMapInput& i) { i.features[0].parts = {{}}; }, "no coordinates");
  add(
      "too far for the unit",
      [](BinaryMapInput& i) {
        i.coordinateUnit = 0.0001f;
        // A point with two positions would be refused with the "exactly one" message before saying
        // anything about distance, so the feature has to become a line. Its ends are 3.8e7 m
        // apart, which is 3.8e11 units of 0.0001 m.
        i.features[0].type = MapFeature::Type::Line;
        i.features[0].parts = {{{-1.9e7, 0}, {1.9e7, 0}}};
      },
      "too far");
  for (const Case& c : cases) {
    citygen::Status status;
    EXPECT_FALSE(citygen::OrvbinWriter::build(c.input, status)) << c.tag;
    // Checking part of the message makes sure the input was refused for the intended reason and
    // not by some other check.
    EXPECT_NE(status.error().find(c.messagePart), std::string::npos)
        << c.tag << ": " << status.error();
  }
}

TEST_F(OrvbinWriterTest, WritesTheFileAtomically) {
  orvtest::TempDir dir;
  const Edges e = edges(kColumn, kRow);
  BinaryMapInput input;
  input.features = {pointAt(1, e.west + 10, e.south + 10)};
  ASSERT_TRUE(citygen::OrvbinWriter::write(dir.file("city.orvbin"), input).ok());
  orvbin_featureset reader(dir.file("city.orvdb"));
  ASSERT_NE(reader.getMapHeader(), nullptr);
  // With neither features nor a tile range there is nothing to take the tiles from, so the second
  // write is certain to fail.
  input.features.clear();
  EXPECT_FALSE(citygen::OrvbinWriter::write(dir.file("city.orvbin"), input).ok());
  orvbin_featureset again(dir.file("city.orvdb"));
  EXPECT_NE(again.getMapHeader(), nullptr) << "a failed write leaves the file";
}

}  // namespace
}  // namespace orvane
