// The drawing costs that bound how fast a map tile is made and cached:
// areas and lines on a 512-pixel bitmap, a pattern fill, a label with a halo
// (its glyph masks cached, and made anew),
// the PNG encoding of a finished tile, and the layout of a word far too long
// for its line (a pasted note without spaces), which must grow in proportion
// to the word's length.
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/TextLayout.h"

namespace {

using namespace gfx;

// A tile-like picture: 300 random areas and 600 polylines.
void drawStreets(GraphicsContext& c, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(-20, 532);
  for (int i = 0; i < 300; ++i) {
    c.setFillColor(Color::rgb(0.8, 0.85 + (i % 5) * 0.02, 0.8));
    c.beginPath();
    c.moveTo(pos(rng), pos(rng));
    for (int k = 0; k < 5; ++k) c.addLineTo(pos(rng), pos(rng));
    c.closePath();
    c.fillPath();
  }
  for (int i = 0; i < 600; ++i) {
    c.setStrokeColor(Color::rgb(1, 1, 1));
    c.setLineWidth(1 + i % 6);
    c.setLineCap(LineCap::Round);
    c.setLineJoin(LineJoin::Round);
    c.beginPath();
    double x = pos(rng), y = pos(rng);
    c.moveTo(x, y);
    for (int k = 0; k < 8; ++k) {
      x += pos(rng) / 20 - 13;
      y += pos(rng) / 20 - 13;
      c.addLineTo(x, y);
    }
    c.strokePath();
  }
}

void BM_TileAreasAndLines(benchmark::State& state) {
  auto c = BitmapContext::create(512, 512, BitmapFormat::RGBX, Origin::BottomLeft);
  for (auto _ : state) drawStreets(*c, 7);
}
BENCHMARK(BM_TileAreasAndLines)->Unit(benchmark::kMillisecond);

void BM_PatternFill(benchmark::State& state) {
  auto cell = BitmapContext::create(16, 16, BitmapFormat::RGBX);
  cell->setFillColor(Color::rgb(0.3, 0.6, 0.3));
  cell->fillRect(Rect(0, 0, 8, 8));
  const Pattern pattern = Pattern::fromImage(cell->makeImage());
  auto c = BitmapContext::create(512, 512, BitmapFormat::RGBX, Origin::BottomLeft);
  for (auto _ : state) {
    c->setFillPattern(pattern);
    c->fillRect(Rect(10, 10, 490, 490));
  }
}
BENCHMARK(BM_PatternFill)->Unit(benchmark::kMicrosecond);

// The label font, from the source tree's font table.
std::shared_ptr<const Font> labelFont() {
  Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  return Font::create("Helvetica-Bold", 24);
}

// A label drawn as the map draws it: its halo on the coarse grid, then its
// letters. Turning, each iteration gives it an angle it has not had since
// the glyph mask cache last started again, so every glyph's halo and fill
// masks are made anew, as in a first frame (curved street names give each
// glyph an angle of its own); otherwise every mask comes from the cache.
void drawLabelWithHalo(benchmark::State& state, bool turning) {
  auto font = labelFont();
  auto c = BitmapContext::create(512, 512, BitmapFormat::RGBX, Origin::BottomLeft);
  if (!font || !c) {
    state.SkipWithError("no font");
    return;
  }
  std::vector<GlyphIndex> glyphs;
  for (char16_t ch : std::u16string(u"Unter den Linden 77"))
    glyphs.push_back(*font->glyphForCodeUnit(ch));
  c->setFont(font);
  c->setLineWidth(3);
  int turn = 0;
  for (auto _ : state) {
    // Half a degree apart: far more than the masks' 1/256 steps of shape.
    if (turning) c->setTextMatrix(AffineTransform::rotation((turn++ % 720) * M_PI / 360));
    c->saveGState();
    c->setCoarseStrokeAntialias(true);
    c->setTextDrawingMode(TextDrawingMode::Stroke);
    c->showGlyphsAtPoint(40, 200, glyphs.data(), glyphs.size());
    c->restoreGState();
    c->setTextDrawingMode(TextDrawingMode::Fill);
    c->showGlyphsAtPoint(40, 200, glyphs.data(), glyphs.size());
  }
}

void BM_LabelWithHalo(benchmark::State& state) {
  drawLabelWithHalo(state, false);
}
BENCHMARK(BM_LabelWithHalo)->Unit(benchmark::kMicrosecond);

void BM_LabelWithHaloNewMasks(benchmark::State& state) {
  drawLabelWithHalo(state, true);
}
BENCHMARK(BM_LabelWithHaloNewMasks)->Unit(benchmark::kMicrosecond);

void BM_EncodeTilePng(benchmark::State& state) {
  auto c = BitmapContext::create(512, 512, BitmapFormat::RGBX, Origin::BottomLeft);
  drawStreets(*c, 3);
  const Image tile = c->makeImage();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = encodePng(tile)->size();
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeTilePng)->Unit(benchmark::kMillisecond);

// The same tile encoded as the tile cache stores every drawn tile.
void BM_EncodeTilePngFast(benchmark::State& state) {
  auto c = BitmapContext::create(512, 512, BitmapFormat::RGBX, Origin::BottomLeft);
  drawStreets(*c, 3);
  const Image tile = c->makeImage();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = encodePng(tile, PngCompression::Fast)->size();
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeTilePngFast)->Unit(benchmark::kMillisecond);

// One word of state.range(0) letters laid out 300 points wide: the time per
// letter stays flat from 1,000 to 40,000 letters.
void BM_LongWordLayout(benchmark::State& state) {
  Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  const std::string word(static_cast<std::size_t>(state.range(0)), 'a');
  const TextStyle style{UIFont::system(15)};
  int lines = 0;
  for (auto _ : state) {
    const TextLayout layout(word, style, {300, 0});
    lines = layout.lineCount();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = lines;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LongWordLayout)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
