#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "citygen/OsmCategories.h"
#include "citygen/OsmCityBuilder.h"
#include "citygen/OsmStyle.h"
#include "citygen/Status.h"
#include "support/TempDir.h"

// What the importer tests share: the categories and style of data/osm, the
// features of a written binary map, and a package built from a small
// hand-written OpenStreetMap XML town.
namespace osmtest {

const citygen::OsmCategories& categories();
const citygen::OsmStyle& style();

struct DrawnFeature {
  std::uint32_t fid = 0;
  std::uint32_t ruleGroup = 0;
  std::int32_t kind = 0;
  int type = 0;
  int rings = 0;
  std::string name;
};

// Every feature of the binary map as drawn at zoom 18 over whole base tiles,
// by fid.
std::map<std::uint32_t, DrawnFeature> readBinaryMap(const std::string& binaryMapPath);
// The same in the order the renderer reads them, the first base tile first.
std::vector<DrawnFeature> readBinaryMapInOrder(const std::string& binaryMapPath);

// A package built from an OSM XML text into a temporary maps directory, with
// the base name "town" and the data/osm categories and style.
struct Town {
  orvtest::TempDir dir;
  citygen::Status status;
  citygen::OsmImportReport report;
  std::string maps;

  std::string mapDatabase() const { return maps + "/town.orvdb"; }
  std::string binaryMap() const { return maps + "/town.orvbin"; }
};
void buildTown(const std::string& osmXml, Town& town);

}  // namespace osmtest
