// The generated character tables: their invariants over every code unit, and
// the classes, case mappings, expansions and variants of sample characters.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/unicode/CharApproximationIterator.h"
#include "searchindex/unicode/NormalizationData.h"

namespace quarrix {
namespace {

std::string hex(char16_t u) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(u));
  return text;
}

std::u16string expansionOf(char16_t u) {
  const NormalizationEntry& e = staticNormalizationData[u];
  return std::u16string(staticNormalizationData2 + e.expansionIndex, e.expansionLength);
}

bool isWord(char16_t u) {
  return staticNormalizationData[u].classFlags & kWordCharacter;
}
bool isIsolated(char16_t u) {
  return staticNormalizationData[u].classFlags & kIsolatedCharacter;
}

TEST(NormalizationData, EveryEntryIsConsistent) {
  for (unsigned i = 0; i < kNormalizationEntryCount; ++i) {
    char16_t u = char16_t(i);
    const NormalizationEntry& e = staticNormalizationData[u];
    SCOPED_TRACE(hex(u));
    // Runs stay inside the expansion table.
    std::size_t runEnd = std::size_t(e.expansionIndex) + e.expansionLength +
                         (e.approximationCounts & 0xFF) + (e.approximationCounts >> 8);
    ASSERT_LE(runEnd, staticNormalizationData2Size);
    // Only the two defined flag bits; isolated always comes with word.
    ASSERT_EQ(e.classFlags & ~(kWordCharacter | kIsolatedCharacter), 0);
    if (e.classFlags & kIsolatedCharacter) {
      ASSERT_TRUE(e.classFlags & kWordCharacter);
    }
    // Expansions are fully folded, so folding twice changes nothing, and a
    // word character folds to word characters and spaces only.
    for (char16_t x : expansionOf(u)) {
      ASSERT_EQ(staticNormalizationData[x].expansionLength, 0) << "expansion unit " << hex(x);
      if (isWord(u)) {
        ASSERT_TRUE(x == u' ' || isWord(x)) << "expansion unit " << hex(x);
      }
    }
    // Surrogates and private use are never word characters nor mapped.
    if ((u >= 0xD800 && u <= 0xDFFF) || (u >= 0xE000 && u <= 0xF8FF)) {
      ASSERT_EQ(e.classFlags, 0);
      ASSERT_EQ(e.lower, 0);
      ASSERT_EQ(e.expansionLength, 0);
    }
  }
}

TEST(NormalizationData, WordCharacterClasses) {
  struct Case {
    char16_t unit;
    bool word;
    bool isolated;
    const char* what;
  };
  const Case cases[] = {
      {u'a', true, false, "Latin letter"},
      {u'Z', true, false, "Latin capital"},
      {u'7', true, false, "digit"},
      {0x00BD, true, false, "vulgar fraction one half"},
      {0x00B2, true, false, "superscript two"},
      {0x0416, true, false, "Cyrillic letter"},
      {0x03A9, true, false, "Greek letter"},
      {0x05D0, true, false, "Hebrew letter"},
      {0x0627, true, false, "Arabic letter"},
      {0x0E01, true, false, "Thai letter"},
      {0x20AC, true, false, "euro sign"},
      {0x00A9, true, false, "copyright sign"},
      {0x2603, true, false, "snowman (pictographic symbol)"},
      {0x3042, true, true, "Hiragana"},
      {0x30A2, true, true, "Katakana"},
      {0x30FC, true, true, "Katakana prolonged sound mark"},
      {0xFF71, true, true, "halfwidth Katakana"},
      {0x3105, true, true, "Bopomofo"},
      {0x3131, true, true, "Hangul compatibility jamo"},
      {0xAC00, true, true, "Hangul syllable"},
      {0x4E2D, true, true, "CJK ideograph"},
      {0x9FA5, true, true, "last ideograph of the isolated block"},
      {0x9FA6, true, false, "later ideograph: a word, not isolated"},
      {0x3400, true, true, "CJK extension A"},
      {0xF900, true, true, "CJK compatibility ideograph"},
      {u' ', false, false, "space"},
      {0x00A0, false, false, "no-break space"},
      {u'-', false, false, "hyphen-minus"},
      {u'\'', false, false, "apostrophe"},
      {0x2019, false, false, "right single quotation mark"},
      {0x30FB, false, false, "Katakana middle dot (punctuation)"},
      {u'+', false, false, "mathematical symbol"},
      {u'^', false, false, "modifier symbol"},
      {0x0301, false, false, "combining acute accent"},
      {0x0903, false, false, "spacing combining mark"},
      {0x00AD, false, false, "soft hyphen (format)"},
      {0x0009, false, false, "control"},
      {0xE000, false, false, "private use"},
      {0xD83D, false, false, "high surrogate"},
      {0x0378, false, false, "unassigned"},
      {0x20BD, false, false, "ruble sign, assigned after the tables' Unicode version"},
      {0x9FCC, false, false, "ideograph assigned after the tables' Unicode version"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isWord(c.unit), c.word) << hex(c.unit) << " " << c.what;
    EXPECT_EQ(isIsolated(c.unit), c.isolated) << hex(c.unit) << " " << c.what;
  }
}

