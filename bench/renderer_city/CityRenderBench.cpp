// Whole tiles of two cities against what drawing their shapes costs at the
// least, at 512 pixels: the test city (data/testcity) and Porto (from the
// OpenStreetMap extract beside the project; skipped with the reason when it
// is not there). Each takes four tiles around the city's centre at each of
// zooms 13 to 17 (20 tiles an iteration):
//   BM_Full          the whole renderer (background, styles, icons, labels)
//   BM_StyledFloor   the same features drawn with the fills, strokes,
//                    dashes and patterns their rules pick, in the render
//                    pass's order, without labels, icons, rule lookups or
//                    graphics-state saves (support/RenderFloors.h)
//   BM_PlainFloor    the same features as 1-pixel fills and strokes
//   BM_Read          only reading the features
//   BM_EncodePng     the drawn tiles encoded as the tile cache stores them;
//                    "bytes_per_tile" is the mean size
//   BM_FullAtZoom/<z>, BM_StyledFloorAtZoom/<z>, BM_PlainFloorAtZoom/<z>
//                    the whole renderer and the two floors on the four
//                    tiles of one zoom only
// Read the CPU column: the machine may be shared, and processor time per
// iteration is what these compare. items_per_second is tiles per second.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "orvane-render/CityPackage.h"
#include "orvane-render/TileRendering.h"
#include "platform/base/Files.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/ImageIO.h"
#include "support/PortoCity.h"
#include "support/RenderFloors.h"

namespace {

constexpr int kSize = 512;

using renderfloors::Tile;

// One city package with its renderer, floors and tiles; made on first use.
struct City {
  std::string error;  // why the city cannot be drawn; empty when it can
  std::string mapPath;
  std::string styleDirectory;
  std::string binaryMapPath;
  std::vector<Tile> tiles;
  std::unique_ptr<orvrender::TileRenderer> renderer;
  std::unique_ptr<renderfloors::Floors> floors;
  std::vector<gfx::Image> drawn;  // the tiles drawn once, for encoding

  // Points the process-wide renderer at this city (another may have been
  // drawn before).
  bool open() {
    if (!error.empty()) return false;
    if (!renderer->open()) {
      error = "the renderer does not open the package";
      return false;
    }
    floors->prepare(tiles);
    return true;
  }

  void finish() {
    renderer = std::make_unique<orvrender::TileRenderer>(mapPath, styleDirectory, kSize);
    floors = std::make_unique<renderfloors::Floors>(binaryMapPath, kSize);
    if (!open()) return;
    for (const Tile& t : tiles) drawn.push_back(renderer->render(t.x, t.y, t.zoom).image);
  }
};

std::string scratchDirectory() {
  static portocity::Scratch scratch;
  return scratch.path();
}

City& testCity() {
  static City city = [] {
    City c;
    gfx::Font::setFontTablePath(std::string(ORV_BENCH_SOURCE_DIR) + "/resources/fonts.json");
    const std::string directory = scratchDirectory() + "/testcity";
    base::files::createDirectories(directory);
    auto package = orvrender::writeCityPackage(std::string(ORV_BENCH_SOURCE_DIR) + "/data/testcity",
                                               directory, c.error);
    if (!package) return c;
    c.mapPath = package->mapPath;
    c.styleDirectory = package->styleDirectory;
    c.binaryMapPath = c.mapPath.substr(0, c.mapPath.rfind('.')) + ".orvbin";
    // The centre of the test city.
    c.tiles = renderfloors::fourTilesAtEachZoom(16.37262, 48.20817);
    c.finish();
    return c;
  }();
  return city;
}

City& porto() {
  static City city = [] {
    City c;
    c.error = portocity::portoUnavailable();
    if (!c.error.empty()) return c;
    const std::string directory = scratchDirectory() + "/porto";
    base::files::createDirectories(directory);
    citygen::OsmImportReport report;
    const citygen::Status status = portocity::importPorto(directory, report);
    if (!status.ok()) {
      c.error = status.error();
      return c;
    }
    c.mapPath = report.mapDatabasePath;
    c.styleDirectory = report.styleDirectory;
    c.binaryMapPath = report.binaryMapPath;
    c.tiles = renderfloors::fourTilesAtEachZoom((report.bounds.west + report.bounds.east) / 2,
                                                (report.bounds.south + report.bounds.north) / 2);
    c.finish();
    return c;
  }();
  return city;
}

City* ready(benchmark::State& state, City& city) {
  if (!city.open()) {
    state.SkipWithError(city.error.c_str());
    return nullptr;
  }
  return &city;
}

void perTile(benchmark::State& state, const City& city) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(city.tiles.size()));
}

