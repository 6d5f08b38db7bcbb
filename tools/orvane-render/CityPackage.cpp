/*
 * Loads each JSON description from the data directory and hands it to the matching citygen writer,
 * stopping at the first step that fails. The city description comes first because its base name,
 * style name and time stamp decide what the later outputs are called. One status object carries
 * each outcome, and a failure copies its message to the caller's error string.
 */
#include "orvane-render/CityPackage.h"

#include "citygen/AddonFeatureWriter.h"
#include "citygen/CityDescription.h"
#include "citygen/OrvbinWriter.h"
#include "citygen/PackageWriter.h"
#include "citygen/RendererInputs.h"
#include "citygen/StyleDatabaseWriter.h"
#include "citygen/StyleSheetWriter.h"
#include "platform/base/Files.h"

namespace orvrender {

std::optional<CityPackage> writeCityPackage(const std::string& dataDirectory,
                                            const std::string& mapsDirectory, std::string& error) {
  const auto in = [&](const char* name) { return base::files::join(dataDirectory, name); };
  const auto out = [&](const std::string& name) { return base::files::join(mapsDirectory, name); };
  citygen::Status status;
  // Reads whatever the latest load or write left in the shared status, so it must run before
  // another step overwrites it. Files written by earlier steps stay on disk.
  const auto fail = [&]() -> std::optional<CityPackage> {
    error = status.error();
    return std::nullopt;
  };

  const auto city = citygen::loadCityDescription(in("city.json"), status);
  if (!city) return fail();
  if (!(status = citygen::PackageWriter::write(*city, mapsDirectory)).ok()) return fail();
  const auto map = citygen::loadBinaryMapInput(in("map.json"), status);
  if (!map) return fail();
  if (!(status = citygen::OrvbinWriter::write(out(city->baseName + ".orvbin"), *map)).ok()) {
    return fail();
  }
  const auto style = citygen::loadStyleDescription(in("style.json"), status);
  if (!style) return fail();
  // The same name goes into the directory name and to the database writer, so the two agree.
  const std::string name = city->mapConfig.stylesheetName.value_or("orvane");
  const std::string styleDirectory = out(citygen::StyleSheetWriter::directoryName(
      name, citygen::StyleSheetWriter::effectiveTimeStamp(
                name, city->mapConfig.stylesheetCreatedAt.value_or(0))));
  if (!(status = citygen::StyleDatabaseWriter::write(styleDirectory, name, *style)).ok()) {
    return fail();
  }
  // The add-on is optional: a missing file is skipped, but one that exists and fails to load fails
  // the whole package.
  if (base::files::exists(in("addon.json"))) {
    const auto addon = citygen::loadAddonContents(in("addon.json"), status);
    if (!addon) return fail();
    status = citygen::AddonFeatureWriter::write(out(city->baseName + ".orvdbAddon"), *addon);
    if (!status.ok()) return fail();
  }
  return CityPackage{out(city->mapDatabaseFileName()), styleDirectory};
}

}  // namespace orvrender
