// Rendering tiles of the generated test city (data/testcity) at 512 pixels:
//   BM_PeakMemoryOf100Tiles  renders 100 tiles of zooms 13 to 17 once and
//                            reports the process's peak resident size
//   BM_RenderTiles           the whole renderer on a fixed set of 20 tiles
//                            (four around the centre at each of zooms 13 to
//                            17): background, styles, icons and labels
//   BM_PlainDraw             the same tiles' features read from the same
//                            binary map and drawn as plain fills and
//                            strokes, with no style or label work
// The ratio of the last two is what the style and label work costs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "orvane-render/CityPackage.h"
#include "orvane-render/TileRendering.h"
#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/geometry.h"
#include "renderer/orvbin_featureset.h"
#include "renderer/orvbin_grid.h"
#include "renderer/orvrenderer_binmap.h"
#include "renderer/point.h"
#include "renderer/renderer_globals.h"

namespace {

constexpr int kSize = 512;
constexpr int kBaseZoom = 13;
// The centre of the test city in spherical-mercator metres.
constexpr double kCentreX = 1822645;
constexpr double kCentreY = 6141612;
constexpr double kHalfSide = 20037508.34;
constexpr double kSide = 40075016.68;

struct Tile {
  unsigned x;
  unsigned y;
  int zoom;
};

// `columns` x `rows` tiles of each zoom from 13 to 17, around the centre.
std::vector<Tile> tilesAroundTheCentre(int columns, int rows) {
  std::vector<Tile> tiles;
  for (int zoom = 13; zoom <= 17; ++zoom) {
    const double n = std::ldexp(1.0, zoom);
    const auto cx = static_cast<unsigned>((kCentreX + kHalfSide) / kSide * n);
    const auto cy = static_cast<unsigned>(((-kHalfSide - kCentreY) / kSide + 1) * n);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        tiles.push_back({cx + c - columns / 2, cy + r - rows / 2, zoom});
      }
    }
  }
  return tiles;
}

// The test city written once into a scratch directory, removed at exit.
class City {
 public:
  static const City& instance() {
    static const City city;
    return city;
  }
  ~City() { base::files::removeAll(directory_); }

  const orvrender::CityPackage& package() const { return package_; }

 private:
  City() {
    char pattern[] = "/tmp/orvane-render-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    directory_ = pattern;
    gfx::Font::setFontTablePath(std::string(ORV_BENCH_SOURCE_DIR) + "/resources/fonts.json");
    std::string error;
    auto package = orvrender::writeCityPackage(std::string(ORV_BENCH_SOURCE_DIR) + "/data/testcity",
                                               directory_, error);
    if (!package) {
      std::fprintf(stderr, "cannot write the test city: %s\n", error.c_str());
      std::abort();
    }
    package_ = *package;
  }

  std::string directory_;
  orvrender::CityPackage package_;
};

orvrender::TileRenderer& renderer() {
  static orvrender::TileRenderer renderer = [] {
    const City& city = City::instance();
    orvrender::TileRenderer r(city.package().mapPath, city.package().styleDirectory, kSize);
    if (!r.open()) std::abort();
    return r;
  }();
  return renderer;
}

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_PeakMemoryOf100Tiles(benchmark::State& state) {
  const std::vector<Tile> tiles = tilesAroundTheCentre(5, 4);
  orvrender::TileRenderer& r = renderer();
  const double before = peakResidentMegabytes();
  for (auto _ : state) {
    for (const Tile& t : tiles) benchmark::DoNotOptimize(r.render(t.x, t.y, t.zoom).image);
  }
  state.counters["tiles"] = static_cast<double>(tiles.size());
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
  state.counters["rss_growth_MB"] = peakResidentMegabytes() - before;
}
BENCHMARK(BM_PeakMemoryOf100Tiles)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RenderTiles(benchmark::State& state) {
  const std::vector<Tile> tiles = tilesAroundTheCentre(2, 2);
  orvrender::TileRenderer& r = renderer();
  for (auto _ : state) {
    for (const Tile& t : tiles) benchmark::DoNotOptimize(r.render(t.x, t.y, t.zoom).image);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tiles.size()));
}
BENCHMARK(BM_RenderTiles)->Unit(benchmark::kMillisecond);

