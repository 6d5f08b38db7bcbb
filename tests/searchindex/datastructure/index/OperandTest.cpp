// OR and AND operands over standard and compact lists.

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/index/IndexTestSupport.h"
#include "searchindex/datastructure/index/compactLists/CptANDOperand.h"
#include "searchindex/datastructure/index/compactLists/CptOROperand.h"
#include "searchindex/datastructure/index/stdLists/StdANDOperand.h"
#include "searchindex/datastructure/index/stdLists/StdOROperand.h"

namespace {

using namespace qxtest;
using quarrix::BinaryReader;
using quarrix::CptANDOperand;
using quarrix::CptInvertedListReader;
using quarrix::CptOROperand;
using quarrix::DistanceInformation;
using quarrix::StdANDOperand;
using quarrix::StdInvertedListReader;
using quarrix::StdOROperand;

// One list of an operand: its documents (each with the positions given) and
// the match it stands for.
struct ListSpec {
  // Documents are listed by ascending id in all the tests, and random ids pass through a std::set
  // first to get that order.
  std::vector<StdDoc> docs;
  DistanceInformation info;
};

// Gives each document a single position, its id modulo 7, so document 9 gets position 2. The
// position is below 8 and therefore survives as a bit in the compact form too. The match
// information keeps its defaults, which suits tests that only look at document ids.
ListSpec plain(std::vector<uint32_t> dids) {
  ListSpec s;
  for (uint32_t d : dids) s.docs.push_back({d, {d % 7}});
  return s;
}

// Keeps the encoded lists alive for the readers that point into them.
class Lists {
 public:
  // Encodes each list, stores the bytes through keep() and gives the operand a reader over them.
  // The order of specs decides the list ids that the tests expect, the first list being 0.
  std::unique_ptr<StdOROperand> stdOr(const std::vector<ListSpec>& specs) {
    auto op = std::make_unique<StdOROperand>();
    for (const ListSpec& s : specs) {
      const auto& bytes = keep(stdList(s.docs));
      op->add(std::make_unique<StdInvertedListReader>(
          BinaryReader(bytes), StdInvertedListReader::kLengthPrefixed, s.info));
    }
    return op;
  }
  // Same steps as stdOr, but the positions of a document are first folded into one byte. The Lists
  // object must outlive the returned operand, as its readers point into the stored bytes.
  std::unique_ptr<CptOROperand> cptOr(const std::vector<ListSpec>& specs) {
    auto op = std::make_unique<CptOROperand>();
    for (const ListSpec& s : specs) {
      std::vector<CptDoc> docs;
      for (const StdDoc& d : s.docs) {
        uint8_t bits = 0;
        // Position p sets bit p, so positions 1 and 5 give 0x22. Positions from 8 up have no bit
        // and are dropped, and a document with only such positions is still listed, with 0x00.
        for (uint32_t p : d.positions) bits |= p < 8 ? static_cast<uint8_t>(1u << p) : 0;
        docs.push_back({d.did, bits});
      }
      const auto& bytes = keep(cptList(docs));
      op->add(std::make_unique<CptInvertedListReader>(BinaryReader(bytes), s.info));
    }
    return op;
  }

