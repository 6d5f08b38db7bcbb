/*
 * Builds a small town package from OSM XML text and reads a binary map back as plain records that
 * tests can compare. buildTown writes the XML to the town's temporary directory, parses it and
 * runs the city builder with the shared categories and style, leaving the outcome in town.status.
 * The readers walk the base tiles of the map's first grid and copy out each feature.
 */
#include "integration/OsmTownSupport.h"

#include <gtest/gtest.h>

#include "citygen/OsmExtract.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/renderer_globals.h"
#include "support/BuildPaths.h"

namespace osmtest {

namespace {
const std::string kSource = ORV_SOURCE_DIR;
}

// Loaded on the first call and kept for the process. A failed load is recorded as a failure only
// in the test that called first; later callers get the default-constructed object without a
// message.
const citygen::OsmCategories& categories() {
  static const citygen::OsmCategories loaded = [] {
    citygen::Status status;
    auto c = citygen::OsmCategories::load(kSource + "/data/osm/categories.json", status);
    EXPECT_TRUE(c) << status.error();
    return c ? std::move(*c) : citygen::OsmCategories();
  }();
  return loaded;
}

const citygen::OsmStyle& style() {
  static const citygen::OsmStyle loaded = [] {
    citygen::Status status;
    auto s = citygen::OsmStyle::load(kSource + "/data/osm/style.json", status);
    EXPECT_TRUE(s) << status.error();
    return s ? std::move(*s) : citygen::OsmStyle();
  }();
  return loaded;
}

std::vector<DrawnFeature> readBinaryMapInOrder(const std::string& binaryMapPath) {
  orvane::orv_isBinaryMap = true;
  orvane::setMapSize(4096, 4096);
  orvane::orvbin_featureset reader(binaryMapPath);
  std::vector<DrawnFeature> features;
  const orvane::orvbin_header* header = reader.getMapHeader();
  EXPECT_TRUE(header);
  // A gtest ASSERT needs a void function, so a missing header is reported by EXPECT and ends in an
  // empty list.
  if (!header) return features;
  const orvane::orvbin_grid& g = header->grids.front();
  for (int index = 0; index <= g.lastTileIndex; ++index) {
    // Tile indices run row by row: with 4 tiles per row, index 6 is column 2, row 1.
    const std::int32_t ox = orvane::baseTileOriginX(g.firstTileX + index % g.tilesPerRow);
    const std::int32_t oy = orvane::baseTileOriginY(g.firstTileY + index / g.tilesPerRow);
    const double side = orvane::kBaseTileSide * 100;
    const orvane::CoordTransformDouble transform(
        4096, 4096, orvane::Envelope<double>(ox, oy, ox + side, oy + side));
    reader.setCoordTransform(&transform);
    if (!reader.initTile(index, 18, ox, oy, 0xFFFF)) continue;
    while (auto f = reader.next()) {
      DrawnFeature d;
      d.fid = f->fid();
      d.ruleGroup = f->ruleGroupId();
      d.kind = f->kind();
      if (const std::string* name = f->text(orvane::feature::NAME)) d.name = *name;
      if (orvane::geometry* geometry = f->get_geometry()) {
        d.type = geometry->type();
        if (d.type != orvane::POINT_TYPE) {
          geometry->rewind(0);
          double x = 0;
          // Command 1 starts a new subpath and 0 ends the geometry, so an outline with one hole
          // counts 2. Points keep 0.
          double y = 0;
          while (unsigned command = geometry->vertex(x, y)) d.rings += command == 1 ? 1 : 0;
        }
      }
      features.push_back(std::move(d));
    }
  }
  return features;
}

std::map<std::uint32_t, DrawnFeature> readBinaryMap(const std::string& binaryMapPath) {
  std::map<std::uint32_t, DrawnFeature> byFid;
  // A fid met in several tiles keeps its last copy here, while the ordered list holds them all.
  for (DrawnFeature& f : readBinaryMapInOrder(binaryMapPath)) byFid[f.fid] = std::move(f);
  return byFid;
}

void buildTown(const std::string& osmXml, Town& town) {
  gfx::Font::setFontTablePath(kSource + "/resources/fonts.json");
  const std::string extractPath = town.dir.file("town.osm");
  if (!base::files::writeFileAtomically(extractPath, osmXml)) {
    town.status = citygen::Status::failure("cannot write " + extractPath);
    return;
  }
  citygen::osm::Extract extract;
  town.status = citygen::osm::readExtract(extractPath, extract);
  if (!town.status.ok()) return;
  // Set only once the extract is read, so check town.status before using the paths.
  town.maps = town.dir.file("maps");
  citygen::OsmCityIdentity city;
  city.mapId = 78;
  city.name = "Town";
  city.country = "AT";
  // Must match the file names in Town::mapDatabase and Town::binaryMap.
  city.baseName = "town";
  town.status =
      citygen::OsmCityBuilder(categories(), style()).build(extract, city, town.maps, &town.report);
}

}  // namespace osmtest
