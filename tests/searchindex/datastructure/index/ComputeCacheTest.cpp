// Subtree lists and best-docs caches written while a word trie is compiled.

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/index/CptIndexCompilerComputeCache.h"
#include "searchindex/datastructure/index/IndexTestSupport.h"
#include "searchindex/datastructure/index/StdIndexCompilerComputeCache.h"
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"
#include "searchindex/datastructure/trie/TrieCompiler.h"
#include "searchindex/unicode/Utf16.h"
#include "searchindex/utils/BinaryWriter.h"

namespace {

using namespace qxtest;
using quarrix::BinaryReader;
using quarrix::BinaryWriter;
using quarrix::CompiledTrieInterpreter;
using quarrix::DecodeTrieEntry;

// Word -> document -> absolute positions.
using Model = std::map<std::u16string, std::map<uint32_t, std::set<uint32_t>>>;

// Map and set iterate in ascending order, so documents and their positions come out sorted. A
// document without positions stays in the list with an empty vector.
std::vector<StdDoc> stdDocs(const std::map<uint32_t, std::set<uint32_t>>& postings) {
  std::vector<StdDoc> out;
  for (const auto& [did, positions] : postings) {
    out.push_back({did, std::vector<uint32_t>(positions.begin(), positions.end())});
  }
  return out;
}

// A compact posting keeps one bit for each of the positions 0 to 7: positions {2, 5} give 0x04 |
// 0x20 = 0x24. Later positions are dropped, but the document stays, with bits 0 if it has no early
// position.
std::vector<CptDoc> cptDocs(const std::map<uint32_t, std::set<uint32_t>>& postings) {
  std::vector<CptDoc> out;
  for (const auto& [did, positions] : postings) {
    uint8_t bits = 0;
    for (uint32_t p : positions) bits |= p < 8 ? static_cast<uint8_t>(1u << p) : 0;
    out.push_back({did, bits});
  }
  return out;
}

// Compiles the model's words (values: the buffer of each word's list) with
// the cache of the given kind attached.
std::vector<uint8_t> compileWords(const Model& words, bool compact, uint32_t nbResults,
                                  uint32_t threshold) {
  // Declared before the trie, which is handed a bare pointer to it, so the cache is destroyed
  // after the trie.
  std::unique_ptr<quarrix::IndexCompilerComputeCache> cache;
  if (compact) {
    cache = std::make_unique<quarrix::CptIndexCompilerComputeCache>(11, nbResults, threshold);
  } else {
    cache = std::make_unique<quarrix::StdIndexCompilerComputeCache>(11, nbResults, threshold);
  }
  quarrix::TrieCompiler trie;
  trie.setListener(cache.get());
  // The map yields the words in ascending order of their UTF-16 units.
  for (const auto& [word, postings] : words) {
    BinaryWriter value;
    value.writeBuff(compact ? cptList(cptDocs(postings)) : stdList(stdDocs(postings)));
    trie.addKeyValue(word, value.data());
  }
  trie._flush();
  // Flushing hands over the sub-tries still open; an empty model never opened one, so nothing is
  // left pending.
  EXPECT_EQ(cache->pendingSubTries(), words.empty() ? 0u : 1u);  // the root's
  return trie.output();
}

// The best postings of a list: lowest first position (or lowest bit), then
// lowest document, sorted by document.
std::map<uint32_t, std::set<uint32_t>> bestOf(const std::map<uint32_t, std::set<uint32_t>>& list,
                                              bool compact, uint32_t n) {
  std::vector<std::pair<uint32_t, uint32_t>> keyed;
  for (const auto& [did, positions] : list) {
    // The fallback key sorts a document without a usable position behind those that have one.
    uint32_t key = compact ? 8 : UINT32_MAX;
    if (!positions.empty() && (!compact || *positions.begin() < 8)) key = *positions.begin();
    if (compact) {
      // For compact lists the key is the lowest position below 8, or 8 if there is none: {9, 12}
      // gives 8 and ties with a document that has no positions at all.
      key = 8;
      for (uint32_t p : positions) key = p < 8 ? std::min(key, p) : key;
    }
    keyed.emplace_back(key, did);
  }
  // Pairs sort by key and then by document, which settles ties in favour of the lower document.
  // Collecting the first n in a map afterwards restores document order.
  std::sort(keyed.begin(), keyed.end());
  std::map<uint32_t, std::set<uint32_t>> out;
  for (std::size_t i = 0; i < keyed.size() && i < n; ++i) {
    out[keyed[i].second] = list.at(keyed[i].second);
  }
  return out;
}

// Checks one list buffer against the expected postings.
void expectList(const BinaryReader& list, const std::map<uint32_t, std::set<uint32_t>>& want,
                bool compact, const std::string& where) {
  // A failed ASSERT leaves only this helper; the caller goes on with its next check.
  ASSERT_TRUE(list.hasData()) << where;
  if (compact) {
    EXPECT_EQ(readCpt(list), cptDocs(want)) << where;
  } else {
    EXPECT_EQ(readStd(list), stdDocs(want)) << where;
  }
}

// Checks every value of the compiled trie against the model, and that every
// word of the model has its value.
void checkTrie(const std::vector<uint8_t>& bytes, const Model& words, bool compact,
               uint32_t nbResults, uint32_t threshold) {
  // For every key of the trie the expected lists are worked out anew from the model, by brute
  // force, and compared with the stored ones. Keys are not just words: a shared prefix such as "c"
  // also has a value if longer words follow it.
  CompiledTrieInterpreter trie{BinaryReader(bytes)};
  std::set<std::u16string> seen;
  // The iterator has no separate end test; an entry without data marks the end.
  for (auto it = trie.iterator(); it->currentValue().hasData(); it->_computeNext(false)) {
    const std::u16string key = it->currentKey();
    const std::string where = quarrix::toUtf8(key) + (compact ? " (compact)" : " (standard)");
    seen.insert(key);
    std::map<uint32_t, std::set<uint32_t>> subtree;
    bool hasSon = false;
    // Words that start with the key lie side by side in the sorted map, so the scan can stop at
    // the first that does not. The key itself, if it is a word, counts towards the union but does
    // not make hasSon true.
    for (auto w = words.lower_bound(key); w != words.end() && w->first.starts_with(key); ++w) {
      if (w->first != key) hasSon = true;
      for (const auto& [did, positions] : w->second) {
        // Positions of the same document in different words are merged into one posting.
        subtree[did].insert(positions.begin(), positions.end());
      }
    }
    const auto own = words.find(key);
    const DecodeTrieEntry entry(it->currentValue());
    // The threshold is compared with the number of documents, not of positions, and reaching it
    // exactly is enough.
    const bool ownCached = own != words.end() && own->second.size() >= threshold;
    const bool subtreeCached = hasSon && subtree.size() >= threshold;
    // One digit for each of the four buffers in an entry, in this order: own list, subtree list,
    // best of own, best of subtree.
    std::string want = own != words.end() ? "1" : "0";
    want += hasSon ? "1" : "0";
    want += ownCached ? "1" : "0";
    want += subtreeCached ? "1" : "0";
    EXPECT_EQ(presence(entry), want) << where;
    if (own != words.end()) expectList(entry.entry(0), own->second, compact, where + " own");
    if (hasSon) expectList(entry.entry(1), subtree, compact, where + " subtree");
    if (ownCached) {
      expectList(entry.entry(2), bestOf(own->second, compact, nbResults), compact,
                 where + " own best");
    }
    if (subtreeCached) {
      expectList(entry.entry(3), bestOf(subtree, compact, nbResults), compact,
                 where + " subtree best");
    }
  }
  // The loop above sees only what the trie contains, so a word missing from it would go unnoticed
  // without this check.
  for (const auto& [word, _] : words) EXPECT_TRUE(seen.count(word)) << quarrix::toUtf8(word);
}

// With a threshold of 10000 these few postings get no best-docs lists, so the last two digits stay
// 0 throughout. "cart" has no longer word below it and therefore no subtree list.
TEST(ComputeCacheTest, PrefixOfALongerWordStoresTheUnionOfBoth) {
  const Model words = {
      {u"car", {{0, {0}}, {1, {2}}, {2, {1}}}},
      {u"cart", {{1, {5}}, {3, {0}}}},
  };
  for (bool compact : {false, true}) {
    const auto bytes = compileWords(words, compact, 20, 10000);
    CompiledTrieInterpreter trie{BinaryReader(bytes)};
    auto car = lookup(trie, u"car");
    ASSERT_TRUE(car);
    EXPECT_EQ(presence(*car), "1100");
    auto cart = lookup(trie, u"cart");
    ASSERT_TRUE(cart);
    EXPECT_EQ(presence(*cart), "1000");
    // Document 1 holds car at 2 and cart at 5: one posting with both.
    if (compact) {
      EXPECT_EQ(readCpt(car->entry(1)),
                (std::vector<CptDoc>{{0, 0x01}, {1, 0x24}, {2, 0x02}, {3, 0x01}}));
    } else {
      EXPECT_EQ(readStd(car->entry(1)),
                (std::vector<StdDoc>{{0, {0}}, {1, {2, 5}}, {2, {1}}, {3, {0}}}));
    }
    auto c = lookup(trie, u"c");  // the root's transition leads to them: no own list
    ASSERT_TRUE(c);
    EXPECT_EQ(presence(*c), "0100");
    checkTrie(bytes, words, compact, 20, 10000);
  }
}

TEST(ComputeCacheTest, ListsOfTenThousandPostingsGetBestDocsLists) {
  // Positions cycle so that the best postings are not simply the first ones;
  // document d of "abc" has its first position at (d * 7) % 11, and every
  // tenth document has none inside the first eight.
  Model words;
  for (uint32_t d = 0; d < 10000; ++d) {
    // The best key is 0, reached when d is a multiple of 11 but not of 10. The twenty best
    // documents of "abc" are thus 11, 22 and so on up to 242, with 110 and 220 left out.
    const uint32_t first = d % 10 == 0 ? 8 + d % 3 : (d * 7) % 11;
    words[u"abc"][d] = {first, first + 3};
  }
  // "ab" occurs in documents 0, 3000, 6000, 9000 and 12000. The last one and document 10000 of
  // "abd" are not in "abc", which brings the union to 10002 documents. "abc" alone has exactly
  // 10000 and tests the threshold at its edge.
  for (uint32_t d = 0; d < 5; ++d) words[u"ab"][d * 3000] = {d};
  words[u"abd"][10000] = {0};

  for (bool compact : {false, true}) {
    const auto bytes = compileWords(words, compact, 20, 10000);
    CompiledTrieInterpreter trie{BinaryReader(bytes)};
    auto abc = lookup(trie, u"abc");
    ASSERT_TRUE(abc);
    EXPECT_EQ(presence(*abc), "1010");  // own, absent, own best-docs
    const auto best = compact ? didsOf(readCpt(abc->entry(2))) : didsOf(readStd(abc->entry(2)));
    EXPECT_EQ(best.size(), 20u);
    auto ab = lookup(trie, u"ab");
    ASSERT_TRUE(ab);
    EXPECT_EQ(presence(*ab), "1101");  // own, subtree, absent, subtree best-docs
    checkTrie(bytes, words, compact, 20, 10000);
  }
}

// Seven letters and at most four per word make shared prefixes frequent. The threshold of 8 and
// three results are small enough for best-docs lists to appear in such small models. The fixed
// seed makes every run use the same words.
TEST(ComputeCacheTest, RandomWordsAgreeWithTheModel) {
  std::mt19937 rng(105);
  for (int round = 0; round < 30; ++round) {
    Model words;
    const int nbWords = 1 + static_cast<int>(rng() % 40);
    for (int w = 0; w < nbWords; ++w) {
      std::u16string word;
      const int length = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < length; ++i) word += static_cast<char16_t>(u'a' + rng() % 7);
      const int nbDocs = 1 + static_cast<int>(rng() % 12);
      for (int i = 0; i < nbDocs; ++i) {
        // Naming the document creates its posting even if no position follows, so documents
        // without positions are covered. Positions go up to 11 and so pass the eight that compact
        // lists can hold.
        auto& positions = words[word][rng() % 40];
        if (rng() % 4 != 0) positions.insert(rng() % 12);
      }
    }
    for (bool compact : {false, true}) {
      SCOPED_TRACE("round " + std::to_string(round));
      checkTrie(compileWords(words, compact, 3, 8), words, compact, 3, 8);
    }
  }
}

// An empty trie is already at its end: the first entry has no data, which is the condition that
// stops the loop in checkTrie.
TEST(ComputeCacheTest, EmptyTrieHasNoValues) {
  for (bool compact : {false, true}) {
    const auto bytes = compileWords({}, compact, 20, 10000);
    CompiledTrieInterpreter trie{BinaryReader(bytes)};
    EXPECT_FALSE(trie.iterator()->currentValue().hasData());
  }
}

}  // namespace