 private:
  // Each byte vector gets its own heap allocation. When store_ grows it only moves the owning
  // pointers, so references handed out earlier stay valid for the readers.
  const std::vector<uint8_t>& keep(std::vector<uint8_t> bytes) {
    store_.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
    return *store_.back();
  }
  std::vector<std::unique_ptr<std::vector<uint8_t>>> store_;
};

// Runs the intersection to its end and collects the ids. The outer vector holds the ANDed
// operands, the inner ones the lists united within an operand.
std::vector<uint32_t> stdAnd(const std::vector<std::vector<ListSpec>>& operands) {
  // Declared before the AND operand so that it is destroyed after it, since the readers inside use
  // these bytes.
  Lists lists;
  StdANDOperand a(static_cast<uint32_t>(operands.size()));
  for (const auto& o : operands) a.add(lists.stdOr(o));
  std::vector<uint32_t> out;
  while (a.hasNext()) out.push_back(a.next());
  return out;
}

// Compact counterpart of stdAnd. Folding positions into bits drops no document, so both functions
// must return the same ids for the same input.
std::vector<uint32_t> cptAnd(const std::vector<std::vector<ListSpec>>& operands) {
  Lists lists;
  CptANDOperand a(static_cast<uint32_t>(operands.size()));
  for (const auto& o : operands) a.add(lists.cptOr(o));
  std::vector<uint32_t> out;
  while (a.hasNext()) out.push_back(a.next());
  return out;
}

// Runs each case through both list formats. In "unions inside" the operands are {1, 3, 5, 9} and
// {3, 5, 7} once their lists are united, which leaves {3, 5}.
TEST(ANDOperandTest, IntersectionTable) {
  using Ops = std::vector<std::vector<ListSpec>>;
  const struct {
    const char* name;
    Ops operands;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"two lists", {{plain({1, 3, 5, 9})}, {plain({3, 4, 9})}}, {3, 9}},
      {"three lists", {{plain({1, 3, 5, 9})}, {plain({3, 4, 9})}, {plain({2, 9})}}, {9}},
      {"unions inside", {{plain({1, 5}), plain({3, 9})}, {plain({3, 5}), plain({5, 7})}}, {3, 5}},
      {"disjoint", {{plain({1, 2})}, {plain({3, 4})}}, {}},
      {"empty operand", {{plain({1, 2})}, {plain({})}}, {}},
      {"operand of empty lists", {{plain({1, 2})}, {plain({}), plain({})}}, {}},
      {"last documents meet", {{plain({0, 100000})}, {plain({7, 100000})}}, {100000}},
      {"one operand", {{plain({2, 4}), plain({4, 6})}}, {2, 4, 6}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stdAnd(c.operands), c.expected) << c.name << " (standard)";
    EXPECT_EQ(cptAnd(c.operands), c.expected) << c.name << " (compact)";
  }
}

TEST(ANDOperandTest, MatchesSetIntersectionOfUnionsOnRandomLists) {
  // The fixed seed repeats the same 200 rounds on every run, so the round number in a failure
  // message is enough to find the case again.
  std::mt19937 rng(15);
  for (int round = 0; round < 200; ++round) {
    const int nbOperands = 1 + static_cast<int>(rng() % 4);
    std::vector<std::vector<ListSpec>> operands;
    std::set<uint32_t> expected;
    for (int o = 0; o < nbOperands; ++o) {
      std::vector<ListSpec> lists;
      std::set<uint32_t> unionOfLists;
      const int nbLists = 1 + static_cast<int>(rng() % 3);
      for (int l = 0; l < nbLists; ++l) {
        std::set<uint32_t> dids;
        const int n = static_cast<int>(rng() % 30);
        // Ids come from 0 to 59, a range small enough for lists to overlap often. Repeated draws
        // collapse in the set, so a list may be shorter than n, and n may be 0, which covers empty
        // lists.
        for (int i = 0; i < n; ++i) dids.insert(rng() % 60);
        unionOfLists.insert(dids.begin(), dids.end());
        lists.push_back(plain(std::vector<uint32_t>(dids.begin(), dids.end())));
      }
      // The first operand has to seed the result, because intersecting with the initially empty
      // set would leave every round empty.
      if (o == 0) {
        expected = unionOfLists;
      } else {
        // The intersection goes into a separate set because expected is being read as an input at
        // the same time.
        std::set<uint32_t> both;
        std::set_intersection(expected.begin(), expected.end(), unionOfLists.begin(),
                              unionOfLists.end(), std::inserter(both, both.begin()));
        expected = both;
      }
      operands.push_back(lists);
    }
    const std::vector<uint32_t> want(expected.begin(), expected.end());
    ASSERT_EQ(stdAnd(operands), want) << "round " << round;
    ASSERT_EQ(cptAnd(operands), want) << "round " << round;
  }
}

