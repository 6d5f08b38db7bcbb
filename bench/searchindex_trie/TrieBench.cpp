// Compiled trie over 200,000 generated words: compile time, size per key,
// exact lookups and prefix lookups per second.

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "searchindex/datastructure/trie/CompiledTrieInterpreter.h"
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"
#include "searchindex/datastructure/trie/TrieCompiler.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/BinaryWriter.h"

namespace {

constexpr std::size_t kWords = 200000;

// Place-name-like words built from syllables, so that words share prefixes
// the way a city's dictionary does; a few carry folded non-ASCII letters.
const std::vector<std::u16string>& words() {
  // The set drops repeats, which different syllables can produce ("a" + "na" and "an" + "a" are
  // both "ana"), and the loop draws until 200,000 distinct words remain. Copying from the set
  // leaves them in ascending order of UTF-16 units, the order in which compile() adds them.
  static const std::vector<std::u16string> sorted = [] {
    static const char16_t* syllables[] = {
        u"a",   u"an", u"ar", u"ba", u"be", u"bur", u"ca", u"chi", u"co",      u"da",
        u"del", u"do", u"e",  u"el", u"en", u"fa",  u"fe", u"gar", u"go",      u"ha",
        u"i",   u"in", u"ka", u"ke", u"la", u"le",  u"li", u"lo",  u"ma",      u"me",
        u"mi",  u"mo", u"na", u"ne", u"ni", u"no",  u"o",  u"or",  u"pa",      u"pe",
        u"po",  u"ra", u"re", u"ri", u"ro", u"sa",  u"se", u"st",  u"ta",      u"te",
        u"to",  u"tr", u"u",  u"va", u"ve", u"vi",  u"we", u"za",  u"\u0142o", u"\u00f8",
    };
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(syllables) - 1);
    std::uniform_int_distribution<int> count(2, 5);
    std::set<std::u16string> unique;
    while (unique.size() < kWords) {
      std::u16string w;
      for (int n = count(rng); n > 0; --n) w += syllables[pick(rng)];
      unique.insert(w);
    }
    return std::vector<std::u16string>(unique.begin(), unique.end());
  }();
  return sorted;
}

std::vector<uint8_t> compile() {
  quarrix::TrieCompiler compiler;
  quarrix::BinaryWriter value;
  const auto& all = words();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Without the reset each value would also carry the numbers of all earlier keys.
    value.reset();
    value.writeVarint(static_cast<uint32_t>(i));  // a document id, as in the UID trie
    compiler.addKeyValue(all[i], value.data());
  }
  // Follows the last key and precedes releaseOutput(), which hands over the finished bytes.
  compiler._flush();
  return compiler.releaseOutput();
}

const std::vector<uint8_t>& trieBytes() {
  static const std::vector<uint8_t> bytes = compile();
  return bytes;
}

// In sorted order neighbouring lookups would walk nearly the same path and find it in the
// processor's cache. The fixed seed repeats the same order in each run of one build.
std::vector<std::u16string> shuffledWords() {
  std::vector<std::u16string> keys = words();
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  return keys;
}

void BM_Compile200k(benchmark::State& state) {
  // Generates the words ahead of the loop, so that only compile() is timed.
  words();
  std::size_t size = 0;
  for (auto _ : state) {
    std::vector<uint8_t> bytes = compile();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  std::size_t keyUnits = 0;
  for (const auto& w : words()) keyUnits += w.size();
  state.counters["keys"] = static_cast<double>(kWords);
  state.counters["trie_bytes"] = static_cast<double>(size);
  state.counters["bytes_per_key"] = static_cast<double>(size) / kWords;
  // The plain size of the keys, for comparison with bytes_per_key: two bytes per unit, so "burca"
  // counts 10. The trie figure includes the stored values as well.
  state.counters["utf16_key_bytes_per_key"] = 2.0 * static_cast<double>(keyUnits) / kWords;
  state.SetItemsProcessed(state.iterations() * kWords);
}
BENCHMARK(BM_Compile200k)->Unit(benchmark::kMillisecond);

void BM_ExactLookupHit(benchmark::State& state) {
  quarrix::CompiledTrieInterpreter trie{quarrix::BinaryReader(trieBytes())};
  const std::vector<std::u16string> keys = shuffledWords();
  std::size_t i = 0;
  for (auto _ : state) {
    trie._lookup(keys[i]);
    benchmark::DoNotOptimize(trie.resultValue().position());
    // Wraps round, since the library may choose more iterations than there are keys.
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactLookupHit);

void BM_ExactLookupMiss(benchmark::State& state) {
  quarrix::CompiledTrieInterpreter trie{quarrix::BinaryReader(trieBytes())};
  std::vector<std::u16string> keys = shuffledWords();
  // No syllable contains a q, so no altered key is in the trie. back() is valid because a word has
  // at least two syllables and so at least two units.
  for (auto& k : keys) k.back() = u'q';  // mostly absent, diverging at the last unit
  std::size_t i = 0;
  for (auto _ : state) {
    trie._lookup(keys[i]);
    benchmark::DoNotOptimize(trie.resultNode());
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactLookupMiss);

// Positioning an iterator on a prefix and reading the first `range(0)`
// entries below it, skipping subtrees as the query terms do.
void BM_PrefixLookup(benchmark::State& state) {
  quarrix::CompiledTrieInterpreter trie{quarrix::BinaryReader(trieBytes())};
  std::vector<std::u16string> prefixes;
  for (const auto& w : shuffledWords())
    prefixes.push_back(w.substr(0, std::min<std::size_t>(3, w.size())));
  auto it = trie.iterator();
  const auto entries = static_cast<int>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    trie.iteratorAdvanced(*it, prefixes[i]);
    // Positioning already yields the first entry, so n starts at 1: Arg(1) takes no further step
    // and Arg(10) up to nine. An empty current key is taken as the end and stops the walk early.
    for (int n = 1; n < entries && !it->currentKey().empty(); ++n) it->_computeNext(true);
    benchmark::DoNotOptimize(it->currentKey().size());
    if (++i == prefixes.size()) i = 0;
  }
  // Items are prefixes looked up, not entries read, so the rates of Arg(1) and Arg(10) are both
  // per prefix.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefixLookup)->Arg(1)->Arg(10);

}  // namespace
