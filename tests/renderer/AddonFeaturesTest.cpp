/*
 * Exercises add-on features from encoding to drawing: they become geometry blobs, go into a
 * database file in a temporary directory and come back as renderer features. The geometry tests
 * skip the database and pass blobs straight from encodeGeometry to from_wkb. The selection tests
 * must write the file before they ask DSSingelton for the add-on instance, which reaches it
 * through orvdbPath. The writer tests look at the stored tables with SQL instead. Positions go in
 * as metres, are stored as centimetres and come out as pixels once a transform is applied.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "RendererTestSupport.h"
#include "citygen/AddonFeatureWriter.h"
#include "citygen/BaseTileGrid.h"
#include "platform/base/Database.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/DSSingelton.h"
#include "renderer/feature.h"
#include "renderer/orvwbk.h"
#include "renderer/renderer_globals.h"
#include "renderer/sqlite_datasource.h"
#include "renderer/sqlite_featureset.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using citygen::AddonFeature;
using citygen::grid::MercatorPoint;
using renderertest::vertices;
using Type = AddonFeature::Type;

// Metres; the blob stores whole centimetres.
MercatorPoint cm(double x, double y) {
  // cm(500, 500) is the point at 5 m, 5 m, which is stored as 500 again, so the cases below read
  // in blob units.
  return {x / 100, y / 100};
}

// The nesting is part, run, position: a polygon is one part with a run per ring, while a multiline
// has one part per line. Fields not set here keep their defaults, which some tests rely on.
AddonFeature featureOf(Type type, std::vector<std::vector<std::vector<MercatorPoint>>> parts) {
  AddonFeature f;
  f.orvaneId = 1;
  f.type = type;
  f.parts = std::move(parts);
  return f;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed encoding
// therefore marks the test as failed and carries on with an empty blob.
std::string blobOf(const AddonFeature& f) {
  citygen::Status status;
  const auto blob = citygen::AddonFeatureWriter::encodeGeometry(f, status);
  EXPECT_TRUE(blob) << status.error();
  return blob.value_or("");
}

orvwbk::result decode(feature& f, const std::string& blob, const CoordTransformDouble* t) {
  return orvwbk::from_wkb(f, reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size(), t);
}

// An extent of 1000 x 1000 centimetres drawn into 100 pixels.
const CoordTransformDouble kTransform(100, 100, Envelope<double>(0, 0, 1000, 1000));

struct BlobCase {
  const char* tag;
  AddonFeature feature;
  int geometryType;
  std::vector<renderertest::vertex_row> expected;
};

// Ten centimetres make one pixel and y is flipped, so (x, y) lands on (x / 10, 100 - y / 10). The
// multipoint's last point (200, 300) becomes (20, 70). The empty second ring in the multipolygon
// must add no vertices.
std::vector<BlobCase> blobCases() {
  // Gives four corners without repeating the first, so a closing vertex in the expected rows can
  // only come from the decoder. The polygon case has four rows per square, the multipolygon case
  // five.
  const auto square = [](double x, double y) {
    return std::vector<MercatorPoint>{cm(x, y), cm(x + 100, y), cm(x + 100, y + 100),
                                      cm(x, y + 100)};
  };
  constexpr unsigned M = SEG_MOVETO;
  constexpr unsigned L = SEG_LINETO;
  return {
      {"point at the north-west corner",
       featureOf(Type::Point, {{{cm(0, 1000)}}}),
       POINT_TYPE,
       {{0, 0, M}}},
      {"line",
       featureOf(Type::Line, {{{cm(0, 0), cm(500, 500), cm(1000, 0)}}}),
       LINESTRING_TYPE,
       {{0, 100, M}, {50, 50, L}, {100, 100, L}}},
      {"polygon rings stay open",
       featureOf(Type::Polygon, {{square(0, 0), square(500, 500)}}),
       POLYGON_TYPE,
       {{0, 100, M},
        {10, 100, L},
        {10, 90, L},
        {0, 90, L},
        {50, 50, M},
        {60, 50, L},
        {60, 40, L},
        {50, 40, L}}},
      {"multipoint: its last point",
       featureOf(Type::MultiPoint, {{{cm(0, 0)}}, {{cm(100, 100)}}, {{cm(200, 300)}}}),
       POINT_TYPE,
       {{20, 70, M}}},
      {"multiline",
       featureOf(Type::MultiLine, {{{cm(0, 0), cm(100, 0)}}, {{cm(0, 500), cm(0, 600)}}}),
       LINESTRING_TYPE,
       {{0, 100, M}, {10, 100, L}, {0, 50, M}, {0, 40, L}}},
      {"multipolygon rings are closed",
       featureOf(Type::MultiPolygon,
                 {{square(0, 0)}, {{cm(500, 500), cm(600, 500), cm(600, 600)}, {}}}),
       POLYGON_TYPE,
       {{0, 100, M},
        {10, 100, L},
        {10, 90, L},
        {0, 90, L},
        {0, 100, L},
        {50, 50, M},
        {60, 50, L},
        {60, 40, L},
        {50, 50, L}}},
  };
}

class AddonFeatures : public ::testing::Test {
 protected:
  // Only the path of the main database is set; no such file is created. The add-on file is the
  // same path with "Addon" appended, which is why writeAddon uses that name.
  void SetUp() override {
    renderertest::resetRendererState();
    orvdbPath = dir_.file("vienna.orvdb");
  }
  // Runs before dir_ is destroyed, so the connections are closed while the directory and its files
  // still exist.
  void TearDown() override {
    DSSingelton::resetDSConnections();
    renderertest::resetRendererState();
  }

  // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
  // statement.
  void writeAddon(const citygen::AddonContents& contents) {
    const citygen::Status status =
        citygen::AddonFeatureWriter::write(dir_.file("vienna.orvdbAddon"), contents);
    ASSERT_TRUE(status.ok()) << status.error();
  }

  orvtest::TempDir dir_;
};

TEST_F(AddonFeatures, GeometryBlobsOfEveryType) {
  for (const BlobCase& c : blobCases()) {
    feature f(1, 1, -2);
    ASSERT_EQ(decode(f, blobOf(c.feature), &kTransform), orvwbk::OK) << c.tag;
    ASSERT_NE(f.get_geometry(), nullptr);
    EXPECT_EQ(f.get_geometry()->type(), c.geometryType) << c.tag;
    EXPECT_FALSE(f.get_geometry()->testOutside()) << c.tag;
    const auto got = vertices(*f.get_geometry());
    // Must be an ASSERT: the loop below indexes both lists by the length of got.
    ASSERT_EQ(got.size(), c.expected.size()) << c.tag;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].x, c.expected[i].x) << c.tag << " vertex " << i;
      EXPECT_DOUBLE_EQ(got[i].y, c.expected[i].y) << c.tag << " vertex " << i;
      EXPECT_EQ(got[i].command, c.expected[i].command) << c.tag << " vertex " << i;
    }
  }
  // Without a transform the centimetres stand.
  feature f(1, 1, -2);
  ASSERT_EQ(decode(f, blobOf(blobCases()[0].feature), nullptr), orvwbk::OK);
  EXPECT_EQ(vertices(*f.get_geometry())[0].y, 1000);
}

TEST_F(AddonFeatures, DamagedBlobsAndUnknownTypes) {
  for (const BlobCase& c : blobCases()) {
    const std::string blob = blobOf(c.feature);
    // Tries every proper prefix, from the empty blob to one byte short. No cut may pass for a
    // shorter valid geometry or leave the vertices read so far in the feature.
    for (std::size_t n = 0; n < blob.size(); ++n) {
      feature f(1, 1, -2);
      EXPECT_EQ(decode(f, blob.substr(0, n), &kTransform), orvwbk::DAMAGED)
          << c.tag << " cut to " << n;
      EXPECT_EQ(f.get_geometry(), nullptr);
    }
  }
  struct Case {
    const char* tag;
    std::string blob;
    orvwbk::result expected;
  };
  // The lengths are passed explicitly because the blobs contain zero bytes, at which a string
  // built from a plain literal would end.
  const Case cases[] = {
      {"type 7", std::string("\x07\x00\x00", 3), orvwbk::NO_GEOMETRY},
      {"type 0", std::string(1, '\0'), orvwbk::NO_GEOMETRY},
      {"multipoint without points", std::string("\x04\x00\x00\x00\x00", 5), orvwbk::NO_GEOMETRY},
      {"line count beyond the blob",
       std::string("\x02\x60\xEA\x00\x00\x00\x00\x00\x00\x00\x00", 11), orvwbk::DAMAGED},
      {"negative part count", std::string("\x05\xFF\xFF\xFF\xFF", 5), orvwbk::DAMAGED},
      {"ring count beyond the blob", std::string("\x03\x10\x00\x00\x00", 5), orvwbk::DAMAGED},
  };
  for (const Case& c : cases) {
    feature f(1, 1, -2);
    EXPECT_EQ(decode(f, c.blob, &kTransform), c.expected) << c.tag;
  }
}

TEST_F(AddonFeatures, SelectionRowsBecomeFeatures) {
  const int x = 4200;
  const int y = 2700;
  const double west = citygen::grid::originX(x) / 100.0;
  // The origin is the tile's south-west corner in centimetres, so the north edge in metres is the
  // origin divided by 100 plus the tile side.
  const double north = citygen::grid::originY(y) / 100.0 + citygen::grid::kTileSide;
  citygen::AddonContents contents;
  // The returned reference points into the vector and may dangle after the next push_back, so each
  // caller finishes with it before calling add again.
  auto add = [&](std::int64_t id, std::int64_t fid, int tx, int ty) -> AddonFeature& {
    // All rows share one position, so only the index tile can decide which of them are selected.
    AddonFeature f = featureOf(Type::Point, {{{{west, north}}}});
    f.orvaneId = id;
    f.fid = fid;
    f.ruleGroupId = 40;
    f.indexTile = std::make_pair(tx, ty);
    contents.features.push_back(f);
    return contents.features.back();
  };
  AddonFeature& sameColumn = add(11, 3, x, 2710);
  sameColumn.name = "same column";
  sameColumn.status = 0;
  sameColumn.level = 3;
  sameColumn.matchOverlapId = 77;
  add(12, 1, 4190, y).name = "same row";
  add(13, 2, 4190, 2710).name = "neither";
  // rawWay takes the place of the encoded parts, so a row can hold bytes that encodeGeometry would
  // not produce. This oversized blob and the cut one below must both be missing from the result.
  add(14, 4, x, y).rawWay = std::string(300001, '\x01');
  add(15, 5, x, y).rawWay = std::string("\x02\xFF\xFF", 3);
  AddonFeature& unknown = add(16, 6, x, y);
  unknown.rawWay = std::string("\x09", 1);
  unknown.status = 2;
  // The id is 4294967301, whose low 32 bits are 5. Its fid of 7 puts it last.
  add((std::int64_t{1} << 32) + 5, 7, x, y);
  writeAddon(contents);

  DSSingelton* addon = DSSingelton::AddOnDSInstance();
  ASSERT_NE(addon, nullptr);
  // Not divided by 100 here, because the transform is applied to the blob's centimetres.
  const double originX = citygen::grid::originX(x);
  const double originY = citygen::grid::originY(y);
  // One pixel is about 1911 cm (489196.98 / 256), so the tolerance of 1e-3 pixels further down is
  // about 1.9 cm and absorbs the rounding to whole centimetres.
  const CoordTransformDouble transform(
      256, 256, Envelope<double>(originX, originY, originX + 489196.98, originY + 489196.98));
  // Created before the query so that messages logged while rows are read are captured.
  renderertest::LogLines logs;
  auto cursor = addon->ds().featuresAddOn(x, y, x, y, &transform);
  ASSERT_NE(cursor, nullptr);
  std::vector<std::unique_ptr<feature>> features;
  while (auto f = cursor->next()) features.push_back(std::move(f));

  // The fids compared here are the orvane ids, while the order follows the fid column: 1, 3, 6, 7
  // belong to 12, 11, 16 and 5.
  ASSERT_EQ(renderertest::fids(features), (std::vector<std::uint32_t>{12, 11, 16, 5}))
      << "by fid; the other row lies in neither band";
  EXPECT_EQ(logs.lines().size(), 2u);
  EXPECT_TRUE(logs.contains("####++++###fID: 15"));

  feature& row = *features[0];
  EXPECT_EQ(*row.getName(), u"same row");
  EXPECT_EQ(row.kind(), -2) << "no level";
  EXPECT_EQ(row.matchOverlapId(), 0u) << "NULL";
  EXPECT_EQ(row.ruleGroupId(), 40u);
  EXPECT_EQ(row.sortIndex(), 1000000);
  EXPECT_TRUE(row.primary());
  EXPECT_EQ(row.text(feature::NAME), nullptr) << "converted at once, no UTF-8 copy";
  const auto at = vertices(*row.get_geometry());
  EXPECT_NEAR(at[0].x, 0, 1e-3);
  EXPECT_NEAR(at[0].y, 0, 1e-3) << "the tile's north-west corner is pixel (0, 0)";

  feature& column = *features[1];
  EXPECT_EQ(*column.getName(), u"same column");
  EXPECT_EQ(column.kind(), 3);
  EXPECT_EQ(column.status(), 0);
  EXPECT_EQ(column.matchOverlapId(), 77u);

  EXPECT_EQ(features[2]->get_geometry(), nullptr) << "an unknown type: no geometry";
  EXPECT_EQ(features[2]->status(), 2);
  EXPECT_EQ(features[3]->fid(), 5u) << "orvane_id is kept to 32 bits";
}

TEST_F(AddonFeatures, SelectionIsPreparedWheneverTheDataSourceIsMade) {
  citygen::AddonContents contents;
  AddonFeature f = featureOf(Type::Point, {{{{0, 0}}}});
  f.indexTile = std::make_pair(4200, 2700);
  contents.features = {f};
  writeAddon(contents);
  // The second round needs a new instance, since the reset closed the first. It would find no row
  // if the selection were prepared only once per process.
  for (int round = 0; round < 2; ++round) {
    DSSingelton* addon = DSSingelton::AddOnDSInstance();
    ASSERT_NE(addon, nullptr);
    auto cursor = addon->ds().featuresAddOn(4200, 2700, 4200, 2700, nullptr);
    EXPECT_NE(cursor->next(), nullptr) << "round " << round;
    EXPECT_EQ(cursor->next(), nullptr);
    // drawBackColor closes every data source after a style load.
    DSSingelton::resetDSConnections();
  }
}

TEST_F(AddonFeatures, WriterReplacesItsTablesAndKeepsOthers) {
  const std::string path = dir_.file("vienna.orvdbAddon");
  {
    // Scoped so that this connection is closed before the writer opens the same file.
    base::Database db;
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(db.execute("CREATE TABLE hotels (id INTEGER); INSERT INTO hotels VALUES (1);"));
  }
  const double x = citygen::grid::originX(4468) / 100.0 + 100;
  const double y = citygen::grid::originY(2840) / 100.0 + 100;
  citygen::AddonContents first;
  first.features = {featureOf(Type::Point, {{{{x, y}}}}), featureOf(Type::Point, {{{{x, y}}}})};
  first.ruleGroups = {{1, 2}};
  writeAddon(first);
  citygen::AddonContents second;
  // The centre lies 5000 m east of x, so 5100 m from the west edge of tile 4468. A tile is about
  // 4892 m wide, which puts the centre in 4469.
  AddonFeature line = featureOf(Type::Line, {{{{x, y}, {x + 10000, y}}}});
  line.orvaneId = 9;
  second.features = {line};
  second.ruleGroups = {{3, 4}, {3, 5}};
  writeAddon(second);

  base::Database db;
  ASSERT_TRUE(db.open(path, base::OpenMode::ReadOnly));
  EXPECT_EQ(db.queryInt64("SELECT count(*) FROM hotels"), 1);
  auto rows = db.query("SELECT fid, orvane_id, index_tile_x, index_tile_y, status FROM renderer");
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.getInt64(0), 1) << "its place in the list";
  EXPECT_EQ(rows.getInt64(1), 9);
  EXPECT_EQ(rows.getInt64(2), 4469) << "the tile of the centre";
  EXPECT_EQ(rows.getInt64(3), 2840);
  EXPECT_TRUE(rows.isNull(4));
  EXPECT_FALSE(rows.next());
  EXPECT_EQ(db.queryInt64("SELECT count(*) FROM rule_group WHERE rule_group_id = 3"), 2);
}

TEST_F(AddonFeatures, WriterRefusesWhatTheBlobCannotHold) {
  // The points are all alike and valid, so their number is the only reason to refuse the line.
  std::vector<MercatorPoint> many(70000, MercatorPoint{1, 1});
  struct Case {
    const char* tag;
    AddonFeature feature;
    const char* messagePart;
  };
  const Case cases[] = {
      {"too many vertices", featureOf(Type::Line, {{many}}), "65535"},
      {"off the plane", featureOf(Type::Point, {{{{3e7, 0}}}}), "outside"},
      {"point of two positions", featureOf(Type::Point, {{{{0, 0}, {1, 1}}}}), "exactly one"},
      {"multiline part of two runs", featureOf(Type::MultiLine, {{{{0, 0}}, {{1, 1}}}}), "one run"},
  };
  for (const Case& c : cases) {
    citygen::Status status;
    EXPECT_FALSE(citygen::AddonFeatureWriter::encodeGeometry(c.feature, status)) << c.tag;
    EXPECT_NE(status.error().find(c.messagePart), std::string::npos)
        << c.tag << ": " << status.error();
  }
  // A refused feature leaves the database as it was.
  citygen::AddonContents good;
  good.features = {featureOf(Type::Point, {{{{0, 0}}}})};
  writeAddon(good);
  citygen::AddonContents bad;
  // Reuses the point off the plane. The good row written before must still be there, so a refusal
  // may not leave the table emptied.
  bad.features = {cases[1].feature};
  EXPECT_FALSE(citygen::AddonFeatureWriter::write(dir_.file("vienna.orvdbAddon"), bad).ok());
  base::Database db;
  ASSERT_TRUE(db.open(dir_.file("vienna.orvdbAddon"), base::OpenMode::ReadOnly));
  EXPECT_EQ(db.queryInt64("SELECT count(*) FROM renderer"), 1);
}

}  // namespace
}  // namespace orvane