DistanceInformation match(uint32_t typos, uint32_t firstApprox, uint32_t wordLength,
                          uint32_t exact = 0) {
  DistanceInformation d;
  d.typos = typos;
  d.firstApproxPosition = firstApprox;
  d.wordLength = wordLength;
  d.nbExactWords = exact;
  return d;
}

// Both list orders are tried for each case. In the first, list a wins with 0 typos although its
// first position 4 comes after 2, and position 2 of the losing list stays out of the merged
// positions.
TEST(StdOROperandTest, BestListAndMergedPositionsDoNotDependOnListOrder) {
  const struct {
    const char* name;
    ListSpec a, b;
    bool bestIsA;
    uint32_t bestFirstPosition;
    std::vector<uint32_t> merged;
  } cases[] = {
      {"fewer typos wins, typo list not merged",
       {{{7, {4, 8}}}, match(0, 0, 4)},
       {{{7, {2}}}, match(10, 2, 4)},
       true,
       4,
       {4, 8}},
      {"equal typos: lower first position wins, positions united",
       {{{7, {1, 5}}}, match(0, 0, 4)},
       {{{7, {5, 6}}}, match(0, 0, 4)},
       true,
       1,
       {1, 5, 6}},
      {"equal positions: the exact list wins",
       {{{7, {3}}}, match(0, 0, 4, 1)},
       {{{7, {3, 9}}}, match(0, 0, 4)},
       true,
       3,
       {3, 9}},
      {"a list without positions ranks last",
       {{{7, {}}}, match(0, 0, 4)},
       {{{7, {65000}}}, match(0, 0, 4)},
       false,
       65000,
       {65000}},
  };
  for (const auto& c : cases) {
    for (bool swapped : {false, true}) {
      Lists lists;
      auto op =
          lists.stdOr(swapped ? std::vector<ListSpec>{c.b, c.a} : std::vector<ListSpec>{c.a, c.b});
      // The operand has to stand on document 7 before _analyze() can pick the best of its lists.
      ASSERT_TRUE(op->advance());
      op->_analyze();
      const std::string where = std::string(c.name) + (swapped ? " (swapped)" : "");
      // Both lists count as containing the document, even where the one with more typos adds no
      // positions.
      EXPECT_EQ(op->nbListsInDocument(), 2u) << where;
      ASSERT_FALSE(op->bestPositions().empty()) << where;
      EXPECT_EQ(op->bestPositions()[0], c.bestFirstPosition) << where;
      EXPECT_EQ(absolute(op->mergedPositions()), c.merged) << where;
      EXPECT_EQ(op->bestDistanceInformation(), c.bestIsA ? c.a.info : c.b.info) << where;
      // List a has id 0 in the given order and 1 when swapped. If a is best and the order is
      // swapped, the condition is false and id 1 is expected. Where a and b carry equal match
      // information, this check and the positions are what tell them apart.
      EXPECT_EQ(op->bestListId(), c.bestIsA != swapped ? 0u : 1u) << where;
    }
  }
}

// Document 2 is in all three lists with equal matches and no positions, so the last list, id 2, is
// best. Documents 1 and 3 are in one list each, ids 0 and 1.
TEST(StdOROperandTest, FullEqualityKeepsTheLaterListAndCountsPerList) {
  Lists lists;
  auto op = lists.stdOr({{{{1, {}}, {2, {}}}, match(0, 0, 3)},
                         {{{2, {}}, {3, {}}}, match(0, 0, 3)},
                         {{{2, {}}}, match(0, 0, 3)}});
  op->setCounting(true);
  std::vector<uint32_t> best;
  while (op->advance()) {
    op->_analyze();
    op->_analyze();  // once per document
    best.push_back(op->bestListId());
  }
  EXPECT_EQ(best, (std::vector<uint32_t>{0, 2, 1}));
  // Counts are the documents seen per list, not the times a list was best, which would give 1, 1,
  // 1. Counting again on the repeated _analyze() would give 4, 4, 2.
  EXPECT_EQ(op->counts(), (std::vector<uint32_t>{2, 2, 1}));
}

