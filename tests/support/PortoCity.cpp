/*
 * Turns OpenStreetMap extracts into city maps for tests and sets up a throwaway shell to hold
 * them. The import inputs are loaded once per process and shared by every import, and a problem
 * found while loading is kept as text that later calls return. An import checks for such a
 * problem, reads the extract and hands it to the city builder. Installing adds the registration in
 * the maps list, which needs the storage to be configured first.
 */
#include "support/PortoCity.h"

#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "citygen/OsmCategories.h"
#include "citygen/OsmExtract.h"
#include "citygen/OsmStyle.h"
#include "citygen/PlaceIndexWriter.h"
#include "platform/base/Files.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVShellSetup.h"

namespace portocity {
namespace {

// Each of these paths is built from the one before it. Initialisation within one file follows the
// order of definition, so they must stay in this order.
const std::string kSource = ORV_PORTO_SOURCE_DIR;
const std::string kExtracts = kSource + "/../shared/data/osm/";
const std::string kExtract = kExtracts + "porto.osm.pbf";

// The inputs of an import, loaded once.
struct Inputs {
  std::optional<citygen::OsmCategories> categories;
  std::optional<citygen::OsmStyle> style;
  std::optional<citygen::ScoreRule> scores;
  std::string error;

  static const Inputs& instance() {
    // Initialised on the first call and never again: a failed load or a missing extract is
    // remembered for the rest of the process, even if the file appears later.
    static const Inputs inputs = [] {
      Inputs in;
      gfx::Font::setFontTablePath(kSource + "/resources/fonts.json");
      citygen::Status status;
      in.categories = citygen::OsmCategories::load(kSource + "/data/osm/categories.json", status);
      // Each step runs only when the one before gave a value, so a failure is not overwritten by a
      // later load and `status` still tells the first reason.
      if (in.categories)
        in.style = citygen::OsmStyle::load(kSource + "/data/osm/style.json", status);
      if (in.style) in.scores = citygen::ScoreRule::load(kSource + "/data/osm/scores.json", status);
      if (!status.ok()) in.error = status.error();
      if (!base::files::exists(kExtract)) in.error = "no OpenStreetMap extract at " + kExtract;
      return in;
    }();
    return inputs;
  }
};

}  // namespace

const std::string& portoUnavailable() {
  return Inputs::instance().error;
}

citygen::Status importPorto(const std::string& mapsDirectory, citygen::OsmImportReport& report) {
  citygen::OsmCityIdentity city;
  city.mapId = 9001;
  city.name = "Porto";
  city.country = "PT";
  city.baseName = "porto";
  return importExtract("porto.osm.pbf", city, mapsDirectory, report);
}

std::string extractUnavailable(const std::string& fileName) {
  // Errors of the shared inputs answer first, whatever the file name; only then is the named
  // extract looked for.
  const Inputs& in = Inputs::instance();
  if (!in.error.empty()) return in.error;
  if (!base::files::exists(kExtracts + fileName)) {
    return "no OpenStreetMap extract at " + kExtracts + fileName;
  }
  return "";
}

citygen::Status importExtract(const std::string& fileName, const citygen::OsmCityIdentity& city,
                              const std::string& mapsDirectory, citygen::OsmImportReport& report) {
  const Inputs& in = Inputs::instance();
  // The dereferences of the categories, style and scores below rely on this check, since a failed
  // load leaves its optional empty.
  if (const std::string why = extractUnavailable(fileName); !why.empty()) {
    return citygen::Status::failure(why);
  }
  citygen::osm::Extract extract;
  citygen::Status status = citygen::osm::readExtract(kExtracts + fileName, extract);
  if (!status.ok()) return status;
  citygen::OsmCityBuilder builder(*in.categories, *in.style);
  // The builder gets a pointer, not a copy. The rule lives in the static inputs and so outlasts
  // the builder.
  builder.setScoreRule(&*in.scores);
  return builder.build(extract, city, mapsDirectory, &report);
}

citygen::Status installPorto(std::shared_ptr<ORVMap>& map) {
  citygen::OsmImportReport report;
  const citygen::Status imported = importPorto(ORVMap::mapsDirectoryPath(), report);
  if (!imported.ok()) return imported;
  return registerPorto(map);
}

citygen::Status registerPorto(std::shared_ptr<ORVMap>& map) {
  const std::string listPath =
      base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
  if (!ORVMapsList::initDB(listPath))
    return citygen::Status::failure("the maps list does not open");
  map = std::make_shared<ORVMap>();
  // The id and the file name must match what importPorto writes: map 9001 with the base name
  // "porto", hence "porto.orvdb".
  map->setMapId(9001);
  map->setFileName("porto.orvdb");
  map->setVersion(44);
  map->setName("Porto");
  map->setName_localized("Porto");
  map->setCountry(std::string("PT"));
  if (!ORVMapsList::saveToLocaleMaps(*map)) {
    return citygen::Status::failure("Porto is not registered");
  }
  // The pool gets the same path that initDB opened above, so both work on one list file.
  ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(listPath);
  map->saveBoundingCoordinatesToMapsListDB();
  return {};
}

// `options` is a copy, so the caller's object stays as it was. Its storage, resources and user
// defaults paths are replaced whatever they held; only the bundle identifier is kept when given.
base::Status configureScratchShell(const std::string& root, ORVLaunchOptions options) {
  if (!options.bundleIdentifier) options.bundleIdentifier = "com.orvane.citymaps";
  const std::string resources = root + "/resources";
  const nlohmann::json info = {{"CFBundleIdentifier", *options.bundleIdentifier},
                               {"CFBundleName", "Orvane"},
                               {"CFBundleShortVersionString", "1.0"}};
  if (!base::files::createDirectories(resources) ||
      !base::files::writeFileAtomically(resources + "/Info.json", info.dump())) {
    return base::Status::failure("cannot write the application package in " + resources);
  }
  options.storage = root + "/storage";
  options.resources = resources;
  options.userDefaultsPath = root + "/defaults.json";
  if (base::Status configured = ORVShellSetup::configure(options); !configured) return configured;
  // By now configure has been given the defaults file under `root`; the caches are reset last,
  // after the language is set.
  base::UserDefaults::standard().setObject("AppleLanguages", nlohmann::json::array({"en"}));
  ORVShellSetup::resetCachesForTesting();
  return base::Status();
}

Scratch::Scratch() {
  // mkdtemp writes the unique name over the six X characters, so this must be a writable array and
  // not a string literal.
  char pattern[] = "/tmp/orvane-porto-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  path_ = pattern;
}

Scratch::~Scratch() {
  base::files::removeAll(path_);
}

// Loads the categories itself instead of using the shared inputs, so it works without any extract.
// The index is written only after the database succeeded, and the returned status is that of the
// last step tried.
citygen::Status writeCategoryResources(const std::string& resources, bool withIndex) {
  citygen::Status status;
  const auto categories =
      citygen::OsmCategories::load(kSource + "/data/osm/categories.json", status);
  if (!categories) return status;
  status = categories->writeDatabase(resources + "/category_names.sqlite");
  if (status.ok() && withIndex) {
    status = citygen::writeCategoryIndex(resources + "/category_names.idx", categories->tree());
  }
  return status;
}

}  // namespace portocity
