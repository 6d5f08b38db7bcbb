/*
 * Holds a cache of text widths to direct measurement: the width it returns must equal exactly what
 * measureText gives for the same text and font. The reference widths come from a helper that
 * bypasses the cache. One test walks scripts and fonts, one fills a small cache and follows its
 * eviction through size() and misses(), and one lets several threads use the same cache at once.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/TextLayout.h"
#include "platform/gfx/TextWidthCache.h"

namespace gfx {
namespace {

double measured(const std::string& text, const UIFont& font) {
  TextStyle style;
  style.font = font;
  return measureText(text, style).width;
}

TEST(TextWidthCacheTest, GivesTheWidthsOfMeasuringForEveryFontAndText) {
  const std::vector<UIFont> fonts = {UIFont(UIFont::Face::Regular, 16, "sans-serif"),
                                     UIFont(UIFont::Face::Bold, 16, "sans-serif"),
                                     UIFont(UIFont::Face::Italic, 16, "serif"),
                                     UIFont(UIFont::Face::Regular, 13.5, "serif"),
                                     UIFont(UIFont::Face::BoldItalic, 24, "monospace"),
                                     UIFont::system(17)};
  // The last text is written as two literals because a hex escape takes in as many hex digits as
  // follow: in "\xffbyte" the b would become part of the number. Its 0xff byte is not valid UTF-8.
  const std::vector<std::string> texts = {"Ribeira",
                                          "Palácio da Bolsa",
                                          "Москва",
                                          "東京都",
                                          "القاهرة",
                                          "Ἀθῆναι",
                                          "a",
                                          "",
                                          "  spaced  ",
                                          std::string(300, 'w'),
                                          "bad\xff"
                                          "byte"};
  // Room for all 66 pairs of font and text, so capacity forces nothing out between the two lookups
  // of a pair.
  TextWidthCache cache(1024);
  for (const auto& font : fonts) {
    for (const auto& text : texts) {
      const std::string tag = font.family + "/" + std::to_string(font.size) + "/" +
                              std::to_string(int(font.face)) + ": " + text.substr(0, 20);
      const double expected = measured(text, font);
      EXPECT_EQ(cache.width(text, font), expected) << tag;
      EXPECT_EQ(cache.width(text, font), expected) << tag << " (kept)";
    }
  }
  // Fonts that differ only in face, size or family are kept apart.
  const UIFont regular(UIFont::Face::Regular, 16, "sans-serif");
  // The comparison is strict: a cache that mixed up the two fonts would return the first width
  // again, and equal widths fail here.
  EXPECT_LT(cache.width("Mercado do Bolhão", regular),
            cache.width("Mercado do Bolhão", UIFont(UIFont::Face::Bold, 16, "sans-serif")));
  // Half a unit of size catches a key that cuts sizes to whole numbers, where 16.5 would become
  // 16.
  EXPECT_LT(cache.width("Mercado do Bolhão", regular),
            cache.width("Mercado do Bolhão", UIFont(UIFont::Face::Regular, 16.5, "sans-serif")));
}

TEST(TextWidthCacheTest, KeepsAtMostItsCapacityAndDropsTheLeastRecentlyUsed) {
  const UIFont font(UIFont::Face::Regular, 14, "sans-serif");
  TextWidthCache cache(8);
  cache.width("kept", font);
  for (int i = 0; i < 100; ++i) {
    cache.width("word" + std::to_string(i), font);
    cache.width("kept", font);  // used again each time: never the oldest
    EXPECT_LE(cache.size(), 8u);
  }
  const std::size_t misses = cache.misses();
  // One miss for the first "kept" and one for each of the 100 words; the repeated lookups of
  // "kept" must all be hits.
  EXPECT_EQ(misses, 101u);
  cache.width("kept", font);
  // The newest word shares the cache with "kept", so neither lookup may add a miss. With 8 places,
  // the words still held can be at most word93 to word99.
  cache.width("word99", font);
  EXPECT_EQ(cache.misses(), misses);
  cache.width("word0", font);  // dropped long ago: measured again
  EXPECT_EQ(cache.misses(), misses + 1);
  // Long texts are measured every time and not kept.
  cache.width(std::string(TextWidthCache::kMaxCachedBytes + 1, 'x'), font);
  cache.width(std::string(TextWidthCache::kMaxCachedBytes + 1, 'x'), font);
  EXPECT_LE(cache.size(), 8u);
}

TEST(TextWidthCacheTest, ThreadsShareOneCacheAndGetTheSameWidths) {
  const std::vector<UIFont> fonts = {UIFont(UIFont::Face::Regular, 15, "sans-serif"),
                                     UIFont(UIFont::Face::Bold, 15, "sans-serif")};
  std::vector<std::string> texts;
  for (int i = 0; i < 60; ++i) texts.push_back("Rua " + std::to_string(i * 37) + " Porto");
  // Indexed by font, then by text. It is filled before a thread starts and only read afterwards,
  // so it needs no lock.
  std::vector<std::vector<double>> expected(fonts.size());
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    for (const auto& text : texts) expected[f].push_back(measured(text, fonts[f]));
  }
  // Smaller than what the threads ask for, so that they also drop entries
  // while others read them.
  TextWidthCache cache(50);
  // One counter per thread, so no two threads write the same element; the test checks them after
  // the join.
  std::vector<int> wrong(6, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          // 7 and 60 have no common factor, so a round visits each text once, from a different
          // start per thread: thread 1 takes texts 1, 8, 15 and so on.
          const std::size_t k = (i * 7 + static_cast<std::size_t>(t)) % texts.size();
          // Even threads ask for one font per text and odd threads for the other: text 1 gets font
          // 1 in thread 0 and font 0 in thread 1. Together they want 120 pairs from 50 places.
          const std::size_t f = (k + static_cast<std::size_t>(t)) % fonts.size();
          if (cache.width(texts[k], fonts[f]) != expected[f][k])
            ++wrong[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
  EXPECT_LE(cache.size(), 50u);
}

}  // namespace
}  // namespace gfx
