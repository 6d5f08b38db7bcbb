/*
 * Tests the suggestions for a partly typed query and the marking of matched words in a text. The
 * suggest tests compile small indexes through TestIndex and check the number, order and typos of
 * the hits. The highlight tests call the interpreter directly, mostly with word lists made by
 * hand, so their index holds just a placeholder document. One of them instead takes its list from
 * a real search and then from MatchedWordPool, and expects the same marked text from each.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/search/MatchedWordPool.h"
#include "searchindex/search/SearchTestSupport.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/unicode/Utf16.h"

namespace {

using quarrix::InterpreterHit;
using quarrix::InterpreterMatchedWord;
using quarrix::InterpreterQuery;
using quarrix::MatchedWord;
using quarrix::toUtf16;
using quarrix::toUtf8;
using namespace qxtest;
using Labels = std::vector<std::string>;

TEST(SuggestTest, EmptyQueryGivesTheBestDocuments) {
  std::vector<TestEntry> entries;
  for (int i = 0; i < 30; ++i) entries.push_back(entry("place " + std::to_string(i)));
  TestIndex index(entries);
  const auto& hits = index.suggest("");
  ASSERT_EQ(hits.size(), 20u);
  EXPECT_EQ(labelOf(*hits[0]), "place 0");
  // The first of 30 documents gets the score 30 - 1 - 0.
  EXPECT_EQ(hits[0]->score, 29u);
  // With fewer documents than wanted, both come back, still in the order of their scores.
  TestIndex small({entry("a"), entry("b")});
  EXPECT_EQ(labels(small.suggest("")), (Labels{"a", "b"}));
}

TEST(SuggestTest, PrefixesByDefaultAndTyposOnlyWhenTooFew) {
  std::vector<TestEntry> entries;
  for (int i = 0; i < 25; ++i) entries.push_back(entry("museum " + std::to_string(i)));
  entries.push_back(entry("musxum typo"));
  TestIndex index(entries);
  // 25 documents without typos, 20 wanted: no typo pass.
  const auto& many = index.suggest("muse");
  ASSERT_EQ(many.size(), 20u);
  EXPECT_EQ(matched(*many[0]), Labels{"muse*"});
  for (const InterpreterHit* h : many) EXPECT_EQ(h->typos, 0u);

  // Dropping the first ten of the 26 entries leaves museum 10 to 24 and the misspelt one, too few
  // to fill 20 places.
  std::vector<TestEntry> fewer(entries.begin() + 10, entries.end());
  TestIndex few(fewer);
  // 15 without typos: the typo pass adds the one with a typo after them.
  const auto& hits = few.suggest("museu");
  ASSERT_EQ(hits.size(), 16u);
  EXPECT_EQ(labelOf(*hits.back()), "musxum typo");
  // The hit counts whole typos while its matched word counts tenths, hence 1 here and 10 in the
  // next check.
  EXPECT_EQ(hits.back()->typos, 1u);
  EXPECT_EQ(matched(*hits.back()), Labels{"musxu*~10"});
}

TEST(SuggestTest, PrecomputedListsForShortPrefixes) {
  std::vector<TestEntry> entries;
  for (int i = 0; i < 10050; ++i) {
    TestEntry e = entry("alpha w" + std::to_string(i));
    e.label = std::to_string(i);
    // The last document has score 0 and so cannot be among the 20 best for "a". Only a walk of the
    // full lists can find it.
    if (i == 10049) e.tags = {"late"};
    entries.push_back(e);
  }
  TestIndex index(entries);
  // The precomputed list holds the 20 best documents of the prefix "a".
  const auto& hits = index.suggest("a");
  ASSERT_EQ(hits.size(), 20u);
  EXPECT_EQ(labelOf(*hits[0]), "0");
  // Wanting more than the stored count walks the full lists.
  index.interpreter->setNbHitsForSuggest(21);
  EXPECT_EQ(index.suggest("a").size(), 21u);
  // With a tag filter the precomputed lists are never used (they might miss
  // the tagged document).
  index.interpreter->setNbHitsForSuggest(20);
  // Built by hand because TestIndex::suggest takes only a text and resets its query, which would
  // lose the filter.
  InterpreterQuery tagged;
  tagged.setQueryText(u"a");
  tagged.addTagFilter(u"late");
  EXPECT_EQ(labels(index.interpreter->suggest(tagged)), Labels{"10049"});
}

// Highlights text with the given matched words ("word" whole, "word*"
// prefix; words with one separator count form a phrase).
struct Highlighter {
  explicit Highlighter(TestIndex& index) : index(index) {}
  std::string run(const std::string& text,
                  const std::vector<std::pair<std::string, uint32_t>>& words,
                  uint32_t* found = nullptr) {
    storage.clear();
    // The list keeps pointers into storage. With the room reserved up front, emplace_back does not
    // reallocate, and the pointers taken for earlier words stay valid.
    storage.reserve(words.size());
    list.clear();
    for (const auto& [w, sequence] : words) {
      MatchedWord& m = storage.emplace_back();
      // Words must not be empty, since back() needs a last character. "par*" becomes the units
      // "par" with isPrefix set.
      m.isPrefix = w.back() == '*';
      m.units = toUtf16(m.isPrefix ? w.substr(0, w.size() - 1) : w);
      list.push_back(InterpreterMatchedWord{&m, sequence});
    }
    quarrix::StringNormalizer normalizer;
    quarrix::Tokenizer tokenizer(normalizer);
    std::u16string out;
    const uint64_t counts =
        index.interpreter->_highlight(toUtf16(text), list, out, true, tokenizer, normalizer);
    // The result packs two counts into 64 bits. The cast keeps the low half, the number of matched
    // words found in the text, which can exceed the number of marked runs.
    if (found) *found = static_cast<uint32_t>(counts);
    return toUtf8(out);
  }
  // Held by reference, so the index must outlive the highlighter.
  TestIndex& index;
  std::vector<MatchedWord> storage;
  std::vector<InterpreterMatchedWord> list;
};

TEST(HighlightTest, WholeWordsPrefixesAndFoldedText) {
  TestIndex index({entry("x")});
  Highlighter h(index);
  uint32_t found = 0;
  EXPECT_EQ(h.run("Parc des Princes", {{"par*", 0}}, &found), "<b>Par</b>c des Princes");
  EXPECT_EQ(found, 1u);
  // Without the star the word has to equal the whole token, so "parc" leaves "Parcs" unmarked.
  EXPECT_EQ(h.run("Parcs", {{"parc", 0}}, &found), "Parcs");
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(h.run("Parcs", {{"parc*", 0}}), "<b>Parc</b>s");
  // ß folds to "ss", so the fifth letter of "stras" ends halfway through it. A character cannot be
  // split, and the mark takes in all of ß.
  EXPECT_EQ(h.run("Straße", {{"stras*", 0}}), "<b>Straß</b>e");
  EXPECT_EQ(h.run("L'École Militaire", {{"ecole", 0}, {"mil*", 1}}, &found),
            "L'<b>École</b> <b>Mil</b>itaire");
  EXPECT_EQ(found, 2u);
  // One of two matched words in the text: a partial match.
  EXPECT_EQ(h.run("Gare du Nord", {{"gare", 0}, {"lyon", 1}}, &found), "<b>Gare</b> du Nord");
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(h.run("", {{"gare", 0}}, &found), "");
  EXPECT_EQ(found, 0u);

  // The tags belong to the interpreter and not to one call, so this comes last: the checks above
  // need the default ones.
  index.interpreter->setHighlightPrefixSuffix(u"<em>", u"</em>");
  EXPECT_EQ(h.run("Tour Eiffel", {{"eiffel", 0}}), "Tour <em>Eiffel</em>");
}

TEST(HighlightTest, CharactersTypedTogetherAreOneRun) {
  TestIndex index({entry("x")});
  Highlighter h(index);
  uint32_t found = 0;
  // Both words carry separator count 0 and form a phrase. The adjacent pair is marked as one run
  // but counts as two words, and the 京 of 京都 stays plain because 東 does not precede it.
  EXPECT_EQ(h.run("東京タワーと京都", {{"東", 0}, {"京", 0}}, &found), "<b>東京</b>タワーと京都");
  EXPECT_EQ(found, 2u);
  // Apart or in the other order they are no phrase.
  EXPECT_EQ(h.run("京 東", {{"東", 0}, {"京", 0}}, &found), "京 東");
  EXPECT_EQ(found, 0u);
}

TEST(HighlightTest, HitsOfASearchHighlightTheirText) {
  TestIndex index({entry("Musée du Louvre"), entry("Louvre Rivoli")});
  index.interpreter->setSearchPrefixOnLastWord(true);
  const auto& result = index.search("musee louv");
  // "Louvre Rivoli" matches the prefix "louv" but has no "musee", so it is no hit.
  ASSERT_EQ(result.hits.size(), 1u);
  quarrix::StringNormalizer normalizer;
  quarrix::Tokenizer tokenizer(normalizer);
  std::u16string out;
  const uint64_t counts = index.interpreter->_highlight(
      u"Musée du Louvre", result.hits[0]->matchedWords, out, true, tokenizer, normalizer);
  EXPECT_EQ(toUtf8(out), "<b>Musée</b> du <b>Louv</b>re");
  EXPECT_EQ(static_cast<uint32_t>(counts), 2u);
  EXPECT_EQ(counts >> 32, 2u);

  // The object layer rebuilds the list from a hit's words and prefixes.
  quarrix::MatchedWordPool pool;
  const std::vector<std::u16string> words{u"musee"};
  const std::vector<std::u16string> prefixes{u"louv"};
  // The ids come back as separator counts. Giving 0 and 1 keeps the two words from forming a
  // phrase, which "du" between them would break.
  const std::vector<uint64_t> wordIds{0};
  const std::vector<uint64_t> prefixIds{1};
  const auto& list = pool.getMatchedWord(words, wordIds, prefixes, prefixIds);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[1].word->isPrefix);
  EXPECT_EQ(list[1].separatorCount, 1u);
  // out still holds the earlier result, so the check below also shows that the call replaces its
  // content and does not append.
  index.interpreter->_highlight(u"Musée du Louvre", list, out, true, tokenizer, normalizer);
  EXPECT_EQ(toUtf8(out), "<b>Musée</b> du <b>Louv</b>re");
  const std::vector<std::string> utf8Words{"musee"};
  const std::vector<std::string> utf8Prefixes{"louv"};
  const auto& fromUtf8 = pool.getMatchedWord(utf8Words, wordIds, utf8Prefixes, prefixIds);
  ASSERT_EQ(fromUtf8.size(), 2u);
  EXPECT_EQ(fromUtf8[1].word->units, u"louv");
  index.interpreter->_highlight(u"Musée du Louvre", fromUtf8, out, true, tokenizer, normalizer);
  EXPECT_EQ(toUtf8(out), "<b>Musée</b> du <b>Louv</b>re");
}

TEST(HighlightTest, SnippetAroundADeepMatch) {
  TestIndex index({entry("x")});
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
  text += "Eiffel";
  for (int i = 60; i < 100; ++i) text += " word" + std::to_string(i);
  MatchedWord eiffel;
  // Matched words are given in folded form, here in lower case, although the text has a capital.
  eiffel.units = u"eiffel";
  const std::vector<InterpreterMatchedWord> list{{&eiffel, 0}};
  std::u16string out;
  // Spaces count as tokens. Five words and five spaces come first, Eiffel is the eleventh, and
  // four times a space and a word make nineteen. The twentieth would be the space after word63,
  // which the output leaves out.
  EXPECT_EQ(index.interpreter->computeHighlightedSnippet(toUtf16(text), list, out, 10), 1u);
  // Ten tokens (five words) before the match, at most twenty tokens in all.
  EXPECT_EQ(toUtf8(out),
            "word55 word56 word57 word58 word59 <b>Eiffel</b> word60 word61 word62 word63");
  // No match: the beginning of the text.
  MatchedWord none;
  none.units = u"louvre";
  const std::vector<InterpreterMatchedWord> other{{&none, 0}};
  // A size of 3 allows six tokens: three words and their spaces, the last of which is not in the
  // output.
  EXPECT_EQ(index.interpreter->computeHighlightedSnippet(toUtf16(text), other, out, 3), 0u);
  EXPECT_EQ(toUtf8(out), "word0 word1 word2");
  // out is filled from the call before, so this shows that an empty text clears it.
  EXPECT_EQ(index.interpreter->computeHighlightedSnippet(u"", list, out, 10), 0u);
  EXPECT_TRUE(out.empty());
}

}  // namespace
