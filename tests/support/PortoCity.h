#pragma once

#include <memory>
#include <string>

#include "citygen/OsmCityBuilder.h"
#include "citygen/Status.h"
#include "shell/ORVLaunchOptions.h"

class ORVMap;

// Porto from the OpenStreetMap extract beside the project
// (../shared/data/osm/porto.osm.pbf), imported with the categories, the
// style and the place-index scores of data/osm, for the tests and benchmarks
// that need a real city.
namespace portocity {

// Why Porto cannot be imported (no extract, unreadable inputs); empty when
// it can. Sets the font table of the source tree on first use.
const std::string& portoUnavailable();

// Imports Porto as map 9001 ("porto", country PT) into the maps directory.
citygen::Status importPorto(const std::string& mapsDirectory, citygen::OsmImportReport& report);

// Why the extract of that file name beside the project cannot be imported;
// empty when it can.
std::string extractUnavailable(const std::string& fileName);
// Imports another extract of ../shared/data/osm ("liechtenstein.osm.pbf")
// the same way.
citygen::Status importExtract(const std::string& fileName, const citygen::OsmCityIdentity& city,
                              const std::string& mapsDirectory, citygen::OsmImportReport& report);

// The category names of data/osm written into the application package
// directory `resources` as category_names.sqlite and, with `withIndex`, the
// category index category_names.idx. Fails with the reason.
citygen::Status writeCategoryResources(const std::string& resources, bool withIndex);

// Imports Porto into the maps directory of the storage the shell is
// configured on (ORVShellSetup::configure) and registers it in that
// storage's maps list as map 9001, version 44, the map pool reading that
// list. `map` is Porto's record. Fails with the reason.
citygen::Status installPorto(std::shared_ptr<ORVMap>& map);
// The same for a Porto already imported into that maps directory (by an
// earlier installPorto over the same storage, say in another process).
citygen::Status registerPorto(std::shared_ptr<ORVMap>& map);

// Configures the shell (ORVShellSetup::configure) over `root`: the
// application package is "<root>/resources", where an Info.json of the
// edition `options.bundleIdentifier` names (the city-maps edition when it names none)
// joins the files already there; the storage is "<root>/storage" and the user
// defaults "<root>/defaults.json". The interface language is English and the
// shell's caches are reset. Fails with the reason.
base::Status configureScratchShell(const std::string& root, ORVLaunchOptions options);

// A scratch directory under /tmp, removed with its contents at the end.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace portocity