void BM_Full(benchmark::State& state, City& (*which)()) {
  City* city = ready(state, which());
  if (!city) return;
  for (auto _ : state) {
    for (const Tile& t : city->tiles) {
      benchmark::DoNotOptimize(city->renderer->render(t.x, t.y, t.zoom).image);
    }
  }
  perTile(state, *city);
}

void BM_StyledFloor(benchmark::State& state, City& (*which)()) {
  City* city = ready(state, which());
  if (!city) return;
  for (auto _ : state) {
    for (const Tile& t : city->tiles) {
      auto context = city->floors->newContext();
      city->floors->drawStyled(*context, t);
      benchmark::DoNotOptimize(city->floors->imageOf(*context));
    }
  }
  perTile(state, *city);
}

void BM_PlainFloor(benchmark::State& state, City& (*which)()) {
  City* city = ready(state, which());
  if (!city) return;
  for (auto _ : state) {
    for (const Tile& t : city->tiles) {
      auto context = city->floors->newContext();
      city->floors->drawPlain(*context, t);
      benchmark::DoNotOptimize(city->floors->imageOf(*context));
    }
  }
  perTile(state, *city);
}

void BM_Read(benchmark::State& state, City& (*which)()) {
  City* city = ready(state, which());
  if (!city) return;
  int features = 0;
  for (auto _ : state) {
    features = 0;
    for (const Tile& t : city->tiles) features += city->floors->readOnly(t);
  }
  state.counters["features"] = features;
  perTile(state, *city);
}

void BM_EncodePng(benchmark::State& state, City& (*which)()) {
  City* city = ready(state, which());
  if (!city) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const gfx::Image& image : city->drawn) {
      if (auto png = gfx::encodePng(image, gfx::PngCompression::Fast)) bytes += png->size();
    }
  }
  state.counters["bytes_per_tile"] = static_cast<double>(bytes) / city->drawn.size();
  perTile(state, *city);
}

// The city's tiles of one zoom.
std::vector<Tile> tilesOfZoom(const City& city, int zoom) {
  std::vector<Tile> tiles;
  for (const Tile& t : city.tiles) {
    if (t.zoom == zoom) tiles.push_back(t);
  }
  return tiles;
}

void BM_FullAtZoom(benchmark::State& state, City& (*which)()) {
  City* city = ready(state, which());
  if (!city) return;
  const std::vector<Tile> tiles = tilesOfZoom(*city, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const Tile& t : tiles) {
      benchmark::DoNotOptimize(city->renderer->render(t.x, t.y, t.zoom).image);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tiles.size()));
}

void BM_StyledFloorAtZoom(benchmark::State& state, City& (*which)()) {
  City* city = ready(state, which());
  if (!city) return;
  const std::vector<Tile> tiles = tilesOfZoom(*city, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const Tile& t : tiles) {
      auto context = city->floors->newContext();
      city->floors->drawStyled(*context, t);
      benchmark::DoNotOptimize(city->floors->imageOf(*context));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tiles.size()));
}

void BM_PlainFloorAtZoom(benchmark::State& state, City& (*which)()) {
  City* city = ready(state, which());
  if (!city) return;
  const std::vector<Tile> tiles = tilesOfZoom(*city, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const Tile& t : tiles) {
      auto context = city->floors->newContext();
      city->floors->drawPlain(*context, t);
      benchmark::DoNotOptimize(city->floors->imageOf(*context));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tiles.size()));
}

#define CITY_BENCHMARKS(city)                                                   \
  BENCHMARK_CAPTURE(BM_Full, city, city)->Unit(benchmark::kMillisecond);        \
  BENCHMARK_CAPTURE(BM_StyledFloor, city, city)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_PlainFloor, city, city)->Unit(benchmark::kMillisecond);  \
  BENCHMARK_CAPTURE(BM_Read, city, city)->Unit(benchmark::kMillisecond);        \
  BENCHMARK_CAPTURE(BM_EncodePng, city, city)->Unit(benchmark::kMillisecond)

CITY_BENCHMARKS(testCity);
CITY_BENCHMARKS(porto);
BENCHMARK_CAPTURE(BM_FullAtZoom, porto, porto)->DenseRange(13, 17)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StyledFloorAtZoom, porto, porto)
    ->DenseRange(13, 17)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainFloorAtZoom, porto, porto)
    ->DenseRange(13, 17)
    ->Unit(benchmark::kMillisecond);

}  // namespace
