#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "LabelsTestSupport.h"
#include "platform/gfx/RecordingContext.h"
#include "renderer/Map.h"
#include "renderer/config_error.h"
#include "renderer/quartz_font_face_set.h"
#include "renderer/quartz_freetype_engine.h"
#include "renderer/quartz_renderer.h"
#include "renderer/shield_symbolizer.h"
#include "renderer/string_info.h"
#include "renderer/symbolizer_with_image.h"
#include "renderer/text_symbolizer.h"

namespace orvane {
namespace {

using renderertest::Call;
using renderertest::Kind;
using Mode = gfx::TextDrawingMode;

constexpr int kTileSide = 512;
constexpr std::uint32_t kTextSize = 20;

text_symbolizer label(label_placement_e placement = POINT_PLACEMENT, std::uint32_t halo = 0,
                      const std::string& face = "N", const std::string& kind = "name") {
  return text_symbolizer(kind, face, kTextSize, MIDDLE, placement, halo, 0, 0.2f, 0.3f, 0.4f, 0, 0,
                         0);
}

// Labels drawn at a content scale of 2 into a 512-pixel recording, y up.
class LabelDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    renderertest::resetRendererState();
    setMapSize(kTileSide, kTileSide);
    renderertest::startFontEngine(2.0);
  }
  void TearDown() override {
    renderertest::stopFontEngine();
    renderertest::resetRendererState();
  }

  // The glyphs of a text in the "N" face at the label size, as drawing
  // should show them (every character here has a glyph).
  std::vector<gfx::GlyphIndex> glyphsOf(const std::u16string& text) {
    auto faces = quartz_freetype_engine::instance().get_face_set("N", kTextSize, false);
    std::vector<gfx::GlyphIndex> out;
    for (char16_t c : text) out.push_back(faces->get_glyph(c).value().glyph);
    return out;
  }
  std::vector<gfx::GlyphIndex> drawnGlyphs(Mode mode) {
    std::vector<gfx::GlyphIndex> out;
    for (const Call& c : renderertest::glyphCalls(context_, mode)) {
      out.insert(out.end(), c.glyphs.begin(), c.glyphs.end());
    }
    return out;
  }
  std::string shieldIcon() {
    return renderertest::writeIcon(dir_.file("shield.png"), 40, 20, {200, 50, 40, 255});
  }

  orvtest::TempDir dir_;
  Map map_{kTileSide, kTileSide, "+proj=merc"};
  gfx::RecordingContext context_{kTileSide, kTileSide, gfx::Origin::BottomLeft};
  quartz_renderer renderer_{map_, context_, 15};
};

TEST_F(LabelDrawing, CaptionModesChooseTheText) {
  struct Case {
    int mode;
    bool english;
    std::u16string shown;  // empty: nothing drawn
  };
  const Case cases[] = {
      {0, true, u"Wien"},         {1, true, u"Vienna"}, {1, false, u""},
      {2, true, u"Vienna  Wien"}, {2, false, u"Wien"},  {3, true, u""},
  };
  orv_lang = 1;
  for (const Case& c : cases) {
    context_.clearCalls();
    renderer_.clearDetector();
    orv_showLanguageName = c.mode;
    auto city = renderertest::pointFeature(250, 250);
    city->setText(feature::NAME, "Wien");
    if (c.english) city->setText(feature::NAME_EN, "Vienna");
    renderer_.process(label(), *city);
    EXPECT_EQ(drawnGlyphs(Mode::Fill), glyphsOf(c.shown)) << "mode " << c.mode;
  }
}

TEST_F(LabelDrawing, PointLabelGlyphsSitOnTheLabelBaseline) {
  auto place = renderertest::pointFeature(200, 100);
  place->setText(feature::NAME, "Graben");
  renderer_.process(label(), *place);
  const auto fills = renderertest::glyphCalls(context_, Mode::Fill);
  ASSERT_EQ(fills.size(), 6u);
  // Centred on x = 200, baseline on y = 100 (y down), lifted half a pixel.
  const double first = fills.front().glyphOrigins.at(0).x;
  const double last = fills.back().glyphOrigins.at(0).x;
  EXPECT_LT(first, 200);
  EXPECT_GT(last, 200);
  for (const Call& c : fills) {
    EXPECT_NEAR(c.glyphOrigins.at(0).y, kTileSide - 100 + 0.5, 1e-9);
    EXPECT_EQ(c.color, gfx::Color::rgb(0.2f, 0.3f, 0.4f, 1.0));
    EXPECT_EQ(c.fontSize, kTextSize);
    EXPECT_EQ(c.textMatrix.b, 0);
  }
  EXPECT_EQ(context_.gStateDepth(), 0);
}

