#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/trie/TrieTestSupport.h"
#include "searchindex/search/CompiledTrieApproxInterpreter.h"
#include "searchindex/search/Levenshtein.h"
#include "searchindex/search/SearchErrors.h"

namespace {

using quarrix::BinaryReader;
using quarrix::CompiledTrieApproxInterpreter;
using quarrix::Levenshtein;
using quarrix::TrieApproxResult;
namespace errors = quarrix::errors;
using namespace qxtest;

// The costs of the index interpreter.
constexpr uint32_t kDeletion = 11;
constexpr uint32_t kInsertion = 11;
constexpr uint32_t kSubstitution = 10;

struct ApproxTrie {
  explicit ApproxTrie(const std::vector<std::u16string>& keys) {
    KeyValues entries;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      entries.push_back({keys[i], {static_cast<uint8_t>(i)}});
    }
    std::sort(entries.begin(), entries.end());
    bytes = compileTrie(entries);
    approx = std::make_unique<CompiledTrieApproxInterpreter>(BinaryReader(bytes), kDeletion,
                                                             kInsertion, kSubstitution);
  }
  // "word:cost" of every result, in output order; results without a value
  // also show "@offset".
  std::vector<std::string> get(const std::u16string& word, uint32_t budget, bool prefix = false) {
    approx->setPrefixMode(prefix);
    std::vector<std::string> out;
    for (const TrieApproxResult* r : approx->_get(word, budget)) {
      std::string s = show(r->word) + ":" + std::to_string(r->cost);
      if (!r->value.hasData()) s += "@" + std::to_string(r->nextOffset);
      out.push_back(s);
    }
    return out;
  }
  std::vector<uint8_t> bytes;
  std::unique_ptr<CompiledTrieApproxInterpreter> approx;
};

using Results = std::vector<std::string>;

TEST(LevenshteinTest, MatrixAndBorders) {
  Levenshtein lev(kDeletion, kInsertion, kSubstitution);
  EXPECT_EQ(lev._compute(u"xabd", 1, 3, u"abc"), 10u);
  EXPECT_EQ(lev.rows(), 4u);
  EXPECT_EQ(lev.columns(), 4u);
  EXPECT_EQ(lev.at(0, 3), 33u);  // both borders use the insertion cost
  EXPECT_EQ(lev.at(2, 0), 22u);
  EXPECT_EQ(lev.at(2, 2), 0u);  // 'ab' against 'ab'
  EXPECT_EQ(lev._compute(u"acb", 0, 3, u"abc"), 20u);
  EXPECT_EQ(lev._compute(u"abc", 3, 0, u"ab"), 22u);
  EXPECT_EQ(qxError([&] { lev._compute(u"abc", 2, 2, u"a"); }), errors::kInvalidOffsetLength);
  EXPECT_EQ(qxError([&] { lev._compute(u"abc", 4, 0, u"a"); }), errors::kInvalidOffsetLength);
}

TEST(ApproxLookupTest, CostsOfSingleEdits) {
  const struct {
    const char16_t* word;
    std::vector<std::u16string> keys;
    uint32_t budget;
    Results expected;
  } cases[] = {
      {u"abd", {u"abc"}, 11, {"abc:10"}},  // one substitution
      {u"abd", {u"abc"}, 0, {}},
      {u"abc", {u"abc"}, 0, {"abc:0"}},
      {u"acb", {u"abc"}, 11, {}},  // two neighbours swapped: two substitutions
      {u"acb", {u"abc"}, 22, {"abc:20"}},
      {u"abcd", {u"abc"}, 11, {"abc:11"}},   // one deletion
      {u"abc", {u"abcd"}, 11, {"abcd:11"}},  // one insertion
      {u"abc", {u"abcdef"}, 22, {}},         // three insertions
      {u"xbc", {u"abc", u"xbc", u"xyz"}, 11, {"abc:10", "xbc:0"}},
      // Keys under a node of more than four transitions (a kind-2 tree).
      {u"ca",
       {u"aa", u"ba", u"ca", u"da", u"ea", u"fa"},
       10,
       {"aa:10", "ba:10", "ca:0", "da:10", "ea:10", "fa:10"}},
  };
  for (const auto& c : cases) {
    ApproxTrie trie(c.keys);
    EXPECT_EQ(trie.get(c.word, c.budget), c.expected) << show(c.word) << " budget " << c.budget;
  }
}