TEST(StdOROperandTest, SeekLandsOnFirstDocumentAtOrAboveTarget) {
  // One list and a union of two are both tried. The documents up to 9 are the same, 2, 5 and 9, so
  // the same expectations hold for both.
  for (int nbLists : {1, 2}) {
    Lists lists;
    auto op = nbLists == 1 ? lists.stdOr({plain({2, 5, 9})})
                           : lists.stdOr({plain({2, 9}), plain({5, 12})});
    ASSERT_TRUE(op->seek(3)) << nbLists;
    EXPECT_EQ(op->getDID(), 5u) << nbLists;
    ASSERT_TRUE(op->seek(5)) << nbLists;  // already there
    EXPECT_EQ(op->getDID(), 5u) << nbLists;
    ASSERT_TRUE(op->advance()) << nbLists;
    EXPECT_EQ(op->getDID(), 9u) << nbLists;
    // 13 is beyond the last document in either setup, 9 for the single list and 12 for the union.
    EXPECT_EQ(op->seek(13), false) << nbLists;
  }
}

// Bits, list id and match information are settled separately. In the last case the bits unite to
// 0x02 | 0x08 = 0x0a, the longer query word supplies the information, and the id stays 0 because
// bit 1 is lower than bit 3. In the first case the later list has the lower bit, so the id becomes
// 1.
TEST(CptOROperandTest, SummaryOfOneDocument) {
  const struct {
    const char* name;
    ListSpec a, b;
    uint8_t bits;
    uint32_t listId;
    DistanceInformation info;
  } cases[] = {
      {"equal typos: bits ORed",
       {{{7, {2}}}, match(0, 0, 4)},
       {{{7, {0}}}, match(0, 0, 4)},
       0x05,
       1,
       match(0, 0, 4)},
      {"fewer typos replace the summary",
       {{{7, {0}}}, match(10, 1, 5)},
       {{{7, {3}}}, match(0, 0, 5)},
       0x08,
       1,
       match(0, 0, 5)},
      {"more typos only count",
       {{{7, {3}}}, match(0, 0, 5)},
       {{{7, {0}}}, match(10, 1, 5)},
       0x08,
       0,
       match(0, 0, 5)},
      {"equal typos, shorter query word: bits only",
       {{{7, {1}}}, match(10, 2, 6)},
       {{{7, {0}}}, match(10, 4, 5)},
       0x03,
       0,
       match(10, 2, 6)},
      {"equal typos, longer query word, later lowest bit: list id kept",
       {{{7, {1}}}, match(10, 2, 5)},
       {{{7, {3}}}, match(10, 4, 6)},
       0x0a,
       0,
       match(10, 4, 6)},
  };
  for (const auto& c : cases) {
    Lists lists;
    auto op = lists.cptOr({c.a, c.b});
    ASSERT_TRUE(op->advance()) << c.name;
    EXPECT_EQ(op->current().did, 7) << c.name;
    // The list count includes a list whose match is worse and leaves no other trace in the
    // summary.
    EXPECT_EQ(op->current().nbLists, 2u) << c.name;
    EXPECT_EQ(op->current().bits, c.bits) << c.name;
    EXPECT_EQ(op->current().listId, c.listId) << c.name;
    EXPECT_EQ(op->current().info, c.info) << c.name;
    EXPECT_FALSE(op->advance()) << c.name;
  }
}

