/*
 * Carries out the `osm` command: it turns command-line options into a city package and a text
 * report. Categories are loaded first, since both forms of the command need them; without `--in`
 * only the category database and its index are written. Otherwise the remaining inputs are loaded,
 * the extract is read, and `OsmCityBuilder` builds the package before the category files are
 * written. Each step's failure ends the run with its status, so later steps can count on what came
 * before.
 */
#include "citygen/OsmCommands.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "citygen/CategoryDatabaseWriter.h"
#include "citygen/FeaturedRatings.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmCityBuilder.h"
#include "citygen/OsmExtract.h"
#include "citygen/OsmHotelTable.h"
#include "citygen/OsmStyle.h"
#include "citygen/OsmWikipediaList.h"
#include "citygen/PlaceIndexWriter.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"

namespace citygen {

namespace {

// Decimal megabytes, not units of 1,048,576 bytes: 1,500,000 bytes give "1.50 MB", and 4,000 bytes
// round to "0.00 MB".
std::string megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// "category_names.idx" beside "category_names.sqlite".
std::string categoryIndexPath(const std::string& databasePath) {
  const std::string extension = ".sqlite";
  // The size test comes first because the subtraction after it is unsigned and would wrap for a
  // shorter path. It is strict, so a path that is just ".sqlite" keeps its text and gets ".idx"
  // appended, as "places.db" becomes "places.db.idx".
  const bool sqlite = databasePath.size() > extension.size() &&
                      databasePath.compare(databasePath.size() - extension.size(), extension.size(),
                                           extension) == 0;
  return (sqlite ? databasePath.substr(0, databasePath.size() - extension.size()) : databasePath) +
         ".idx";
}

// The category database and, beside it, the category index.
Status writeCategoryFiles(const OsmCategories& categories, const std::string& databasePath) {
  // The index is attempted only once the database is written; if the index then fails, the caller
  // gets that failure although the database step succeeded.
  Status status = categories.writeDatabase(databasePath);
  if (!status.ok()) return status;
  return writeCategoryIndex(categoryIndexPath(databasePath), categories.tree());
}

}  // namespace

// The second form is the branch of `runOsmCommand()` without `--in`. Options in brackets may be
// left out; a change to the options read there needs the same change here.
const char kOsmCommandUsage[] =
    "       citygen osm --in EXTRACT.osm.pbf --out MAPS_DIR --name NAME --base BASE --map-id N\n"
    "                   --country CC [--version N] --categories CATEGORIES.json --style "
    "STYLE.json\n"
    "                   [--category-db FILE] [--fonts FONTS.json] [--wikipedia LIST.json]\n"
    "                   [--hotels TABLE.json] [--scores SCORES.json] [--ratings RATINGS.json]\n"
    "       citygen osm --categories CATEGORIES.json --category-db FILE\n";

// An empty result means that the command is not `osm`; a status, good or failed, means that it was
// handled here. `report` is assigned only after the work has succeeded, so a failure leaves the
// caller's text as it was.
std::optional<Status> runOsmCommand(const std::string& command, const base::CommandLine& args,
                                    std::string& report) {
  if (command != "osm") return std::nullopt;
  const auto categoriesPath = args.value("categories");
  if (!categoriesPath) return Status::failure("osm needs --categories");
  Status status;
  const auto categories = OsmCategories::load(*categoriesPath, status);
  if (!categories) return status;

  if (!args.value("in")) {
    const auto databasePath = args.value("category-db");
    if (!databasePath) return Status::failure("osm needs --in, or --category-db alone");
    status = writeCategoryFiles(*categories, *databasePath);
    if (status.ok()) report = "wrote " + *databasePath + " and " + categoryIndexPath(*databasePath);
    return status;
  }

  OsmCityIdentity city;
  const auto out = args.value("out");
  const auto stylePath = args.value("style");
  const auto mapId = args.wholeNumber("map-id");
  // Left out, the version is the default of `OsmCityIdentity`, 44. Given without yielding a whole
  // number, it stays empty and is refused below instead of falling back to 44.
  const auto version = args.value("version") ? args.wholeNumber("version") : city.version;
  if (!out || !stylePath || !mapId || !version || !args.value("name") || !args.value("base") ||
      !args.value("country")) {
    return Status::failure(
        "osm needs --out, --style, --name, --base, --map-id and --country (numbers where numbers "
        "are asked)");
  }
  // The dereferences from here on rely on the check above having found every one of these options.
  city.mapId = *mapId;
  city.version = *version;
  city.name = *args.value("name");
  city.baseName = *args.value("base");
  city.country = *args.value("country");
  const auto style = OsmStyle::load(*stylePath, status);
  if (!style) return status;
  // Set on the `Font` class and not handed to the builder, so it has to happen before `build()`.
  if (const auto fonts = args.value("fonts")) gfx::Font::setFontTablePath(*fonts);
  // Declared at function level because the builder keeps only a pointer to it, which must stay
  // valid through `build()`. An option left out leaves it empty; a file that was named but fails
  // to load ends the command.
  std::optional<OsmWikipediaList> wikipedia;
  if (const auto path = args.value("wikipedia")) {
    wikipedia = OsmWikipediaList::load(*path, status);
    if (!wikipedia) return status;
  }
  std::optional<OsmHotelTable> hotels;
  if (const auto path = args.value("hotels")) {
    hotels = OsmHotelTable::load(*path, status);
    if (!hotels) return status;
  }

  std::optional<ScoreRule> scores;
  if (const auto path = args.value("scores")) {
    scores = ScoreRule::load(*path, status);
    if (!scores) return status;
  }

  std::optional<FeaturedRatings> featured;
  if (const auto path = args.value("ratings")) {
    featured = loadFeaturedRatings(*path, status);
    if (!featured) return status;
  }

  // The time reported covers reading the extract, the build and the category files, but not
  // loading the categories, style and lists above.
  const auto started = std::chrono::steady_clock::now();
  osm::Extract extract;
  status = osm::readExtract(*args.value("in"), extract);
  if (!status.ok()) return status;
  OsmImportReport imported;
  OsmCityBuilder builder(*categories, *style);
  // `&*` takes the address of the value inside the optional; an empty one becomes null, which
  // tells the builder that the input is absent.
  builder.setWikipediaList(wikipedia ? &*wikipedia : nullptr);
  builder.setHotelTable(hotels ? &*hotels : nullptr);
  builder.setScoreRule(scores ? &*scores : nullptr);
  builder.setFeaturedRatings(featured ? &*featured : nullptr);
  status = builder.build(extract, city, *out, &imported);
  if (!status.ok()) return status;
  // Without `--category-db` the database goes into the maps directory under its standard name. It
  // is written after the build, so a failed build leaves existing category files alone, while a
  // failure here comes when the package is already built.
  const std::string databasePath =
      args.value("category-db", base::files::join(*out, CategoryDatabaseWriter::kFileName));
  status = writeCategoryFiles(*categories, databasePath);
  if (!status.ok()) return status;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  char line[256];
  // The cast matches `%lld` on platforms where `std::int64_t` is `long`.
  std::snprintf(line, sizeof line, "imported %s (map %lld) from %s in %.2f s\n", city.name.c_str(),
                static_cast<long long>(city.mapId), args.value("in")->c_str(), seconds);
  report = line;
  std::snprintf(line, sizeof line, "  box: %.6f, %.6f to %.6f, %.6f (west, south to east, north)\n",
                imported.bounds.west, imported.bounds.south, imported.bounds.east,
                imported.bounds.north);
  report += line;
  report += "  " + std::to_string(imported.features) + " drawn features, " +
            std::to_string(imported.places) + " places (" + std::to_string(imported.streets) +
            " streets), " + std::to_string(imported.hotels) + " hotels, " +
            std::to_string(imported.addresses) + " house numbers, " +
            std::to_string(imported.boundaries) + " district rows, " +
            std::to_string(imported.seaRings) + " sea rings\n";
  if (!imported.seaProblem.empty()) report += "  no sea drawn: " + imported.seaProblem + "\n";
  report += "  " + std::to_string(imported.articles) + " Wikipedia rows, " +
            std::to_string(imported.hotelData) + " hotels with partner data, " +
            std::to_string(imported.stations) + " metro stations on " +
            std::to_string(imported.lines) + " lines\n";
  for (const std::string& path : imported.articleSets) report += "  articles: " + path + "\n";
  if (!imported.articleSets.empty()) {
    report += "  " + std::to_string(imported.articlePages) + " article pages\n";
  }
  // This `line` hides the character buffer of the same name, which is not needed any more.
  for (const std::string& line : imported.unmatched) report += "  not found: " + line + "\n";
  report += "  clipped at the edge: " + std::to_string(imported.incompleteWays) + " ways, " +
            std::to_string(imported.incompleteRelations) + " relations\n";
  // The total sums the six paths below, the style directory with all its files. Article archives
  // and category files are not counted in it.
  std::uint64_t total = 0;
  for (const std::string& path :
       {imported.mapDatabasePath, imported.binaryMapPath, imported.addonDatabasePath,
        imported.placeIndexPath, imported.boundaryIndexPath, imported.styleDirectory}) {
    const std::uint64_t size = diskSize(path);
    total += size;
    report += "  wrote " + path + " (" + megabytes(size) + ")\n";
  }
  // The last line has no line break at its end, unlike those before it.
  report += "  package size " + megabytes(total) + "; categories in " + databasePath;
  return status;
}

}  // namespace citygen
