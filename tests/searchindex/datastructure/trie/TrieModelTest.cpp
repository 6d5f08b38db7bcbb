#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/trie/TrieTestSupport.h"

namespace {

using quarrix::BinaryReader;
using quarrix::CompiledTrieInterpreter;
using namespace qxtest;

using Model = std::map<std::u16string, std::vector<uint8_t>>;

// Random keys over a small alphabet (with units above 0x7f and the extremes
// 0x0001 and 0xffff) so that keys share prefixes, chains and wide nodes.
std::u16string randomKey(std::mt19937& rng, std::size_t maxLength) {
  static const char16_t alphabet[] = {u'\u0001', u'a',      u'b',      u'c',      u'd',
                                      u'e',      u'\u00e9', u'\u0142', u'\u6771', u'\uffff'};
  std::uniform_int_distribution<std::size_t> length(1, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
  std::u16string key(length(rng), u'a');
  for (char16_t& c : key) c = alphabet[pick(rng)];
  return key;
}

std::string entry(const std::u16string& key, const std::vector<uint8_t>& value) {
  return show(key) + "=" + toHex(value);
}

// The compiled trie answers lookups, prefix walks (with and without
// skipping subtrees) and ranges exactly as a sorted map of the same keys.
TEST(TrieModelTest, CompiledTrieAgreesWithASortedMap) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 12; ++round) {
    const std::size_t count = round < 4 ? 8 : (round < 8 ? 300 : 3000);
    const std::size_t maxLength = round % 2 ? 4 : 9;
    Model model;
    while (model.size() < count) {
      std::vector<uint8_t> value(rng() % 4);
      for (uint8_t& b : value) b = static_cast<uint8_t>(rng());
      model.emplace(randomKey(rng, maxLength), value);
    }
    KeyValues keys(model.begin(), model.end());
    const std::vector<uint8_t> trie = compileTrie(keys);
    CompiledTrieInterpreter reader{BinaryReader(trie)};
    ASSERT_EQ(reader.nbKeys(), count);

    for (const auto& [key, value] : model) {
      reader._lookup(key);
      ASSERT_TRUE(reader.resultValue().hasData()) << show(key);
      EXPECT_EQ(valueBytes(reader.resultValue()), value) << show(key);
    }

    std::vector<std::string> all;
    for (const auto& [key, value] : model) all.push_back(entry(key, value));
    EXPECT_EQ(prefixEntries(reader, u"", false), all) << "round " << round;

    for (int probe = 0; probe < 60; ++probe) {
      const std::u16string prefix = randomKey(rng, 3);
      // Lookup of a prefix: a value when stored, a position when longer keys exist.
      auto it = model.lower_bound(prefix);
      const bool stored = it != model.end() && it->first == prefix;
      auto after = stored ? std::next(it) : it;
      const bool longer = after != model.end() && after->first.starts_with(prefix);
      reader._lookup(prefix);
      EXPECT_EQ(reader.resultValue().hasData(), stored) << show(prefix);
      EXPECT_EQ(reader.resultNode() != -1, longer) << show(prefix);

      std::vector<std::string> under, firstLevel;
      std::u16string lastKept;
      for (auto i = it; i != model.end() && i->first.starts_with(prefix); ++i) {
        under.push_back(entry(i->first, i->second));
        // Skipping subtrees reports the keys none of whose shorter keys under
        // the prefix was reported.
        if (lastKept.empty() || !i->first.starts_with(lastKept)) {
          firstLevel.push_back(entry(i->first, i->second));
          lastKept = i->first;
        }
      }
      EXPECT_EQ(prefixEntries(reader, prefix, false), under) << show(prefix);
      EXPECT_EQ(prefixEntries(reader, prefix, true), firstLevel) << show(prefix);

      std::u16string from = randomKey(rng, maxLength), to = randomKey(rng, maxLength);
      if (probe % 3 != 0 && to < from) std::swap(from, to);
      if (probe % 7 == 0) to = from + u"\uffff";
      std::vector<std::string> inRange;
      for (auto i = model.lower_bound(from); i != model.end() && i->first <= to; ++i) {
        inRange.push_back(entry(i->first, i->second));
      }
      EXPECT_EQ(rangeEntries(reader, from, to), inRange) << show(from) << ".." << show(to);
    }
  }
}

}  // namespace
