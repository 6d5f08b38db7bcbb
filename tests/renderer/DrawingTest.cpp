/*
 * Runs symbolizers over hand-built features and checks the drawing calls that result, without
 * comparing pixels. Each test hands a symbolizer and a feature to one renderer, which draws into a
 * recording context; the calls are then picked by kind and their colour, bounds, dashes or pattern
 * compared. Features are given in bitmap pixels with y down, while the context has its origin at
 * the bottom left, so an expected y is 256 minus the input. Recorded calls and reserved icon
 * places pile up during a test, so cases that must not affect each other clear them first.
 */
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "platform/gfx/RecordingContext.h"
#include "renderer/Map.h"
#include "renderer/polygon_symbolizer.h"
#include "renderer/quartz_renderer.h"
#include "renderer/stroke.h"
#include "renderer/symbolizer_with_image.h"

namespace orvane {
namespace {

using renderertest::Call;
using renderertest::Kind;

// One drawing object over a 256-pixel recording, y up.
class SymbolizerDrawing : public ::testing::Test {
 protected:
  // The members below are constructed before this runs, so the renderer already exists when the
  // state is reset.
  void SetUp() override {
    renderertest::resetRendererState();
    setMapSize(256, 256);
  }
  void TearDown() override { renderertest::resetRendererState(); }

  // Writes a PNG of w x h pixels and returns its full path. A symbolizer may be given another size
  // for the same file, which the pattern test relies on.
  std::string icon(const std::string& name, int w, int h) {
    return renderertest::writeIcon(dir_.file(name), w, h, {30, 60, 90, 255});
  }

