#pragma once

#include <optional>
#include <string>

#include "citygen/CityDescription.h"
#include "citygen/FeaturedRatings.h"
#include "citygen/Status.h"

namespace base {
class Database;
}

namespace citygen {

// The city map database "<base>.orvdb": the table MAP_CONFIG with the
// columns CENTER_LATITUDE, CENTER_LONGITUDE, CORD1_LATITUDE, CORD1_LONGITUDE,
// CORD2_LATITUDE, CORD2_LONGITUDE, MIN_ZOOM, MAX_ZOOM (doubles; "CORD", not
// "COORD") and, unless the row is of an older map, STYLESHEET_NAME (text)
// and STYLESHEET_CREATED_AT (integer, seconds since 1970); with featured
// ratings also the tables "user" and "recommendation" (FeaturedRatings.h).
class MapDatabaseWriter {
 public:
  // Writes (replacing) the database at `path`; `config` nothing writes the
  // table without a row. Without featured ratings the map has no rating tables.
  static Status write(const std::string& path, const std::optional<MapConfig>& config,
                      const std::optional<FeaturedRatings>& featured = std::nullopt);
  // Creates MAP_CONFIG in an open database and writes its row; later writers
  // add their tables to the same database.
  static Status writeMapConfig(base::Database& db, const std::optional<MapConfig>& config);
};

}  // namespace citygen
