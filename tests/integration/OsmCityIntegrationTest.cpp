// A real city, end to end: citygen imports the OpenStreetMap extract of
// Monaco from ../shared/data/osm/, the renderer draws its tiles at zooms 12
// to 18, and a few known facts of the city are found in the package. Skipped,
// with the reason, when the extracts are not there.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/ORVMapDemo.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmCityBuilder.h"
#include "citygen/OsmExtract.h"
#include "citygen/OsmStyle.h"
#include "integration/OsmTownSupport.h"
#include "mapview/TileTestSupport.h"
#include "orvane-render/TileRendering.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/orvrenderer_binmap.h"
#include "renderer/renderer_entry.h"
#include "renderer/renderer_globals.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"

namespace {

const std::string kSource = ORV_SOURCE_DIR;
// Built from kSource, so it has to stay below it: objects at namespace scope in one file are
// initialised in the order of their definitions.
const std::string kExtracts = kSource + "/../shared/data/osm";
// The sample counts and thresholds of the picture checks below rest on this size, so changing it
// means working them out again.
constexpr int kTileSize = 512;

struct Position {
  double latitude = 0;
  double longitude = 0;
};

// Column and row in the web map's tile grid at one zoom: x grows eastwards from 180° west, y grows
// southwards from the northern edge.
struct Tile {
  unsigned x = 0;
  unsigned y = 0;
  int zoom = 0;
};

// The usual Web Mercator formula with 2^zoom tiles a side; the casts cut off the fraction. The
// casino at 43.7392, 7.4280 gives 2132.51 and 1493.50 at zoom 12, so tile 2132/1493. The position
// has to lie inside the Mercator square, since a negative result does not fit an unsigned number.
Tile tileAt(const Position& p, int zoom) {
  const double n = std::ldexp(1.0, zoom);
  const double lat = p.latitude * M_PI / 180;
  return {static_cast<unsigned>((p.longitude + 180) / 360 * n),
          static_cast<unsigned>((1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * n),
          zoom};
}

// The package of Monaco, imported once for every test of the suite.
class MonacoPackage : public ::testing::Test {
 public:
  // Deleting a null pointer does nothing, so this also works when the import was skipped, and the
  // reset pointers allow a second call.
  static void removePackage() {
    delete report_;
    report_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }

 protected:
  // Imports once for the whole program; both suites read the same package.
  static void SetUpTestSuite() {
    // Google Test calls this once for MonacoPackage and again for MonacoInstalled, which inherits
    // it. The static members are the same for both, so the second call finds the report or the
    // skip reason and leaves.
    if (report_ || !skipReason_.empty()) return;
    const std::string extractPath = kExtracts + "/monaco.osm.pbf";
    if (!base::files::exists(extractPath)) {
      // Only the reason is noted here; SetUp then skips each test with it.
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
    ASSERT_TRUE(style->seaClass());
    // The style is gone when this function returns, so the sea's rule group is kept for the tests
    // that look for the sea among the features read back.
    seaRuleGroup_ = style->seaClass()->ruleGroup;
    citygen::osm::Extract extract;
    status = citygen::osm::readExtract(extractPath, extract);
    ASSERT_TRUE(status.ok()) << status.error();
    // Both directory helpers go through dir_, so it has to exist before the first of them is
    // called.
    dir_ = new orvtest::TempDir();
    ASSERT_TRUE(base::files::createDirectories(resourcesDirectory()));
    // The package lies in the maps directory of a storage directory, beside an
    // application package with the category database.
    ASSERT_TRUE(categories->writeDatabase(resourcesDirectory() + "/category_names.sqlite").ok());
    ASSERT_TRUE(base::files::writeFileAtomically(
        resourcesDirectory() + "/Info.json",
        R"({"CFBundleIdentifier": "com.orvane.citymaps", "CFBundleDisplayName": "Orvane",
            "CFBundleName": "Orvane", "CFBundleShortVersionString": "1.0"})"));
    citygen::OsmCityIdentity city;
    // The id and the base name come back in MonacoInstalled, which installs monaco.orvdb as map
    // 9002; change them together.
    city.mapId = 9002;
    city.name = "Monaco";
    city.country = "MC";
    city.baseName = "monaco";
    // The builder fills this report, and the tests take the paths of the map database and the
    // style directory from it.
    report_ = new citygen::OsmImportReport();
    status = citygen::OsmCityBuilder(*categories, *style)
                 .build(extract, city, storageDirectory() + "/Documents", report_);
    ASSERT_TRUE(status.ok()) << status.error();
  }

  void SetUp() override {
    // GTEST_SKIP returns from this function, so the null report_ and the database are not touched
    // when there is no extract.
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(report_) << "the import failed";
    // Each test opens its own connection, read-only because all tests share the one imported
    // package.
    ASSERT_TRUE(db_.open(report_->mapDatabasePath, base::OpenMode::ReadOnly));
  }

  // Both helpers dereference dir_, so they may be called only once the import has created it.
  static std::string storageDirectory() { return dir_->file("storage"); }
  static std::string resourcesDirectory() { return dir_->file("resources"); }

  // The position of the first place of that name and object type.
  std::optional<Position> place(const std::string& name, std::int64_t type) {
    // The query asks for no order, so among several places of the same name and type it is the
    // database that decides which comes first. The type keeps apart different kinds of object that
    // share a name.
    auto row = db_.query(
        "select LATITUDE, LONGITUDE from mm_object where OBJECT_NAME = ? and obj_type = ?",
        {name, type});
    if (!row.next()) return std::nullopt;
    return Position{row.doubleValue("LATITUDE"), row.doubleValue("LONGITUDE")};
  }

  // Stays empty unless the extract was looked for and not found.
  static inline std::string skipReason_;
  static inline orvtest::TempDir* dir_ = nullptr;
  static inline citygen::OsmImportReport* report_ = nullptr;
  static inline std::uint32_t seaRuleGroup_ = 0;
  base::Database db_;
};

// Removes the package once every suite has read it.
class PackageRemoval : public ::testing::Environment {
 public:
  // A global environment is torn down after the last suite. Removing the package in
  // TearDownTestSuite instead would take it away after the first suite, while the next still needs
  // it.
  void TearDown() override { MonacoPackage::removePackage(); }
};
// The initialiser registers the environment before main starts the tests. Google Test takes
// ownership of the object, so nothing here deletes it.
const ::testing::Environment* const kPackageRemoval =
    ::testing::AddGlobalTestEnvironment(new PackageRemoval);

TEST_F(MonacoPackage, BoundsHoldTheCasinoAndTheStation) {
  auto config = db_.query("select * from MAP_CONFIG");
  ASSERT_TRUE(config.next());
  // CORD1 is the north-west corner of the map and CORD2 the south-east one; the tile ranges of
  // TilesRenderAtZooms12To18 rely on the same order.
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
  // A thousandth of a degree of latitude is about 111 m; the station is allowed twice that.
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

  // This flag and the map size are set outside the reader, before it is made; seaWinding does the
  // same, so no test depends on what another left behind.
  orvane::orv_isBinaryMap = true;
  orvane::setMapSize(kTileSize, kTileSize);
  orvane::orvbin_featureset reader(report_->mapDatabasePath);
  const orvane::orvbin_header* header = reader.getMapHeader();
  ASSERT_TRUE(header);
  const orvane::orvbin_grid& grid = header->grids.front();
  // The binary map is stored in base tiles of zoom 13. Three zooms lie between 13 and 16, so a
  // base tile spans 8 by 8 of these tiles, and shifting by 3 divides by 8: column 34120 at zoom 16
  // lies in base column 4265.
  const int ax = static_cast<int>(tile.x >> 3);
  const int ay = static_cast<int>(tile.y >> 3);
  // Base tiles are numbered row by row from the grid's first tile. With 3 tiles a row, the tile
  // one column right of and one row below the first has index 1 + 1 * 3 = 4.
  const int index = (ax - grid.firstTileX) + (ay - grid.firstTileY) * grid.tilesPerRow;
  const orvrender::MercatorBox box = orvrender::tileBox(tile.x, tile.y, 16);
  // tileBox gives Mercator metres while the binary map counts in centimetres, hence the factor
  // 100. The transform is handed to the reader by pointer, so it has to live as long as features
  // are read.
  const orvane::CoordTransformDouble transform(
      kTileSize, kTileSize,
      orvane::Envelope<double>(box.west * 100, box.south * 100, box.east * 100, box.north * 100));
  reader.setCoordTransform(&transform);
  // Index and origin belong to the zoom 13 base tile, but the mask is worked out from the zoom 16
  // tile's own column and row; the two sets of numbers must not be mixed.
  ASSERT_TRUE(reader.initTile(index, 16, orvane::baseTileOriginX(ax), orvane::baseTileOriginY(ay),
                              orvane::orvrenderer_binmap::getBitMask(
                                  16, static_cast<int>(tile.x), static_cast<int>(tile.y), 13)));
  int named = 0;
  std::set<std::string> names;
  while (auto f = reader.next()) {
    const std::string* name = f->text(orvane::feature::NAME);
    if (!name) continue;
    // Collected only so that a failure can tell a tile without any names from one that lacks just
    // this street.
    names.insert(*name);
    // Only a line counts as the street; the same name on another kind of geometry does not.
    if (*name == street && f->get_geometry() &&
        f->get_geometry()->type() == orvane::LINESTRING_TYPE) {
      ++named;
    }
  }
  EXPECT_GT(named, 0) << street << " is not read at zoom 16; " << names.size() << " names are";
}

// The winding number of the sea polygon of the binary map around a place, in
// the pixels of its base tile drawn at zoom 13: what the sea's non-zero fill
// paints there.
int seaWinding(const std::string& mapDatabasePath, std::uint32_t seaGroup, const Position& p) {
  orvane::orv_isBinaryMap = true;
  orvane::setMapSize(kTileSize, kTileSize);
  orvane::orvbin_featureset reader(mapDatabasePath);
  const orvane::orvbin_header* header = reader.getMapHeader();
  if (!header) return -1000;
  const orvane::orvbin_grid& grid = header->grids.front();
  // At zoom 13 the tile is itself a base tile, so its column and row go into the index without the
  // shift needed at zoom 16.
  const Tile tile = tileAt(p, 13);
  const int index = (static_cast<int>(tile.x) - grid.firstTileX) +
                    (static_cast<int>(tile.y) - grid.firstTileY) * grid.tilesPerRow;
  const orvrender::MercatorBox box = orvrender::tileBox(tile.x, tile.y, 13);
  const orvane::CoordTransformDouble transform(
      kTileSize, kTileSize,
      orvane::Envelope<double>(box.west * 100, box.south * 100, box.east * 100, box.north * 100));
  reader.setCoordTransform(&transform);
  if (!reader.initTile(index, 13, orvane::baseTileOriginX(static_cast<int>(tile.x)),
                       orvane::baseTileOriginY(static_cast<int>(tile.y)), 0)) {
    return -1000;
  }
  // The place in the same pixels.
  double px = (p.longitude * M_PI / 180 * 6378137.0 - box.west) / (box.east - box.west) * kTileSize;
  const double lat = p.latitude * M_PI / 180;
  const double northing = 6378137.0 * std::log(std::tan(M_PI / 4 + lat / 2));
  // Pixel rows grow southwards while northing grows northwards, so the distance is taken from the
  // box's north edge. This stays in metres, like the box, and needs no factor 100.
  double py = (box.north - northing) / (box.north - box.south) * kTileSize;
  while (auto f = reader.next()) {
    // The first feature of the sea's rule group that has a geometry decides the answer, as the
    // loop returns after it.
    if (f->ruleGroupId() != seaGroup || !f->get_geometry()) continue;
    orvane::geometry* g = f->get_geometry();
    std::vector<std::vector<std::pair<double, double>>> rings;
    g->rewind(0);
    double x = 0;
    double y = 0;
    while (unsigned command = g->vertex(x, y)) {
      // Command 1 starts a new ring, and 0 ends the outline. The first vertex has to carry command
      // 1, because the next line needs a ring to add to.
      if (command == 1) rings.emplace_back();
      rings.back().emplace_back(x, y);
    }
    int total = 0;
    for (const auto& ring : rings) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto [ax, ay] = ring[i];
        // The modulo closes the ring from its last point to its first. If the ring already repeats
        // its first point, that edge has no length and counts for nothing.
        const auto [bx, by] = ring[(i + 1) % ring.size()];
        const double cross = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
        // An edge passing the place's row towards larger y adds one, an edge going back takes one
        // away, each only on one side of the place. For the square (0,0), (10,0), (10,10), (0,10)
        // and the place (5,5), the edge at x = 10 has cross = 50 and adds one, the edge at x = 0
        // adds nothing: total 1. Run the other way round it gives -1, so a ring inside another
        // with the opposite direction cancels to 0. Testing <= at one end and > at the other
        // counts a corner exactly on the row once.
        if (ay <= py && by > py && cross > 0) ++total;
        if (ay > py && by <= py && cross < 0) --total;
      }
    }
    return total;
  }
  // A base tile without any sea feature is dry everywhere.
  return 0;
}

TEST_F(MonacoPackage, SeaLiesOnlyOffTheCoast) {
  // The coast of the extract stops inside its box, at the borders with France;
  // the sea made from it still covers no place on land.
  for (const auto& [name, type] :
       std::vector<std::pair<std::string, std::int64_t>>{{"Monaco", 20100},
                                                         {"Monaco - Monte Carlo", 6012},
                                                         {"Casino de Monte Carlo", 1041},
                                                         {"Boulevard Albert 1er", 29011}}) {
    const auto where = place(name, type);
    ASSERT_TRUE(where) << name;
    EXPECT_EQ(seaWinding(report_->mapDatabasePath, seaRuleGroup_, *where), 0) << name;
  }
  // Open water off Monte-Carlo and off Fontvieille.
  for (const Position& water : {Position{43.735, 7.440}, Position{43.726, 7.425}}) {
    // Either sign means sea, since the non-zero fill does not care which way the rings run.
    EXPECT_NE(seaWinding(report_->mapDatabasePath, seaRuleGroup_, water), 0)
        << water.latitude << ", " << water.longitude;
  }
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
    // Each zoom has four times the tiles of the one before, so from 16 on only nine are drawn per
    // zoom. Both corners of the range are included, and north-west comes first because tile rows
    // grow southwards.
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
    // A wrong result or width is noted and the loop goes on to the other tiles; a missing picture
    // ends the test.
    ASSERT_FALSE(rendered.image.isNull()) << label;
    EXPECT_EQ(rendered.image.width(), kTileSize) << label;
  }
  // The casino's tile at zoom 14 shows the sea beside the land.
  const Tile harbour = tileAt(*casino, 14);
  const auto rendered = renderer.render(harbour.x, harbour.y, 14);
  ASSERT_FALSE(rendered.image.isNull());
  // Written before the checks, so the picture is there to look at when they fail.
  gfx::writePngFile(rendered.image, out + "/monaco-14.png");
  std::set<std::uint32_t> colours;
  int sea = 0;
  // Every fourth pixel each way makes 128 by 128, or 16384 samples; more than 1000 of them, about
  // 6 %, have to be sea.
  for (int y = 0; y < kTileSize; y += 4) {
    for (int x = 0; x < kTileSize; x += 4) {
      const gfx::Rgba8 p = rendered.image.pixel(x, y);
      colours.insert((p.r << 16) | (p.g << 8) | p.b);
      // The colour has to match exactly, so pixels blended along the shore are not counted, and a
      // new sea colour in the style needs a change here.
      if (p.r == 0xaa && p.g == 0xd3 && p.b == 0xdf) ++sea;
    }
  }
  EXPECT_GT(sea, 1000) << "no sea in the casino's tile; see " << out;
  EXPECT_GT(colours.size(), 50u) << "the casino's tile is nearly plain; see " << out;
}

