// Folding of texts: lower-casing before expansion, accents, ligatures,
// compatibility forms and separators.

#include <gtest/gtest.h>

#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/TestText.h"

namespace quarrix {
namespace {

using qxtest::u16;
using qxtest::u8;

TEST(StringNormalizer, FoldsTexts) {
  struct Case {
    const char* text;
    bool lowercase;
    const char* expected;
  };
  const Case cases[] = {
      {"", true, ""},
      {"Straße", true, "strasse"},
      {"Straße", false, "Strasse"},
      {"ÉCOLE", false, "ECOLE"},
      {"ÉCOLE", true, "ecole"},
      {"Ä", true, "a"},  // lowered to ä, then folded
      {"Ä", false, "A"},
      {"İzmir", true, "izmir"},
      {"Kraków Göteborg", true, "krakow goteborg"},
      {"Ærø", true, "aerø"},  // ø has no decomposition and stays
      {"Œuvre", true, "oeuvre"},
      {"ﬁne", true, "fine"},
      {"ＡＢＣ１２３", true, "abc123"},
      {"½ ¼", true, "12 14"},
      {"Ŀ", true, "l"},
      {"©®", true, "cr"},
      {"a\u00A0b", true, "a b"},  // no-break space
      {"a\u00ADb", true, "a b"},  // soft hyphen
      {"«x»", true, " x "},
      {"x\u2010y\u2013z", true, "x y z"},
      {"Москва", true, "москва"},
      {"Ἀθῆναι", true, "αθηναι"},
      {"東京タワー", true, "東京タワー"},
      {"ガイド", true, "カイト"},          // voicing marks are combining marks
      {"서울", true, "서울"},              // Hangul syllables are not decomposed
      {"e\u0301", true, "e\u0301"},        // a lone combining mark stays
      {"\U0001F600", true, "\U0001F600"},  // surrogate pairs pass through unchanged
  };
  StringNormalizer normalizer;
  for (const Case& c : cases) {
    EXPECT_EQ(u8(normalizer.normalize(u16(c.text), c.lowercase).buffer()), c.expected)
        << c.text << (c.lowercase ? " (lower-cased)" : "");
  }
}

TEST(StringNormalizer, NeverDeletesAUnitAndReusesItsBuffer) {
  StringNormalizer normalizer;
  std::u16string all;
  for (unsigned i = 0; i < 0x10000; ++i) all.push_back(char16_t(i));
  for (bool lowercase : {false, true}) {
    const std::u16string& out = normalizer.normalize(all, lowercase).buffer();
    EXPECT_GE(out.size(), all.size());
  }
  // A later, shorter call replaces the whole result.
  EXPECT_EQ(normalizer.normalize(u"Ab", true).buffer(), u"ab");
  EXPECT_EQ(normalizer.normalize(u"", true).buffer(), u"");
}

}  // namespace
}  // namespace quarrix