TEST(ApproxLookupTest, PrefixModeReturnsPlacesInsideAChain) {
  // A root transition 'a' and a chain 'bcdef'.
  ApproxTrie trie({u"abcdef"});
  EXPECT_EQ(trie.get(u"abc", 11, true), (Results{"ab:11@1", "abc:0@2", "abcd:11@3"}));
  for (const TrieApproxResult* r : trie.approx->_get(u"abc", 11)) {
    EXPECT_EQ(r->matchId, static_cast<uint32_t>(r->nextNode));  // all at the chain
  }
  EXPECT_EQ(trie.get(u"abc", 22, false), Results{});
}

TEST(ApproxLookupTest, PathsMeetingAtOnePlaceLeaveTheCheaperResult) {
  // 'xb' reaches 'ab' by a substitution (10) and 'b' by a deletion (11).
  ApproxTrie trie({u"ab", u"b"});
  EXPECT_EQ(trie.get(u"xb", 22), (Results{"ab:10", "b:11"}));
  // 'ac' reaches 'axc' by inserting 'x' (11) and by substituting 'x' for 'c'
  // and then charging the final 'c' past the word's end (21): one result stays.
  ApproxTrie second({u"axc"});
  EXPECT_EQ(second.get(u"ac", 22), (Results{"axc:11"}));
}

TEST(ApproxLookupTest, EmptyWordAndStartOutsideTheTrie) {
  ApproxTrie trie({u"abc"});
  EXPECT_TRUE(trie.approx->_get(u"", 22).empty());
  EXPECT_TRUE(trie.approx->_get(u"abc", 22, -1, 0).empty());
}

TEST(ApproxLookupTest, StopLeavesAnEmptyListUntilReset) {
  ApproxTrie trie({u"abc", u"abd"});
  trie.approx->stop();
  EXPECT_TRUE(trie.approx->_get(u"abc", 11).empty());
  trie.approx->resetStop();
  EXPECT_EQ(trie.get(u"abc", 11), (Results{"abc:0", "abd:10"}));
}

// Weighted edit distance with the interpreter's costs.
uint32_t editDistance(const std::u16string& a, const std::u16string& b) {
  std::vector<uint32_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = uint32_t(j) * kInsertion;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    uint32_t diagonal = row[0];
    row[0] = uint32_t(i) * kDeletion;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const uint32_t up = row[j];
      row[j] = std::min({diagonal + (a[i - 1] != b[j - 1] ? kSubstitution : 0), up + kDeletion,
                         row[j - 1] + kInsertion});
      diagonal = up;
    }
  }
  return row[b.size()];
}

TEST(ApproxLookupTest, WordModeFindsExactlyTheKeysWithinOneOrTwoTypos) {
  // Random keys over a small alphabet give kind-1 and kind-2 nodes and chains.
  std::mt19937 random(7);
  std::set<std::u16string> keySet;
  while (keySet.size() < 400) {
    std::u16string key;
    const int length = 1 + int(random() % 7);
    for (int i = 0; i < length; ++i) key.push_back(u'a' + char16_t(random() % 6));
    keySet.insert(key);
  }
  const std::vector<std::u16string> keys(keySet.begin(), keySet.end());
  ApproxTrie trie(keys);
  for (int round = 0; round < 200; ++round) {
    std::u16string word;
    const int length = 1 + int(random() % 7);
    for (int i = 0; i < length; ++i) word.push_back(u'a' + char16_t(random() % 7));
    for (uint32_t budget : {0u, 11u, 22u}) {
      std::map<std::u16string, uint32_t> found;
      for (const TrieApproxResult* r : trie.approx->_get(word, budget)) {
        EXPECT_TRUE(found.emplace(r->word, r->cost).second) << "duplicate " << show(r->word);
        EXPECT_TRUE(r->value.hasData());
      }
      for (const std::u16string& key : keys) {
        const uint32_t distance = editDistance(word, key);
        const auto it = found.find(key);
        if (distance <= budget) {
          ASSERT_NE(it, found.end()) << show(word) << " -> " << show(key) << " budget " << budget;
          // Past the end of the word a substitution may stand for a cheaper insertion.
          EXPECT_LE(it->second, distance) << show(word) << " -> " << show(key);
          EXPECT_GE(it->second + 1, distance) << show(word) << " -> " << show(key);
        } else {
          EXPECT_EQ(it, found.end()) << show(word) << " -> " << show(key) << " budget " << budget;
        }
      }
    }
  }
}

// Everything a caller can read of a result.
std::string describe(const TrieApproxResult& r) {
  std::string s = show(r.word) + ":" + std::to_string(r.cost) + " id " + std::to_string(r.matchId) +
                  " next " + std::to_string(r.nextNode) + "/" + std::to_string(r.nextOffset);
  if (r.value.hasData()) {
    BinaryReader value = r.value;
    s += " value";
    while (value.position() < value.end()) s += " " + std::to_string(value.readByte());
  }
  return s;
}

