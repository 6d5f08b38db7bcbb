/*
 * Checks which entries a range walk reports when both bounds count as part of the range. The first
 * test runs a table of bounds over four small tries, with bounds that are keys, prefixes of keys,
 * or end inside a chain. The second packs cell numbers into keys so that key order equals numeric
 * order, and reads the cells back from the walk.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/trie/TrieTestSupport.h"

namespace {

using quarrix::BinaryReader;
using quarrix::CompiledTrieInterpreter;
using namespace qxtest;

TEST(TrieRangeTest, RangesIncludeBothBounds) {
  const KeyValues example = {{u"ab", v("01")}, {u"ac", v("02")}, {u"b", v("03")}};
  const KeyValues abcAbd = {{u"abc", v("01")}, {u"abd", v("02")}};
  const KeyValues abc = {{u"abc", v("01")}};
  // 'abcd' is a key and also leads on to 'abcdxy', so a range can start between the two: from
  // 'abcda' on, 'abcd' is already passed but 'abcdxy' is still ahead.
  const KeyValues chains = {{u"a", v("01")},
                            {u"abcd", v("02")},
                            {u"abcdxy", v("03")},
                            {u"abce", v("04")},
                            {u"b", v("05")}};
  const struct {
    const char* name;
    const KeyValues* keys;
    const char16_t* from;
    // Inclusive, and compared as a whole key: with 'ab' as upper bound 'abc' is out, since a
    // longer key sorts after its own prefix.
    const char16_t* to;
    std::vector<std::string> expected;
  } cases[] = {
      {"ab..b", &example, u"ab", u"b", {"ab=01", "ac=02", "b=03"}},
      {"aba..b", &example, u"aba", u"b", {"ac=02", "b=03"}},
      {"a..ab", &example, u"a", u"ab", {"ab=01"}},
      {"ac..ab (from > to)", &example, u"ac", u"ab", {}},
      {"aa..aa", &example, u"aa", u"aa", {}},
      {"c..d", &example, u"c", u"d", {}},
      {"whole", &example, u"", u"\uffff", {"ab=01", "ac=02", "b=03"}},
      {"empty..a", &example, u"", u"a", {}},
      {"lower bound is a key", &example, u"ac", u"ac", {"ac=02"}},
      {"abb..abz", &abcAbd, u"abb", u"abz", {"abc=01", "abd=02"}},
      {"abcz..abz", &abcAbd, u"abcz", u"abz", {"abd=02"}},
      {"upper bound prefix of key", &abc, u"a", u"ab", {}},
      {"from inside a chain", &abc, u"ab", u"abc", {"abc=01"}},
      {"from past a chain end", &abc, u"abca", u"b", {}},
      {"chain greater than from", &abc, u"aaz", u"b", {"abc=01"}},
      {"chain smaller than from", &abc, u"abd", u"b", {}},
      {"through a kind-4 chain", &chains, u"abc", u"abcdz", {"abcd=02", "abcdxy=03"}},
      {"past a valued chain end", &chains, u"abcda", u"abce", {"abcdxy=03", "abce=04"}},
      {"beyond every key", &chains, u"c", u"z", {}},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> trie = compileTrie(*c.keys);
    CompiledTrieInterpreter reader{BinaryReader(trie)};
    EXPECT_EQ(rangeEntries(reader, c.from, c.to), c.expected) << c.name;
  }
}

TEST(TrieRangeTest, GeoCellRanges) {
  // Three-unit geo keys: a letter, then cell / 2048 + 1 and cell % 2048 + 1.
  auto key = [](char16_t letter, uint32_t cell) {
    // The high part comes first, so keys sort like the cell numbers. Adding 1 keeps both units
    // above zero. Cell 2047 becomes (1, 2048) and cell 2048 becomes (2, 1).
    return std::u16string{letter, static_cast<char16_t>(cell / 2048 + 1),
                          static_cast<char16_t>(cell % 2048 + 1)};
  };
  const uint32_t latitudes[] = {0, 2047, 2048, 1379909, 1380000, 1380091, 1800000};
  KeyValues keys;
  for (uint32_t cell : latitudes)
    keys.push_back({key(u'A', cell), {static_cast<uint8_t>(cell % 251)}});
  keys.push_back({key(u'O', 5), v("05")});
  const std::vector<uint8_t> trie = compileTrie(keys);
  CompiledTrieInterpreter reader{BinaryReader(trie)};
  // 1800000 is 878 * 2048 + 1856, and each part gains 1.
  EXPECT_EQ(key(u'A', 1800000), (std::u16string{u'A', 879, 1857}));

  auto cells = [&](uint32_t from, uint32_t to) {
    std::vector<uint32_t> out;
    auto it = reader.iterator(key(u'A', from), key(u'A', to));
    while (!it->currentKey().empty()) {
      const std::u16string& k = it->currentKey();
      EXPECT_EQ(k.size(), 3u);
      out.push_back((k[1] - 1u) * 2048u + (k[2] - 1u));
      // k refers to the iterator's own current key, so it must be used before the step. drain()
      // steps without setting the previous key; here the walk has to work with it set.
      it->previousKey() = k;
      it->_computeNext();
    }
    return out;
  };
  EXPECT_EQ(cells(1379909, 1380091), (std::vector<uint32_t>{1379909, 1380000, 1380091}));
  EXPECT_EQ(cells(1379910, 1380090), (std::vector<uint32_t>{1380000}));
  EXPECT_EQ(cells(0, 2048), (std::vector<uint32_t>{0, 2047, 2048}));
  EXPECT_EQ(cells(1, 2047), (std::vector<uint32_t>{2047}));
  EXPECT_EQ(cells(1380092, 1799999), (std::vector<uint32_t>{}));
  EXPECT_EQ(cells(0, 1800000).size(), 7u) << "longitude keys stay outside the latitude range";
}

}  // namespace
