// The guide on a real city: Porto from the OpenStreetMap extract beside the
// project, imported with the categories of data/osm.
//   BM_CategoryTree/poi, BM_CategoryTree/list
//                        the category tree of the map in POI-search and list
//                        mode (one level-1 query, one level-2 query per
//                        level-1 category, one level-3 query per own level-2
//                        category); reports the nodes built
//   BM_DrawPlaceRow      one place row (marked-up title, type, district,
//                        distance, arrow, rating and note) drawn at scale 2
// Skipped, with the reason, when the extract is not there.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructure.h"
#include "guide/ORVGuideStructureGenerator.h"
#include "guide/ORVMapObjectTableViewCell.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/ui/ImageNamed.h"
#include "shell/ORVLaunchOptions.h"
#include "support/BuildPaths.h"
#include "support/PortoCity.h"

namespace {

// Porto imported into a scratch storage directory, as a map searched
// through its place index.
struct Porto {
  Porto() {
    base::setMinimumLogLevel(base::LogLevel::Error);
    error = portocity::portoUnavailable();
    if (!error.empty()) return;
    base::RunLoop::bindMainToCurrentThread();
    const std::string resources = scratch.path() + "/resources";
    base::files::createDirectories(resources);
    std::error_code linkError;
    std::filesystem::create_directory_symlink(std::string(ORV_BUILD_DIR) + "/share/orvane/images",
                                              resources + "/images", linkError);
    citygen::Status status = portocity::writeCategoryResources(resources, false);
    if (!status.ok()) {
      error = status.error();
      return;
    }
    if (const base::Status configured = portocity::configureScratchShell(scratch.path(), {});
        !configured) {
      error = configured.error();
      return;
    }
    citygen::OsmImportReport report;
    status = portocity::importPorto(ORVMap::mapsDirectoryPath(), report);
    if (!status.ok()) {
      error = status.error();
      return;
    }
    map = std::make_shared<ORVMap>();
    map->setMapId(9001);
    map->setFileName(std::string("porto.orvdb"));
    map->setVersion(44);
    map->setName_localized(std::string("Porto"));
  }

  portocity::Scratch scratch;
  std::string error;
  std::shared_ptr<ORVMap> map;
};

Porto& porto() {
  static Porto city;
  return city;
}

std::size_t countNodes(const ORVGuideStructure& node) {
  std::size_t count = 1;
  for (const auto& child : node.childGuideStructures()) count += countNodes(*child);
  return count;
}

void BM_CategoryTree(benchmark::State& state) {
  Porto& city = porto();
  if (!city.error.empty()) {
    state.SkipWithError(city.error.c_str());
    return;
  }
  const bool forPOISearch = state.range(0) == 1;
  std::size_t nodes = 0;
  for (auto _ : state) {
    const auto root = ORVGuideStructureGenerator().getRootGuideStructureForMapForPOISearch(
        city.map, forPOISearch);
    nodes = countNodes(*root);
    benchmark::DoNotOptimize(root);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.SetLabel(forPOISearch ? "POI-search mode" : "list mode");
}
BENCHMARK(BM_CategoryTree)->Arg(1)->Arg(0)->ArgName("poi")->Unit(benchmark::kMillisecond);

void BM_DrawPlaceRow(benchmark::State& state) {
  Porto& city = porto();
  if (!city.error.empty()) {
    state.SkipWithError(city.error.c_str());
    return;
  }
  ORVMapObjectTableViewCell row("place");
  row.setFrame(ui::Rect(0, 0, 320, 120));
  row.setBackgroundColor(ui::Color::white(1));
  row.title = "Livraria <b>Lel</b>lo";
  row.type = "Bookshop";
  row.locationDescription = "Vitória, Porto";
  row.distance = "350 m";
  row.categoryImage = ui::imageNamed("mapcat_4");
  row.directionImage = ui::imageNamed("direction_arrow");
  row.directionAngle = 0.6;
  row.showsOneRating = true;
  row.ratingText = "The neo-Gothic staircase is worth the queue; come at opening time.";
  row.noteText = "Buy the illustrated Eça de Queirós";
  row.layoutIfNeeded();
  auto context = gfx::BitmapContext::create(640, 240, gfx::BitmapFormat::RGBX);
  context->scaleCTM(2, 2);
  for (auto _ : state) {
    row.cellContentView()->drawRect(*context, row.cellContentView()->bounds());
  }
}
BENCHMARK(BM_DrawPlaceRow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
