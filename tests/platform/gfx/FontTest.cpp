/*
 * Checks font lookup, glyph coverage, metrics and use from several threads with real installed
 * fonts. Names go through Font::create or Font::resolve, glyph indices come from the resulting
 * font, and those indices are passed back to it for advances, boxes and outlines. The tests share
 * no fixture, but they rely on the support code having set the font table path before they run.
 * The last two tests also drive measureText, so that font lookup and text layout overlap.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GfxTestSupport.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"

namespace gfx {
namespace {

TEST(FontTest, EveryNameOfTheFontTableLeadsToAnInstalledFont) {
  const auto text = base::files::readFile(gfxtest::fontTablePath());
  ASSERT_TRUE(text);
  const auto table = base::parseJson(*text);
  ASSERT_TRUE(table && table->contains("fonts"));
  for (const auto& [name, candidates] : (*table)["fonts"].items()) {
    const auto font = Font::create(name, 16);
    ASSERT_TRUE(font) << name
                      << " has no installed font (is the setup script's font list complete?)";
    // The first candidate is the preferred family. A later one still yields a font, so this check
    // reports the name and lets the loop go on.
    EXPECT_EQ(font->resolved().family, candidates[0]["family"].get<std::string>())
        << name << " fell back to a later candidate";
  }
}

TEST(FontTest, MappedFontsCoverTheScriptsOfTheMap) {
  struct Case {
    const char* name;
    char16_t letter;
    const char* script;
  };
  const Case cases[] = {
      {"Helvetica", u'A', "Latin"},
      {"Helvetica-Oblique", u'\u00e9', "Latin"},
      {"Helvetica-Bold", u'\u0416', "Cyrillic"},
      {"Helvetica", u'\u05d0', "Hebrew"},
      {".PhoneFallback", u'\u0628', "Arabic"},
      {".PhoneFallback", u'\ufe91', "Arabic presentation form"},
      {"STHeitiK-Light", u'\u4e2d', "Chinese"},
      {"STHeitiK-Medium", u'\u6771', "Chinese"},
      {"AppleGothic", u'\uac00', "Korean"},
      {"DevanagariSangamMN", u'\u0915', "Devanagari"},
      {"TamilSangamMN", u'\u0b95', "Tamil"},
      {"BanglaSangamMN", u'\u0995', "Bengali"},
      {"GujaratiSangamMN", u'\u0a95', "Gujarati"},
      {"KannadaSangamMN", u'\u0c95', "Kannada"},
      {"SinhalaSangamMN-Bold", u'\u0d9a', "Sinhala"},
  };
  for (const auto& c : cases) {
    const auto font = Font::create(c.name, 20);
    ASSERT_TRUE(font) << c.name;
    const auto glyph = font->glyphForCodeUnit(c.letter);
    ASSERT_TRUE(glyph) << c.script << " in " << c.name;
    // A glyph index alone does not prove coverage: a blank glyph would pass the check above but
    // fail on its empty box.
    EXPECT_GT(font->advance(*glyph), 0) << c.script;
    EXPECT_FALSE(font->boundingRect(*glyph).isEmpty()) << c.script;
  }
}

TEST(FontTest, MissingGlyphsAreReportedAsMissing) {
  const auto helvetica = Font::create("Helvetica", 16);
  ASSERT_TRUE(helvetica);
  EXPECT_FALSE(helvetica->glyphForCodeUnit(u'\u4e2d')) << "no Chinese in the Latin font";
  // The cast is needed because a character literal cannot name a lone surrogate.
  EXPECT_FALSE(helvetica->glyphForCodeUnit(static_cast<char16_t>(0xd83d)))
      << "a surrogate half has no glyph";
  // Unicode ends at 0x10FFFF, so this is the first value past the range.
  EXPECT_FALSE(helvetica->glyphForCodePoint(0x110000));
  EXPECT_FALSE(Font::create("No Such Font Family", 16));
  EXPECT_FALSE(Font::create("Helvetica", 0));
}

TEST(FontTest, MetricsAreUnhintedAndScaleWithTheSize) {
  // Liberation Sans keeps Arial's advances, which are Helvetica's: 'A' is
  // 1366 of 2048 units wide.
  const auto big = Font::create("Helvetica", 2048);
  ASSERT_TRUE(big);
  // With the size equal to the units per em, one font unit measures exactly 1, so the advance
  // below reads directly as 1366.
  const GlyphIndex a = *big->glyphForCodeUnit(u'A');
  EXPECT_DOUBLE_EQ(big->unitsPerEm(), 2048);
  EXPECT_DOUBLE_EQ(big->advance(a), 1366);
  const auto small = Font::create("Helvetica", 16);
  // This gives 10.671875; an advance hinted to whole pixels would be 11 and fail.
  EXPECT_DOUBLE_EQ(small->advance(a), 1366.0 * 16 / 2048);
  EXPECT_GT(small->ascent(), 10);
  // Descent is a positive distance, although it lies below the baseline.
  EXPECT_GT(small->descent(), 2);

  // The outline fills the bounding rectangle.
  const Rect box = small->boundingRect(a);
  // Control points can lie outside a curved outline, so the comparison needs a letter whose outer
  // edges end in corners.
  const Rect outline = small->glyphPath(a).controlBounds();
  EXPECT_NEAR(outline.minX(), box.minX(), 1e-6);
  EXPECT_NEAR(outline.maxY(), box.maxY(), 1e-6);
  EXPECT_NEAR(box.minY(), 0, 1e-6) << "'A' stands on the baseline";
  // A space has an advance and no ink.
  const GlyphIndex space = *small->glyphForCodeUnit(u' ');
  EXPECT_GT(small->advance(space), 0);
  EXPECT_TRUE(small->boundingRect(space).isEmpty());
  EXPECT_TRUE(small->glyphPath(space).isEmpty());
}

TEST(FontTest, StylesResolveToTheirOwnFaces) {
  const auto regular = Font::resolve("Helvetica");
  const auto bold = Font::resolve("Helvetica-Bold");
  const auto italic = Font::resolve("Helvetica-Oblique");
  ASSERT_TRUE(regular && bold && italic);
  EXPECT_NE(regular->file, bold->file);
  EXPECT_NE(regular->file, italic->file);
  EXPECT_TRUE(bold->bold);
  EXPECT_TRUE(italic->italic);
  EXPECT_FALSE(regular->bold || regular->italic);
}

TEST(FontTest, FontsAndTextAreUsableFromManyThreadsAtOnce) {
  // Every thread makes its own fonts and layouts; results must agree.
  std::vector<double> advances(8), widths(8);
  std::vector<std::thread> threads;
  // Each thread takes its own copy of t and writes only element t, so the shared vectors need no
  // lock.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &advances, &widths] {
      for (int i = 0; i < 50; ++i) {
        // Two names and five sizes (12 to 16) make ten pairs, so 50 rounds visit each pair five
        // times.
        const auto font = Font::create(i % 2 ? "Helvetica" : "STHeitiK-Light", 12 + i % 5);
        // Leaving early keeps this thread's results at their initial 0.
        if (!font) return;
        if (auto g = font->glyphForCodeUnit(i % 2 ? u'W' : u'\u4e2d')) font->glyphPath(*g);
      }
      const auto font = Font::create("Helvetica-Bold", 20);
      advances[t] = font ? font->advance(*font->glyphForCodeUnit(u'W')) : -1;
      widths[t] = measureText("Kurfürstendamm", TextStyle{UIFont::system(14)}).width;
    });
  // All threads must finish before the results are read.
  for (auto& th : threads) th.join();
  for (int t = 1; t < 8; ++t) {
    EXPECT_EQ(advances[t], advances[0]);
    EXPECT_EQ(widths[t], widths[0]);
  }
  // Equal results could also mean that every thread failed alike, with 0 or -1; this rules that
  // out.
  EXPECT_GT(advances[0], 0);
}

TEST(FontTest, NewFontsAreLookedUpWhileTextIsLaidOutElsewhere) {
  // One thread looks up fonts by names it has not used before (each a fresh
  // fontconfig match) while another lays out text in families new to the text
  // engine (each a fresh fontconfig query of its own). Both go through the one
  // font configuration of the process, which is not safe to use from two
  // threads at once; under ThreadSanitizer a missing lock shows as a race.
  std::thread lookups([] {
    for (int i = 0; i < 60; ++i) Font::create("No Such Family " + std::to_string(i), 12);
    for (int i = 0; i < 20; ++i) Font::resolve(i % 2 ? "Helvetica-Bold" : "Courier");
  });
  double width = 0;
  for (int i = 0; i < 60; ++i) {
    const UIFont font(UIFont::Face::Regular, 12, "Layout Family " + std::to_string(i));
    width += measureText("Rua de Santa Catarina", TextStyle{font}).width;
  }
  // Destroying a thread that is still joinable would end the process.
  lookups.join();
  EXPECT_GT(width, 0);
}

}  // namespace
}  // namespace gfx