TEST_F(LabelDrawing, HaloRadius) {
  struct Case {
    std::uint32_t radius;
    double width;  // 0: no halo
  };
  // The radius counts again at the content scale of 2, at least 3 pixels.
  const Case cases[] = {{0, 0}, {1, 3}, {4, 8}, {255, 510}, {256, 0}};
  for (const Case& c : cases) {
    context_.clearCalls();
    renderer_.clearDetector();
    auto place = renderertest::pointFeature(250, 250);
    place->setText(feature::NAME, "Ring");
    renderer_.process(label(POINT_PLACEMENT, c.radius), *place);
    const auto halo = renderertest::glyphCalls(context_, Mode::Stroke);
    const auto fill = renderertest::glyphCalls(context_, Mode::Fill);
    EXPECT_EQ(fill.size(), 4u) << c.radius;
    if (c.width == 0) {
      EXPECT_TRUE(halo.empty()) << c.radius;
      continue;
    }
    ASSERT_EQ(halo.size(), 4u) << c.radius;
    EXPECT_EQ(halo[0].lineWidth, c.width) << c.radius;
    EXPECT_EQ(halo[0].strokeColor, gfx::Color::rgb(1, 1, 1, 1)) << c.radius;
    EXPECT_EQ(halo[0].miterLimit, 0) << c.radius;
    // The halo is stroked first, half a pixel below the fill.
    EXPECT_NEAR(fill[0].glyphOrigins[0].y - halo[0].glyphOrigins[0].y, 0.5, 1e-9);
  }
}

TEST_F(LabelDrawing, GlyphsFarOutsideTheBitmapAreLeftOut) {
  // A label wider than the bitmap centred on its left edge: half of it lies
  // outside, but only the glyphs more than 10 x content scale = 20 pixels
  // out are dropped.
  auto place = renderertest::pointFeature(0, 250);
  const std::string name = "Schwarzenbergplatz Schwarzenbergplatz Schwarzenbergplatz";
  place->setText(feature::NAME, name);
  renderer_.process(label(), *place);
  const auto fills = renderertest::glyphCalls(context_, Mode::Fill);
  EXPECT_GT(fills.size(), 0u);
  EXPECT_LT(fills.size(), 54u);
  for (const Call& c : fills) EXPECT_GE(c.glyphOrigins[0].x, -20);
}

TEST_F(LabelDrawing, APointLabelAcrossTheBitmapsEdgeIsMovedOntoItsAnchorsTile) {
  // Centred on the left edge (its anchor on this tile) or just beyond it (on
  // the tile to the left): moved whole onto the anchor's tile, so that the
  // tile beside draws nothing of it.
  struct Case {
    double x;
    bool drawn;
  };
  for (const Case c : {Case{0, true}, Case{-1, false}, Case{kTileSide - 1.0, true}}) {
    context_.clearCalls();
    renderer_.clearDetector();
    auto place = renderertest::pointFeature(c.x, 250);
    place->setText(feature::NAME, "Schwarzenbergplatz");
    renderer_.process(label(), *place);
    const auto fills = renderertest::glyphCalls(context_, Mode::Fill);
    std::size_t inside = 0;
    for (const Call& call : fills) {
      for (const auto& origin : call.glyphOrigins) inside += origin.x >= 0 && origin.x < kTileSide;
    }
    EXPECT_EQ(inside, c.drawn ? 18u : 0u) << c.x;
  }
}

TEST_F(LabelDrawing, LineLabelGlyphsTurnWithTheLine) {
  auto road = renderertest::lineFeature({{100, 400}, {400, 100}});
  road->setText(feature::NAME, "Diagonale");
  renderer_.process(label(LINE_PLACEMENT), *road);
  const auto fills = renderertest::glyphCalls(context_, Mode::Fill);
  ASSERT_EQ(fills.size(), 9u);
  for (const Call& c : fills) {
    // 45 degrees up to the right in the drawing's y-up space.
    EXPECT_NEAR(std::atan2(c.textMatrix.b, c.textMatrix.a), std::numbers::pi / 4, 1e-9);
  }
}