// The features of one tile, as the render pass reads them, drawn in one
// colour: areas filled, lines stroked 1 pixel wide, points as small squares.
void drawPlain(orvane::orvbin_featureset& reader, gfx::GraphicsContext& context, const Tile& t) {
  const orvrender::MercatorBox box = orvrender::tileBox(t.x, t.y, t.zoom);
  const orvane::Envelope<double> extent(static_cast<int>(static_cast<float>(box.west * 100)),
                                        static_cast<int>(static_cast<float>(box.south * 100)),
                                        static_cast<int>(static_cast<float>(box.east * 100)),
                                        static_cast<int>(static_cast<float>(box.north * 100)));
  const orvane::CoordTransformDouble transform(kSize, kSize, extent);
  reader.setCoordTransform(&transform);
  const orvane::orvbin_grid& grid = reader.getMapHeader()->grids.front();
  const int shift = t.zoom - kBaseZoom;
  const int ax = static_cast<int>(t.x >> shift);
  const int ay = static_cast<int>(t.y >> shift);
  const int index = (ax - grid.firstTileX) + (ay - grid.firstTileY) * grid.tilesPerRow;
  const std::uint16_t mask = orvane::orvrenderer_binmap::getBitMask(
      t.zoom, static_cast<int>(t.x), static_cast<int>(t.y), kBaseZoom);
  if (!reader.initTile(index, t.zoom, orvane::baseTileOriginX(ax), orvane::baseTileOriginY(ay),
                       mask)) {
    return;
  }
  context.setFillColor(gfx::Color::rgb(0.95, 0.94, 0.91));
  context.fillRect(gfx::Rect(0, 0, kSize, kSize));
  context.setFillColor(gfx::Color::rgb(0.5, 0.6, 0.7));
  context.setStrokeColor(gfx::Color::rgb(0.2, 0.2, 0.2));
  while (std::unique_ptr<orvane::feature> f = reader.next()) {
    orvane::geometry* g = f->get_geometry();
    if (!g) continue;
    if (g->type() == orvane::POINT_TYPE) {
      const auto& p = static_cast<const orvane::point&>(*g);
      context.fillRect(gfx::Rect(p.x() - 2, kSize - p.y() - 2, 4, 4));
      continue;
    }
    context.beginPath();
    g->rewind(0);
    double x = 0;
    double y = 0;
    for (unsigned c = g->vertex(x, y); c != orvane::SEG_END; c = g->vertex(x, y)) {
      if (c == orvane::SEG_MOVETO) {
        context.moveTo(x, kSize - y);
      } else {
        context.addLineTo(x, kSize - y);
      }
    }
    if (g->type() == orvane::POLYGON_TYPE) {
      context.fillPath();
    } else {
      context.strokePath();
    }
  }
  reader.setCoordTransform(nullptr);
}

void BM_PlainDraw(benchmark::State& state) {
  const std::vector<Tile> tiles = tilesAroundTheCentre(2, 2);
  renderer();  // the renderer's globals (bitmap size, binary map) as for the tiles above
  orvane::orvbin_featureset reader(City::instance().package().mapPath);
  reader.setLanguageBits();
  for (auto _ : state) {
    for (const Tile& t : tiles) {
      auto context = gfx::BitmapContext::create(kSize, kSize, gfx::BitmapFormat::RGBX,
                                                gfx::Origin::BottomLeft);
      drawPlain(reader, *context, t);
      benchmark::DoNotOptimize(context->makeImage());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tiles.size()));
}
BENCHMARK(BM_PlainDraw)->Unit(benchmark::kMillisecond);

}  // namespace
