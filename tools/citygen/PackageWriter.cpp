/*
 * Writes a city's map database, then its add-on database, then its style sheet, carrying one
 * status through the steps, so the first failure skips what follows and becomes the result.
 */
#include "citygen/PackageWriter.h"

#include "citygen/AddonDatabaseWriter.h"
#include "citygen/MapDatabaseWriter.h"
#include "citygen/StyleSheetWriter.h"
#include "platform/base/Files.h"

namespace citygen {

Status PackageWriter::write(const CityDescription& city, const std::string& mapsDirectory) {
  // The base name becomes part of file names below, so it is checked before anything touches the
  // disk.
  if (!isPlainName(city.baseName)) {
    return Status::failure("base name \"" + city.baseName + "\" is not plain");
  }
  if (!base::files::createDirectories(mapsDirectory)) {
    return Status::failure("cannot create " + mapsDirectory);
  }
  Status status =
      MapDatabaseWriter::write(base::files::join(mapsDirectory, city.mapDatabaseFileName()),
                               city.mapConfig, city.featuredRatings);
  if (status.ok() && city.addon) {
    status =
        AddonDatabaseWriter::write(base::files::join(mapsDirectory, city.baseName + ".orvdbAddon"));
  }
  const auto& config = city.mapConfig;
  // Without a creation time, 0 goes into the time stamp calculation.
  if (status.ok() && config.styleColumns && config.stylesheetName) {
    status = StyleSheetWriter::write(
        mapsDirectory, *config.stylesheetName,
        StyleSheetWriter::effectiveTimeStamp(*config.stylesheetName,
                                             config.stylesheetCreatedAt.value_or(0)));
  }
  return status;
}

}  // namespace citygen
