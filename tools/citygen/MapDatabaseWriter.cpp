/*
 * Builds the map database in one pass: MAP_CONFIG first, then the featured ratings when there are
 * any. The writing steps run inside the callback given to writeSqliteFile and hand their first
 * failure back to it as the returned status.
 */
#include "citygen/MapDatabaseWriter.h"

#include "citygen/SqliteFile.h"
#include "platform/base/Database.h"

namespace citygen {

Status MapDatabaseWriter::write(const std::string& path, const std::optional<MapConfig>& config,
                                const std::optional<FeaturedRatings>& featured) {
  return writeSqliteFile(path, [&](base::Database& db) {
    Status status = writeMapConfig(db, config);
    // The ratings are skipped once MAP_CONFIG has failed, so its message is not overwritten.
    if (status.ok() && featured) status = writeFeaturedRatings(db, *featured);
    return status;
  });
}

Status MapDatabaseWriter::writeMapConfig(base::Database& db,
                                         const std::optional<MapConfig>& config) {
  // One flag steers both the CREATE and the INSERT, so their columns agree. Without a config the
  // table still gets the style columns, though no row.
  const bool styleColumns = !config || config->styleColumns;
  std::string create =
      "CREATE TABLE MAP_CONFIG (CENTER_LATITUDE DOUBLE, CENTER_LONGITUDE DOUBLE, "
      "CORD1_LATITUDE DOUBLE, CORD1_LONGITUDE DOUBLE, CORD2_LATITUDE DOUBLE, "
      "CORD2_LONGITUDE DOUBLE, MIN_ZOOM DOUBLE, MAX_ZOOM DOUBLE";
  if (styleColumns) create += ", STYLESHEET_NAME TEXT, STYLESHEET_CREATED_AT INTEGER";
  create += ")";
  if (!db.execute(create)) return Status::failure("MAP_CONFIG: " + db.lastErrorMessage());
  if (!config) return Status();

  // The order must match the column list below: the north-west corner goes to CORD1, the
  // south-east one to CORD2.
  base::SqlArgs args = {config->center.latitude,
                        config->center.longitude,
                        config->northWest.latitude,
                        config->northWest.longitude,
                        config->southEast.latitude,
                        config->southEast.longitude,
                        config->minZoom,
                        config->maxZoom};
  std::string insert =
      "INSERT INTO MAP_CONFIG (CENTER_LATITUDE, CENTER_LONGITUDE, CORD1_LATITUDE, "
      "CORD1_LONGITUDE, CORD2_LATITUDE, CORD2_LONGITUDE, MIN_ZOOM, MAX_ZOOM";
  // Column names, question marks and arguments grow together: ten of each with the style columns,
  // eight without. A change to one needs the same change to the others.
  if (styleColumns) {
    insert += ", STYLESHEET_NAME, STYLESHEET_CREATED_AT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    args.emplace_back(config->stylesheetName);
    args.emplace_back(config->stylesheetCreatedAt);
  } else {
    insert += ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
  }
  if (!db.update(insert, args)) return Status::failure("MAP_CONFIG: " + db.lastErrorMessage());
  return Status();
}

}  // namespace citygen