// With one operand the match of its best list is passed through whole, word length included,
// instead of being combined into an AND result.
TEST(ANDOperandTest, SingleOperandReportsItsOwnMatch) {
  const DistanceInformation info = match(10, 3, 6);
  const ListSpec a{{{2, {1}}, {5, {2}}}, info};
  const ListSpec b{{{5, {0}}, {8, {4}}}, match(20, 1, 6)};
  {
    Lists lists;
    StdANDOperand std1(1);
    std1.add(lists.stdOr({a, b}));
    std::vector<uint32_t> dids;
    std::vector<uint32_t> listIds;
    while (std1.hasNext()) {
      dids.push_back(std1.next());
      listIds.push_back(std1.getListId());
      if (std1.getDID() == 2) {
        EXPECT_EQ(std1.getDistanceInformation(), info);
        EXPECT_EQ(absolute(std1.getWordPositions()), (std::vector<uint32_t>{1}));
      }
    }
    EXPECT_EQ(dids, (std::vector<uint32_t>{2, 5, 8}));
    // Document 5 is in both lists and goes to list 0, whose 10 typos beat 20. Document 8 is only
    // in list 1.
    EXPECT_EQ(listIds, (std::vector<uint32_t>{0, 0, 1}));
  }
  {
    Lists lists;
    CptANDOperand cpt1(1);
    cpt1.add(lists.cptOr({a}));
    std::vector<uint32_t> dids;
    while (cpt1.hasNext()) {
      dids.push_back(cpt1.next());
      EXPECT_EQ(cpt1.getDistanceInformation(), info);
      EXPECT_EQ(cpt1.getAllListIds(), std::vector<uint32_t>{0});
    }
    EXPECT_EQ(dids, (std::vector<uint32_t>{2, 5}));
    // The last result stays readable after hasNext() has returned false: document 5 has position
    // 2, hence 1 << 2 = 0x04.
    EXPECT_EQ(cpt1.getAllBitBytes(), std::vector<uint8_t>{0x04});
  }
}

// Three operands meet in document 4: a word with typos, a union of a typo list and an exact list,
// and a latitude cell without positions. Each contributes a different part of the combined match.
TEST(ANDOperandTest, CombinesTheMatchesOfItsOperands) {
  DistanceInformation word = match(10, 3, 6);
  DistanceInformation typo = match(20, 1, 7, 0);
  DistanceInformation exact = match(0, 0, 4, 1);
  DistanceInformation latitude;
  latitude.latitudeCell = 1380000;
  const std::vector<std::vector<ListSpec>> operands = {
      {{{{4, {1000, 1002}}}, word}},
      {{{{4, {3}}}, typo}, {{{4, {2000}}}, exact}},
      {{{{4, {}}}, latitude}},
  };
  // Fields not set below keep the starting value of an AND result, so the word lengths 6 and 4 of
  // the operands' matches are not carried over.
  DistanceInformation expected = DistanceInformation::forANDResult();
  expected.typos = 10;  // the second operand's best list is the exact one
  expected.firstApproxPosition = 3;
  expected.nbExactWords = 1;
  expected.latitudeCell = 1380000;

  Lists lists;
  StdANDOperand a(3);
  for (const auto& o : operands) a.add(lists.stdOr(o));
  ASSERT_TRUE(a.hasNext());
  EXPECT_EQ(a.next(), 4u);
  EXPECT_EQ(a.getDistanceInformation(), expected);
  EXPECT_EQ(a.getAllListIds(), (std::vector<uint32_t>{0, 1, 0}));
  // With several operands there is no single match to report, so these two getters give 0 and an
  // empty range. The getters for all operands hold the real data.
  EXPECT_EQ(a.getListId(), 0u);
  EXPECT_TRUE(a.getWordPositions().empty());
  const auto& words = a.getAllWordPositions();
  const auto& merged = a.getAllMergedPositions();
  ASSERT_EQ(words.ranges.size(), 3u);
  EXPECT_EQ(absolute(words.of(0)), (std::vector<uint32_t>{1000, 1002}));
  EXPECT_EQ(absolute(words.of(1)), (std::vector<uint32_t>{2000}));
  // Position 3 is missing because its list has 20 typos against 0 for the best list, so it is not
  // merged.
  EXPECT_EQ(absolute(merged.of(1)), (std::vector<uint32_t>{2000}));
  EXPECT_TRUE(words.of(2).empty());
  EXPECT_FALSE(a.hasNext());

  Lists clists;
  CptANDOperand c(3);
  for (const auto& o : operands) c.add(clists.cptOr(o));
  ASSERT_TRUE(c.hasNext());
  EXPECT_EQ(c.next(), 4u);
  DistanceInformation cexpected = expected;
  cexpected.nbExactWords = 0;  // compact lists count no exact words
  EXPECT_EQ(c.getDistanceInformation(), cexpected);
  // The exact list (no typos) replaces the typo list's bit 3; its own
  // position 2000 leaves no bit.
  EXPECT_EQ(c.getAllBitBytes(), (std::vector<uint8_t>{0x00, 0x00, 0x00}));
  // The second operand still names list 1 as its best, although that list left no bit.
  EXPECT_EQ(c.getAllListIds(), (std::vector<uint32_t>{0, 1, 0}));
  EXPECT_FALSE(c.hasNext());
}

