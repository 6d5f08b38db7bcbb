/*
 * Checks a table of word widths by asking it through a measure that counts its own runs. Each
 * question hands the table a word, a font, a choice and a callback, and the counts show when the
 * table had to call back instead of answering from what it holds. One test repeats a varied set of
 * questions, one asks for a word a byte too long to be kept, and one adds words until the table
 * starts again. The widths are computed from the whole question, so an answer mixed up between two
 * words or fonts shows as a wrong number.
 */
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/WebWordWidths.h"

namespace ui {
namespace {

// A measure whose width names the font, the choice and the word, and that
// counts how often each was measured.
struct CountingMeasure {
  std::map<std::tuple<std::uint32_t, bool, std::string>, int> measured;
  int calls = 0;

  static int widthOf(std::uint32_t font, bool scaled, std::string_view word) {
    // Unsigned arithmetic wraps instead of overflowing, and the final mask keeps 30 bits, so the
    // int is never negative. Font 1, not scaled, with the word "a" gives 7919 * 31 + 97 = 245586.
    std::uint32_t width = font * 7919u + (scaled ? 1000003u : 0u);
    for (const char c : word) width = width * 31u + static_cast<unsigned char>(c);
    return static_cast<int>(width & 0x3fffffffu);
  }
  int operator()(WebWordWidths& widths, const std::string& word, std::uint32_t font, bool scaled) {
    // The callback runs inside width(), so a width the table already holds leaves both counters
    // alone.
    return widths.width(word.c_str(), font, scaled, [&](std::string_view asked) {
      EXPECT_EQ(asked, word);
      ++measured[{font, scaled, std::string(asked)}];
      ++calls;
      return widthOf(font, scaled, asked);
    });
  }
};

TEST(WebWordWidthsTest, EachWordIsMeasuredOnceForEachFontAndChoice) {
  struct Ask {
    std::string word;
    std::uint32_t font;
    bool scaled;
  };
  const std::string longest(WebWordWidths::kMaxWordBytes, 'w');
  // Neighbouring rows differ in one part of the key: font, choice, or a letter more or less. The
  // two longest words have the same length and differ in the last byte. The literal with the
  // accent is split because the "a" after it would be read as part of the hex escape.
  const std::vector<Ask> asks = {
      {"Porto", 1, false},
      {"Porto", 2, false},
      {"Porto", 1, true},
      {"Port", 1, false},
      {"Portos", 1, false},
      {"", 1, false},
      {" ", 3, false},
      {"Pra\xc3\xa7"
       "a",
       1, false},
      {longest, 1, false},
      {longest.substr(1) + "v", 1, false},
  };
  WebWordWidths widths;
  CountingMeasure measure;
  for (int round = 0; round < 3; ++round) {
    for (const Ask& ask : asks) {
      EXPECT_EQ(measure(widths, ask.word, ask.font, ask.scaled),
                CountingMeasure::widthOf(ask.font, ask.scaled, ask.word))
          << ask.word << " in font " << ask.font << (ask.scaled ? ", scaled" : "");
    }
  }
  for (const Ask& ask : asks) {
    // A key that was never measured is inserted here as 0, so it fails as well.
    EXPECT_EQ((measure.measured[{ask.font, ask.scaled, ask.word}]), 1)
        << ask.word << " in font " << ask.font;
  }
  EXPECT_EQ(widths.size(), asks.size());
  std::size_t listed = 0;
  widths.forEach([&](std::uint32_t font, bool scaled, std::string_view word, int width) {
    ++listed;
    EXPECT_EQ(width, CountingMeasure::widthOf(font, scaled, word)) << word;
  });
  EXPECT_EQ(listed, asks.size());
}

TEST(WebWordWidthsTest, AWordLongerThanKeptIsMeasuredAtEveryAsk) {
  const std::string word(WebWordWidths::kMaxWordBytes + 1, 'x');
  WebWordWidths widths;
  CountingMeasure measure;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(measure(widths, word, 1, false), CountingMeasure::widthOf(1, false, word));
  }
  EXPECT_EQ((measure.measured[{1, false, word}]), 3);
  EXPECT_EQ(widths.size(), 0u);
}

// Many words in a few fonts: the table grows past its first size, and when
// it holds as many words as it keeps it starts again; every answer stays the
// word's own.
TEST(WebWordWidthsTest, ManyWordsKeepTheirOwnWidths) {
  WebWordWidths widths;
  CountingMeasure measure;
  // The digits lead, so no two numbers give the same word: 7 gives "7ww".
  const auto word = [](int i) { return std::to_string(i) + std::string(i % 5, 'w'); };
  for (int i = 0; i < 30000; ++i) {
    const std::uint32_t font = 1 + static_cast<std::uint32_t>(i % 3);
    ASSERT_EQ(measure(widths, word(i), font, false),
              CountingMeasure::widthOf(font, false, word(i)));
  }
  EXPECT_EQ(widths.size(), 30000u);
  for (int i = 0; i < 30000; ++i) {
    const std::uint32_t font = 1 + static_cast<std::uint32_t>(i % 3);
    ASSERT_EQ(measure(widths, word(i), font, false),
              CountingMeasure::widthOf(font, false, word(i)));
  }
  EXPECT_EQ(measure.calls, 30000) << "none measured twice";
  for (int i = 30000; i < 100000; ++i) {
    ASSERT_EQ(measure(widths, word(i), 5, true), CountingMeasure::widthOf(5, true, word(i)));
  }
  // These 70000 words alone would make the size at least 70000 had the table never started again.
  EXPECT_LT(widths.size(), 70000u) << "started again";
  for (int i = 99000; i < 100000; ++i) {
    ASSERT_EQ(measure(widths, word(i), 5, true), CountingMeasure::widthOf(5, true, word(i)));
  }
  // 30000 + 70000 first asks; the last 1000 words, asked twice, add nothing.
  EXPECT_EQ(measure.calls, 100000) << "the words asked last are still kept";
}

}  // namespace
}  // namespace ui
