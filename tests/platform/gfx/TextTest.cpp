#include <gtest/gtest.h>

#include "GfxTestSupport.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/TextLayout.h"

namespace gfx {
namespace {

TEST(TextLayoutTest, MeasuringIsRepeatableAndGrowsWithTheText) {
  const TextStyle style{UIFont::system(13)};
  const Size a = measureText("Brandenburger Tor", style);
  const Size b = measureText("Brandenburger Tor", style);
  EXPECT_EQ(a, b);
  EXPECT_GT(a.width, 80);
  EXPECT_LT(a.width, 130);
  EXPECT_GT(a.height, 13);
  EXPECT_LT(a.height, 20);
  EXPECT_GT(measureText("Brandenburger Tor", TextStyle{UIFont::boldSystem(13)}).width, a.width);
  EXPECT_GT(measureText("Brandenburger Tor", TextStyle{UIFont::system(18)}).width, a.width);
  EXPECT_EQ(measureText("", style).width, 0);
}

TEST(TextLayoutTest, ThePhoneFamiliesAScreenNamesAreDrawnAsTheSystemFont) {
  // A screen that names the phone's own families draws in the same installed
  // font as the rest of the screen, not in whatever the machine's font
  // matching picks for a family it lacks.
  const struct {
    UIFont named;
    UIFont system;
  } cases[] = {
      {UIFont(UIFont::Face::Regular, 14, "Helvetica Neue"), UIFont::system(14)},
      {UIFont(UIFont::Face::Bold, 17, "Helvetica"), UIFont::boldSystem(17)},
      {UIFont(UIFont::Face::Regular, 12, "Helvetica"), UIFont::system(12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named.family);
    const std::string text = "Rui Costa, Mercado do Bolh\u00e3o";
    EXPECT_EQ(measureText(text, TextStyle{c.named}), measureText(text, TextStyle{c.system}));
  }
}

TEST(TextLayoutTest, TailTruncationEndsWithAnEllipsisAndFits) {
  const std::string text = "Staatliche Kunstsammlungen Dresden, Residenzschloss";
  TextStyle style{UIFont::system(13)};
  style.lineBreak = LineBreakMode::TruncateTail;
  style.maxLines = 1;
  TextLayout layout(text, style, {120, 0});
  EXPECT_TRUE(layout.isTruncated());
  EXPECT_EQ(layout.lineCount(), 1);
  EXPECT_LE(layout.size().width, 120);
  // The shown line is a prefix of the text followed by "…", and the longest
  // such prefix that fits.
  const std::string& shown = layout.text();
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
  const std::string prefix = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  const std::string longer = text.substr(0, prefix.size() + 1) + "\u2026";
  EXPECT_GT(measureText(longer, TextStyle{UIFont::system(13)}).width, 120);

  // Head and middle truncation cut elsewhere, also within the width.
  for (LineBreakMode m : {LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle}) {
    style.lineBreak = m;
    TextLayout other(text, style, {120, 0});
    EXPECT_TRUE(other.isTruncated());
    EXPECT_LE(other.size().width, 120);
    const std::string& cut = other.text();
    if (m == LineBreakMode::TruncateHead) {
      EXPECT_EQ(cut.substr(0, 3), "\u2026");
      EXPECT_EQ(text.substr(text.size() - (cut.size() - 3)), cut.substr(3));
    } else {
      EXPECT_NE(cut.find("\u2026"), std::string::npos);
      EXPECT_EQ(cut.substr(0, 5), text.substr(0, 5));
      EXPECT_EQ(cut.back(), text.back());
    }
  }
  // Text that fits is not truncated.
  style.lineBreak = LineBreakMode::TruncateTail;
  EXPECT_FALSE(TextLayout("Dresden", style, {120, 0}).isTruncated());
}

TEST(TextLayoutTest, WrappingLineLimitsAndCounting) {
  const std::string text = "one two three four five six seven eight nine ten";
  const UIFont font = UIFont::system(13);
  const double oneLine = measureText(text, TextStyle{font}).width;
  EXPECT_EQ(countLines(text, font, oneLine + 1), 1);
  const int narrow = countLines(text, font, 60);
  EXPECT_GE(narrow, 4);
  EXPECT_EQ(countLines(text, font, 0), 1) << "no width, no wrapping";

  TextStyle limited{font};
  limited.maxLines = 2;
  TextLayout two(text, limited, {60, 0});
  EXPECT_EQ(two.lineCount(), 2);
  EXPECT_TRUE(two.isTruncated());

  // A box of 32 points holds two lines of 13-point text; a box lower than
  // one line still shows one.
  TextStyle wrapped{font};
  wrapped.lineBreak = LineBreakMode::TruncateTail;
  EXPECT_EQ(TextLayout(text, wrapped, {60, 32}).lineCount(), 2);
  EXPECT_EQ(TextLayout(text, wrapped, {60, 5}).lineCount(), 1);
  EXPECT_LE(TextLayout(text, wrapped, {60, 32}).size().height, 32);

  // A word longer than the line is broken, not left overflowing.
  const Size longWord = measureText("Donaudampfschifffahrtsgesellschaft", TextStyle{font}, {50, 0});
  EXPECT_LE(longWord.width, 50);
}

// A word too long for its line ("Entertainment" in a narrow column) breaks
// between two characters without a hyphen: drawn, it is the longest prefix
// that fits, then the rest on the next line.
TEST(TextLayoutTest, AWordBrokenAcrossLinesGetsNoHyphen) {
  const std::string word = "Entertainment";
  TextStyle style{UIFont::system(11)};
  style.lineBreak = LineBreakMode::WordWrap;
  const double width = 45;
  std::size_t fits = 1;
  while (fits < word.size() && measureText(word.substr(0, fits + 1), style).width <= width) ++fits;
  ASSERT_LT(fits, word.size()) << "the word must not fit the width";
  const auto draw = [&](const std::string& text) {
    auto c = BitmapContext::create(60, 40, BitmapFormat::RGBX);
    c->setFillColor(Color::rgb(1, 1, 1));
    c->fillRect(Rect(0, 0, 60, 40));
    c->setFillColor(Color::rgb(0, 0, 0));
    c->drawText(text, Rect(0, 0, width, 40), style);
    return c->makeImage();
  };
  EXPECT_EQ(TextLayout(word, style, {width, 0}).lineCount(), 2);
  EXPECT_TRUE(draw(word).samePixels(draw(word.substr(0, fits) + "\n" + word.substr(fits))))
      << "broken after \"" << word.substr(0, fits) << "\" with a mark added";
}

// A word far longer than a line (a note or a search text typed without a
// space) fills line after line as a word broken at characters does, with
// its colours where they were, and a truncating mode still cuts it with an
// ellipsis. Pango alone breaks such a word in time growing with the square
// of its length: these took half a minute, 100,000 letters minutes.
TEST(TextLayoutTest, AVeryLongWordFillsItsLinesAndKeepsItsText) {
  const UIFont font = UIFont::system(15);
  const double width = 300;
  const double letter = measureText("a", TextStyle{font}).width;
  const int perLine = static_cast<int>(width / letter);
  struct Case {
    const char* name;
    std::string text;
    int lines;  // at least; 0: unchecked
  };
  const std::string word(40000, 'a');
  const Case cases[] = {
      {"one word", word, 40000 / perLine},
      {"after a short word", "see " + word, 40000 / perLine},
      {"accented letters",
       [] {
         std::string s;
         for (int i = 0; i < 10000; ++i) s += "e\u0301";
         return s;
       }(),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle style{font};
    style.attributes.push_back({4, 4000, true, Color::rgb(1, 0, 0)});
    const TextLayout layout(c.text, style, {width, 0});
    EXPECT_EQ(layout.text(), c.text);
    EXPECT_LE(layout.size().width, width + 0.5);
    if (c.lines > 0) {
      EXPECT_GE(layout.lineCount(), c.lines);
      EXPECT_LE(layout.lineCount(), c.lines + c.lines / 20 + 1);
    }
    TextStyle tail{font};
    tail.lineBreak = LineBreakMode::TruncateTail;
    tail.maxLines = 2;
    const TextLayout cut(c.text, tail, {width, 0});
    EXPECT_EQ(cut.lineCount(), 2);
    ASSERT_GE(cut.text().size(), 3u);
    EXPECT_EQ(cut.text().substr(cut.text().size() - 3), "\u2026");
    EXPECT_EQ(c.text.compare(0, cut.text().size() - 3, cut.text(), 0, cut.text().size() - 3), 0);
  }
}

TEST(TextLayoutTest, BadUtf8IsCutAtTheFirstBadByte) {
  TextLayout layout("Caf\xc3\xa9 \xff\xfe tail", TextStyle{UIFont::system(13)});
  EXPECT_EQ(layout.text(), "Caf\xc3\xa9 ");
}

TEST(TextDrawingTest, TextIsDrawnInsideItsRectangleInTheFillColour) {
  for (Origin o : {Origin::TopLeft, Origin::BottomLeft}) {
    auto c = BitmapContext::create(120, 40, BitmapFormat::RGBX, o);
    c->setFillColor(Color::rgb(1, 1, 1));
    TextStyle style{UIFont::system(18)};
    style.lineBreak = LineBreakMode::TruncateTail;
    style.maxLines = 1;
    const Rect box(10, 5, 60, 25);
    const Size drawn = c->drawText("Wide text that is cut", box, style);
    EXPECT_LE(drawn.width, 60);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) {
        const bool ink = c->pixel(x, y).r > 0;
        // Where the box lies in the bitmap: y-up mode counts from the bottom.
        const double top = o == Origin::TopLeft ? box.minY() : 40 - box.maxY();
        const bool inBox = x >= box.minX() && x < box.maxX() && y >= top && y < top + box.height;
        (inBox ? inside : outside) += ink;
      }
    EXPECT_GT(inside, 50) << static_cast<int>(o);
    EXPECT_EQ(outside, 0) << static_cast<int>(o);
  }
}

// An italic range slants its letters: the upper half of a tall letter
// leans right of where the upright one stands; the rest of the text keeps
// its place.
TEST(TextDrawingTest, AnItalicRangeSlantsItsLettersOnly) {
  const auto inkColumns = [](bool italic, int fromY, int toY) {
    auto c = BitmapContext::create(120, 40, BitmapFormat::RGBX, Origin::TopLeft);
    c->setFillColor(Color::rgb(1, 1, 1));
    TextStyle style{UIFont::system(28)};
    if (italic) {
      TextStyle::Attribute a;
      a.start = 0;
      a.length = 1;
      a.italic = true;
      style.attributes.push_back(a);
    }
    c->drawText("I", Rect(10, 0, 100, 40), style);
    double sum = 0;
    int n = 0;
    for (int y = fromY; y < toY; ++y)
      for (int x = 0; x < 120; ++x)
        if (c->pixel(x, y).r > 128) sum += x, ++n;
    return n ? sum / n : 0.0;
  };
  // The top half of the letter against its bottom half.
  const double uprightLean = inkColumns(false, 5, 18) - inkColumns(false, 18, 32);
  const double italicLean = inkColumns(true, 5, 18) - inkColumns(true, 18, 32);
  EXPECT_NEAR(uprightLean, 0, 0.5);
  EXPECT_GT(italicLean, 1.5);
}

}  // namespace
}  // namespace gfx
