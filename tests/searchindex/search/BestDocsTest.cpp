#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/search/CompiledIndexInterpreterBestDocs.h"
#include "searchindex/search/RankingCriteria.h"
#include "searchindex/search/SearchErrors.h"
#include "searchindex/support/QuarrixTestBytes.h"

namespace {

using quarrix::BestDoc;
using quarrix::CompiledIndexInterpreterBestDocs;
using quarrix::WordPositionsRange;
namespace errors = quarrix::errors;

// Absolute positions per query word, delta-coded into one array.
struct Positions {
  explicit Positions(const std::vector<std::vector<uint32_t>>& words) {
    for (const auto& w : words) {
      ranges.push_back({static_cast<uint32_t>(array.size()), static_cast<uint32_t>(w.size())});
      uint32_t previous = 0;
      for (uint32_t p : w) {
        array.push_back(p - previous);
        previous = p;
      }
    }
  }
  std::vector<WordPositionsRange> ranges;
  std::vector<uint32_t> array;
};

uint32_t proximity(const std::vector<std::vector<uint32_t>>& words) {
  CompiledIndexInterpreterBestDocs docs(1);
  const Positions p(words);
  return docs._computeProximity(p.ranges, p.array);
}

TEST(BestDocsTest, ProximityOfStandardPositions) {
  const struct {
    const char* name;
    std::vector<std::vector<uint32_t>> words;
    uint32_t expected;
  } cases[] = {
      {"one word", {{3, 9}}, 0},
      {"adjacent in order", {{4}, {5}}, 1},
      {"adjacent in reverse order", {{5}, {4}}, 2},
      {"three apart", {{4}, {7}}, 3},
      {"more than 8 apart", {{1}, {20}}, 8},
      {"same position", {{4}, {4}}, 8},
      {"the nearest pair of several", {{1, 30}, {12, 31}}, 1},
      {"a word without positions", {{4}, {}}, 8},
      {"three words in order", {{0}, {1}, {2}}, 2},
      {"three words, the middle one far", {{0}, {50}, {51}}, 9},
      {"second attribute", {{1002}, {1003}}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(proximity(c.words), c.expected) << c.name;

  // Only the first ten occurrences count.
  std::vector<std::vector<uint32_t>> eleven;
  for (uint32_t i = 0; i < 10; ++i) eleven.push_back({i});
  EXPECT_EQ(proximity(eleven), 9u);
  eleven.push_back({500});
  EXPECT_EQ(proximity(eleven), 9u);

  CompiledIndexInterpreterBestDocs docs(1);
  const Positions first({{1007, 1009}, {3, 12}});
  docs._computeProximity(first.ranges, first.array);
  EXPECT_EQ(docs.lastFirstMatchedWordPosition(), 3u);
  const Positions none({{}, {}});
  docs._computeProximity(none.ranges, none.array);
  EXPECT_EQ(docs.lastFirstMatchedWordPosition(), UINT32_MAX);
}

TEST(BestDocsTest, ProximityOfCompactBitBytes) {
  CompiledIndexInterpreterBestDocs docs(1);
  const struct {
    std::vector<uint8_t> bytes;
    uint32_t expected;
    uint32_t first;
  } cases[] = {
      {{0x01, 0x02}, 2, 0},           // bits 0 then 1: 0 + (2 * 1 - 0)
      {{0x02, 0x01}, 10, 0},          // bit 1 then 0: 1 + (1 + 8)
      {{0x04, 0x04}, 20, 2},          // the same bit: 2 + (2 + 16)
      {{0x01, 0x00}, UINT32_MAX, 0},  // a word without a bit
      {{0x10}, 4, 4},
      {{0x81, 0x06}, 2, 0},  // best choice: bit 0, then bit 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(docs._computeProximityCompact(c.bytes), c.expected) << qxtest::toHex(c.bytes);
    EXPECT_EQ(docs.lastFirstMatchedWordPosition(), c.first) << qxtest::toHex(c.bytes);
  }
}

struct Candidate {
  uint32_t did;
  uint32_t typos;
  int32_t score;
};

// Adds candidates of one word at position 0 and returns the kept documents,
// best first.
std::vector<int32_t> keep(CompiledIndexInterpreterBestDocs& docs,
                          const std::vector<Candidate>& candidates) {
  docs.reset();
  const Positions p(std::vector<std::vector<uint32_t>>{{0}});
  for (const Candidate& c : candidates) {
    docs.add(c.did, 0, 0, c.score, c.typos, 0, p.ranges, p.array);
  }
  std::vector<int32_t> out;
  for (const BestDoc* d : docs.sortedRecords()) {
    if (!d->isEmpty()) out.push_back(d->documentId);
  }
  return out;
}

TEST(BestDocsTest, KeepsTheBestNAndRejectsTiesWithTheWorst) {
  CompiledIndexInterpreterBestDocs docs(3);
  EXPECT_EQ(keep(docs, {{1, 0, 10}, {2, 0, 50}, {3, 0, 30}, {4, 0, 40}, {5, 0, 20}}),
            (std::vector<int32_t>{2, 4, 3}));

  // A candidate equal to the worst kept one does not enter: the first stays.
  docs.reset();
  const Positions p(std::vector<std::vector<uint32_t>>{{0}});
  EXPECT_NE(docs.add(1, 0, 0, 50, 0, 0, p.ranges, p.array), nullptr);
  EXPECT_NE(docs.add(2, 0, 0, 40, 0, 0, p.ranges, p.array), nullptr);
  EXPECT_NE(docs.add(3, 0, 0, 30, 0, 0, p.ranges, p.array), nullptr);
  EXPECT_EQ(docs.add(4, 0, 0, 30, 0, 0, p.ranges, p.array), nullptr);
  BestDoc* better = docs.add(5, 0, 0, 35, 0, 0, p.ranges, p.array);
  ASSERT_NE(better, nullptr);
  EXPECT_EQ(better->documentId, 5);
  EXPECT_TRUE(better->matchedWords.empty());
  EXPECT_EQ(docs.nbFilled(), 3u);
}

TEST(BestDocsTest, RankingOrders) {
  CompiledIndexInterpreterBestDocs docs(5);
  // Default order: one typo ranks after every exact match, whatever the score.
  EXPECT_EQ(keep(docs, {{1, 10, 1000}, {2, 0, 1}, {3, 0, 2}}), (std::vector<int32_t>{3, 2, 1}));

  const std::vector<uint32_t> scoreOnly{quarrix::RankingCriteria_indexingScore};
  docs.setRankingOrder(&scoreOnly);
  EXPECT_EQ(keep(docs, {{1, 10, 1000}, {2, 0, 1}, {3, 20, 2}}), (std::vector<int32_t>{1, 3, 2}));

  const std::vector<uint32_t> invalid{0, 7};
  EXPECT_EQ(qxtest::qxError([&] { docs.setRankingOrder(&invalid); }), errors::kInvalidSortCriteria);
  EXPECT_EQ(docs.rankingOrder(), scoreOnly);

  docs.setRankingOrder(nullptr);
  EXPECT_EQ(docs.rankingOrder(), (std::vector<uint32_t>{0, 5, 3, 2, 6, 4}));

  // The first approximated position ranks larger values first, and only
  // counts for matches with typos.
  const std::vector<uint32_t> approxFirst{quarrix::RankingCriteria_firstApproxPosition,
                                          quarrix::RankingCriteria_indexingScore};
  docs.setRankingOrder(&approxFirst);
  docs.reset();
  const Positions p(std::vector<std::vector<uint32_t>>{{0}});
  docs.add(1, 0, 0, 5, 10, 1, p.ranges, p.array);
  docs.add(2, 0, 0, 4, 10, 3, p.ranges, p.array);
  docs.add(3, 0, 0, 3, 0, 9, p.ranges, p.array);  // no typos: stored as 0
  std::vector<int32_t> order;
  for (const BestDoc* d : docs.sortedRecords()) {
    if (!d->isEmpty()) order.push_back(d->documentId);
  }
  EXPECT_EQ(order, (std::vector<int32_t>{2, 1, 3}));
}

TEST(BestDocsTest, CompareTellsEachCriterion) {
  const std::vector<uint32_t> empty;
  BestDoc doc(&empty);
  doc.documentId = 1;
  doc.typos = 10;
  doc.geoDistance = 100;
  doc.proximity = 3;
  doc.firstMatchedWordPosition = 2;
  doc.nbExactWords = 1;
  doc.score = 50;
  doc.firstApproxPosition = 2;
  EXPECT_EQ(doc.compare(10, 100, 1, 2, 2, 3, 50), 0);
  EXPECT_EQ(doc.compare(0, 100, 1, 2, 2, 3, 50), 1);    // fewer typos win
  EXPECT_EQ(doc.compare(10, 200, 1, 2, 2, 3, 50), -1);  // then the nearer
  EXPECT_EQ(doc.compare(10, 100, 1, 2, 2, 1, 50), 1);   // then proximity
  EXPECT_EQ(doc.compare(10, 100, 1, 2, 5, 3, 50), -1);  // then the first position
  EXPECT_EQ(doc.compare(10, 100, 2, 2, 2, 3, 50), 1);   // then more exact words
  EXPECT_EQ(doc.compare(10, 100, 1, 2, 2, 3, 49), -1);  // then the higher score
  EXPECT_EQ(doc.compare(10, 100, 1, 99, 2, 3, 50), 0);  // not in the default order
}

TEST(BestDocsTest, DefaultOrderComparesAsItsCriteriaOneByOne) {
  // The default order, given as nothing, as itself, and as itself with a
  // criterion repeated at the end (compared criterion by criterion, as any
  // other order): each pair of records compares alike. Small ranges make
  // every criterion tie often.
  const std::vector<uint32_t> none;
  const std::vector<uint32_t> same(quarrix::kDefaultRankingOrder.begin(),
                                   quarrix::kDefaultRankingOrder.end());
  std::vector<uint32_t> repeated = same;
  repeated.push_back(quarrix::RankingCriteria_numberOfTypos);
  std::mt19937 random(5);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  // Small ranges, so that most criteria tie and the later ones decide.
  auto fill = [&](BestDoc& doc) {
    doc.typos = pick(2) * 10;
    doc.geoDistance = pick(2);
    doc.proximity = pick(3);
    doc.firstMatchedWordPosition = pick(3);
    doc.nbExactWords = pick(2);
    doc.score = static_cast<int32_t>(pick(4)) - 1;
    doc.firstApproxPosition = static_cast<int32_t>(pick(3)) - 1;
  };
  for (int round = 0; round < 5000; ++round) {
    BestDoc a(&none);
    fill(a);
    BestDoc b = a;
    fill(b);
    const int expected = [&] {
      BestDoc generic = a;
      generic.rankingOrder = &repeated;
      return generic.compare(b);
    }();
    EXPECT_EQ(a.compare(b), expected) << "round " << round;
    BestDoc explicitDefault = a;
    explicitDefault.rankingOrder = &same;
    EXPECT_EQ(explicitDefault.compare(b), expected) << "round " << round;
  }
}

TEST(BestDocsTest, SortingPutsFilledRecordsFirst) {
  CompiledIndexInterpreterBestDocs docs(5);
  EXPECT_EQ(keep(docs, {{7, 0, 1}, {8, 0, 2}}), (std::vector<int32_t>{8, 7}));
  const auto sorted = docs.sortedRecords();
  ASSERT_EQ(sorted.size(), 5u);
  EXPECT_FALSE(sorted[1]->isEmpty());
  for (std::size_t i = 2; i < 5; ++i) EXPECT_TRUE(sorted[i]->isEmpty());

  // Growing and shrinking the number of results.
  docs.setNbResults(0);
  EXPECT_EQ(docs.nbResults(), 1u);
  docs.setNbResults(40);
  EXPECT_EQ(docs.nbResults(), 40u);
  EXPECT_EQ(keep(docs, {{1, 0, 1}, {2, 0, 3}, {3, 0, 2}}), (std::vector<int32_t>{2, 3, 1}));
}

}  // namespace
