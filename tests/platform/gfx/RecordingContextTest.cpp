/*
 * Draws into a RecordingContext and reads back the list of calls it kept, instead of looking at
 * pixels. Each recorded call carries the state in force when it was made, such as colour, line
 * settings and font, and its geometry with the current transform already applied. The tests
 * therefore compare calls by position in the list, and the order of the drawing statements
 * matters.
 */
#include <gtest/gtest.h>

#include "GfxTestSupport.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/RecordingContext.h"

namespace gfx {
namespace {

using Kind = RecordingContext::Kind;

TEST(RecordingContextTest, RecordsDrawingOrderStateAndBaseSpaceGeometry) {
  RecordingContext c(100, 100, Origin::BottomLeft);
  c.setFillColor(Color::rgb(1, 0, 0));
  c.translateCTM(10, 20);
  c.fillRect(Rect(0, 0, 5, 5));

  // The stroke settings live only until the restore, so the image drawn later shows the default
  // line width of 1 again.
  c.saveGState();
  c.setStrokeColor(Color::rgb(0, 0, 1, 0.9));
  c.setLineWidth(0.5);
  c.setLineCap(LineCap::Square);
  c.setLineDash(1, {0, 4});
  c.beginPath();
  c.moveTo(0, 0);
  c.addLineTo(30, 0);
  c.strokePath();
  c.restoreGState();

  const std::uint8_t px[16] = {};
  c.drawImage(Image::fromPixels(2, 2, 8, PixelLayout::RGBX, px), Rect(1, 1, 4, 6));

  auto font = Font::create("Helvetica-Bold", 16);
  ASSERT_TRUE(font);
  c.setFont(font);
  c.setTextDrawingMode(TextDrawingMode::Stroke);
  const GlyphIndex glyphs[2] = {*font->glyphForCodeUnit(u'A'), *font->glyphForCodeUnit(u'B')};
  c.showGlyphsAtPoint(0, 0, glyphs, 2);

  c.drawText("Hello", Rect(0, 0, 200, 20), TextStyle{UIFont::boldSystem(16)});

  const auto& calls = c.calls();
  // Only operations that draw add an entry; setters, transforms, save and restore, and path
  // building add none.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].kind, Kind::Fill);
  EXPECT_EQ(calls[0].color, Color::rgb(1, 0, 0));
  EXPECT_EQ(calls[0].bounds, Rect(10, 20, 5, 5));

  EXPECT_EQ(calls[1].kind, Kind::Stroke);
  EXPECT_EQ(calls[1].color, Color::rgb(0, 0, 1, 0.9));
  EXPECT_EQ(calls[1].lineWidth, 0.5);
  EXPECT_EQ(calls[1].cap, LineCap::Square);
  EXPECT_EQ(calls[1].dash, (std::vector<double>{0, 4}));
  EXPECT_EQ(calls[1].dashPhase, 1);
  // The bounds come from the path alone: a horizontal line has height 0, and the line width of 0.5
  // is not added.
  EXPECT_EQ(calls[1].bounds, Rect(10, 20, 30, 0));

  EXPECT_EQ(calls[2].kind, Kind::Image);
  EXPECT_EQ(calls[2].imageSize, (Size{2, 2}));
  EXPECT_EQ(calls[2].bounds, Rect(11, 21, 4, 6));
  EXPECT_EQ(calls[2].lineWidth, 1) << "the stroke settings were restored";

  EXPECT_EQ(calls[3].kind, Kind::Glyphs);
  EXPECT_EQ(calls[3].fontName, "Helvetica-Bold");
  EXPECT_EQ(calls[3].fontSize, 16);
  EXPECT_EQ(calls[3].textMode, TextDrawingMode::Stroke);
  ASSERT_EQ(calls[3].glyphOrigins.size(), 2u);
  EXPECT_EQ(calls[3].glyphOrigins[0], (Point{10, 20}));
  // The second glyph starts where the advance of the first one ends, measured from the translated
  // x of 10.
  EXPECT_NEAR(calls[3].glyphOrigins[1].x, 10 + font->advance(glyphs[0]), 1e-9);
  EXPECT_GT(calls[3].bounds.height, 10);

  EXPECT_EQ(calls[4].kind, Kind::Text);
  EXPECT_EQ(calls[4].text, "Hello");
  EXPECT_EQ(calls[4].uiFont, UIFont::boldSystem(16));
  EXPECT_EQ(calls[4].lineCount, 1);
  EXPECT_FALSE(calls[4].truncated);
  // In y-up mode the text hangs from the rectangle's top edge (y 20 + 20 in user space).
  EXPECT_NEAR(calls[4].bounds.maxY(), 20 + 20, 1e-9);
}

// Points are transformed as they are added, so the same (1, 1) is stored as (1, 1) before the
// scale and as (10, 10) after it.
TEST(RecordingContextTest, PathsKeepTheTransformOfWhenTheyWereBuilt) {
  RecordingContext c(50, 50);
  c.beginPath();
  c.moveTo(1, 1);
  c.scaleCTM(10, 10);
  c.addLineTo(1, 1);
  c.fillPath();
  ASSERT_EQ(c.calls().size(), 1u);
  const auto& els = c.calls()[0].path.elements();
  ASSERT_EQ(els.size(), 2u);
  EXPECT_EQ(els[0].p[0], (Point{1, 1}));
  EXPECT_EQ(els[1].p[0], (Point{10, 10}));
  // An empty path fills nothing; a zero-width stroke draws nothing.
  c.fillPath();
  c.setLineWidth(0);
  c.strokeRect(Rect(0, 0, 1, 1));
  // The first fillPath used up the current path, which leaves the second with nothing to record,
  // so the count stays at 1.
  EXPECT_EQ(c.calls().size(), 1u);
  EXPECT_TRUE(c.isPathEmpty());
}

TEST(RecordingContextTest, PatternFillsAreMarked) {
  RecordingContext c(10, 10);
  const std::uint8_t px[4 * 6] = {};
  c.setFillPattern(Pattern::fromImage(Image::fromPixels(3, 2, 12, PixelLayout::RGBX, px)));
  c.fillRect(Rect(0, 0, 10, 10));
  const auto fills = c.callsOf(Kind::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_TRUE(fills[0].pattern);
  // The step is the size of the pattern image, 3 by 2, so neighbouring copies meet without a gap.
  EXPECT_EQ(fills[0].patternStep, (Size{3, 2}));
}

}  // namespace
}  // namespace gfx
