// A real city, end to end: citygen imports the OpenStreetMap extract of
// Monaco from ../shared/data/osm/, the renderer draws its tiles at zooms 12
// to 18, and a few known facts of the city are found in the package. Skipped,
// with the reason, when the extracts are not there.
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "citygen/OsmCategories.h"
#include "citygen/OsmCityBuilder.h"
#include "citygen/OsmExtract.h"
#include "citygen/OsmStyle.h"
#include "orvane-render/TileRendering.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/orvrenderer_binmap.h"
#include "renderer/renderer_entry.h"
#include "renderer/renderer_globals.h"
#include "support/TempDir.h"

namespace {

const std::string kSource = ORV_SOURCE_DIR;
const std::string kExtracts = kSource + "/../shared/data/osm";
constexpr int kTileSize = 512;

struct Position {
  double latitude = 0;
  double longitude = 0;
};

struct Tile {
  unsigned x = 0;
  unsigned y = 0;
  int zoom = 0;
};

Tile tileAt(const Position& p, int zoom) {
  const double n = std::ldexp(1.0, zoom);
  const double lat = p.latitude * M_PI / 180;
  return {static_cast<unsigned>((p.longitude + 180) / 360 * n),
          static_cast<unsigned>((1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * n),
          zoom};
}

// The package of Monaco, imported once for every test of the suite.
class MonacoPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string extractPath = kExtracts + "/monaco.osm.pbf";
    if (!base::files::exists(extractPath)) {
      skipReason_ = "no OpenStreetMap extract at " + extractPath;
      return;
    }
    gfx::Font::setFontTablePath(kSource + "/resources/fonts.json");
    citygen::Status status;
    const auto categories =
        citygen::OsmCategories::load(kSource + "/data/osm/categories.json", status);
    ASSERT_TRUE(categories) << status.error();
    const auto style = citygen::OsmStyle::load(kSource + "/data/osm/style.json", status);
    ASSERT_TRUE(style) << status.error();
    citygen::osm::Extract extract;
    status = citygen::osm::readExtract(extractPath, extract);
    ASSERT_TRUE(status.ok()) << status.error();
    dir_ = new orvtest::TempDir();
    citygen::OsmCityIdentity city;
    city.mapId = 9002;
    city.name = "Monaco";
    city.country = "MC";
    city.baseName = "monaco";
    report_ = new citygen::OsmImportReport();
    status =
        citygen::OsmCityBuilder(*categories, *style).build(extract, city, dir_->path(), report_);
    ASSERT_TRUE(status.ok()) << status.error();
  }

  static void TearDownTestSuite() {
    delete report_;
    report_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(report_) << "the import failed";
    ASSERT_TRUE(db_.open(report_->mapDatabasePath, base::OpenMode::ReadOnly));
  }

  // The position of the first place of that name and object type.
  std::optional<Position> place(const std::string& name, std::int64_t type) {
    auto row = db_.query(
        "select LATITUDE, LONGITUDE from mm_object where OBJECT_NAME = ? and obj_type = ?",
        {name, type});
    if (!row.next()) return std::nullopt;
    return Position{row.doubleValue("LATITUDE"), row.doubleValue("LONGITUDE")};
  }

  static inline std::string skipReason_;
  static inline orvtest::TempDir* dir_ = nullptr;
  static inline citygen::OsmImportReport* report_ = nullptr;
  base::Database db_;
};

TEST_F(MonacoPackage, BoundsHoldTheCasinoAndTheStation) {
  auto config = db_.query("select * from MAP_CONFIG");
  ASSERT_TRUE(config.next());
  const double north = config.doubleValue("CORD1_LATITUDE");
  const double west = config.doubleValue("CORD1_LONGITUDE");
  const double south = config.doubleValue("CORD2_LATITUDE");
  const double east = config.doubleValue("CORD2_LONGITUDE");
  const auto inside = [&](const Position& p) {
    return p.latitude > south && p.latitude < north && p.longitude > west && p.longitude < east;
  };
  // The casino as a sight, the station as a railway station.
  const auto casino = place("Casino de Monte Carlo", 1041);
  const auto station = place("Monaco - Monte Carlo", 6012);
  ASSERT_TRUE(casino) << "no Casino de Monte Carlo among the places";
  ASSERT_TRUE(station) << "no station Monaco - Monte Carlo among the places";
  EXPECT_TRUE(inside(*casino));
  EXPECT_TRUE(inside(*station));
  EXPECT_NEAR(casino->latitude, 43.7392, 0.001);
  EXPECT_NEAR(casino->longitude, 7.4280, 0.001);
  EXPECT_NEAR(station->latitude, 43.7382, 0.002);
  EXPECT_NEAR(station->longitude, 7.4196, 0.002);
  // The city itself, with its name in the content languages.
  auto city = db_.query("select OBJECT_NAME_EN from mm_object where obj_type = 20100");
  ASSERT_TRUE(city.next());
  EXPECT_EQ(city.textValue("OBJECT_NAME_EN"), "Monaco");
  EXPECT_GT(report_->seaRings, 0u) << "Monaco lies on the sea";
  EXPECT_GT(report_->hotels, 5u);
}

