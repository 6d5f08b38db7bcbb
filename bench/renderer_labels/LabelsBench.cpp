// The label costs of one tile: measuring a label (cached per face set after
// the first time), the collision tests of a tile full of labels, and placing
// text along streets. A tile has a few hundred labels, so each of these
// should stay in the microseconds.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/gfx/Font.h"
#include "renderer/label_collision_detector4.h"
#include "renderer/line_string.h"
#include "renderer/placement.h"
#include "renderer/placement_finder.h"
#include "renderer/quartz_font_face_set.h"
#include "renderer/quartz_freetype_engine.h"
#include "renderer/renderer_globals.h"
#include "renderer/string_info.h"
#include "renderer/text_symbolizer.h"

namespace {

using namespace orvane;

// The fonts are set up once per process, on the first call. The static's initializer sets the font
// table path and the scale factor, then registers the face under "N", and only after that is the
// set for "N" at size 24 requested. The last line has to use the same name as the registration.
std::shared_ptr<quartz_font_face_set> faceSet() {
  static const bool started = [] {
    gfx::Font::setFontTablePath(std::string(ORV_BENCH_SOURCE_DIR) + "/resources/fonts.json");
    mapContentScaleFactor = 2.0;
    quartz_freetype_engine::instance().register_font("Helvetica", "N", false);
    return true;
  }();
  (void)started;
  return quartz_freetype_engine::instance().get_face_set("N", 24, false);
}

// The extent is a square centred on the origin, reaching kDetectorExtent to each side, so labels
// at negative coordinates still fall inside it.
label_collision_detector4 tileDetector() {
  const double e = label_collision_detector4::kDetectorExtent;
  return label_collision_detector4(Envelope<double>(-e, -e, e, e));
}

// A new string_info is built in each pass, so its construction is part of the measured time. The
// face set is fetched once before the loop and keeps its cache, so over many passes the figure is
// mostly that of cached lookups.
void BM_MeasureLabel(benchmark::State& state, std::u16string text) {
  auto set = faceSet();
  for (auto _ : state) {
    string_info info(text);
    set->get_string_info(info);
    benchmark::DoNotOptimize(info.get_width());
  }
}
BENCHMARK_CAPTURE(BM_MeasureLabel, latin, std::u16string(u"Mariahilfer Stra\u00dfe"));
BENCHMARK_CAPTURE(BM_MeasureLabel, latin_and_arabic,
                  std::u16string(u"Cairo  \u0627\u0644\u0642\u0627\u0647\u0631\u0629"));
BENCHMARK_CAPTURE(BM_MeasureLabel, chinese_through_fallback,
                  std::u16string(u"\u5317\u4eac\u5e02\u671d\u9633\u533a"));

// 400 point labels on a 512-pixel tile; about half collide.
void BM_PointLabelsOnATile(benchmark::State& state) {
  setMapSize(512, 512);
  string_info info(u"Label");
  // The label is filled in by hand, so no font is needed here: five characters 10 wide and 14 high
  // give the 50 by 14 set below. Change the sizes together.
  for (int i = 0; i < 5; ++i) info.add_info(u'A' + i, 10, 14);
  info.set_dimensions(50, 14);
  const text_symbolizer sym("name", "N", 24, BOTTOM, POINT_PLACEMENT, 1, 0, 0, 0, 0, 0, 0, 5);
  // The fixed seed repeats the same points from run to run, which keeps timings comparable.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0, 512);
  std::vector<std::pair<double, double>> points(400);
  for (auto& p : points) p = {pos(rng), pos(rng)};
  for (auto _ : state) {
    // Each pass starts with an empty detector; otherwise labels of the previous pass would block
    // those of the next.
    auto detector = tileDetector();
    placement_finder finder(detector);
    int placed = 0;
    for (const auto& [x, y] : points) {
      placement p(info, sym);
      placed += finder.find_point_placement(p, x, y, -1, -1, true);
    }
    benchmark::DoNotOptimize(placed);
  }
}
BENCHMARK(BM_PointLabelsOnATile);

// 150 street names along random polylines of a 512-pixel tile.
void BM_LineLabelsOnATile(benchmark::State& state) {
  setMapSize(512, 512);
  auto set = faceSet();
  // Measured once outside the loop, so that only placement is timed.
  string_info info(u"Mariahilfer Stra\u00dfe");
  set->get_string_info(info);
  const text_symbolizer sym("name", "N", 24, BOTTOM, LINE_PLACEMENT, 1, 0, 0, 0, 0, 0, 0, 0);
  std::mt19937 rng(11);
  // Lines may start up to 50 pixels outside the tile.
  std::uniform_real_distribution<double> pos(-50, 562), step(-60, 60);
  std::vector<std::unique_ptr<line_string>> lines;
  for (int i = 0; i < 150; ++i) {
    auto line = std::make_unique<line_string>();
    double x = pos(rng), y = pos(rng);
    line->move_to(x, y);
    // Each step moves x by -20 to 100, 40 on average, so twelve steps run about 480 pixels to the
    // right, nearly the tile's width, while y wanders by up to 60 either way.
    for (int k = 0; k < 12; ++k) line->line_to(x += step(rng) + 40, y += step(rng));
    lines.push_back(std::move(line));
  }
  for (auto _ : state) {
    auto detector = tileDetector();
    placement_finder finder(detector);
    int placed = 0;
    for (auto& line : lines) {
      placement p(info, sym);
      placed += finder.find_line_placements(p, *line);
    }
    benchmark::DoNotOptimize(placed);
  }
}
BENCHMARK(BM_LineLabelsOnATile);

}  // namespace
