#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/search/RankingCriteria.h"
#include "searchindex/search/SearchTestSupport.h"
#include "searchindex/support/QuarrixTestBytes.h"
#include "searchindex/unicode/Utf16.h"

namespace {

using quarrix::InterpreterHit;
using quarrix::InterpreterQuery;
using quarrix::toUtf16;
using namespace qxtest;
using Labels = std::vector<std::string>;

std::vector<TestEntry> numbered(const std::string& text, int count, const std::string& prefix) {
  std::vector<TestEntry> out;
  for (int i = 0; i < count; ++i) {
    TestEntry e = entry(text);
    e.label = prefix + std::to_string(i);
    out.push_back(e);
  }
  return out;
}

TEST(SearchTest, EmptyQueryPagesThroughEveryDocumentByScore) {
  for (uint32_t version : {11u, 8u}) {
    TestIndex index(numbered("place", 25, "d"), {.formatVersion = version});
    const auto& page0 = index.search("", 10, 0);
    EXPECT_EQ(page0.nbTotalHits, 25u);
    EXPECT_EQ(page0.nbPages, 3u);
    ASSERT_EQ(page0.hits.size(), 10u);
    // The highest score first: the first entry from version 9 on, the last before.
    EXPECT_EQ(labelOf(*page0.hits[0]), version >= 9 ? "d0" : "d24") << version;
    EXPECT_EQ(page0.hits[0]->score, 24u);
    EXPECT_TRUE(page0.hits[0]->matchedWords.empty());
    const auto& page2 = index.search("", 10, 2);
    EXPECT_EQ(page2.hits.size(), 5u);
    EXPECT_EQ(page2.hits.back()->score, 0u);
    EXPECT_TRUE(index.search("", 10, 3).hits.empty());
    EXPECT_TRUE(index.search("", 10, 4000000000u).hits.empty());
  }
}

TEST(SearchTest, TypoPassRunsOnlyWhenTheExactPassFoundTooFew) {
  std::vector<TestEntry> entries = numbered("paris", 30, "exact");
  for (const TestEntry& e : numbered("pariz", 5, "typo")) entries.push_back(e);
  for (bool compact : {false, true}) {
    TestIndex index(entries, {.compact = compact});
    // Page 0 of 10 needs 10 documents: the exact pass has 30.
    const auto& first = index.search("paris", 10, 0);
    EXPECT_EQ(first.nbTotalHits, 30u) << compact;
    EXPECT_EQ(first.nbPages, 3u);
    // Page 3 needs 40: the typo pass adds the five documents with one typo,
    // and documents found by both passes are counted once.
    const auto& fourth = index.search("paris", 10, 3);
    EXPECT_EQ(fourth.nbTotalHits, 35u) << compact;
    EXPECT_EQ(labels(fourth.hits), (Labels{"typo0", "typo1", "typo2", "typo3", "typo4"}));
    EXPECT_EQ(fourth.hits[0]->typos, 1u);
    EXPECT_EQ(matched(*fourth.hits[0]), Labels{"pariz~10"});
    EXPECT_EQ(fourth.hits[0]->firstApproxPosition, 4u);
  }
}

std::clock_t fakeNow = 0;
// A processor clock that advances 10 ms at every reading.
std::clock_t fakeClock() {
  fakeNow += CLOCKS_PER_SEC / 100;
  return fakeNow;
}

TEST(SearchTest, TimeBudgetCutsTheTypoPassShort) {
  TestIndex index(numbered("pariz", 30, "typo"));
  index.interpreter->setProcessorClockForTesting(&fakeClock);
  InterpreterQuery q;
  q.setQueryText(u"paris");
  // Checked every 10 documents (the page size): over budget at the first check.
  const auto& cut = index.interpreter->search(q, 10, 0, 5);
  EXPECT_TRUE(cut.timedOut);
  EXPECT_EQ(cut.nbTotalHits, 9u);
  EXPECT_EQ(cut.hits.size(), 9u);
  const auto& whole = index.interpreter->search(q, 10, 0, 0);
  EXPECT_FALSE(whole.timedOut);
  EXPECT_EQ(whole.nbTotalHits, 30u);
}

TEST(SearchTest, TypoThresholdsByWordLength) {
  TestIndex index(
      {entry("capitol"), entry("cathedral"), entry("ab"), entry("abc"), entry("bastille")});
  auto find = [&](const std::string& word) { return index.searchLabels(word); };
  // Defaults 3 and 7: a two-letter word matches only itself, three to six
  // letters allow one typo (a substitution 10, a deletion 11), seven and more two.
  EXPECT_EQ(find("ab"), Labels{"ab"});
  EXPECT_EQ(find("abd"), (Labels{"abc", "ab"}));
  EXPECT_EQ(find("capitxl"), Labels{"capitol"});
  EXPECT_EQ(find("cxpitxl"), Labels{"capitol"});      // 7 letters: two typos with the defaults
  EXPECT_EQ(find("cathedrxx"), Labels{"cathedral"});  // 9 letters, two typos
  EXPECT_EQ(find("bxstxlle"), Labels{"bastille"});    // 8 letters, two typos
  EXPECT_EQ(find("bxstxllx"), Labels{});              // three typos
  // The application's 3 and 8: seven letters allow one typo, eight two.
  index.interpreter->setTypoThresholds(3, 8);
  EXPECT_EQ(find("cxpitxl"), Labels{});
  EXPECT_EQ(find("capitxl"), Labels{"capitol"});
  EXPECT_EQ(find("bxstxlle"), Labels{"bastille"});
}

TEST(SearchTest, QueryWordsAndTheirOccurrences) {
  TestIndex index({entry("new york"), entry("york"), entry("new jersey"), entry("new new york")});
  // Two occurrences of "new" need two words "new".
  EXPECT_EQ(index.searchLabels("new new york"), Labels{"new new york"});
  ASSERT_EQ(index.interpreter->queryWords().size(), 2u);
  EXPECT_EQ(index.interpreter->queryWords()[0], u"new");
  const auto& mappings = index.interpreter->queryWordMappings();
  ASSERT_EQ(mappings.size(), 3u);
  EXPECT_EQ(mappings[1].uniqueWord, 0u);
  EXPECT_EQ(mappings[2].uniqueWord, 1u);
  EXPECT_EQ(mappings[2].separatorCount, 2u);
  const InterpreterHit& hit = *index.search("New  York").hits.at(0);
  EXPECT_EQ(labelOf(hit), "new york");
  EXPECT_EQ(matched(hit), (Labels{"new", "york"}));
  EXPECT_EQ(hit.proximity, 1u);
  // A word found nowhere empties the whole query.
  EXPECT_EQ(index.searchLabels("new zzzzzz"), Labels{});
  EXPECT_EQ(index.search("new zzzzzz").nbTotalHits, 0u);
}

TEST(SearchTest, RepeatedWordsNeedDistinctPositions) {
  TestIndex index({entry("new"), entry("new new town")});
  EXPECT_EQ(index.searchLabels("new new"), Labels{"new new town"});
  EXPECT_EQ(index.searchLabels("new"), (Labels{"new", "new new town"}));
}

TEST(SearchTest, CharactersTypedTogetherMustStandTogether) {
  TestIndex index({entry("東京タワー"), entry("京都 東山"), entry("京東")});
  // 東京 typed together: both characters adjacent and in that order.
  EXPECT_EQ(index.searchLabels("東京"), Labels{"東京タワー"});
  // Typed apart they may stand anywhere, nearest first.
  EXPECT_EQ(index.searchLabels("東 京"), (Labels{"東京タワー", "京東", "京都 東山"}));
}

TEST(SearchTest, PrefixSettings) {
  TestIndex index({entry("new york"), entry("newark"), entry("york")});
  EXPECT_EQ(index.searchLabels("new yo"), Labels{});
  index.interpreter->setSearchPrefixOnLastWord(true);
  EXPECT_EQ(index.searchLabels("new yo"), Labels{"new york"});
  EXPECT_EQ(index.searchLabels("ne yo"), Labels{});
  index.interpreter->setSearchPrefixOnAllWords(true);
  EXPECT_EQ(index.searchLabels("ne yo"), Labels{"new york"});
  const InterpreterHit& hit = *index.search("ne").hits.at(0);
  EXPECT_EQ(matched(hit), Labels{"ne*"});
}

TEST(SearchTest, OneWordPrefixUsesTheExactList) {
  // The entry whose whole text is the word counts an exact word.
  TestIndex index({entry("louvre museum"), entry("louvre")});
  index.interpreter->setSearchPrefixOnAllWords(true);
  const auto& result = index.search("louvre");
  ASSERT_EQ(result.hits.size(), 2u);
  EXPECT_EQ(labelOf(*result.hits[0]), "louvre");
  EXPECT_EQ(result.hits[0]->nbExactWords, 1u);
  EXPECT_EQ(result.hits[1]->nbExactWords, 0u);
}

TEST(SearchTest, RankingByTyposProximityPositionAndScore) {
  TestIndex index({
      entry("gare de la ville du nord"),  // words five apart
      entry("nord gare"),                 // reverse order
      entry("pariz gare nord"),           // no typo on the query words; adjacent
      entry("gare nord"),                 // adjacent, in order
      entry("garr nord"),                 // one typo
  });
  EXPECT_EQ(index.searchLabels("gare nord"), (Labels{"gare nord", "pariz gare nord", "nord gare",
                                                     "gare de la ville du nord", "garr nord"}));
  const auto& hits = index.search("gare nord").hits;
  EXPECT_EQ(hits[0]->proximity, 1u);
  EXPECT_EQ(hits[0]->firstMatchedWordPosition, 0u);
  EXPECT_EQ(hits[1]->firstMatchedWordPosition, 1u);
  EXPECT_EQ(hits[2]->proximity, 2u);
  EXPECT_EQ(hits[3]->proximity, 5u);
  EXPECT_EQ(hits[4]->typos, 1u);

  // Score alone: the first entries have the highest scores.
  const std::vector<uint32_t> scoreOnly{quarrix::RankingCriteria_indexingScore};
  index.interpreter->setRankingOrder(&scoreOnly);
  EXPECT_EQ(index.searchLabels("gare nord"), (Labels{"gare de la ville du nord", "nord gare",
                                                     "pariz gare nord", "gare nord", "garr nord"}));
}

TEST(SearchTest, AroundAPoint) {
  // North of Oslo 0.0009 degree of latitude is about 100 m, 0.001 degree of
  // longitude about 56 m.
  std::vector<TestEntry> entries;
  auto add = [&](const std::string& label, float lat, float lon) {
    TestEntry e = entry("cafe");
    e.label = label;
    e.latLon = std::make_pair(lat, lon);
    entries.push_back(e);
  };
  for (int i = 0; i < 5; ++i) add("north" + std::to_string(i * 100), 59.9f + 0.0009f * i, 10.75f);
  add("corner", 59.903f, 10.757f);   // 520 m away, inside the cell box of 450 m
  add("east", 59.9f, 10.764f);       // 780 m east
  entries.push_back(entry("cafe"));  // no coordinate

  TestIndex index(entries);
  InterpreterQuery q;
  q.setQueryText(u"cafe");
  q.geoloc.setAroundLatLng(59.9f, 10.75f, 450);
  const auto& result = index.interpreter->search(q, 10, 0, 0);
  // The corner lies in the cell box but outside the circle: counted, never returned.
  EXPECT_EQ(labels(result.hits),
            (Labels{"north0", "north100", "north200", "north300", "north400"}));
  EXPECT_EQ(result.nbTotalHits, 6u);
  EXPECT_EQ(result.hits[0]->geoDistance, 0u);
  EXPECT_NEAR(result.hits[4]->geoDistance, 400, 2);

  // At 60 degrees the circle reaches beyond radius / 7 longitude cells.
  InterpreterQuery wide;
  wide.setQueryText(u"cafe");
  wide.geoloc.setAroundLatLng(59.9f, 10.75f, 800);
  EXPECT_EQ(labels(index.interpreter->search(wide, 10, 0, 0).hits),
            (Labels{"north0", "north100", "north200", "north300", "north400", "corner", "east"}));

  // A box alone returns what it holds, without distances.
  InterpreterQuery box;
  box.geoloc.setInsideBB(59.9f, 10.70f, 59.9021f, 10.80f);
  const auto& inBox = index.interpreter->search(box, 10, 0, 0);
  EXPECT_EQ(labels(inBox.hits), (Labels{"north0", "north100", "north200", "east"}));
  EXPECT_EQ(inBox.hits[3]->geoDistance, 0u);

  // An index without coordinates has no geographic trie: no result.
  TestIndex flat({entry("cafe")});
  EXPECT_FALSE(flat.interpreter->hasGeo());
  EXPECT_EQ(flat.interpreter->search(q, 10, 0, 0).nbTotalHits, 0u);
}

TEST(SearchTest, TagFilters) {
  std::vector<TestEntry> entries;
  for (auto [label, tags] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{{"museum a", {"s2"}},
                                                                     {"museum b", {"s6"}},
                                                                     {"museum c", {"s2", "s6"}},
                                                                     {"museum d", {}},
                                                                     {"park e", {"s2"}}}) {
    TestEntry e = entry(label);
    e.tags = tags;
    entries.push_back(e);
  }
  for (bool compact : {false, true}) {
    TestIndex index(entries, {.compact = compact});
    InterpreterQuery both;
    both.setQueryText(u"museum");
    both.addTagFilter(u"s2");
    both.addTagFilter(u"s6");
    EXPECT_EQ(labels(index.interpreter->search(both, 10, 0, 0).hits), Labels{"museum c"});

    InterpreterQuery either;
    either.setQueryText(u"museum");
    either.addTagFilter(u"s2", 1002);
    either.addTagFilter(u"s6", 1002);
    either.addTagFilter(u"unknown", 1002);
    EXPECT_EQ(labels(index.interpreter->search(either, 10, 0, 0).hits),
              (Labels{"museum a", "museum b", "museum c"}));
    const std::vector<uint32_t> counts = index.interpreter->tagCounts();
    if (compact) {
      EXPECT_EQ(counts, (std::vector<uint32_t>{0, 0, 0}));
    } else {
      EXPECT_EQ(counts, (std::vector<uint32_t>{2, 2, 0}));
    }

    // Tags alone, and a group of unknown tags.
    InterpreterQuery tagOnly;
    tagOnly.addTagFilter(u"s2");
    EXPECT_EQ(labels(index.interpreter->search(tagOnly, 10, 0, 0).hits),
              (Labels{"museum a", "museum c", "park e"}));
    InterpreterQuery unknown;
    unknown.addTagFilter(u"s9");
    EXPECT_EQ(index.interpreter->search(unknown, 10, 0, 0).nbTotalHits, 0u);
  }
  // Format version 4 has no tags: a tag filter leaves nothing.
  TestIndex old(entries, {.compact = true, .formatVersion = 4});
  InterpreterQuery q;
  q.setQueryText(u"museum");
  EXPECT_EQ(old.interpreter->search(q, 10, 0, 0).nbTotalHits, 4u);
  q.addTagFilter(u"s2");
  EXPECT_EQ(old.interpreter->search(q, 10, 0, 0).nbTotalHits, 0u);
}

// 10,050 documents hold "alpha": its list and the subtree of "a" get
// precomputed lists of the 20 best documents.
std::vector<TestEntry> largeIndex() {
  std::vector<TestEntry> entries;
  for (int i = 0; i < 10050; ++i) {
    TestEntry e = entry("alpha w" + std::to_string(i));
    e.label = std::to_string(i);
    entries.push_back(e);
  }
  TestEntry typo = entry("alphx");
  typo.label = "typo";
  entries.push_back(typo);
  return entries;
}

TEST(SearchTest, PrecomputedListsOnlyWhenTheyCoverTheHitsWanted) {
  TestIndex index(largeIndex());
  index.interpreter->setMaximumHitsGiven(true);
  index.interpreter->setNbHitsForSuggest(20);
  EXPECT_EQ(index.search("alpha", 20, 0).nbTotalHits, 20u);
  index.interpreter->setNbHitsForSuggest(21);
  EXPECT_EQ(index.search("alpha", 20, 0).nbTotalHits, 10050u);
  // Without the maximum-hits flag paged search never uses them.
  index.interpreter->setNbHitsForSuggest(20);
  index.interpreter->setMaximumHitsGiven(false);
  EXPECT_EQ(index.search("alpha", 20, 0).nbTotalHits, 10050u);
}

TEST(SearchTest, EntriesByNumberAndUniqueId) {
  TestIndex index({entry("first"), entry("second")});
  std::u16string name = u"x";
  const auto data = index.interpreter->getEntry(1, &name);
  EXPECT_EQ(std::string(data.bytes().begin(), data.bytes().end()), "second");
  EXPECT_EQ(name, u"");
  const auto byUid = index.interpreter->getEntryByUID(u"uid0");
  EXPECT_EQ(std::string(byUid.bytes().begin(), byUid.bytes().end()), "first");
  EXPECT_FALSE(index.interpreter->getEntryByUID(u"uid7").hasData());
  EXPECT_EQ(qxError([&] { index.interpreter->getEntry(2); }), quarrix::errors::kInvalidDocumentId);
  // Version 2 has no UID trie.
  TestIndex old({entry("first")}, {.compact = true, .formatVersion = 2});
  EXPECT_FALSE(old.interpreter->getEntryByUID(u"uid0").hasData());
  EXPECT_EQ(old.interpreter->classVersion(), 7u);
}

}  // namespace