TEST(NormalizationData, CaseMappings) {
  struct Case {
    char16_t unit, lower, upper;
  };
  const Case cases[] = {
      {u'A', u'a', 0},     {u'a', 0, u'A'},
      {0x00C9, 0x00E9, 0},  // É
      {0x0130, u'i', 0},    // İ lowers to a plain i
      {0x0131, 0, u'I'},    // ı
      {0x00DF, 0, 0},       // ß has no simple upper-case mapping
      {0x1E9E, 0x00DF, 0},  // ẞ
      {0x0416, 0x0436, 0},  // Ж
      {0x03A3, 0x03C3, 0},  // Σ
      {0xFF21, 0xFF41, 0},  // fullwidth A
      {u'1', 0, 0},        {0x4E2D, 0, 0},
      {0x10D0, 0, 0},  // Georgian letter: its capital came after the tables' version
  };
  for (const Case& c : cases) {
    const NormalizationEntry& e = staticNormalizationData[c.unit];
    EXPECT_EQ(e.lower, c.lower) << hex(c.unit);
    EXPECT_EQ(e.upper, c.upper) << hex(c.unit);
  }
}

TEST(NormalizationData, Expansions) {
  const std::pair<char16_t, std::u16string> cases[] = {
      {0x00C9, u"E"},       // É
      {0x00E9, u"e"},       // é
      {0x00C4, u"A"},       // Ä
      {0xFB01, u"fi"},      // ﬁ ligature
      {0xFF21, u"A"},       // fullwidth A
      {0x00BD, u"12"},      // ½: the fraction slash is dropped
      {0x2153, u"13"},      // ⅓
      {0x013F, u"L"},       // Ŀ: the middle dot is dropped
      {0x00C6, u"AE"},      // Æ
      {0x00E6, u"ae"},      // æ
      {0x0152, u"OE"},      // Œ
      {0x0153, u"oe"},      // œ
      {0x01FC, u"AE"},      // Ǽ: accent removed, then Æ folded
      {0x00DF, u"ss"},      // ß
      {0x00A9, u"c"},       // ©
      {0x00AE, u"r"},       // ®
      {0x2460, u"1"},       // ①
      {0x2474, u"1"},       // ⑴: the parentheses are dropped
      {0x339E, u"km"},      // ㎞
      {0x1E9B, u"s"},       // ẛ (long s with dot)
      {0x30AC, u"\u30AB"},  // ガ loses its voicing mark
      {0xF900, u"\u8C48"},  // compatibility ideograph to its unified form
      {0x00A0, u" "},       // no-break space
      {0x00AD, u" "},       // soft hyphen
      {0x00AB, u" "},       // «
      {0x00BB, u" "},       // »
      {0x2010, u" "},       // hyphen
      {0x2011, u" "},       // non-breaking hyphen
      {0x2012, u" "},       // figure dash
      {0x2013, u" "},       // en dash
      {0x037E, u" "},       // Greek question mark
      {0x0387, u" "},       // Greek ano teleia
      {0x00A8, u" "},       // spacing diaeresis
      {0x00B4, u" "},       // spacing acute
      {0x02D8, u" "},       // breve
      {0x02DD, u" "},       // double acute
      {0x0BCA, u" "},       // Tamil two-part vowel sign o
      {0x3000, u" "},       // ideographic space
  };
  for (const auto& [unit, expected] : cases) {
    EXPECT_EQ(expansionOf(unit), expected) << hex(unit);
  }
  // Units that fold to nothing else.
  for (char16_t unit :
       {u'a', u'Z', u'1', u' ', u'-', char16_t(0x00F8), char16_t(0x0142), char16_t(0x4E2D),
        char16_t(0xAC00), char16_t(0x2044), char16_t(0x2014), char16_t(0xD800),
        char16_t(0xFA6C)}) {  // decomposes beyond the 16-bit range
    EXPECT_EQ(staticNormalizationData[unit].expansionLength, 0) << hex(unit);
  }
}

std::vector<std::pair<char16_t, unsigned>> variantsOf(char16_t unit) {
  std::vector<std::pair<char16_t, unsigned>> out;
  for (CharApproximationIterator it(unit); it.hasNext();) {
    it.next();
    out.emplace_back(it.unit(), it.distance());
  }
  return out;
}

TEST(CharApproximationIterator, YieldsCloseVariantsBeforeFarOnes) {
  // 国 (simplified) and 國 (traditional) are each other's distance-1 variant.
  auto guo = variantsOf(0x56FD);
  ASSERT_FALSE(guo.empty());
  EXPECT_EQ(guo.front(), std::make_pair(char16_t(0x570B), 1u));
  auto guoTraditional = variantsOf(0x570B);
  ASSERT_FALSE(guoTraditional.empty());
  EXPECT_EQ(guoTraditional.front(), std::make_pair(char16_t(0x56FD), 1u));

  // Every ideograph: distances never go back from 2 to 1, no variant is the
  // character itself, and the counts match the walk.
  std::size_t withVariants = 0;
  for (unsigned i = 0x3400; i <= 0xFAFF; ++i) {
    char16_t u = char16_t(i);
    auto variants = variantsOf(u);
    if (variants.empty()) continue;
    ++withVariants;
    unsigned previous = 1;
    for (auto [v, d] : variants) {
      ASSERT_NE(v, u) << hex(u);
      ASSERT_GE(d, previous) << hex(u);
      previous = d;
    }
    const NormalizationEntry& e = staticNormalizationData[u];
    ASSERT_EQ(variants.size(), (e.approximationCounts & 0xFF) + (e.approximationCounts >> 8));
  }
  EXPECT_GT(withVariants, 5000u);
}

TEST(CharApproximationIterator, OtherCharactersHaveNone) {
  for (char16_t unit : {u'a', u'1', char16_t(0x00E9), char16_t(0x3042), char16_t(0xAC00)}) {
    EXPECT_TRUE(variantsOf(unit).empty()) << hex(unit);
  }
}

}  // namespace
}  // namespace quarrix