// The road of make run: the package installed through the local maps list as
// the active map, its tiles served by the tile source.
class MonacoInstalled : public MonacoPackage {
 protected:
  void SetUp() override {
    MonacoPackage::SetUp();
    // The skip in the base class returns only from its own SetUp. Without this line the code would
    // go on and dereference dir_, which is null when there was no extract.
    if (IsSkipped()) return;
    tiletest::resetTileRoadState();
    tiletest::configureShellForTiles(storageDirectory(), resourcesDirectory(),
                                     dir_->file("defaults.json"));
  }

  // Runs after a skipped test too. Resetting before and after keeps the shared state of this test
  // from reaching others, and theirs from reaching it.
  void TearDown() override { tiletest::resetTileRoadState(); }
};

TEST_F(MonacoInstalled, IsTheActiveMapAndDrawsThroughTheTileSource) {
  const base::Status installed =
      orvapp::installActiveMap({"monaco.orvdb", 9002, "Monaco", "MC", 44});
  ASSERT_TRUE(installed.ok()) << installed.error();
  const auto active = ORVMapsList::getActiveMap();
  ASSERT_TRUE(active) << "the maps list gives no active map back";
  EXPECT_EQ(active->mapId(), 9002);
  EXPECT_TRUE(active->existStyleSheetLocally());
  // The pool is asked as well as the maps list: both have to name the same map.
  ASSERT_TRUE(ORVMapDatabasePool::sharedInstance()->activeMap());
  EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->activeMap()->mapId(), 9002);

  const std::string out = orvtest::outputDirectory("osm_city_integration");
  // The zoom in this list gives the picture its name, monaco-16.png, which is read back below. The
  // mosaic is three tiles by three, 1536 pixels a side.
  const base::Status written = orvapp::writeMosaics(out, {16}, "© OpenStreetMap contributors");
  ASSERT_TRUE(written.ok()) << written.error();
  const auto header = gfx::readPngHeaderFromFile(out + "/monaco-16.png");
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header.width, 3u * kTileSize);
  EXPECT_EQ(header.height, 3u * kTileSize);
  // The centre tile shows the map, not the grey beside it (a drawn feature
  // may share that grey in a pixel or two).
  const gfx::Image mosaic = gfx::readImageFile(out + "/monaco-16.png");
  ASSERT_FALSE(mosaic.isNull());
  int grey = 0;
  // The centre tile covers pixels 512 to 1023 both ways; every eighth pixel gives 64 by 64, the
  // 4096 samples named in the message.
  for (int y = kTileSize; y < 2 * kTileSize; y += 8) {
    for (int x = kTileSize; x < 2 * kTileSize; x += 8) {
      const gfx::Rgba8 p = mosaic.pixel(x, y);
      if (p.r == 85 && p.g == 85 && p.b == 85) ++grey;
    }
  }
  EXPECT_LT(grey, 8) << "of 4096 samples; see " << out << "/monaco-16.png";
}

