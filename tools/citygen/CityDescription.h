#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "citygen/FeaturedRatings.h"
#include "citygen/Status.h"

// The readable description of one city package, "city.json":
//
//   {
//     "mapId": 4201,                      catalogue id of the map (integer)
//     "name": "Vienna",                   English name
//     "country": "AT",                    catalogue country id
//     "version": 44,                      map data version (integer)
//     "baseName": "vienna",               base name of every file of the package
//                                         (letters, digits, "_" and "-")
//     "addon": true,                      write "<base>.orvdbAddon" (optional, false)
//     "mapConfig": {                      the one MAP_CONFIG row of "<base>.orvdb"
//       "center":    {"latitude": 48.2083, "longitude": 16.3731},
//       "northWest": {"latitude": 48.33,   "longitude": 16.18},
//       "southEast": {"latitude": 48.12,   "longitude": 16.58},
//       "minZoom": 10, "maxZoom": 18,
//       "stylesheetName": "orvane",       optional; also names the style-sheet
//       "stylesheetCreatedAt": 0          directory written beside the map
//     },
//     "featuredRatings": {...}            optional: ratings of featured users
//   }                                     (FeaturedRatings.h)
//
// Coordinates are WGS84 degrees. Unknown keys are ignored, so later writers
// can add their own sections.
namespace citygen {

struct Coordinate {
  double latitude = 0;
  double longitude = 0;
};

// One MAP_CONFIG row. The style columns are written only when
// `styleColumns` is set (older maps lack them).
struct MapConfig {
  Coordinate center;
  Coordinate northWest;  // CORD1_LATITUDE, CORD1_LONGITUDE
  Coordinate southEast;  // CORD2_LATITUDE, CORD2_LONGITUDE
  double minZoom = 0;
  double maxZoom = 0;
  bool styleColumns = true;
  std::optional<std::string> stylesheetName;
  std::optional<std::int64_t> stylesheetCreatedAt;
};

struct CityDescription {
  std::int64_t mapId = 0;
  std::string name;
  std::string country;
  std::int64_t version = 0;
  std::string baseName;
  bool addon = false;
  MapConfig mapConfig;
  std::optional<FeaturedRatings> featuredRatings;

  // "<baseName>.orvdb", the map database's file name.
  std::string mapDatabaseFileName() const { return baseName + ".orvdb"; }
};

// Reads and checks a description; `status` tells what is wrong and where.
std::optional<CityDescription> parseCityDescription(const std::string& jsonText, Status& status);
std::optional<CityDescription> loadCityDescription(const std::string& path, Status& status);

// Letters, digits, "_" and "-" only: what the program accepts as a base name
// or a style-sheet name.
bool isPlainName(const std::string& name);

}  // namespace citygen
