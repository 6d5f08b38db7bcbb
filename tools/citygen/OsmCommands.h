#pragma once

#include <optional>
#include <string>

#include "citygen/Status.h"

namespace base {
class CommandLine;
}

// The citygen command that builds a city package from OpenStreetMap data
// (OsmCityBuilder.h):
//   citygen osm --in EXTRACT.osm.pbf --out MAPS_DIR --name NAME --base BASE
//               --map-id N --country CC [--version N]
//               --categories CATEGORIES.json --style STYLE.json [--category-db FILE]
//               [--fonts FONTS.json] [--wikipedia LIST.json] [--hotels TABLE.json]
//               [--ratings RATINGS.json]
//       the package into MAPS_DIR and the category database (by default
//       MAPS_DIR/category_names.sqlite); the font table names the fonts of the
//       icons (by default the application package's); the Wikipedia list
//       and the hotel table add articles and hotel data (OsmWikipediaList.h,
//       OsmHotelTable.h); the ratings file adds featured ratings to the map
//       database (FeaturedRatings.h)
//   citygen osm --categories CATEGORIES.json --category-db FILE
//       only the category database, for the application package
namespace citygen {

extern const char kOsmCommandUsage[];

// Runs `command` when it is "osm"; nothing otherwise. On success `report`
// says what was written, with the time taken and the sizes.
std::optional<Status> runOsmCommand(const std::string& command, const base::CommandLine& args,
                                    std::string& report);

}  // namespace citygen