// Positions are copied after each next() and compared at the end, two entries per document.
// Positions left over from document 3 would show up in place of {7} and {5, 6}.
TEST(ANDOperandTest, PositionsFollowEachResult) {
  Lists lists;
  StdANDOperand a(2);
  a.add(lists.stdOr({{{{3, {1, 4}}, {9, {7}}}, {}}}));
  a.add(lists.stdOr({{{{3, {2}}, {9, {5, 6}}}, {}}}));
  std::vector<std::vector<uint32_t>> seen;
  while (a.hasNext()) {
    a.next();
    seen.push_back(absolute(a.getAllWordPositions().of(0)));
    seen.push_back(absolute(a.getAllWordPositions().of(1)));
  }
  EXPECT_EQ(seen, (std::vector<std::vector<uint32_t>>{{1, 4}, {2}, {7}, {5, 6}}));
}

// A processor clock that moves 1 ms on every reading.
std::clock_t ticks = 0;
// Elapsed time depends on how often the clock is read, not on the speed of the machine. The
// integer division needs CLOCKS_PER_SEC to be at least 1000, otherwise the clock would stand
// still.
std::clock_t fakeClock() {
  ticks += CLOCKS_PER_SEC / 1000;
  return ticks;
}

TEST(ANDOperandTest, TimeBudgetEndsTheWalkEarly) {
  // Two long lists that only meet at their ends force many walks.
  std::vector<uint32_t> even, odd;
  for (uint32_t i = 0; i < 20000; ++i) {
    even.push_back(2 * i);
    odd.push_back(2 * i + 1);
  }
  // The shared last document is above 39998 and 39999, the largest ids so far, so both lists stay
  // ascending.
  even.push_back(40001);
  odd.push_back(40001);
  Lists lists;
  // Short lists with the same two common documents and no budget show that the walk normally goes
  // on to 40001.
  StdANDOperand unlimited(2);
  unlimited.add(lists.stdOr({plain({0, 2, 40001})}));
  unlimited.add(lists.stdOr({plain({0, 40001})}));
  std::vector<uint32_t> all;
  while (unlimited.hasNext()) all.push_back(unlimited.next());
  EXPECT_EQ(all, (std::vector<uint32_t>{0, 40001}));

  // The counter is global, so it is reset to start the budgeted run from a known time.
  ticks = 0;
  StdANDOperand a(2);
  // The extra list with document 0 gives both operands a common first result. After it, the even
  // and odd ids keep missing each other until 40001, and the budget runs out on that stretch.
  a.add(lists.stdOr({plain({0}), plain(even)}));
  a.add(lists.stdOr({plain({0}), plain(odd)}));
  a.setTimeBudget(1, 0, &fakeClock);
  std::vector<uint32_t> got;
  while (a.hasNext()) got.push_back(a.next());
  EXPECT_TRUE(a.timedOut());
  EXPECT_EQ(got, std::vector<uint32_t>{0});
  EXPECT_EQ(a.getDID(), 0u);  // the result returned stays readable
}

}  // namespace