// The mosaics of make run centre on the densest part of a map, not on the
// middle of its box.
TEST(MapDemo, MosaicsCentreOnTheDensestPartOfTheMap) {
  std::string body;
  // One café in the north-west, a cluster of six in the south-east.
  body += R"(<node id="1" lat="47.148" lon="9.511"><tag k="amenity" v="cafe"/>)"
          R"(<tag k="name" v="Einsam"/></node>)";
  // The cluster is a small grid: i % 3 gives the latitudes 47.1340, 47.1344 and 47.1348, i / 3 the
  // longitudes 9.5260 and 9.5264. Its middle is 47.1344, 9.5262, the centre expected below.
  for (int i = 0; i < 6; ++i) {
    body += "<node id=\"" + std::to_string(10 + i) + "\" lat=\"" +
            std::to_string(47.1340 + 0.0004 * (i % 3)) + "\" lon=\"" +
            std::to_string(9.5260 + 0.0004 * (i / 3)) +
            "\"><tag k=\"amenity\" v=\"cafe\"/><tag k=\"name\" v=\"Café " + std::to_string(i) +
            "\"/></node>";
  }
  osmtest::Town town;
  osmtest::buildTown(
      std::string("<?xml version=\"1.0\"?>\n<osm version=\"0.6\">\n") +
          R"(<bounds minlat="47.130" minlon="9.510" maxlat="47.150" maxlon="9.530"/>)" + body +
          "</osm>\n",
      town);
  ASSERT_TRUE(town.status.ok()) << town.status.error();
  const device::Coordinate middle{47.14, 9.52};
  const device::Coordinate centre = orvapp::densestPart(town.mapDatabase(), middle);
  // The tolerance rules out the wrong answers: the box's middle is 0.0056° too far north, and the
  // plain average of all seven cafés, about 47.1363, is still 0.0019° off.
  EXPECT_NEAR(centre.latitude, 47.1344, 1e-3);
  EXPECT_NEAR(centre.longitude, 9.5262, 1e-3);
  // With no database at that path, the fallback position comes back unchanged, so the exact
  // comparison holds.
  EXPECT_EQ(orvapp::densestPart(town.dir.file("missing.orvdb"), middle).latitude, 47.14);
}

}  // namespace