TEST_F(LabelDrawing, InteriorLabelsAreTestedOnlyBelowZoom14) {
  for (const int zoom : {13, 14}) {
    gfx::RecordingContext context(kTileSide, kTileSide, gfx::Origin::BottomLeft);
    quartz_renderer renderer(map_, context, zoom);
    renderer.detector().insert(Envelope<double>(0, 0, kTileSide, kTileSide));
    auto park = renderertest::polygonFeature({{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    park->setText(feature::NAME, "Stadtpark");
    renderer.process(label(INTERIOR_PLACEMENT), *park);
    EXPECT_EQ(renderertest::glyphCalls(context, Mode::Fill).size(), zoom < 14 ? 0u : 9u) << zoom;
  }
}

TEST_F(LabelDrawing, UnknownFaceIsAConfigurationError) {
  renderertest::LogLines log;
  auto place = renderertest::pointFeature(100, 100);
  place->setText(feature::NAME, "Graben");
  try {
    renderer_.process(label(POINT_PLACEMENT, 0, "Papyrus"), *place);
    FAIL() << "no config_error";
  } catch (const config_error& e) {
    EXPECT_STREQ(e.what(), "Unable to find specified font face 'Papyrus'");
  }
  EXPECT_TRUE(log.contains("Unable to find specified font face 'Papyrus'"));

  // A shield with that face draws nothing and raises nothing.
  shield_symbolizer shield("name", "Papyrus", kTextSize, color{}, shieldIcon(), 40, 20);
  EXPECT_NO_THROW(renderer_.process(shield, *place));
  EXPECT_TRUE(context_.calls().empty());
}

TEST_F(LabelDrawing, EmptyGeometryIsReported) {
  renderertest::LogLines log;
  auto empty = renderertest::polygonFeature({});
  empty->setText(feature::NAME, "Nirgendwo");
  renderer_.process(label(), *empty);
  EXPECT_TRUE(log.contains("geom object has 0 points!!"));
  EXPECT_TRUE(context_.calls().empty());
}

TEST_F(LabelDrawing, ShieldsAlongLinesAreDrawnOncePerRef) {
  shield_symbolizer shield("ref", "B", kTextSize, color{1, 1, 1, 1}, shieldIcon(), 40, 20);
  shield.set_label_placement(LINE_PLACEMENT);
  auto first = renderertest::lineFeature({{50, 150}, {450, 150}}, 1);
  first->setText(feature::REF, "A23");
  auto second = renderertest::lineFeature({{50, 400}, {450, 400}}, 2);
  second->setText(feature::REF, "A23");
  auto other = renderertest::lineFeature({{50, 300}, {450, 300}}, 3);
  other->setText(feature::REF, "A4");

  renderer_.process(shield, *first);
  renderer_.process(shield, *second);
  renderer_.process(shield, *other);
  const auto images = context_.callsOf(Kind::Image);
  ASSERT_EQ(images.size(), 2u) << "the second A23 gets no shield";
  // The icon is centred on the line's middle (250, 150 y down) and on the
  // text, which rises from its baseline there.
  string_info info(u"A23");
  quartz_freetype_engine::instance().get_face_set("B", kTextSize, false)->get_string_info(info);
  const double bottom = std::trunc(150 - info.get_height() / 2 + 10);
  EXPECT_EQ(images[0].bounds, gfx::Rect(230, kTileSide - bottom, 40, 20));
  EXPECT_EQ(renderer_.shieldRefs().count("A23"), 1u);
  EXPECT_EQ(renderer_.shieldRefs().count("A4"), 1u);
  // Text drawn on the icon, in the shield's colour.
  EXPECT_EQ(renderertest::glyphCalls(context_, Mode::Fill).size(), 3u + 2u);
}

TEST_F(LabelDrawing, ShieldAtAPointIsDrawnAndKeepsIconsOff) {
  shield_symbolizer shield("ref", "B", kTextSize, color{1, 1, 1, 1}, shieldIcon(), 40, 20);
  shield.set_label_placement(POINT_PLACEMENT);
  auto junction = renderertest::pointFeature(200, 200);
  junction->setText(feature::REF, "7");
  renderer_.process(shield, *junction);
  ASSERT_EQ(context_.callsOf(Kind::Image).size(), 1u) << "its own text does not block it";
  EXPECT_EQ(renderertest::glyphCalls(context_, Mode::Fill).size(), 1u);
  EXPECT_TRUE(renderer_.shieldRefs().empty()) << "a shield at a point records no ref";

  // An icon over the shield's image is refused; one just beside it is not.
  const std::string icon = renderertest::writeIcon(dir_.file("cafe.png"), 10, 10, {0, 0, 0, 255});
  const Envelope<double> drawn(context_.callsOf(Kind::Image)[0].bounds.minX(),
                               context_.callsOf(Kind::Image)[0].bounds.minY(),
                               context_.callsOf(Kind::Image)[0].bounds.maxX(),
                               context_.callsOf(Kind::Image)[0].bounds.maxY());
  auto over = renderertest::pointFeature(drawn.maxx() - 2, kTileSide - drawn.center().y, 2);
  auto beside = renderertest::pointFeature(drawn.maxx() + 40, kTileSide - drawn.center().y, 3);
  renderer_.process(point_symbolizer(icon, 10, 10), *over);
  renderer_.process(point_symbolizer(icon, 10, 10), *beside);
  EXPECT_EQ(context_.callsOf(Kind::Image).size(), 2u);

  // Shields in the interior of areas are not drawn.
  context_.clearCalls();
  shield.set_label_placement(INTERIOR_PLACEMENT);
  auto square = renderertest::pointFeature(400, 400, 4);
  square->setText(feature::REF, "9");
  renderer_.process(shield, *square);
  EXPECT_TRUE(context_.calls().empty());
}

}  // namespace
}  // namespace orvane
