/*
 * Builds small synthetic city maps and installs them where the map code looks for its data. A
 * TestMap gives an id, a file name and two corners; from these come a grid of streets and places,
 * a map configuration and one style shared by every map. installMaps drives the whole sequence:
 * style first, then for each map its two files and its entry in the local list. The style and the
 * features are tied by numeric ids, so both sides must be edited together.
 */
#include "mapview/TileTestCity.h"

#include <memory>
#include <optional>
#include <utility>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVTileGeometry.h"
#include "citygen/CityDescription.h"
#include "citygen/MapDatabaseWriter.h"
#include "citygen/OrvbinWriter.h"
#include "citygen/StyleDatabaseWriter.h"
#include "citygen/StyleSheetWriter.h"
#include "platform/base/Files.h"
#include "shell/ORVDocumentStorage.h"

namespace tiletest {
namespace {

constexpr const char* kStyleName = "orvane";
// Both spacings are steps in projected Mercator coordinates, not distances measured on the ground.
constexpr double kStreetSpacing = 400;  // metres
constexpr double kPlaceSpacing = 650;   // metres

citygen::grid::MercatorPoint mercator(const device::Coordinate& c) {
  const ORVMercatorPoint p = ORVTileGrid::mercatorFromCoordinate(c.latitude, c.longitude);
  return {p.easting, p.northing};
}

citygen::BinaryMapInput binaryMap(const TestMap& map) {
  const auto nw = mercator(map.northWest);
  const auto se = mercator(map.southEast);
  citygen::BinaryMapInput input;
  input.version = 32;
  input.coordinateUnit = 0.01f;
  input.minZoom = 10;
  input.maxZoom = 18;
  input.margin = 30;
  // Each entry maps a feature's ruleGroupId to ids from style(): group 1 to rule 1, group 2 to
  // rules 2 and 3, group 3 to rule 4. A street in group 2 thereby gets both its line and its name.
  input.ruleGroups = {{1, {1}}, {2, {2, 3}}, {3, {4}}};

  // Ids follow the order of the add calls and restart at 1 for each map, so they are unique only
  // within one map.
  std::int32_t fid = 1;
  auto add = [&](std::uint32_t group, std::uint8_t kind, std::optional<int> minZoom,
                 citygen::MapFeature::Type type, std::string name,
                 std::vector<std::vector<citygen::grid::MercatorPoint>> parts) {
    citygen::MapFeature feature;
    feature.fid = fid++;
    feature.ruleGroupId = group;
    feature.kind = kind;
    feature.minZoom = minZoom;
    feature.type = type;
    feature.name = std::move(name);
    feature.parts = std::move(parts);
    input.features.push_back(std::move(feature));
  };
  using Type = citygen::MapFeature::Type;

  if (map.landuse) {
    // The ring is inset by 5 on all sides and lists its four corners once, without repeating the
    // first.
    add(1, 0, std::nullopt, Type::Polygon, "Landuse " + std::to_string(map.mapId),
        {{{nw.x + 5, nw.y - 5}, {se.x - 5, nw.y - 5}, {se.x - 5, se.y + 5}, {nw.x + 5, se.y + 5}}});
  }
  // One counter serves both loops, so street names stay unique in a map. With a width of 1000, x
  // takes 200 and 600, giving Gasse 1 and 2, and the first crossing street is Strasse 3.
  int street = 0;
  for (double x = nw.x + kStreetSpacing / 2; x < se.x; x += kStreetSpacing) {
    add(2, 3, 12, Type::Line, "Gasse " + std::to_string(++street),
        {{{x, nw.y - 10}, {x + 40, (nw.y + se.y) / 2}, {x, se.y + 10}}});
  }
  // Northing grows to the north, so the walk starts at the south-east corner's y and climbs to the
  // north-west one's.
  for (double y = se.y + kStreetSpacing / 2; y < nw.y; y += kStreetSpacing) {
    add(2, 3, 12, Type::Line, "Strasse " + std::to_string(++street),
        {{{nw.x + 10, y}, {se.x - 10, y + 25}}});
  }
  int place = 0;
  for (double x = nw.x + kPlaceSpacing / 3; x < se.x; x += kPlaceSpacing) {
    for (double y = se.y + kPlaceSpacing / 3; y < nw.y; y += kPlaceSpacing) {
      add(3, 5, 14, Type::Point, "Cafe " + std::to_string(++place), {{{x, y}}});
    }
  }
  return input;
}

citygen::StyleDescription style() {
  citygen::StyleDescription style;
  style.metadata = citygen::StyleMetadata{16, {0.95, 0.94, 0.91}};
  // The 12.0 and 14.0 here equal the minZoom of the street and place features in binaryMap. The
  // last list in each rule holds symbolizer ids defined below.
  style.rules = {
      {1, std::nullopt, std::nullopt, 1, false, {10}},
      {2, 12.0, std::nullopt, 10, false, {11, 12}},
      {3, 15.0, std::nullopt, 30, false, {13}},
      {4, 14.0, std::nullopt, 20, false, {14, 15}},
  };
  citygen::StyleSymbolizer land;
  land.id = 10;
  land.type = 5;
  land.fillR = 0.86;
  land.fillG = 0.84;
  land.fillB = 0.8;
  land.fillOpacity = 1;
  citygen::StyleSymbolizer casing;
  casing.id = 11;
  casing.type = 1;
  casing.strokeR = casing.strokeG = casing.strokeB = 0.55;
  casing.strokeWidth = 5;
  casing.strokeLinecap = "round";
  casing.strokeLinejoin = "round";
  // Copying keeps the type and the round caps and joins. A width of 3 over the casing's 5 leaves 1
  // of the darker stroke on each side.
  citygen::StyleSymbolizer road = casing;
  road.id = 12;
  road.strokeR = road.strokeG = road.strokeB = 1;
  road.strokeWidth = 3;
  citygen::StyleSymbolizer streetName;
  streetName.id = 13;
  streetName.type = 7;
  streetName.textName = "name";
  streetName.faceName = "N";
  streetName.fontSize = 11;
  streetName.fillR = streetName.fillG = streetName.fillB = 0.2;
  streetName.haloRadius = 1;
  streetName.placement = "line";
  streetName.spacing = 200;
  streetName.minDistance = 20;
  citygen::StyleSymbolizer icon;
  icon.id = 14;
  icon.type = 2;
  // Must equal the name of the entry in style.icons below, which describes the picture.
  icon.filename = "poi.png";
  citygen::StyleSymbolizer placeName;
  placeName.id = 15;
  placeName.type = 7;
  placeName.textName = "name";
  placeName.faceName = "B";
  placeName.fontSize = 10;
  placeName.fillR = 0.35;
  placeName.fillG = placeName.fillB = 0.1;
  placeName.haloRadius = 1.5;
  placeName.dy = 9;
  placeName.minDistance = 10;
  style.symbolizers = {land, casing, road, streetName, icon, placeName};
  style.icons = {
      {"poi.png", 12, 12, citygen::StyleIcon::Shape::Circle, {196, 40, 40, 255}, {1, 2, 3}}};
  return style;
}

citygen::MapConfig mapConfig(const TestMap& map) {
  citygen::MapConfig config;
  const device::Coordinate centre = centreOf(map);
  config.center = {centre.latitude, centre.longitude};
  config.northWest = {map.northWest.latitude, map.northWest.longitude};
  config.southEast = {map.southEast.latitude, map.southEast.longitude};
  config.minZoom = 10;
  config.maxZoom = 18;
  // Name and creation time 0 must match what writeStyle passes to effectiveTimeStamp, since the
  // style directory name is built from them.
  config.stylesheetName = kStyleName;
  config.stylesheetCreatedAt = 0;
  return config;
}

}  // namespace

TestMap viennaWest() {
  return {1, "vienna_west", {48.235, 16.330}, {48.180, 16.390}, 44};
}

TestMap viennaEast() {
  return {2, "vienna_east", {48.225, 16.365}, {48.170, 16.425}, 44};
}

// Lies apart from both Vienna maps. With landuse off no polygon is added, so the first street
// takes fid 1.
TestMap grazBare() {
  TestMap map{3, "graz_bare", {47.090, 15.400}, {47.050, 15.460}, 44};
  map.landuse = false;
  return map;
}

// Averages degrees, not Mercator values: viennaWest gives 48.2075, 16.360.
device::Coordinate centreOf(const TestMap& map) {
  return {(map.northWest.latitude + map.southEast.latitude) / 2,
          (map.northWest.longitude + map.southEast.longitude) / 2};
}

// Middle of the area shared by viennaWest and viennaEast: latitudes 48.180 to 48.225 and
// longitudes 16.365 to 16.390. Recompute it when either map's corners change.
device::Coordinate overlapCentre() {
  return {48.2025, 16.3775};
}

TileXYZ tileAt(const device::Coordinate& coordinate, int zoom) {
  const ORVTileCoord tile = ORVTileGrid::pointToTile(
      ORVTileGrid::mercatorFromCoordinate(coordinate.latitude, coordinate.longitude), zoom);
  return {tile.x, tile.y, tile.zoom};
}

// Both files share one base path and differ only in extension. If the second write fails, the
// first file stays on disk.
citygen::Status writeMapFiles(const std::string& mapsDirectory, const TestMap& map) {
  const std::string base = base::files::join(mapsDirectory, map.baseName);
  citygen::Status status = citygen::MapDatabaseWriter::write(base + ".orvdb", mapConfig(map));
  if (!status.ok()) return status;
  return citygen::OrvbinWriter::write(base + ".orvbin", binaryMap(map));
}

citygen::Status writeStyle(const std::string& mapsDirectory) {
  const std::string directory = base::files::join(
      mapsDirectory, citygen::StyleSheetWriter::directoryName(
                         kStyleName, citygen::StyleSheetWriter::effectiveTimeStamp(kStyleName, 0)));
  return citygen::StyleDatabaseWriter::write(directory, kStyleName, style());
}

// Stops at the first failure and undoes nothing, so maps handled earlier stay written and
// registered. An empty vector still writes the style and opens the list.
citygen::Status installMaps(const std::vector<TestMap>& maps) {
  const std::string mapsDirectory = ORVMap::mapsDirectoryPath();
  citygen::Status status = writeStyle(mapsDirectory);
  if (!status.ok()) return status;
  const std::string listPath =
      base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
  if (!ORVMapsList::initDB(listPath)) {
    return citygen::Status::failure("the local maps list does not open at " + listPath);
  }
  // Files are written before the map is registered, so a failed write never leaves a new list
  // entry pointing at them.
  for (const TestMap& testMap : maps) {
    status = writeMapFiles(mapsDirectory, testMap);
    if (!status.ok()) return status;
    auto map = std::make_shared<ORVMap>();
    map->setMapId(testMap.mapId);
    map->setFileName(testMap.baseName + ".orvdb");
    map->setVersion(testMap.version);
    map->setName(testMap.baseName);
    map->setName_localized(testMap.baseName);
    map->setCountry(std::string("AT"));
    if (!ORVMapsList::saveToLocaleMaps(*map)) {
      return citygen::Status::failure("map " + std::to_string(testMap.mapId) + " not registered");
    }
  }
  // Reached only after every map succeeded; the pool gets the same list path that was filled
  // above.
  ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(listPath);
  return {};
}

}  // namespace tiletest
