/*
 * Draws small shapes, images, patterns and glyphs into bitmaps and reads the pixels back. Pixels
 * are read with rows counted from the top in both origin modes, while drawing uses user space, so
 * the y-up cases expect mirrored rows. Where exact values would depend on the rasterizer, a test
 * counts grey levels or compares two bitmaps drawn in different ways. Colour, transform, clip and
 * line settings act on the drawing calls that follow them, so the order of calls within a test is
 * part of what it checks. The last tests cover who owns the pixels and when a new bitmap is
 * cleared.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GfxTestSupport.h"
#include "platform/base/Log.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "support/TempDir.h"

namespace gfx {
namespace {

using gfxtest::describe;
using gfxtest::kBlack;
using gfxtest::kBlue;
using gfxtest::kGreen;
using gfxtest::kRed;

// An opaque bitmap reads as black until it is drawn on, so the tests can take a black pixel to
// mean that nothing was painted there.
std::unique_ptr<BitmapContext> opaque(int w, int h, Origin o = Origin::TopLeft) {
  auto ctx = BitmapContext::create(w, h, BitmapFormat::RGBX, o);
  EXPECT_TRUE(ctx);
  return ctx;
}

// The bitmap as rows of characters: '#' for a pixel close to `ink`, '.' for
// black, '?' for anything between.
std::string picture(const BitmapContext& c, Rgba8 ink) {
  // The tolerance of 8 per channel absorbs rounding only. An antialiased edge falls outside both
  // colours and becomes '?', so a match with an expected text also proves that the edges lie
  // exactly on pixel borders.
  std::string s;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const Rgba8 p = c.pixel(x, y);
      s += gfxtest::near(p, ink, 8) ? '#' : gfxtest::near(p, kBlack, 8) ? '.' : '?';
    }
    s += '\n';
  }
  return s;
}

TEST(BitmapContextTest, RefusesImpossibleSizes) {
  // The refusals below may be logged; the empty callback keeps them out of the test's output.
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  EXPECT_FALSE(BitmapContext::create(0, 10, BitmapFormat::RGBX));
  EXPECT_FALSE(BitmapContext::create(10, -1, BitmapFormat::RGBX));
  // 100000 x 100000 is 10^10 pixels, or 40 GB at four bytes each, and neither number fits in 32
  // bits.
  EXPECT_FALSE(BitmapContext::create(100000, 100000, BitmapFormat::RGBX));
  auto c = BitmapContext::create(512, 512, BitmapFormat::RGBX);
  ASSERT_TRUE(c);
  // Nothing has been drawn or cleared here, so a new bitmap has to read as defined pixels: opaque
  // black in one format, fully transparent in the other.
  EXPECT_EQ(c->pixel(0, 0), kBlack);
  auto t = BitmapContext::create(4, 4, BitmapFormat::PremultipliedRGBA);
  EXPECT_EQ(t->pixel(0, 0), (Rgba8{0, 0, 0, 0}));
}

TEST(BitmapContextTest, FilledRectLandsOnTheExpectedRowsInBothOriginModes) {
  for (Origin o : {Origin::TopLeft, Origin::BottomLeft}) {
    auto c = opaque(6, 6, o);
    c->setFillColor(Color::rgb(1, 0, 0));
    // Covers x 1 to 4 and y 1 to 3 in whole pixels, so no edge is antialiased. Being off centre,
    // it lands on different rows in the two modes: user row y is bitmap row 5 - y when y points
    // up.
    c->fillRect(Rect(1, 1, 3, 2));
    // In y-up mode user rows 1..3 are bitmap rows 3..5 counted from the top.
    const std::string expected = o == Origin::TopLeft ? "......\n"
                                                        ".###..\n"
                                                        ".###..\n"
                                                        "......\n"
                                                        "......\n"
                                                        "......\n"
                                                      : "......\n"
                                                        "......\n"
                                                        "......\n"
                                                        ".###..\n"
                                                        ".###..\n"
                                                        "......\n";
    EXPECT_EQ(picture(*c, kRed), expected) << (o == Origin::TopLeft ? "y down" : "y up");
  }
}

TEST(BitmapContextTest, StrokedPathAndFillRules) {
  auto c = opaque(8, 8);
  c->setStrokeColor(Color::rgb(0, 1, 0));
  // A pen of 2 around y = 4 covers y 3 to 5, which is rows 3 and 4 exactly. The ends at x 1 and 7
  // get no extension, hence six columns.
  c->setLineWidth(2);
  c->beginPath();
  c->moveTo(1, 4);
  c->addLineTo(7, 4);
  c->strokePath();
  EXPECT_EQ(picture(*c, kGreen),
            "........\n"
            "........\n"
            "........\n"
            ".######.\n"
            ".######.\n"
            "........\n"
            "........\n"
            "........\n");

  // A square inside a square: even-odd leaves the hole, non-zero fills it.
  for (FillRule rule : {FillRule::EvenOdd, FillRule::NonZero}) {
    auto f = opaque(6, 6);
    f->setFillColor(Color::rgb(0, 0, 1));
    f->beginPath();
    f->addRect(Rect(0, 0, 6, 6));
    // A point in the inner square lies inside both outlines. Even-odd counts two crossings and
    // leaves it out; non-zero adds two turns in the same direction and fills it.
    f->addRect(Rect(2, 2, 2, 2));
    f->fillPath(rule);
    EXPECT_EQ(f->pixel(2, 2), rule == FillRule::EvenOdd ? kBlack : kBlue);
    EXPECT_EQ(f->pixel(0, 0), kBlue);
  }
}

TEST(BitmapContextTest, CapsDashesAndJoinsChangeTheRightPixels) {
  // A horizontal line from x 2 to 8 on row band 4..6, width 2.
  auto line = [](LineCap cap, std::vector<double> dash, double phase) {
    auto c = opaque(10, 10);
    c->setStrokeColor(Color::rgb(1, 0, 0));
    c->setLineWidth(2);
    c->setLineCap(cap);
    c->setLineDash(phase, std::move(dash));
    c->beginPath();
    c->moveTo(2, 5);
    c->addLineTo(8, 5);
    c->strokePath();
    std::string row;
    // One row of the band is enough, as caps and dashes change the line only along its length.
    for (int x = 0; x < 10; ++x) row += gfxtest::near(c->pixel(x, 4), kRed, 8) ? '#' : '.';
    return row;
  };
  struct Case {
    const char* name;
    LineCap cap;
    std::vector<double> dash;
    double phase;
    const char* row;
  };
  // With dashes 2 on, 2 off from x = 2, phase 0 paints x 2 to 4 and 6 to 8. Phase 1 starts one
  // unit into the first dash, so it paints 2 to 3 and 5 to 7. For {0, 2, 2, 0} phase 1 falls into
  // the first gap: one unit is left of it, then 3 to 5 is painted, then a gap of 2, then 7 to 8 up
  // to the line's end. Square caps add 1 at each end, giving x 1 to 9.
  const Case cases[] = {
      {"butt", LineCap::Butt, {}, 0, "..######.."},
      {"square cap adds half the width", LineCap::Square, {}, 0, ".########."},
      {"dash 2 on 2 off", LineCap::Butt, {2, 2}, 0, "..##..##.."},
      {"phase 1 shifts the dashes", LineCap::Butt, {2, 2}, 1, "..#..##..."},
      {"first dash 0 with phase 1", LineCap::Butt, {0, 2, 2, 0}, 1, "...##..#.."},
      {"only zero lengths draw solid", LineCap::Butt, {0, 0}, 0, "..######.."},
  };
  for (const auto& c : cases) EXPECT_EQ(line(c.cap, c.dash, c.phase), c.row) << c.name;

  // An L-shaped line, width 4, turning at (8, 8): the miter fills the outer
  // corner pixel, bevel and round joins leave it.
  auto corner = [](LineJoin join, double miterLimit) {
    // The outer edges of the two arms meet at (10, 10), so a miter covers the pixel at (9, 9)
    // completely. A bevel cuts from (8, 10) to (10, 8) and only touches that pixel's corner. A
    // round join of radius 2 covers part of it, so its test asks only that the pixel is not fully
    // red.
    auto c = opaque(12, 12);
    c->setStrokeColor(Color::rgb(1, 0, 0));
    c->setLineWidth(4);
    c->setLineJoin(join);
    c->setMiterLimit(miterLimit);
    c->beginPath();
    c->moveTo(2, 8);
    c->addLineTo(8, 8);
    c->addLineTo(8, 2);
    c->strokePath();
    return c->pixel(9, 9);
  };
  // A right-angled corner has a miter ratio of about 1.41, well below a limit of 10, so the point
  // stays.
  EXPECT_EQ(corner(LineJoin::Miter, 10), kRed);
  EXPECT_EQ(corner(LineJoin::Bevel, 10), kBlack);
  EXPECT_NE(corner(LineJoin::Round, 10), kRed);
  EXPECT_EQ(corner(LineJoin::Miter, 0), kBlack) << "a limit of 0 bevels";
}

TEST(BitmapContextTest, LineWidthFollowsTheTransformAtStrokeTime) {
  auto c = opaque(10, 10);
  c->setStrokeColor(Color::rgb(1, 0, 0));
  c->setLineWidth(1);
  // Points are transformed as they are added. The line therefore stays at bitmap row border 5 when
  // the scale is changed later; transformed at stroke time it would lie at 20, outside the bitmap.
  c->beginPath();
  c->moveTo(0, 5);
  c->addLineTo(10, 5);
  c->scaleCTM(1, 4);  // after the points: only the pen grows, to 4 rows
  c->strokePath();
  int rows = 0;
  // The pen is 4 high around y = 5, so it covers y 3 to 7, whole rows that are fully red.
  for (int y = 0; y < 10; ++y) rows += c->pixel(5, y) == kRed;
  EXPECT_EQ(rows, 4);
}

// A slanted hairline sampled coarsely takes only the coverage levels of a
// 4 x 4 grid, lies where the finely sampled one does, and the setting goes
// with its graphics state.
TEST(BitmapContextTest, CoarseStrokeAntialiasSamplesHairlinesOnAFourByFourGrid) {
  // Two slanted segments at different angles cross the pixel grid at many offsets, which brings
  // out many levels of coverage.
  auto hairline = [](BitmapContext& c) {
    c.setStrokeColor(Color::rgb(1, 1, 1));
    c.setLineWidth(1);
    c.beginPath();
    c.moveTo(2, 3);
    c.addLineTo(61, 37);
    c.addLineTo(9, 60);
    c.strokePath();
  };
  // Counts the different grey values, including the background. Sixteen samples per pixel can be
  // covered 0 to 16 times, so a 4 x 4 grid gives at most 17 values.
  auto levels = [](const BitmapContext& c) {
    std::set<int> seen;
    for (int y = 0; y < c.height(); ++y) {
      for (int x = 0; x < c.width(); ++x) seen.insert(c.pixel(x, y).r);
    }
    return seen.size();
  };
  auto fine = opaque(64, 64);
  hairline(*fine);
  auto coarse = opaque(64, 64);
  // The setting is made inside a saved state so that the same context can give it up again below.
  coarse->saveGState();
  coarse->setCoarseStrokeAntialias(true);
  hairline(*coarse);
  EXPECT_GT(levels(*fine), 17u);
  EXPECT_LE(levels(*coarse), 17u);
  EXPECT_GT(levels(*coarse), 2u) << "still antialiased";
  int inked = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int a = fine->pixel(x, y).r;
      const int b = coarse->pixel(x, y).r;
      // One sample of sixteen is worth about 16 grey levels, so 96 allows a difference of about
      // six samples: coarser edges pass, a shifted line does not.
      EXPECT_LE(std::abs(a - b), 96) << x << "," << y;
      inked += b > 0;
      // Where the fine line covers a pixel completely, the coarse one must still cover more than
      // half, so that it gets no gaps.
      if (a == 255) {
        EXPECT_GT(b, 128) << x << "," << y;
      }
    }
  }
  // Two empty bitmaps would agree everywhere, so a minimum of inked pixels is required.
  EXPECT_GT(inked, 100);

  coarse->restoreGState();
  auto again = opaque(64, 64);
  // Sets and drops the option before drawing anything, then expects the fine line's pixels
  // exactly. An option that outlived its state would change them.
  again->saveGState();
  again->setCoarseStrokeAntialias(true);
  again->restoreGState();
  hairline(*again);
  int differing = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) differing += again->pixel(x, y) != fine->pixel(x, y);
  }
  EXPECT_EQ(differing, 0) << "fine again once the state is restored";
}

TEST(BitmapContextTest, SaveRestoreAndClip) {
  auto c = opaque(8, 8);
  c->setFillColor(Color::rgb(0, 1, 0));
  c->saveGState();
  // The clip, the colour and the large shift each change the final fill if they survive the
  // restore: pixel (7, 7) would stay black under the clip or the shift, and turn red with the
  // colour.
  c->clipToRect(Rect(0, 0, 4, 8));
  c->setFillColor(Color::rgb(1, 0, 0));
  c->translateCTM(100, 100);
  c->restoreGState();
  c->restoreGState();  // unmatched: ignored
  c->fillRect(Rect(0, 0, 8, 8));
  EXPECT_EQ(c->pixel(7, 7), kGreen) << "clip, colour and transform were restored";

  // The same clip without a restore shows that clipping works at all: column 3 is painted and
  // column 4 is not.
  auto d = opaque(8, 8);
  d->clipToRect(Rect(0, 0, 4, 8));
  d->setFillColor(Color::rgb(1, 0, 0));
  d->fillRect(Rect(0, 0, 8, 8));
  EXPECT_EQ(d->pixel(3, 3), kRed);
  EXPECT_EQ(d->pixel(4, 3), kBlack);

  // Each state keeps its own clip through saves that add none.
  auto e = opaque(8, 8);
  // The clip to x below 2 belongs to the inner state and ends with it. The clip to x below 6
  // belongs to the outer state and has to survive a save and restore that adds no clip. The fill
  // then ends between columns 5 and 6; a leaked inner clip would end it at 2.
  e->saveGState();
  e->saveGState();
  e->clipToRect(Rect(0, 0, 2, 8));
  e->restoreGState();
  e->clipToRect(Rect(0, 0, 6, 8));
  e->saveGState();
  e->restoreGState();
  e->setFillColor(Color::rgb(1, 0, 0));
  e->fillRect(Rect(0, 0, 8, 8));
  EXPECT_EQ(e->pixel(5, 3), kRed) << "the inner clip went with its state";
  EXPECT_EQ(e->pixel(6, 3), kBlack) << "the outer clip stayed through an empty save";
  // Ends the first state, so column 7, closed until now, can be painted again.
  e->restoreGState();
  e->setFillColor(Color::rgb(0, 1, 0));
  e->fillRect(Rect(6, 0, 2, 8));
  EXPECT_EQ(e->pixel(7, 3), kGreen) << "no clip once every state is restored";
}

TEST(BitmapContextTest, ClipBoundingBoxIsTheDrawableAreaInUserSpace) {
  auto c = opaque(100, 50);
  EXPECT_EQ(c->clipBoundingBox(), Rect(0, 0, 100, 50)) << "nothing clips: the whole context";
  // After both calls user x lands at 0.5 * (x - 40) and y at 0.5 * (y - 20). Turned round, the
  // bitmap's 0 to 100 is user x 40 to 240, and 0 to 50 is user y 20 to 120.
  c->scaleCTM(0.5, 0.5);
  c->translateCTM(-40, -20);
  EXPECT_EQ(c->clipBoundingBox(), Rect(40, 20, 200, 100));
  c->saveGState();
  // The rectangle reaches down to y 130, but the bitmap ends at 120 in user space, which leaves a
  // height of 90.
  c->clipToRect(Rect(60, 30, 100, 100));
  EXPECT_EQ(c->clipBoundingBox(), Rect(60, 30, 100, 90)) << "within the context";
  // A second clip can only shrink the first: x 60 to 160 and 0 to 80 leave 60 to 80, y 30 to 120
  // and 0 to 40 leave 30 to 40.
  c->clipToRect(Rect(0, 0, 80, 40));
  EXPECT_EQ(c->clipBoundingBox(), Rect(60, 30, 20, 10)) << "clips intersect";
  // Has nothing in common with the clip so far. The result is an empty box, and restoring the
  // state brings the full area back.
  c->clipToRect(Rect(500, 500, 10, 10));
  EXPECT_TRUE(c->clipBoundingBox().isEmpty());
  c->restoreGState();
  EXPECT_EQ(c->clipBoundingBox(), Rect(40, 20, 200, 100));
}

TEST(BitmapContextTest, AlphaBlendsAndTransparentBitmapsKeepAlpha) {
  auto c = BitmapContext::create(2, 2, BitmapFormat::PremultipliedRGBA);
  c->setFillColor(Color::rgb(1, 0, 0, 0.5));
  c->fillRect(Rect(0, 0, 1, 1));
  const Rgba8 p = c->pixel(0, 0);
  // Half of 255 is 127.5, so the alpha may round either way. The colour is read back without the
  // alpha multiplied in: red is near 255, though about 128 is stored, and dividing it out costs a
  // little precision.
  EXPECT_NEAR(p.a, 128, 1);
  EXPECT_NEAR(p.r, 255, 2);
  EXPECT_EQ(c->pixel(1, 1).a, 0);
  const Image img = c->makeImage();
  EXPECT_TRUE(img.hasAlpha());
  EXPECT_NEAR(img.pixel(0, 0).a, 128, 1);
}

TEST(BitmapContextTest, ImagesAreDrawnUprightInBothOriginModes) {
  // Two rows: red on top, blue below.
  const std::uint8_t px[] = {255, 0, 0, 0, 0, 0, 255, 0};
  // One pixel wide and two high, with four bytes per row. Different rows are enough to show
  // whether the picture is turned over.
  const Image img = Image::fromPixels(1, 2, 4, PixelLayout::RGBX, px);
  for (Origin o : {Origin::TopLeft, Origin::BottomLeft}) {
    auto c = opaque(2, 4, o);
    // Without interpolation each source row fills two bitmap rows exactly, and the border between
    // red and blue stays sharp.
    c->setInterpolationQuality(InterpolationQuality::None);
    c->drawImage(img, Rect(0, 0, 2, 4));
    EXPECT_EQ(c->pixel(0, 0), kRed) << static_cast<int>(o);
    EXPECT_EQ(c->pixel(1, 1), kRed) << static_cast<int>(o);
    EXPECT_EQ(c->pixel(0, 2), kBlue) << static_cast<int>(o);
    EXPECT_EQ(c->pixel(1, 3), kBlue) << static_cast<int>(o);
  }
  // Scaled smoothly, the edges stay opaque (no blending with what lies outside).
  auto c = opaque(8, 8);
  // A single white pixel stretched to 4 x 4 would get grey edges if the smoothing mixed in what
  // lies beyond the image. Pixels 2 and 5 are the outermost ones covered, 6 is the first outside.
  const std::uint8_t white[] = {255, 255, 255, 0};
  c->setInterpolationQuality(InterpolationQuality::High);
  c->drawImage(Image::fromPixels(1, 1, 4, PixelLayout::RGBX, white), Rect(2, 2, 4, 4));
  EXPECT_EQ(c->pixel(2, 2), gfxtest::kWhite);
  EXPECT_EQ(c->pixel(5, 5), gfxtest::kWhite);
  EXPECT_EQ(c->pixel(6, 6), kBlack);
}

TEST(BitmapContextTest, PatternCellsAreAnchoredToTheBitmapNotTheTransform) {
  // A 3 × 2 pattern of six colours; odd sizes catch any phase error.
  std::vector<std::uint8_t> px;
  // Each pixel of the cell gets a colour of its own, so any bitmap pixel tells which cell pixel it
  // came from.
  for (int i = 0; i < 6; ++i) {
    px.push_back(static_cast<std::uint8_t>(40 * i + 10));
    px.push_back(static_cast<std::uint8_t>(250 - 40 * i));
    px.push_back(static_cast<std::uint8_t>(i % 2 ? 200 : 30));
    px.push_back(0);
  }
  const Image cell = Image::fromPixels(3, 2, 12, PixelLayout::RGBX, px.data());
  for (Origin o : {Origin::TopLeft, Origin::BottomLeft}) {
    // The width 11 is no multiple of 3 and the height 9 no multiple of 2, so cells counted from
    // the wrong edge fall out of step.
    const int w = 11, h = 9;
    auto c = opaque(w, h, o);
    c->setFillPattern(Pattern::fromImage(cell));
    // Two neighbouring areas, the second under another transform.
    c->fillRect(Rect(0, 0, 5, h));
    // Moved by (3, 1), the next rectangle covers bitmap columns 5 to 10 over the full height,
    // right beside the first. The pattern must run on across the seam as if the transform had not
    // changed.
    c->translateCTM(3, 1);
    c->scaleCTM(1, 1);
    c->fillRect(Rect(2, -1, w - 5, h));
    // Columns count from the left in both modes. With y up, cells count from the bottom edge: for
    // y = 8 and h = 9 the remainder of -1 is negative in C++, and adding 2 turns it into row 1,
    // the cell's last. For y = 7 it is row 0.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Rows of the cell run down from the top of each cell as seen; in
        // y-up mode cells start at the bottom edge of the bitmap.
        const int row = o == Origin::TopLeft ? y % 2 : (((y - h) % 2) + 2) % 2;
        EXPECT_EQ(c->pixel(x, y), cell.pixel(x % 3, row))
            << "x " << x << " y " << y << " origin " << static_cast<int>(o) << " got "
            << describe(c->pixel(x, y));
      }
  }
}

TEST(BitmapContextTest, StrokePatternFollowsTheLine) {
  const std::uint8_t red[] = {255, 0, 0, 0};
  auto c = opaque(6, 6);
  // A pattern of one pixel looks the same at any offset, so this checks only that a stroke takes
  // its colour from the pattern.
  c->setStrokePattern(Pattern::fromImage(Image::fromPixels(1, 1, 4, PixelLayout::RGBX, red)));
  c->setLineWidth(2);
  c->beginPath();
  c->moveTo(0, 3);
  c->addLineTo(6, 3);
  c->strokePath();
  // A width of 2 around y = 3 covers rows 2 and 3; row 4 is the first below the line.
  EXPECT_EQ(c->pixel(3, 2), kRed);
  EXPECT_EQ(c->pixel(3, 4), kBlack);
}

TEST(BitmapContextTest, GlyphsSitOnTheBaselineInAYUpContext) {
  auto font = Font::create("Helvetica", 20);
  ASSERT_TRUE(font);
  const auto glyph = font->glyphForCodeUnit(u'H');
  ASSERT_TRUE(glyph);
  // Draws the one glyph into a fresh bitmap each time, so the filled and the stroked letter can be
  // compared without overlapping.
  auto ink = [&](TextDrawingMode mode) {
    auto c = opaque(40, 40, Origin::BottomLeft);
    c->setFont(font);
    c->setFontSize(20);
    c->setFillColor(Color::rgb(1, 1, 1));
    c->setStrokeColor(Color::rgb(1, 1, 1));
    c->setLineWidth(3);
    c->setTextDrawingMode(mode);
    const GlyphIndex g = *glyph;
    c->showGlyphsAtPoint(10, 10, &g, 1);
    return c;
  };
  auto filled = ink(TextDrawingMode::Fill);
  // 'H' stands on the baseline y = 10 and is about 14 high: bitmap rows 16..29.
  const Rect box = font->boundingRect(*glyph);
  EXPECT_NEAR(box.minY(), 0, 0.01);
  // 1409 of 2048 units at size 20 is about 13.76 pixels, the height that the rows below are
  // derived from.
  EXPECT_NEAR(box.height, 1409.0 / 2048 * 20, 1e-9) << "the cap height of the font";
  int top = 40, bottom = -1, count = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (filled->pixel(x, y).r > 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++count;
      }
  // The baseline at y = 10 is 30 rows below the top of a bitmap of 40, so the lowest inked row is
  // 29. The letter's top is at 30 - 13.76 = 16.24, which falls in row 16.
  EXPECT_EQ(bottom, 29);
  EXPECT_NEAR(top, 16, 1);
  // A halo stroke reaches beyond the filled letter on every side.
  auto halo = ink(TextDrawingMode::Stroke);
  int haloCount = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) haloCount += halo->pixel(x, y).r > 128;
  EXPECT_GT(haloCount, count);
  // A pen of 3 reaches 1.5 beyond the outline, so the halo runs down to 31.5 and covers part of
  // row 31, where the filled letter has nothing.
  EXPECT_GT(halo->pixel(10, 31).r, 0) << "the halo reaches below the baseline";
  EXPECT_EQ(filled->pixel(10, 31).r, 0);
}

// Map labels' glyph masks are shared by the drawing threads and made on
// first use; threads that make the same ones at once draw what one thread
// alone draws.
TEST(BitmapContextTest, GlyphsDrawnOnSeveralThreadsAtOnceMatchGlyphsDrawnAlone) {
  auto font = Font::create("Helvetica", 17.25);
  ASSERT_TRUE(font);
  std::vector<GlyphIndex> glyphs;
  for (const char16_t c : std::u16string(u"Rua das Flores 1")) {
    // A character without a glyph in the font is left out, so the label draws with whatever font
    // stands behind the name.
    if (const auto g = font->glyphForCodeUnit(c)) glyphs.push_back(*g);
  }
  // A turn and positions no other test draws at, so that no mask is made yet.
  const auto label = [&] {
    auto c = opaque(160, 60, Origin::BottomLeft);
    c->setFont(font);
    c->setFontSize(17.25);
    c->setTextMatrix(AffineTransform::rotation(0.1234));
    c->setStrokeColor(Color::rgb(1, 1, 1));
    c->setFillColor(Color::rgb(0.2, 0.3, 0.9));
    c->setLineWidth(2.5);
    // The halo is stroked first and the letters filled over it at the same point, so both kinds of
    // mask are needed by every thread.
    c->setTextDrawingMode(TextDrawingMode::Stroke);
    c->showGlyphsAtPoint(7.3, 11.6, glyphs.data(), glyphs.size());
    c->setTextDrawingMode(TextDrawingMode::Fill);
    c->showGlyphsAtPoint(7.3, 11.6, glyphs.data(), glyphs.size());
    const auto* p = c->pixelData();
    // Copies the whole pixel memory before the context is destroyed, so that the labels can be
    // compared byte for byte.
    return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(c->bytesPerRow()) * 60);
  };
  // Sized before the threads start: each thread writes its own element, and the vector is never
  // resized while they run.
  std::vector<std::vector<std::uint8_t>> drawn(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    threads.emplace_back([&, i] { drawn[i] = label(); });
  }
  for (auto& t : threads) t.join();
  // Drawn after the threads on purpose. Drawing it first would make the masks in advance, and the
  // threads would no longer make them at the same time.
  const std::vector<std::uint8_t> alone = label();
  EXPECT_NE(std::count(alone.begin(), alone.end(), 0xff), 0) << "the halo is drawn";
  for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], alone) << "thread " << i;
}

// Map label halos are stroked glyphs; on the coarse grid their masks are
// sampled 4 x 4 per pixel, and a mask of one grid never serves the other.
TEST(BitmapContextTest, AHaloOnTheCoarseGridIsSampledOnItAndCachedApart) {
  auto font = Font::create("Helvetica", 19.5);
  ASSERT_TRUE(font);
  // One letter, whose halo no neighbour's overlaps.
  const auto glyph = font->glyphForCodeUnit(u'e');
  ASSERT_TRUE(glyph);
  const GlyphIndex g = *glyph;
  // A turn and position no other test draws at, so that every mask is new.
  const auto label = [&](TextDrawingMode mode, bool coarse) {
    // Every call uses a fresh bitmap and identical settings except for the mode and the grid, so a
    // difference between two results can come only from those or from the masks.
    auto c = opaque(40, 40, Origin::BottomLeft);
    c->setFont(font);
    c->setFontSize(19.5);
    c->setTextMatrix(AffineTransform::rotation(0.3456));
    c->setStrokeColor(Color::rgb(1, 1, 1));
    c->setFillColor(Color::rgb(1, 1, 1));
    c->setLineWidth(3);
    c->setCoarseStrokeAntialias(coarse);
    c->setTextDrawingMode(mode);
    c->showGlyphsAtPoint(10.6, 13.1, &g, 1);
    return c;
  };
  const auto levels = [](const BitmapContext& c) {
    std::set<int> seen;
    for (int y = 0; y < c.height(); ++y) {
      for (int x = 0; x < c.width(); ++x) seen.insert(c.pixel(x, y).r);
    }
    return seen.size();
  };
  // Returns how many pixels differ and puts the largest difference in red, the only channel needed
  // for white on black, into the last argument.
  const auto differing = [](const BitmapContext& a, const BitmapContext& b, int* largest) {
    int count = 0;
    *largest = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const int d = std::abs(a.pixel(x, y).r - b.pixel(x, y).r);
        count += d != 0;
        *largest = std::max(*largest, d);
      }
    }
    return count;
  };
  // The fine halo comes first. If the stored masks did not record their grid, the coarse halo
  // would be served the fine masks and show more than 17 levels.
  auto fine = label(TextDrawingMode::Stroke, false);
  auto coarse = label(TextDrawingMode::Stroke, true);
  EXPECT_GT(levels(*fine), 17u);
  EXPECT_LE(levels(*coarse), 17u);
  EXPECT_GT(levels(*coarse), 2u) << "still antialiased";
  int largest = 0;
  EXPECT_GT(differing(*fine, *coarse, &largest), 0);
  EXPECT_LE(largest, 96) << "the same halo";
  // Drawn again after the coarse halo, this also catches the opposite mix-up, where a coarse mask
  // replaces the fine one.
  auto fineAgain = label(TextDrawingMode::Stroke, false);
  EXPECT_EQ(differing(*fine, *fineAgain, &largest), 0) << "the fine halo's own masks";
  auto coarseAgain = label(TextDrawingMode::Stroke, true);
  EXPECT_EQ(differing(*coarse, *coarseAgain, &largest), 0) << "the coarse halo's own masks";
  // The letters themselves keep the finest grid.
  auto filled = label(TextDrawingMode::Fill, false);
  // The option concerns strokes only, so a filled letter must not change by a single pixel when it
  // is set.
  auto filledCoarse = label(TextDrawingMode::Fill, true);
  EXPECT_GT(levels(*filled), 17u);
  EXPECT_EQ(differing(*filled, *filledCoarse, &largest), 0);
}

TEST(BitmapContextTest, TextMatrixRotatesGlyphsAboutTheirOrigin) {
  auto font = Font::create("Helvetica", 20);
  ASSERT_TRUE(font);
  // A single upright bar makes the direction of the turn easy to measure.
  const GlyphIndex g = *font->glyphForCodeUnit(u'I');
  auto c = opaque(40, 40, Origin::BottomLeft);
  c->setFont(font);
  c->setFillColor(Color::rgb(1, 1, 1));
  // Turned a quarter counter-clockwise, the upright bar lies along -x.
  c->setTextMatrix(AffineTransform::rotation(std::numbers::pi / 2));
  c->showGlyphsAtPoint(30, 20, &g, 1);
  // Starts outside the possible range on both sides, so the first inked pixel sets both limits.
  int minX = 40, maxX = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (c->pixel(x, y).r > 128) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  // The letter starts at x = 30 and its height of about 13.76 now runs to the left, so it covers
  // columns 16 to 29. A turn the other way, or about another point, would move this range.
  EXPECT_EQ(maxX, 29);
  EXPECT_NEAR(minX, 16, 1);
}

TEST(BitmapContextTest, MakeImageGivesTheDrawnPixels) {
  auto c = opaque(3, 3);
  c->setFillColor(Color::rgb(0, 0, 1));
  c->fillRect(Rect(0, 0, 1, 1));
  // The scale is only noted on the image: at scale 2 it is still 3 pixels wide.
  const Image img = c->makeImage(2);
  EXPECT_EQ(img.width(), 3);
  EXPECT_FALSE(img.hasAlpha());
  EXPECT_EQ(img.scale(), 2);
  EXPECT_EQ(img.pixel(0, 0), kBlue);
  EXPECT_EQ(img.pixel(1, 0), kBlack);
  // Clearing the context after the image was made shows that the two share no pixels.
  c->clearAll();
  EXPECT_EQ(c->pixel(0, 0), kBlack);
  EXPECT_EQ(img.pixel(0, 0), kBlue) << "the image is a copy";
}

TEST(BitmapContextTest, TakeImageMovesThePixelsOutAndDrawingAfterwardChangesNothing) {
  // An odd width: rows are not padded for the image.
  for (BitmapFormat format : {BitmapFormat::RGBX, BitmapFormat::PremultipliedRGBA}) {
    auto c = BitmapContext::create(5, 3, format);
    ASSERT_TRUE(c);
    c->setFillColor(Color::rgb(0, 0, 1));
    // Paints the last pixel of the last row, which would be read from the wrong place if the image
    // assumed another row length than the context used.
    c->fillRect(Rect(4, 2, 1, 1));
    const Image img = c->takeImage(2);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 5);
    EXPECT_EQ(img.height(), 3);
    EXPECT_EQ(img.scale(), 2);
    EXPECT_EQ(img.hasAlpha(), format == BitmapFormat::PremultipliedRGBA);
    EXPECT_EQ(img.pixel(4, 2), kBlue);
    // A pixel that was never drawn has to arrive in the image as cleared, with the alpha its
    // format starts with.
    const Rgba8 untouched = img.pixel(0, 0);
    EXPECT_EQ(untouched.a, format == BitmapFormat::RGBX ? 255 : 0)
        << "opaque bitmaps start black, the others transparent";
    EXPECT_EQ(untouched.r + untouched.g + untouched.b, 0);

    // The context has given its pixels away. Drawing and clearing are accepted and do nothing,
    // later images are null, and reading a pixel gives the default value instead of touching the
    // image's memory.
    c->setFillColor(Color::rgb(1, 0, 0));
    c->fillRect(Rect(0, 0, 5, 3));
    c->clearAll();
    EXPECT_EQ(img.pixel(4, 2), kBlue) << "the image's pixels are its own";
    EXPECT_TRUE(c->makeImage().isNull());
    EXPECT_TRUE(c->takeImage().isNull());
    EXPECT_EQ(c->pixel(4, 2), Rgba8{});
  }
}

// A context over the caller's pixels (a window texture's rows, padded) draws
// the pixels an owned bitmap draws, into those rows only, keeps what it did
// not draw over, and gives copies of them.
TEST(BitmapContextTest, AContextOverTheCallersPixelsDrawsIntoThemInPlace) {
  // Rows of 8 words for a width of 5 leave three words of padding at the end of each row, as the
  // rows of a texture may have.
  constexpr int kWidth = 5, kHeight = 3, kRowWords = 8;
  // A value with three different colour bytes, so a swapped channel or an unwanted clearing is
  // noticed.
  constexpr std::uint32_t kUntouched = 0x00123456;
  std::vector<std::uint32_t> rows(kRowWords * kHeight, kUntouched);
  const auto draw = [](BitmapContext& c) {
    c.setFillColor(Color::rgb(0, 0, 1));
    c.fillRect(Rect(1, 0, 2, 2));
    c.setFillColor(Color::rgb(1, 0, 0));
    // Lies between pixel borders, so its soft edge mixes with the blue and with what was in the
    // rows before.
    c.fillEllipseInRect(Rect(2.5, 0.5, 2, 2));
  };
  auto c = BitmapContext::createOver(reinterpret_cast<std::uint8_t*>(rows.data()), kWidth, kHeight,
                                     kRowWords * 4, BitmapFormat::RGBX);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->bytesPerRow(), kRowWords * 4);
  EXPECT_EQ(c->pixelData(), reinterpret_cast<const std::uint8_t*>(rows.data()));
  EXPECT_EQ(c->pixel(0, 2), (Rgba8{0x12, 0x34, 0x56, 255})) << "nothing cleared";
  draw(*c);
  auto owned = opaque(kWidth, kHeight);
  // The owned bitmap is first filled with the colour the caller's rows already hold. Otherwise
  // untouched pixels and the ellipse's soft edges would differ for want of the same background.
  owned->setFillColor(Color::rgb(0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0));
  owned->fillRect(Rect(0, 0, kWidth, kHeight));
  draw(*owned);
  const Image copy = c->makeImage();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kRowWords; ++x) {
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      const std::uint32_t word = rows[static_cast<std::size_t>(y) * kRowWords + x];
      if (x >= kWidth) {
        EXPECT_EQ(word, kUntouched) << "the rows' padding is not the bitmap's";
        continue;
      }
      EXPECT_EQ(c->pixel(x, y), owned->pixel(x, y));
      EXPECT_EQ(copy.pixel(x, y), owned->pixel(x, y));
      const Rgba8 p = owned->pixel(x, y);
      // Checks the layout in the caller's memory itself: red in bits 16 to 23, green in 8 to 15
      // and blue in 0 to 7. The unused top byte is masked out and may hold anything.
      EXPECT_EQ(word & 0xffffff, (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b);
    }
  }
  const Image taken = c->takeImage(2);
  ASSERT_FALSE(taken.isNull());
  EXPECT_EQ(taken.scale(), 2);
  EXPECT_EQ(taken.pixel(1, 0), kBlue);
  // Overwrites the rows behind the context's back. An image that still pointed at them would lose
  // its blue pixel.
  rows.assign(rows.size(), 0);
  EXPECT_EQ(taken.pixel(1, 0), kBlue) << "the image is a copy; the pixels stay the caller's";
  EXPECT_TRUE(c->takeImage().isNull());

  // Rows too short for the width, or not of whole pixels, and no pixels.
  EXPECT_FALSE(BitmapContext::createOver(reinterpret_cast<std::uint8_t*>(rows.data()), kWidth,
                                         kHeight, (kWidth - 1) * 4, BitmapFormat::RGBX));
  // Five pixels need 20 bytes. The call above offers 16; this one offers 22, which is long enough
  // but no whole number of pixels.
  EXPECT_FALSE(BitmapContext::createOver(reinterpret_cast<std::uint8_t*>(rows.data()), kWidth,
                                         kHeight, kWidth * 4 + 2, BitmapFormat::RGBX));
  EXPECT_FALSE(BitmapContext::createOver(nullptr, kWidth, kHeight, kWidth * 4, BitmapFormat::RGBX));
}

// A new bitmap's pixels are zeroed only when its first drawing leaves some of
// them as they were; either way every first drawing (or read) must give the
// pixels it gives on a bitmap cleared beforehand. Under AddressSanitizer the
// pixel memory starts filled with a non-zero byte, so a missed clearing shows.
TEST(BitmapContextTest, AFirstDrawingGivesThePixelsItGivesOnAClearedBitmap) {
  constexpr int kSide = 24;
  // Makes a picture with a coloured left half and a coloured block at the top right, leaving the
  // lower right undrawn. Taking the image therefore also depends on those pixels having been
  // cleared. In the format with alpha the left half is translucent.
  const auto imageOf = [](BitmapFormat format, int side) {
    auto c = BitmapContext::create(side, side, format);
    c->setFillColor(Color::rgb(1, 0, 0, format == BitmapFormat::RGBX ? 1 : 0.5));
    c->fillRect(Rect(0, 0, side / 2.0, side));
    c->setFillColor(Color::rgb(0, 0, 1, 1));
    c->fillRect(Rect(side / 2.0, 0, side / 2.0, side / 3.0));
    return c->takeImage();
  };
  // The sides 19, 24 and 37 make the same picture one that is enlarged, copied as it is, or
  // reduced when it is drawn onto 24 x 24.
  const Image opaqueSmall = imageOf(BitmapFormat::RGBX, 19);
  const Image opaqueSame = imageOf(BitmapFormat::RGBX, kSide);
  const Image opaqueLarge = imageOf(BitmapFormat::RGBX, 37);
  const Image translucent = imageOf(BitmapFormat::PremultipliedRGBA, kSide);
  // The cases rely on this: an image without alpha can replace every pixel under it, one with
  // alpha lets them show through.
  ASSERT_FALSE(opaqueSame.hasAlpha());
  ASSERT_TRUE(translucent.hasAlpha());
  const Color red = Color::rgb(1, 0, 0);
  const Rect whole(0, 0, kSide, kSide);

  struct Case {
    const char* name;
    std::function<void(BitmapContext&)> draw;
  };
  const std::vector<Case> cases = {
      // Drawings that set every pixel.
      {"opaque fill of the bitmap",
       [&](BitmapContext& c) {
         c.setFillColor(red);
         c.fillRect(whole);
       }},
      {"opaque fill beyond the bitmap",
       [&](BitmapContext& c) {
         c.setFillColor(red);
         // Spans x -3.5 to 29.5 and y -2 to 26, so the uneven edges all lie outside the bitmap and
         // every pixel is covered in full.
         c.fillRect(Rect(-3.5, -2, kSide + 9, kSide + 4));
       }},
      {"opaque image pixel for pixel", [&](BitmapContext& c) { c.drawImage(opaqueSame, whole); }},
      {"opaque image scaled up", [&](BitmapContext& c) { c.drawImage(opaqueSmall, whole); }},
      {"opaque image scaled down", [&](BitmapContext& c) { c.drawImage(opaqueLarge, whole); }},
      {"opaque image through a scaled transform and a clip of the bitmap",
       [&](BitmapContext& c) {
         // User x lands at 2 * (x - 5) and y at 2 * (y - 7), so the clip from (5, 7) with sides of
         // 12 is exactly the bitmap, 0 to 24.
         c.scaleCTM(2, 2);
         c.translateCTM(-5, -7);
         c.clipToRect(Rect(5, 7, kSide / 2.0, kSide / 2.0));
         c.drawImage(opaqueSmall, c.clipBoundingBox());
       }},
      // Drawings that leave pixels as they were.
      {"opaque fill of part of the bitmap",
       [&](BitmapContext& c) {
         c.setFillColor(red);
         c.fillRect(Rect(2, 3, 10, 10));
       }},
      {"translucent fill of the bitmap",
       [&](BitmapContext& c) {
         c.setFillColor(Color::rgb(1, 0, 0, 0.5));
         c.fillRect(whole);
       }},
      {"opaque fill of the bitmap at half alpha",
       [&](BitmapContext& c) {
         // The colour is opaque, but the context's alpha is not, so the old pixels show through
         // the fill.
         c.setAlpha(0.5);
         c.setFillColor(red);
         c.fillRect(whole);
       }},
      {"opaque fill of the bitmap within a smaller clip",
       [&](BitmapContext& c) {
         // One row short of the bitmap: the row left out is the bottom one with y down and the top
         // one with y up.
         c.clipToRect(Rect(0, 0, kSide, kSide - 1));
         c.setFillColor(red);
         c.fillRect(whole);
       }},
      {"opaque fill of the bitmap within a round clip",
       [&](BitmapContext& c) {
         c.beginPath();
         // A circle of radius 16 around the middle. The bitmap's corners are about 17 away, so
         // only they stay uncovered, though the circle's bounding box contains the whole bitmap.
         c.addEllipseInRect(Rect(-4, -4, kSide + 8, kSide + 8));
         c.clip();
         c.setFillColor(red);
         c.fillRect(whole);
       }},
      {"opaque fill of a turned square over the bitmap",
       [&](BitmapContext& c) {
         c.translateCTM(kSide / 2.0, kSide / 2.0);
         c.rotateCTM(0.3);
         c.setFillColor(red);
         // The square reaches 24 from the middle to each side, and the bitmap's corners are only
         // about 17 away, so it covers everything, but with sides that are not parallel to the
         // bitmap's.
         c.fillRect(Rect(-kSide, -kSide, 2 * kSide, 2 * kSide));
       }},
      {"translucent image over the bitmap",
       [&](BitmapContext& c) { c.drawImage(translucent, whole); }},
      {"opaque image over part of the bitmap",
       [&](BitmapContext& c) { c.drawImage(opaqueSame, Rect(1, 0, kSide, kSide)); }},
      {"opaque image over the bitmap at half alpha",
       [&](BitmapContext& c) {
         c.setAlpha(0.5);
         c.drawImage(opaqueSame, whole);
       }},
      {"stroke across the bitmap",
       [&](BitmapContext& c) {
         c.setStrokeColor(red);
         c.setLineWidth(3);
         c.beginPath();
         // Runs from corner to corner, so the stroke's bounds take in the bitmap while most of its
         // pixels stay untouched.
         c.moveTo(0, 0);
         c.addLineTo(kSide, kSide);
         c.strokePath();
       }},
      {"nothing drawn", [](BitmapContext&) {}},
  };
  for (BitmapFormat format : {BitmapFormat::RGBX, BitmapFormat::PremultipliedRGBA}) {
    for (Origin origin : {Origin::TopLeft, Origin::BottomLeft}) {
      for (const Case& c : cases) {
        // The two contexts differ in one thing only: the second is cleared explicitly before the
        // same drawing runs on both.
        auto fresh = BitmapContext::create(kSide, kSide, format, origin);
        auto cleared = BitmapContext::create(kSide, kSide, format, origin);
        ASSERT_TRUE(fresh && cleared);
        cleared->clearAll();
        c.draw(*fresh);
        c.draw(*cleared);
        // For the case that draws nothing this is the first use of the pixels, so making an image
        // has to clear them as well.
        const Image got = fresh->makeImage();
        const Image want = cleared->makeImage();
        // Counted rather than checked one by one, so a failing case gives one message with its
        // name, format and origin instead of up to 576.
        int differing = 0;
        for (int y = 0; y < kSide; ++y) {
          for (int x = 0; x < kSide; ++x) differing += got.pixel(x, y) == want.pixel(x, y) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << c.name << (format == BitmapFormat::RGBX ? ", RGBX" : ", RGBA")
                                << (origin == Origin::TopLeft ? ", y down" : ", y up");
      }
    }
  }
}

}  // namespace
}  // namespace gfx
