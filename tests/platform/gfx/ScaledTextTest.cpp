#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/TextLayout.h"

namespace gfx {
namespace {

double pangoWidth(const std::string& text, const UIFont& font) {
  TextStyle style;
  style.font = font;
  return measureText(text, style).width;
}

// Words of every kind a Latin page has: kerned pairs, ligatures, accents,
// digits, punctuation, quotes and dashes, blanks.
const std::vector<std::string> kLatinTexts = {
    "Lusarnia", "AVATAR",   "Yoyo",     "To",         "office",   "affluent",
    "fjord",    "Wassily",  "Tväråker", "São",        "João",     "Ærøskøbing",
    "Łódź",     "Şişli",    "Đakovo",   "œuvre",      "1,234.56", "(1998–2004)",
    "“quoted”", "‘single’", "—",        "…",          "50%",      "km²",
    "#12",      "e.g.",     " ",        "  spaced  ", "",         "http://example.org/a_b-c?d=e&f",
    "x",        "W",        "ﬁ"};

std::vector<UIFont> fontsAt(double size) {
  std::vector<UIFont> fonts;
  for (const char* family : {"sans-serif", "serif", "monospace", ""}) {
    for (const auto face : {UIFont::Face::Regular, UIFont::Face::Bold, UIFont::Face::Italic,
                            UIFont::Face::BoldItalic}) {
      fonts.emplace_back(face, size, family);
    }
  }
  return fonts;
}

// The face is kept from the first size asked; every other size is measured
// from it and must come out as Pango measures that size itself, to the
// Pango unit: a page laid out with either draws the same.
TEST(ScaledTextTest, MeasuresEverySizeAsPangoDoesFromAFaceMadeAtAnother) {
  std::vector<double> sizes{15};
  for (int px = 3; px <= 40; ++px) sizes.push_back(px);
  for (const double size : {13.5, 7.25, 100.0}) sizes.push_back(size);
  int derived = 0;
  for (const double size : sizes) {
    for (const UIFont& font : fontsAt(size)) {
      const std::optional<FontMetrics> metrics = scaledFontMetrics(font);
      // A face drawn slanted or emboldened through a transform (a family
      // without an italic face) is not measured here.
      if (!metrics) {
        EXPECT_FALSE(scaledLineWidth("Porto", font)) << font.family << " " << size;
        EXPECT_TRUE(font.family == "monospace" || font.family.empty()) << font.family;
        continue;
      }
      const FontMetrics expected = fontMetrics(font);
      EXPECT_EQ(metrics->ascent, expected.ascent) << font.family << " " << size;
      EXPECT_EQ(metrics->descent, expected.descent) << font.family << " " << size;
      EXPECT_EQ(metrics->xHeight, expected.xHeight) << font.family << " " << size;
      for (const std::string& text : kLatinTexts) {
        const std::optional<double> width = scaledLineWidth(text, font);
        if (!width) continue;
        ++derived;
        EXPECT_EQ(*width, pangoWidth(text, font))
            << "\"" << text << "\" in " << font.family << " " << int(font.face) << " at " << size;
      }
    }
  }
  // Nearly all of the page families' (a face may lack a character or two).
  EXPECT_GT(derived, int(sizes.size() * 8 * kLatinTexts.size() * 9 / 10));
}

// What takes more than the face's own shaping is left to Pango: other
// scripts (another font may draw them, or they shape otherwise), marks,
// invisible and control characters, text that is not UTF-8.
TEST(ScaledTextTest, LeavesToPangoWhatTheFaceAloneDoesNotMeasure) {
  const UIFont font(UIFont::Face::Regular, 17, "sans-serif");
  for (const std::string text :
       {"Москва", "東京都", "القاهرة", "Ἀθῆναι", "e\u0301", "soft\u00adhyphen", "zero\u200bwidth",
        "tab\there", "emoji \U0001F600", "bad\xff", "a\u202eb"}) {
    EXPECT_FALSE(scaledLineWidth(text, font)) << text;
  }
  EXPECT_TRUE(scaledLineWidth("Porto", font));
  // A character the family's font lacks, drawn in the font Pango falls back
  // to, is measured here too.
  EXPECT_TRUE(scaledLineWidth("\u221217 \u00b0C", font));
}

}  // namespace
}  // namespace gfx
