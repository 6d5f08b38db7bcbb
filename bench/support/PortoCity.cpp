/*
 * Loads the import's inputs once per process and imports the Porto extract with them into a
 * directory the caller names. A loading problem is kept as text, which portoUnavailable() returns
 * and importPorto() turns into a failure. Scratch ties a temporary directory to an object's
 * lifetime.
 */
#include "support/PortoCity.h"

#include <cstdlib>
#include <optional>

#include "citygen/OsmCategories.h"
#include "citygen/OsmExtract.h"
#include "citygen/OsmStyle.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"

namespace benchcity {
namespace {

const std::string kSource = ORV_BENCH_SOURCE_DIR;
const std::string kExtract = kSource + "/../shared/data/osm/porto.osm.pbf";

// The inputs of an import, loaded once.
struct Inputs {
  std::optional<citygen::OsmCategories> categories;
  std::optional<citygen::OsmStyle> style;
  std::string error;

  static const Inputs& instance() {
    static const Inputs inputs = [] {
      Inputs in;
      gfx::Font::setFontTablePath(kSource + "/resources/fonts.json");
      citygen::Status status;
      in.categories = citygen::OsmCategories::load(kSource + "/data/osm/categories.json", status);
      // The style is loaded only after the categories, so a failure there keeps its own message in
      // the shared status.
      if (in.categories)
        in.style = citygen::OsmStyle::load(kSource + "/data/osm/style.json", status);
      if (!status.ok()) in.error = status.error();
      // A missing extract replaces any earlier loading error.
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
  const Inputs& in = Inputs::instance();
  // Must precede the build below, which dereferences both optionals.
  if (!in.error.empty()) return citygen::Status::failure(in.error);
  citygen::osm::Extract extract;
  citygen::Status status = citygen::osm::readExtract(kExtract, extract);
  if (!status.ok()) return status;
  citygen::OsmCityIdentity city;
  city.mapId = 9001;
  city.name = "Porto";
  city.country = "PT";
  city.baseName = "porto";
  return citygen::OsmCityBuilder(*in.categories, *in.style)
      .build(extract, city, mapsDirectory, &report);
}

Scratch::Scratch() {
  // A writable array, because mkdtemp replaces the six X characters in place with the name it
  // made.
  char pattern[] = "/tmp/orvane-bench-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  path_ = pattern;
}

Scratch::~Scratch() {
  base::files::removeAll(path_);
}

}  // namespace benchcity