  orvtest::TempDir dir_;
  Map map_{256, 256, "+proj=merc"};
  gfx::RecordingContext context_{256, 256, gfx::Origin::BottomLeft};
  // Built from the map and the context, so it has to be declared after both.
  quartz_renderer renderer_{map_, context_, 15};
};

TEST_F(SymbolizerDrawing, PolygonFillTurnsVerticesUp) {
  const color fill{0.25f, 0.5f, 0.75f, 0.5f};
  auto area = renderertest::polygonFeature({{10, 20}, {100, 20}, {100, 80}});
  renderer_.process(polygon_symbolizer(fill, 0.5f), *area);

  const auto fills = context_.callsOf(Kind::Fill);
  ASSERT_EQ(fills.size(), 1u);
  // The colour's alpha and the symbolizer's second argument are both 0.5, and the result is 0.5 as
  // well: the two are not multiplied to 0.25. Quarters are exact in float, so plain equality
  // works.
  EXPECT_EQ(fills[0].color, gfx::Color::rgb(0.25, 0.5, 0.75, 0.5));
  EXPECT_EQ(fills[0].rule, gfx::FillRule::NonZero);
  // The vertices at y 20 and 80 turn into 236 and 176, so the box starts at 176 and is 60 high.
  EXPECT_EQ(fills[0].bounds, gfx::Rect(10, 176, 90, 60)) << "y = 256 - y";
  const auto& elements = fills[0].path.elements();
  ASSERT_GE(elements.size(), 3u);
  EXPECT_EQ(elements[0].op, gfx::Path::Op::Move);
  EXPECT_EQ(elements[0].p[0], (gfx::Point{10, 236}));
  EXPECT_EQ(elements.back().op, gfx::Path::Op::Close);

  // A point has no path: nothing visible.
  auto place = renderertest::pointFeature(50, 50);
  renderer_.process(polygon_symbolizer(fill, 0.5f), *place);
  // The calls were not cleared, so the one fill counted here is still the triangle's.
  EXPECT_EQ(context_.callsOf(Kind::Fill).size(), 1u);
  EXPECT_EQ(context_.gStateDepth(), 0) << "every drawing restores the graphics state";
}

TEST_F(SymbolizerDrawing, LineDashesCapsAndJoins) {
  struct Case {
    const char* what;
    std::vector<double> dashes;
    line_cap_e cap;
    line_join_e join;
    // Expected start within the dash pattern: 1 when the first dash is 0, and 0 when it is 4 or
    // there are no dashes.
    double phase;
    gfx::LineCap drawnCap;
    gfx::LineJoin drawnJoin;
  };
  using Cap = gfx::LineCap;
  using Join = gfx::LineJoin;
  // clang-format off
  const Case cases[] = {
      {"solid, round",            {},     ROUND_CAP,  ROUND_JOIN,        0,   Cap::Round,  Join::Round},
      {"solid, square and bevel", {},     SQUARE_CAP, BEVEL_JOIN,        0,   Cap::Square, Join::Bevel},
      {"join 1 is a miter",       {},     BUTT_CAP,   MITER_REVERT_JOIN, 0,   Cap::Butt,   Join::Miter},
      // With dashes the cap and join stay the context's defaults.
      {"first dash 0",            {0, 3}, ROUND_CAP,  ROUND_JOIN,        1.0, Cap::Butt,   Join::Miter},
      {"first dash 4",            {4, 2}, ROUND_CAP,  ROUND_JOIN,        0.0, Cap::Butt,   Join::Miter},
  };
  // clang-format on
  for (const Case& c : cases) {
    context_.clearCalls();
    stroke line(0.1f, 0.2f, 0.3f, 1.0f, c.join, c.cap, 6.0f);
    // An empty list leaves the line solid, and only then do the stroke's own cap and join reach
    // the context.
    line.add_dashes(c.dashes);
    auto road = renderertest::lineFeature({{0, 10}, {200, 10}, {200, 100}});
    renderer_.processLineSymb(line, *road);
    const auto strokes = context_.callsOf(Kind::Stroke);
    ASSERT_EQ(strokes.size(), 1u) << c.what;
    EXPECT_EQ(strokes[0].lineWidth, 6.0) << c.what;
    // Built from the same float literals as the stroke, because 0.1f widened to double is not
    // equal to 0.1.
    EXPECT_EQ(strokes[0].color, gfx::Color::rgb(0.1f, 0.2f, 0.3f, 1.0)) << c.what;
    EXPECT_EQ(strokes[0].dash, c.dashes) << c.what;
    EXPECT_EQ(strokes[0].dashPhase, c.phase) << c.what;
    EXPECT_EQ(strokes[0].cap, c.drawnCap) << c.what;
    EXPECT_EQ(strokes[0].join, c.drawnJoin) << c.what;
  }

  context_.clearCalls();
  stroke line(0, 0, 0, 1, MITER_JOIN, BUTT_CAP, 2);
  auto dot = renderertest::lineFeature({{5, 5}});
  renderer_.processLineSymb(line, *dot);
  EXPECT_TRUE(context_.callsOf(Kind::Stroke).empty()) << "one vertex is no line";
}

TEST_F(SymbolizerDrawing, PatternsTileTheIconAtItsPixelSize) {
  // Drawn at 24 x 12, stored as 12 x 6 pixels: the pattern follows the file.
  const std::string path = icon("hatch.png", 12, 6);
  auto area = renderertest::polygonFeature({{0, 0}, {100, 0}, {100, 100}});
  // Two vertices enclose no area, so this polygon must add no fill to the one counted below.
  auto sliver = renderertest::polygonFeature({{0, 0}, {100, 0}});
  auto road = renderertest::lineFeature({{0, 0}, {100, 100}});

  renderer_.process(polygon_pattern_symbolizer(path, 24, 12), *area);
  renderer_.process(polygon_pattern_symbolizer(path, 24, 12), *sliver);
  renderer_.process(line_pattern_symbolizer(path, 24, 12), *road);

  const auto fills = context_.callsOf(Kind::Fill);
  ASSERT_EQ(fills.size(), 1u) << "fewer than 3 vertices fill nothing";
  EXPECT_TRUE(fills[0].pattern);
  // The step is the file's 12 x 6, not the 24 x 12 passed to the symbolizer.
  EXPECT_EQ(fills[0].patternStep, (gfx::Size{12, 6}));
  const auto strokes = context_.callsOf(Kind::Stroke);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_TRUE(strokes[0].pattern);
  EXPECT_EQ(strokes[0].lineWidth, 1.0);

  // A file that no longer opens raises a standard error; one that does not
  // decode draws nothing.
  polygon_pattern_symbolizer gone(dir_.file("gone.png"), 10, 10);
  // The symbolizer itself was built without touching the missing file; the error comes only when
  // it is drawn.
  EXPECT_THROW(renderer_.process(gone, *area), std::runtime_error);
  renderertest::writeBytes(dir_.file("broken.png"), "not a png at all");
  context_.clearCalls();
  EXPECT_NO_THROW(
      renderer_.process(polygon_pattern_symbolizer(dir_.file("broken.png"), 10, 10), *area));
  EXPECT_TRUE(context_.calls().empty());
  // Covers both failures: neither the thrown error nor the undecodable file may leave a saved
  // graphics state behind.
  EXPECT_EQ(context_.gStateDepth(), 0);
}

TEST_F(SymbolizerDrawing, PointIconPlacementAndBounds) {
  const std::string path = icon("cafe.png", 20, 10);
  // left = floor(100.4 - 10) = 90, bottom = floor(50.6 + 5) = 55 (y down).
  auto cafe = renderertest::pointFeature(100.4, 50.6);
  renderer_.process(point_symbolizer(path, 20, 10), *cafe);
  auto images = context_.callsOf(Kind::Image);
  ASSERT_EQ(images.size(), 1u);
  // The bottom edge at 55 with y down becomes 256 - 55 = 201 with y up, and the icon extends 10
  // upwards from there.
  EXPECT_EQ(images[0].bounds, gfx::Rect(90, 256 - 55, 20, 10));

  // Drawing and reserving are expected separately, since an icon outside the bitmap can still keep
  // its place from others.
  struct Case {
    double x;
    bool drawn;
    bool reserved;
  };
  const Case cases[] = {
      {2 * 256 + 1, false, false},  // beyond twice the side: not even considered
      {2 * 256, true, true},        // considered (and clipped by the bitmap)
      {-30, false, true},           // wholly left of the bitmap: not drawn, still reserved
  };
  for (const Case& c : cases) {
    // Without this, a place reserved by an earlier icon could refuse this one or pass for its
    // reservation.
    renderer_.clearDetector();
    context_.clearCalls();
    auto f = renderertest::pointFeature(c.x, 200);
    renderer_.process(point_symbolizer(path, 20, 10), *f);
    EXPECT_EQ(context_.callsOf(Kind::Image).size(), c.drawn ? 1u : 0u) << c.x;
    // A small box around the icon's centre, with y turned up: 200 becomes 56, so it spans 55 to
    // 57. For x = -30 it covers -32 to -28, well within the icon's -40 to -20.
    const Envelope<double> box(c.x - 2, 256 - 201, c.x + 2, 256 - 199);
    // has_placement is true when the box is still free, hence the negation.
    EXPECT_EQ(!renderer_.detector().has_placement(box), c.reserved) << c.x;
  }
}

TEST_F(SymbolizerDrawing, OverlappingIcons) {
  const std::string path = icon("cafe.png", 20, 20);
  point_symbolizer first(path, 20, 20);
  point_symbolizer overlapping(path, 20, 20);
  overlapping.set_allow_overlap(true);
  point_symbolizer third(path, 20, 20);
  // The icons are 20 wide and centred at 100, 105 and 110, so they span 90 to 110, 95 to 115 and
  // 100 to 120. Each overlaps the one before it, and drawing order decides which is refused.
  auto a = renderertest::pointFeature(100, 100);
  auto b = renderertest::pointFeature(105, 100);
  auto c = renderertest::pointFeature(110, 100);
  renderer_.process(first, *a);
  renderer_.process(overlapping, *b);
  renderer_.process(third, *c);
  EXPECT_EQ(context_.callsOf(Kind::Image).size(), 2u)
      << "the icon that may overlap is drawn; the third, which may not, is refused";
}

TEST_F(SymbolizerDrawing, WikiIconNeedsANameInTheUserLanguage) {
  const std::string path = icon("wiki.png", 8, 8);
  orv_user_lang = 2;  // de
  auto plain = renderertest::pointFeature(50, 50);
  // Only an English name is set while the user language is German, so the icon must be left out,
  // with no fallback to English.
  plain->setText(feature::NAME_EN, "Cathedral");
  renderer_.process(wiki_symbolizer(path, 8, 8), *plain);
  EXPECT_TRUE(context_.callsOf(Kind::Image).empty());

  // Placed 100 pixels away with its own id, so that neither overlap nor a repeated feature can
  // affect the result.
  auto article = renderertest::pointFeature(150, 50, 2);
  article->setText(feature::NAME_DE, "Dom");
  renderer_.process(wiki_symbolizer(path, 8, 8), *article);
  EXPECT_EQ(context_.callsOf(Kind::Image).size(), 1u);
}

}  // namespace
}  // namespace orvane
