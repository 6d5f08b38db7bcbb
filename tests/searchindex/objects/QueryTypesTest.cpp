// Queries, hits and results as values: defaults, debug texts, cache keys and
// the split of matched words.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/objects/ObjectsTestSupport.h"
#include "searchindex/objects/QXHit.h"
#include "searchindex/objects/QXSearchQuery.h"
#include "searchindex/objects/QXSearchResult.h"
#include "searchindex/search/MatchedWord.h"

namespace {

// A fresh query has no search string, which strQuery() reports as false, not as an empty string.
// The limit of 20 hits is what keeps isPaged() false here; a limit of 0 would make it true.
TEST(QueryTypesTest, DefaultsAndDebugTexts) {
  const QXSearchQuery fresh;
  EXPECT_EQ(fresh.maxHitsToRetrieve(), 20u);
  EXPECT_EQ(fresh.strQueryType(), QXSearchQueryString_PrefixOnAllWords);
  EXPECT_FALSE(fresh.strQuery());
  EXPECT_FALSE(fresh.hasGeolocQuery());
  EXPECT_TRUE(fresh.tags().empty());
  EXPECT_FALSE(fresh.isPaged());

  // The texts pin the order of the parts: string, mode, box, circle, then hit limit or page, then
  // tags. A part that does not apply prints nothing: mode 9 has no name, a circle of radius 0 is
  // dropped, and a hit limit of 0 leaves out nbHits. Setting a circle keeps an earlier box, so
  // both are printed.
  const struct {
    std::string name;
    // Held by value, because the temporaries that the setters are chained on are gone once the
    // table is built.
    QXSearchQuery query;
    std::string text;
  } cases[] = {
      {"fresh", QXSearchQuery(), "Query()(PrefixAllWords)nbHits(20)"},
      {"with string", *QXSearchQuery::queryWithString("berlin"),
       "Query(berlin)(PrefixAllWords)nbHits(20)"},
      // The missing parenthesis is part of the format.
      {"no prefix", QXSearchQuery().setQueryStringType("a b", QXSearchQueryString_NoPrefix),
       "Query(a b)(NoPrefixnbHits(20)"},
      {"last word", QXSearchQuery().setQueryStringType("a", QXSearchQueryString_PrefixOnLastWord),
       "Query(a)(PrefixLastWord)nbHits(20)"},
      {"unknown mode", QXSearchQuery().setQueryStringType("a", 9), "Query(a)nbHits(20)"},
      {"paged by default", QXSearchQuery(0), "Query()(PrefixAllWords)"},
      {"pagination", QXSearchQuery(0).setPaginationWithPageNbHitsPerPage(2, 15),
       "Query()(PrefixAllWords)hitsPerPage(15)Page(2)"},
      {"box then circle",
       QXSearchQuery()
           .setGeolocQueryWithP1LatitudeP1LongitudeP2LatitudeP2Longitude(48.5f, 2.25f, 49, 2.5f)
           .setGeolocQueryWithLatitudeLongitudeRadiusInMeter(48.75f, 2.375f, 2000),
       "Query()(PrefixAllWords)+BBox(48.500000,2.250000)(49.000000,2.500000)"
       "+Around(48.750000,2.375000)Dist(2000)nbHits(20)"},
      {"circle without radius",
       QXSearchQuery().setGeolocQueryWithLatitudeLongitudeRadiusInMeter(1, 2, 0),
       "Query()(PrefixAllWords)nbHits(20)"},
      // A tag and a list print like three tags: the debug text is ambiguous.
      {"tags", QXSearchQuery().addTagFilter("a").addORTagsFilter({"b", "c"}),
       "Query()(PrefixAllWords)nbHits(20)Tags(a,b,c)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.query.getAsString(), c.text) << c.name;
    EXPECT_EQ(c.query.description(), c.text) << c.name;
  }
}

TEST(QueryTypesTest, ModesAndFilters) {
  QXSearchQuery q(0);
  EXPECT_TRUE(q.isPaged());  // 0 hits and no page size: pages of 10
  q.setMaxHitsToRetrieve(5);
  EXPECT_FALSE(q.isPaged());
  // An explicit page size turns paging on even though a limit of 5 hits was set just before. Pages
  // count from 0.
  q.setPaginationWithPageNbHitsPerPage(0, 10);
  EXPECT_TRUE(q.isPaged());

  q.setQueryStringType("x", QXSearchQueryString_NoPrefix);
  // Setting the string without a mode also puts the mode back to its default, so the NoPrefix
  // chosen one line earlier is lost.
  q.setQueryString("y");
  EXPECT_EQ(q.strQueryType(), QXSearchQueryString_PrefixOnAllWords);

  q.setGeolocQueryWithLatitudeLongitudeRadiusInMeter(1, 2, 300);
  EXPECT_TRUE(q.hasGeolocQuery());
  EXPECT_FALSE(q.geolocIsBoundingBox());
  q.addTagFilter("t").addTagFilter(std::vector<std::string>{"u", "v"});
  // Each call adds one entry, so the list {u, v} counts once and the two calls give 2 entries, not
  // 3. The second entry holds a vector, and std::get would throw if it held a plain string.
  ASSERT_EQ(q.tags().size(), 2u);
  EXPECT_EQ(std::get<std::vector<std::string>>(q.tags()[1]).size(), 2u);
  // Only the tags go: the circle, its radius and the search string outlive the reset.
  q.resetFilters();
  EXPECT_TRUE(q.tags().empty());
  EXPECT_TRUE(q.hasGeolocQuery());
  EXPECT_EQ(q.radius(), 300u);
  EXPECT_EQ(q.strQuery(), "y");
}

// Queries whose results may differ never share a cache key, though some share
// a debug text.
TEST(QueryTypesTest, CacheKeysTellApartWhatDebugTextsMix) {
  // The checks below pick entries by position (0 and 1, 8 and 9), so a new query belongs at the
  // end. The first five all print Tags(a,b,c), and the last two print no mode at all, yet each
  // needs a key of its own.
  const std::vector<QXSearchQuery> queries = {
      QXSearchQuery().addTagFilter("a").addORTagsFilter({"b", "c"}),
      QXSearchQuery().addTagFilter("a").addTagFilter("b").addTagFilter("c"),
      QXSearchQuery().addORTagsFilter({"a", "b"}).addTagFilter("c"),
      QXSearchQuery().addTagFilter("a,b").addTagFilter("c"),
      QXSearchQuery().addORTagsFilter({"a", "b", "c"}),
      QXSearchQuery().setQueryString("x)(PrefixAllWords"),
      QXSearchQuery().setQueryString("x"),
      QXSearchQuery().setQueryString(""),
      // Six decimals of %f cannot tell these centres apart.
      QXSearchQuery().setGeolocQueryWithLatitudeLongitudeRadiusInMeter(0.1234561f, 2, 100),
      QXSearchQuery().setGeolocQueryWithLatitudeLongitudeRadiusInMeter(0.1234562f, 2, 100),
      QXSearchQuery().setQueryStringType("x", 7),
      QXSearchQuery().setQueryStringType("x", 8),
  };
  // A set drops duplicates, so it ends up as large as the list only if no two keys are equal.
  std::set<std::string> keys;
  for (const QXSearchQuery& q : queries) keys.insert(q.cacheKey());
  EXPECT_EQ(keys.size(), queries.size());
  // These two checks prove that the list really holds queries with equal debug texts: both tag
  // queries print Tags(a,b,c), and both centres print as 0.123456.
  EXPECT_EQ(queries[0].getAsString(), queries[1].getAsString());
  EXPECT_EQ(queries[8].getAsString(), queries[9].getAsString());
  // Two queries built separately but alike must share a key; without this check, a key unique to
  // each object would pass.
  EXPECT_EQ(QXSearchQuery().addTagFilter("a").cacheKey(),
            QXSearchQuery().addTagFilter("a").cacheKey());
}

TEST(QueryTypesTest, HitSplitsMatchedWordsFromPrefixes) {
  const quarrix::MatchedWord paris{u"paris", 0, 5, false};
  const quarrix::MatchedWord tour{u"tour", 10, 3, false};
  const quarrix::MatchedWord eif{u"eif", 0, 3, true};
  // The flag in the last field of a word sends it to the prefixes (eif) or to the whole words
  // (paris, tour). The entry with a null word is left out of both lists, so its sequence ID 3
  // appears nowhere.
  const std::vector<quarrix::InterpreterMatchedWord> matched = {
      {&paris, 0}, {&eif, 1}, {&tour, 2}, {nullptr, 3}};
  const QXHit hit(7, 1, 3, qxtest::record("42"), matched, 2, 1, 150, 1);
  EXPECT_EQ(hit.matchedWords(), (std::vector<std::string>{"paris", "tour"}));
  EXPECT_EQ(hit.matchedWordsSequenceIDs(), (std::vector<uint64_t>{0, 2}));
  EXPECT_EQ(hit.matchedPrefixes(), (std::vector<std::string>{"eif"}));
  // The index counts within the split list, not within the matched list: eif is prefix 0 with ID
  // 1, and tour is word 1 with ID 2. There are two whole words, so index 2 throws.
  EXPECT_EQ(hit.getPrefixSequenceID(0), 1u);
  EXPECT_EQ(hit.getWordSequenceID(1), 2u);
  EXPECT_THROW(hit.getWordSequenceID(2), std::out_of_range);
  EXPECT_EQ(hit.score(), 7u);
  EXPECT_EQ(hit.distance(), 1u);
  EXPECT_EQ(hit.firstApproxPosition(), 3u);
  EXPECT_EQ(hit.proximityDistance(), 2u);
  EXPECT_EQ(hit.firstMatchedWord(), 1u);
  EXPECT_EQ(hit.geoDistance(), 150u);
  EXPECT_EQ(hit.nbExactWords(), 1u);
  // The typo count is the hit's distance, and UserData is the record's own description, which for
  // a TestRecord is its uid. The score and the first position are not printed.
  EXPECT_EQ(hit.description(),
            "NbTypos:1, geoDistance:150, proximityDistance:2, FirstMatchedWord:1, nbExactWords=1, "
            "UserData:42, MatchedWords:(paris, tour), MatchedPrefixes(eif)");

  // The total is passed in separately and may exceed the number of hits held: 9 found, 2 kept.
  const QXSearchResult result({std::make_shared<QXHit>(hit), std::make_shared<QXHit>(hit)}, 9);
  EXPECT_EQ(result.nbTotalHits(), 9u);
  // Calling rfind with position 0 can match only at the start, so this tests the beginning of the
  // text and leaves the rest of the hits unchecked.
  EXPECT_EQ(result.description().rfind("SearchResult nbTotalHits:9, nbHits:2, hits:NbTypos:1", 0),
            0u);
}

}  // namespace