TEST_F(MonacoPackage, NamedStreetIsInTheBinaryMapAtZoom16) {
  const std::string street = "Boulevard Albert 1er";
  const auto where = place(street, 29011);
  ASSERT_TRUE(where) << "no street " << street << " among the places";
  const Tile tile = tileAt(*where, 16);

  orvane::orv_isBinaryMap = true;
  orvane::setMapSize(kTileSize, kTileSize);
  orvane::orvbin_featureset reader(report_->mapDatabasePath);
  const orvane::orvbin_header* header = reader.getMapHeader();
  ASSERT_TRUE(header);
  const orvane::orvbin_grid& grid = header->grids.front();
  const int ax = static_cast<int>(tile.x >> 3);
  const int ay = static_cast<int>(tile.y >> 3);
  const int index = (ax - grid.firstTileX) + (ay - grid.firstTileY) * grid.tilesPerRow;
  const orvrender::MercatorBox box = orvrender::tileBox(tile.x, tile.y, 16);
  const orvane::CoordTransformDouble transform(
      kTileSize, kTileSize,
      orvane::Envelope<double>(box.west * 100, box.south * 100, box.east * 100, box.north * 100));
  reader.setCoordTransform(&transform);
  ASSERT_TRUE(reader.initTile(index, 16, orvane::baseTileOriginX(ax), orvane::baseTileOriginY(ay),
                              orvane::orvrenderer_binmap::getBitMask(
                                  16, static_cast<int>(tile.x), static_cast<int>(tile.y), 13)));
  int named = 0;
  std::set<std::string> names;
  while (auto f = reader.next()) {
    const std::string* name = f->text(orvane::feature::NAME);
    if (!name) continue;
    names.insert(*name);
    if (*name == street && f->get_geometry() &&
        f->get_geometry()->type() == orvane::LINESTRING_TYPE) {
      ++named;
    }
  }
  EXPECT_GT(named, 0) << street << " is not read at zoom 16; " << names.size() << " names are";
}

TEST_F(MonacoPackage, TilesRenderAtZooms12To18) {
  orvrender::TileRenderer::resetForTesting();
  const auto styleDatabase = orvrender::styleDatabaseIn(report_->styleDirectory);
  ASSERT_TRUE(styleDatabase);
  orvrender::TileRenderer renderer(report_->mapDatabasePath, report_->styleDirectory, kTileSize);
  ASSERT_TRUE(renderer.open());

  auto config = db_.query("select * from MAP_CONFIG");
  ASSERT_TRUE(config.next());
  const Position northWest{config.doubleValue("CORD1_LATITUDE"),
                           config.doubleValue("CORD1_LONGITUDE")};
  const Position southEast{config.doubleValue("CORD2_LATITUDE"),
                           config.doubleValue("CORD2_LONGITUDE")};
  const auto casino = place("Casino de Monte Carlo", 1041);
  ASSERT_TRUE(casino);

  std::vector<Tile> tiles;
  for (int zoom = 12; zoom <= 18; ++zoom) {
    // The whole city up to zoom 15, then the three by three tiles around the casino.
    Tile from = tileAt(northWest, zoom);
    Tile to = tileAt(southEast, zoom);
    if (zoom >= 16) {
      const Tile centre = tileAt(*casino, zoom);
      from = {centre.x - 1, centre.y - 1, zoom};
      to = {centre.x + 1, centre.y + 1, zoom};
    }
    for (unsigned y = from.y; y <= to.y; ++y) {
      for (unsigned x = from.x; x <= to.x; ++x) tiles.push_back({x, y, zoom});
    }
  }
  const std::string out = orvtest::outputDirectory("osm_city_integration");
  for (const Tile& t : tiles) {
    const auto rendered = renderer.render(t.x, t.y, t.zoom);
    const std::string label =
        std::to_string(t.zoom) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y);
    EXPECT_EQ(rendered.result, RENDERER_DRAWN) << label;
    ASSERT_FALSE(rendered.image.isNull()) << label;
    EXPECT_EQ(rendered.image.width(), kTileSize) << label;
  }
  // The casino's tile at zoom 14 shows the sea beside the land.
  const Tile harbour = tileAt(*casino, 14);
  const auto rendered = renderer.render(harbour.x, harbour.y, 14);
  ASSERT_FALSE(rendered.image.isNull());
  gfx::writePngFile(rendered.image, out + "/monaco-14.png");
  std::set<std::uint32_t> colours;
  int sea = 0;
  for (int y = 0; y < kTileSize; y += 4) {
    for (int x = 0; x < kTileSize; x += 4) {
      const gfx::Rgba8 p = rendered.image.pixel(x, y);
      colours.insert((p.r << 16) | (p.g << 8) | p.b);
      if (p.r == 0xaa && p.g == 0xd3 && p.b == 0xdf) ++sea;
    }
  }
  EXPECT_GT(sea, 1000) << "no sea in the casino's tile; see " << out;
  EXPECT_GT(colours.size(), 50u) << "the casino's tile is nearly plain; see " << out;
}

}  // namespace
