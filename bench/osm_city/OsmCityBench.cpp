// A real city: Porto from the OpenStreetMap extract beside the project
// (../shared/data/osm/porto.osm.pbf), with the categories and style of
// data/osm.
//   BM_ImportLiechtenstein, BM_ImportPorto
//                        read the extract and write the whole package
//                        (map database with places, binary map, add-on
//                        database, style with icons); report its size, its
//                        places and the process's peak resident size
//   BM_RenderPortoTiles  the whole renderer on the same set of tiles as the
//                        renderer benchmark takes of the test city (four
//                        around the centre at each of zooms 13 to 17), at
//                        512 pixels
// Both are skipped, with the reason, when the extract is not there.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "citygen/OsmCityBuilder.h"
#include "orvane-render/TileRendering.h"
#include "support/PortoCity.h"

namespace {

constexpr int kSize = 512;

struct Tile {
  unsigned x;
  unsigned y;
  int zoom;
};

using portocity::importPorto;
using portocity::portoUnavailable;
using portocity::Scratch;

// The largest resident size of the process so far, in MB.
double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void importCity(benchmark::State& state, const std::string& fileName,
                const citygen::OsmCityIdentity& city) {
  if (const std::string why = portocity::extractUnavailable(fileName); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  Scratch scratch;
  citygen::OsmImportReport report;
  for (auto _ : state) {
    const citygen::Status status = portocity::importExtract(fileName, city, scratch.path(), report);
    if (!status.ok()) {
      state.SkipWithError(status.error().c_str());
      return;
    }
  }
  state.counters["peak_RSS_MB"] = peakResidentMegabytes();
  std::uint64_t bytes = 0;
  for (const std::string& path : {report.mapDatabasePath, report.binaryMapPath,
                                  report.addonDatabasePath, report.styleDirectory}) {
    bytes += citygen::diskSize(path);
  }
  state.counters["package_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["binary_map_MB"] =
      static_cast<double>(citygen::diskSize(report.binaryMapPath)) / 1e6;
  state.counters["features"] = static_cast<double>(report.features);
  state.counters["places"] = static_cast<double>(report.places + report.hotels);
}

void BM_ImportLiechtenstein(benchmark::State& state) {
  importCity(state, "liechtenstein.osm.pbf", {9002, "Liechtenstein", "LI", 44, "liechtenstein"});
}
// First, so that the process's peak size is its own; Porto's import is the
// larger of the two.
BENCHMARK(BM_ImportLiechtenstein)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportPorto(benchmark::State& state) {
  importCity(state, "porto.osm.pbf", {9001, "Porto", "PT", 44, "porto"});
}
BENCHMARK(BM_ImportPorto)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderPortoTiles(benchmark::State& state) {
  if (!portoUnavailable().empty()) {
    state.SkipWithError(portoUnavailable().c_str());
    return;
  }
  Scratch scratch;
  citygen::OsmImportReport report;
  const citygen::Status status = importPorto(scratch.path(), report);
  if (!status.ok()) {
    state.SkipWithError(status.error().c_str());
    return;
  }
  orvrender::TileRenderer renderer(report.mapDatabasePath, report.styleDirectory, kSize);
  if (!renderer.open()) {
    state.SkipWithError("the renderer does not open the package");
    return;
  }
  // Four tiles around the box's centre at each of zooms 13 to 17.
  const double lon = (report.bounds.west + report.bounds.east) / 2;
  const double lat = (report.bounds.south + report.bounds.north) / 2 * M_PI / 180;
  std::vector<Tile> tiles;
  for (int zoom = 13; zoom <= 17; ++zoom) {
    const double n = std::ldexp(1.0, zoom);
    const auto cx = static_cast<unsigned>((lon + 180) / 360 * n);
    const auto cy =
        static_cast<unsigned>((1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * n);
    for (unsigned r = 0; r < 2; ++r) {
      for (unsigned c = 0; c < 2; ++c) tiles.push_back({cx + c - 1, cy + r - 1, zoom});
    }
  }
  for (auto _ : state) {
    for (const Tile& t : tiles) benchmark::DoNotOptimize(renderer.render(t.x, t.y, t.zoom).image);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tiles.size()));
}
BENCHMARK(BM_RenderPortoTiles)->Unit(benchmark::kMillisecond);

}  // namespace
