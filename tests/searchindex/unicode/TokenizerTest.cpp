// Cutting texts into words and separators, and the words that an index stores
// for a text (cut, then folded).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/TestText.h"
#include "searchindex/unicode/Tokenizer.h"

namespace quarrix {
namespace {

using qxtest::u16;
using qxtest::u8;

// Tokens written as "word" or "[separator]".
std::vector<std::string> describe(std::span<const Token> tokens) {
  std::vector<std::string> out;
  for (const Token& t : tokens) out.push_back(t.separator ? "[" + u8(t.units) + "]" : u8(t.units));
  return out;
}

std::vector<std::string> words(Tokenizer& tokenizer, const std::u16string& text,
                               const ExtraIsolatedSet& extra = {}) {
  std::vector<std::string> out;
  for (const std::u16string& w : tokenizer.tokenizeNoSep(text.data(), text.size(), extra)) {
    out.push_back(u8(w));
  }
  return out;
}

using Strings = std::vector<std::string>;

TEST(Tokenizer, CutsTextsIntoWordsAndSeparators) {
  struct Case {
    const char* text;
    Strings tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"Ab-c d", {"Ab", "[-]", "c", "[ ]", "d"}},
      {"東京タワー", {"東", "京", "タ", "ワ", "ー"}},
      {"a中b", {"a", "中", "b"}},
      {"中 国", {"中", "[ ]", "国"}},
      {"?!…", {"[?!…]"}},
      {"  x  ", {"[  ]", "x", "[  ]"}},
      {"d'Orsay", {"d", "[']", "Orsay"}},
      {"l’Opéra", {"l", "[’]", "Opéra"}},
      {"Saint\u2010Denis", {"Saint", "[\u2010]", "Denis"}},
      {"a\u00ADb", {"a", "[\u00AD]", "b"}},  // a soft hyphen is a separator
      {"½kg", {"½kg"}},
      {"1/2", {"1", "[/]", "2"}},
      {"Cafe\u0301", {"Cafe", "[\u0301]"}},  // combining marks are not word characters
      {"Москва-Сити", {"Москва", "[-]", "Сити"}},
      {"Tokyo東京Tower", {"Tokyo", "東", "京", "Tower"}},
      {"서울역", {"서", "울", "역"}},
      {"€5", {"€5"}},
      {"x\U0001F600y", {"x", "[\U0001F600]", "y"}},  // surrogate units separate
  };
  Tokenizer tokenizer;
  for (const Case& c : cases) {
    EXPECT_EQ(describe(tokenizer.tokenize(u16(c.text))), c.tokens) << c.text;
  }
}

TEST(Tokenizer, WordsWithoutSeparatorsAreTheWordTokens) {
  const char* texts[] = {
      "",      "Ab-c d",       "東京タワー",  "a中b",         "?!…",
      "  x  ", "d'Orsay",      "a\u00ADb",    "Cafe\u0301 x", "Tokyo東京Tower",
      "-a-",   "x\U0001F600y", "타워 a1 b_2",
  };
  Tokenizer tokenizer;
  for (const char* text : texts) {
    std::u16string units = u16(text);
    Strings expected;
    std::u16string joined;
    for (const Token& t : tokenizer.tokenize(units)) {
      joined += t.units;
      if (!t.separator) expected.push_back(u8(t.units));
    }
    EXPECT_EQ(joined, units) << "tokens join back to the text: " << text;
    EXPECT_EQ(words(tokenizer, units), expected) << text;
  }
  // Only punctuation: one separator token, no word.
  EXPECT_EQ(describe(tokenizer.tokenize(u"-.,")), Strings{"[-.,]"});
  EXPECT_TRUE(words(tokenizer, u"-.,").empty());
}

TEST(Tokenizer, ExtraIsolatedCharactersBecomeWords) {
  ExtraIsolatedSet extra(128, false);
  extra['-'] = true;
  Tokenizer tokenizer;
  EXPECT_EQ(describe(tokenizer.tokenize(u"a-b", extra)), (Strings{"a", "-", "b"}));
  EXPECT_EQ(words(tokenizer, u"a-b", extra), (Strings{"a", "-", "b"}));
  EXPECT_EQ(describe(tokenizer.tokenize(u"ab--c", extra)), (Strings{"ab", "-", "-", "c"}));
  // Units beyond the set's size count as absent.
  EXPECT_EQ(describe(tokenizer.tokenize(u"a\u2010b", extra)), (Strings{"a", "[\u2010]", "b"}));
}

TEST(Tokenizer, ResultsStayValidUntilTheNextCallOfTheSameOperation) {
  Tokenizer tokenizer;
  std::u16string first = u"one two three";
  auto tokens = tokenizer.tokenize(first);
  std::u16string text = u"x";
  auto noSep = tokenizer.tokenizeNoSep(text.data(), text.size());
  EXPECT_EQ(describe(tokens), (Strings{"one", "[ ]", "two", "[ ]", "three"}));
  ASSERT_EQ(noSep.size(), 1u);
  EXPECT_EQ(noSep[0], u"x");
  // A shorter text after a longer one: only its own tokens.
  EXPECT_EQ(describe(tokenizer.tokenize(u"a")), Strings{"a"});
  EXPECT_TRUE(tokenizer.tokenize(u"").empty());
}

TEST(Tokenizer, OwnsOrBorrowsItsNormalizer) {
  StringNormalizer shared;
  Tokenizer borrowing(shared);
  EXPECT_EQ(&borrowing.normalizer(), &shared);
  Tokenizer owning;
  EXPECT_NE(&owning.normalizer(), &shared);
}

// What an index stores for a text and a query meets: the words, each folded
// with lower-casing.
TEST(Tokenizer, FoldedWordsOfTexts) {
  struct Case {
    const char* text;
    Strings words;
  };
  const Case cases[] = {
      // Mixed scripts
      {"Tokyo 東京 Москва Αθήνα", {"tokyo", "東", "京", "москва", "αθηνα"}},
      {"Kraków-Główny", {"krakow", "głowny"}},
      // Straße
      {"Sankt-Peters Straße (Nord)", {"sankt", "peters", "strasse", "nord"}},
      {"STRASSE", {"strasse"}},
      // CJK text: one word per character, variants stay themselves
      {"東京タワー", {"東", "京", "タ", "ワ", "ー"}},
      {"國立故宮博物院", {"國", "立", "故", "宮", "博", "物", "院"}},
      {"ｶﾀｶﾅ", {"カ", "タ", "カ", "ナ"}},  // halfwidth Katakana folds to fullwidth
      {"서울역", {"서", "울", "역"}},
      // Fractions
      {"½ price", {"12", "price"}},
      {"1/2 price", {"1", "2", "price"}},
      {"3¼", {"314"}},
      // Hyphens and apostrophes
      {"Saint-Denis", {"saint", "denis"}},
      {"Saint\u2010Denis", {"saint", "denis"}},
      {"Café d'Orsay", {"cafe", "d", "orsay"}},
      {"l’Opéra", {"l", "opera"}},
      {"Mc\u00ADDonald", {"mc", "donald"}},
      // One-character words
      {"a b 1", {"a", "b", "1"}},
      {"Ä", {"a"}},
      {"ﬁ", {"fi"}},
      // Compatibility forms and ligatures fold inside one word
      {"ＡＢＣ", {"abc"}},
      {"Ærøskøbing", {"aerøskøbing"}},
      {"", {}},
      {"—", {}},
  };
  Tokenizer tokenizer;
  for (const Case& c : cases) {
    std::u16string text = u16(c.text);
    Strings folded;
    for (const std::u16string& w : tokenizer.tokenizeNoSep(text.data(), text.size())) {
      folded.push_back(u8(tokenizer.normalizer().normalize(w, true).buffer()));
    }
    EXPECT_EQ(folded, c.words) << c.text;
  }
}

}  // namespace
}  // namespace quarrix