TEST(ApproxLookupTest, RepeatedLookupsGiveTheListsOfAFreshInterpreter) {
  // One interpreter answers many lookups, repeated and interleaved, in both
  // modes and with every budget, past the number of lists it keeps; a fresh
  // interpreter for every lookup is the reference.
  std::mt19937 random(11);
  std::set<std::u16string> keySet;
  while (keySet.size() < 300) {
    std::u16string key;
    const int length = 1 + int(random() % 8);
    for (int i = 0; i < length; ++i) key.push_back(u'a' + char16_t(random() % 6));
    keySet.insert(key);
  }
  const std::vector<std::u16string> keys(keySet.begin(), keySet.end());
  ApproxTrie shared(keys);
  std::vector<std::u16string> words;
  for (std::size_t i = 0; i < 2 * CompiledTrieApproxInterpreter::kCachedLookups; ++i) {
    std::u16string word;
    const int length = 1 + int(random() % 8);
    for (int k = 0; k < length; ++k) word.push_back(u'a' + char16_t(random() % 7));
    words.push_back(word);
  }
  for (int round = 0; round < 600; ++round) {
    // Mostly the few latest words, as a search bar repeats them.
    const std::size_t at = round % 3 == 0 ? random() % words.size() : random() % 6;
    const std::u16string& word = words[at];
    const bool prefix = random() % 2 == 0;
    const uint32_t budget = std::vector<uint32_t>{0, 11, 22}[random() % 3];
    CompiledTrieApproxInterpreter fresh(BinaryReader(shared.bytes), kDeletion, kInsertion,
                                        kSubstitution);
    fresh.setPrefixMode(prefix);
    std::vector<std::string> expected;
    for (const TrieApproxResult* r : fresh._get(word, budget)) expected.push_back(describe(*r));
    shared.approx->setPrefixMode(prefix);
    std::vector<std::string> got;
    for (const TrieApproxResult* r : shared.approx->_get(word, budget)) got.push_back(describe(*r));
    ASSERT_EQ(got, expected) << show(word) << " budget " << budget << " prefix " << prefix;
  }
  // A kept list is not given while a stop is raised.
  shared.approx->setPrefixMode(false);
  const auto before = shared.get(u"abc", 11);
  shared.approx->stop();
  EXPECT_TRUE(shared.approx->_get(u"abc", 11).empty());
  shared.approx->resetStop();
  EXPECT_EQ(shared.get(u"abc", 11), before);
}

TEST(ApproxLookupTest, DamagedTriesRaiseInsteadOfLoopingForever) {
  EXPECT_EQ(qxError([] {
              const auto bytes = hexBytes("65 01 09 00 | 80 80 80 80 | 82 80 80 80 80 80");
              CompiledTrieApproxInterpreter approx(BinaryReader(bytes), 11, 11, 10);
              approx._get(u"a", 11);
            }),
            errors::kInvalidNodeType);
  // A kind-2 record whose left distance is 0.
  EXPECT_EQ(qxError([] {
              const auto bytes = hexBytes(
                  "65 01 | 01 01 61 02 00 00 | 02 62 02 00 00 00 06 | 80 80 80 80 | "
                  "88 80 80 80 80 80");
              CompiledTrieApproxInterpreter approx(BinaryReader(bytes), 11, 11, 10);
              approx._get(u"b", 11);
            }),
            errors::kInvalidPosition);
  // Forty kind-2 records whose left and right both lead to the record before
  // them: a tree walk would visit 2^40 records.
  std::vector<uint8_t> bytes = hexBytes("65 01 01 01 61 02 00 00");
  uint32_t previous = 2;
  for (int i = 0; i < 40; ++i) {
    const uint32_t position = static_cast<uint32_t>(bytes.size());
    const uint8_t d = static_cast<uint8_t>(position - previous);
    for (uint8_t b : {uint8_t(2), uint8_t(0x62), uint8_t(2), uint8_t(0), uint8_t(0), d, d}) {
      bytes.push_back(b);
    }
    previous = position;
  }
  bytes.insert(bytes.end(), {0x80, 0x80, 0x80, 0x80});
  for (int i = 0; i < 6; ++i) {
    bytes.push_back(static_cast<uint8_t>(((uint64_t(previous) >> (8 * i)) & 0xFF) + 0x80));
  }
  EXPECT_EQ(qxError([&] {
              CompiledTrieApproxInterpreter approx{BinaryReader(bytes), 11, 11, 10};
              approx.setPrefixMode(true);
              approx._get(u"ab", 22);
            }),
            errors::kInvalidPosition);
}

}  // namespace
