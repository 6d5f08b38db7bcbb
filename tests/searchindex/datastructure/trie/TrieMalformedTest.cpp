#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/trie/TrieTestSupport.h"

namespace {

using quarrix::BinaryReader;
using quarrix::CompiledTrieInterpreter;
namespace errors = quarrix::errors;
using namespace qxtest;

// Opens the trie, then runs every read operation on it; returns the first
// engine error, or "<no exception>". Iterations are capped so that a walk
// that never ends shows up as a failure instead of a hang.
std::string readEverything(const std::vector<uint8_t>& bytes, const std::u16string& key) {
  return qxError([&] {
    CompiledTrieInterpreter reader{BinaryReader(bytes)};
    reader._lookup(key);
    for (bool skip : {false, true}) {
      auto it = reader.iterator();
      int steps = 0;
      while (!it->currentKey().empty()) {
        ASSERT_LT(++steps, 100000) << "iteration does not end";
        it->_computeNext(skip);
      }
      reader.iteratorAdvanced(*it, key.substr(0, 1));
      while (!it->currentKey().empty()) {
        ASSERT_LT(++steps, 200000) << "prefix iteration does not end";
        it->_computeNext(skip);
      }
    }
    auto range = reader.iterator(key.substr(0, 1), key);
    int steps = 0;
    while (!range->currentKey().empty()) {
      ASSERT_LT(++steps, 100000) << "range iteration does not end";
      range->_computeNext();
    }
  });
}

TEST(TrieMalformedTest, DamagedBytesRaiseTheEngineException) {
  const char* trailer1 = "| 80 80 80 80 | 82 80 80 80 80 80";  // 0 keys, root at 2
  const struct {
    const char* name;
    std::string hex;
    const char16_t* key;
    const char* error;
  } cases[] = {
      {"empty buffer", "", u"a", errors::kEndOfStream},
      {"other marker", "66 01 01 00 80 80 80 80 82 80 80 80 80 80", u"a", errors::kNotATrie},
      {"version 2", "65 02 01 00 80 80 80 80 82 80 80 80 80 80", u"a", errors::kTrieVersion},
      {"too short for the trailer", "65 01 80 80 80 80 80", u"a", errors::kInvalidPosition},
      {"root in the trailer", "65 01 01 00 80 80 80 80 86 80 80 80 80 80", u"a",
       errors::kInvalidPosition},
      {"unknown kind", std::string("65 01 09 00 ") + trailer1, u"a", errors::kInvalidNodeType},
      {"kind byte at the end", "65 01 | 80 80 80 80 | 82 80 80 80 80 80", u"a",
       errors::kInvalidPosition},
      {"son beyond the start", std::string("65 01 01 01 61 00 09 ") + trailer1, u"ab",
       errors::kInvalidPosition},
      {"kind 2 with left 0", std::string("65 01 02 63 02 02 00 00 00 ") + trailer1, u"a",
       errors::kInvalidPosition},
      {"kind 2 with right 0", std::string("65 01 02 63 02 02 00 00 00 ") + trailer1, u"d",
       errors::kInvalidPosition},
      {"value past the node region", std::string("65 01 01 01 61 09 01 00 ") + trailer1, u"a",
       errors::kUnableToFetchBuffer},
      {"varint cut by the trailer", std::string("65 01 01 01 ff ") + trailer1, u"a",
       errors::kEndOfStream},
      {"neither value nor son", std::string("65 01 01 01 61 00 00 ") + trailer1, u"a",
       errors::kInvalidNodeType},
      {"units not ascending", std::string("65 01 01 02 62 02 01 00 61 02 02 00 ") + trailer1, u"b",
       errors::kInvalidNodeType},
      {"chain of no unit", "65 01 | 03 00 02 01 | 01 01 61 00 04 | 80 80 80 80 | 86 80 80 80 80 80",
       u"ab", errors::kInvalidNodeType},
      {"kind-4 chain without son",
       "65 01 | 04 01 62 00 | 01 01 61 00 04 | 80 80 80 80 | 86 80 80 80 80 80", u"ab",
       errors::kInvalidPosition},
      {"kind-3 chain without value",
       "65 01 | 03 01 62 00 | 01 01 61 00 04 | 80 80 80 80 | 86 80 80 80 80 80", u"ab",
       errors::kInvalidNodeType},
      // A kind-2 record whose left and right lead to the same subtree would
      // repeat its transitions.
      {"kind-2 subtrees shared",
       "65 01 | 01 02 61 02 00 00 62 02 01 00 | 02 63 02 02 00 0a 0a | 80 80 80 80 | "
       "8c 80 80 80 80 80",
       u"d", errors::kInvalidNodeType},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readEverything(hexBytes(c.hex), c.key), c.error) << c.name;
  }
}

TEST(TrieMalformedTest, SharedSubtreesCannotExplodeAWalk) {
  // A chain 'z' -> 01, then 60 nodes whose transitions 'a' and 'b' both lead
  // to the node before: 2^60 paths through 60 nodes. Lookups stay linear;
  // a walk gives up once it opened more records than a tree could hold.
  std::vector<uint8_t> trie = hexBytes("65 01 | 03 01 7a 02 01");
  uint32_t previous = 2;
  for (int i = 0; i < 60; ++i) {
    const auto position = static_cast<uint32_t>(trie.size());
    const auto d = static_cast<uint8_t>(position - previous);
    const uint8_t node[] = {0x01, 0x02, 0x61, 0x00, d, 0x62, 0x00, d};
    trie.insert(trie.end(), std::begin(node), std::end(node));
    previous = position;
  }
  quarrix::BinaryWriter trailer;
  trailer.writeNBytes(1, 4);
  trailer.writeNBytes(previous, 6);
  trie.insert(trie.end(), trailer.data().begin(), trailer.data().end());

  CompiledTrieInterpreter reader{BinaryReader(trie)};
  reader._lookup(std::u16string(60, u'b') + u"z");
  EXPECT_EQ(toHex(valueBytes(reader.resultValue())), "01");
  EXPECT_EQ(readEverything(trie, std::u16string(60, u'a') + u"z"), errors::kInvalidPosition);
}

// Every truncation and many one-byte changes of a real trie either read
// cleanly or raise the engine exception; none crashes or hangs.
TEST(TrieMalformedTest, TruncatedAndCorruptedTriesFailCleanly) {
  KeyValues keys;
  for (const char16_t* k : {u"a", u"ab", u"abc", u"abcdef", u"abd", u"b", u"ba", u"bb", u"bc",
                            u"bd", u"be", u"bf", u"c\u00e9", u"c\u6771\u4eac", u"d"}) {
    keys.push_back({k, {0x02, 0x41, 0x00}});
  }
  const std::vector<uint8_t> good = compileTrie(keys);
  EXPECT_EQ(readEverything(good, u"abcdef"), "<no exception>");
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    EXPECT_NE(readEverything(cut, u"abcdef"), "<no exception>") << n << " bytes";
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (uint8_t b : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x7f, 0x80, 0xfe, 0xff}) {
      std::vector<uint8_t> bad = good;
      bad[i] = b;
      const std::string result = readEverything(bad, u"abcdef");
      EXPECT_TRUE(result.find("does not end") == std::string::npos) << i << " " << int(b);
    }
  }
}

}  // namespace
