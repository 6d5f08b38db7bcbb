#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/trie/CompiledTrieFormat.h"
#include "searchindex/datastructure/trie/TrieCompilerListener.h"
#include "searchindex/datastructure/trie/TrieTestSupport.h"

namespace {

using quarrix::BinaryReader;
using quarrix::CompiledTrieInterpreter;
using quarrix::TrieCompiler;
namespace errors = quarrix::errors;
using namespace qxtest;

TEST(TrieCompilerTest, WorkedExamplesByteForByte) {
  const struct {
    const char* name;
    KeyValues keys;
    const char* hex;
  } cases[] = {
      {"no key", {}, "65 01 | 01 00 | 80 80 80 80 | 82 80 80 80 80 80"},
      {"ab ac b",
       {{u"ab", v("01")}, {u"ac", v("02")}, {u"b", v("03")}},
       "65 01 | 01 02 62 02 01 00 63 02 02 00 | 01 02 61 00 0a 62 02 03 00 | 83 80 80 80 | "
       "8c 80 80 80 80 80"},
      {"abc",
       {{u"abc", v("01")}},
       "65 01 | 03 02 62 63 02 01 | 01 01 61 00 06 | 81 80 80 80 | 88 80 80 80 80 80"},
      {"a to e",
       {{u"a", v("00")}, {u"b", v("01")}, {u"c", v("02")}, {u"d", v("03")}, {u"e", v("04")}},
       "65 01 | 01 02 61 02 00 00 62 02 01 00 | 01 02 64 02 03 00 65 02 04 00 | "
       "02 63 02 02 00 14 0a | 85 80 80 80 | 96 80 80 80 80 80"},
      // The root transition 'a' carries a value and a son: a one-unit kind-3 chain.
      {"a ab",
       {{u"a", v("01")}, {u"ab", v("02")}},
       "65 01 | 03 01 62 02 02 | 01 01 61 02 01 05 | 82 80 80 80 | 87 80 80 80 80 80"},
      // A chain that ends in a son is kind 4; a one-transition node with a son
      // that joins no chain is a kind-1 record.
      {"abcd abce",
       {{u"abcd", v("01")}, {u"abce", v("02")}},
       "65 01 | 01 02 64 02 01 00 65 02 02 00 | 04 02 62 63 0a | 01 01 61 00 05 | 82 80 80 80 | "
       "91 80 80 80 80 80"},
      {"abc abd",
       {{u"abc", v("01")}, {u"abd", v("02")}},
       "65 01 | 01 02 63 02 01 00 64 02 02 00 | 01 01 62 00 0a | 01 01 61 00 05 | 82 80 80 80 | "
       "91 80 80 80 80 80"},
      // A present empty value is a value.
      {"empty value", {{u"x", {}}}, "65 01 | 01 01 78 01 00 | 81 80 80 80 | 82 80 80 80 80 80"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> trie = compileTrie(c.keys);
    EXPECT_EQ(toHex(trie), toHex(hexBytes(c.hex))) << c.name;
    CompiledTrieInterpreter reader{BinaryReader(trie)};
    EXPECT_EQ(reader.nbKeys(), c.keys.size()) << c.name;
    for (const auto& [key, value] : c.keys) {
      reader._lookup(key);
      ASSERT_TRUE(reader.resultValue().hasData()) << c.name << " " << show(key);
      EXPECT_EQ(valueBytes(reader.resultValue()), value) << c.name << " " << show(key);
    }
  }
}

TEST(TrieCompilerTest, KeysMustIncrease) {
  const struct {
    const char16_t* previous;
    const char16_t* next;
    bool accepted;
  } cases[] = {
      {u"abc", u"ab", false},   {u"abc", u"abc", false}, {u"abc", u"abd", true},
      {u"abc", u"abca", true},  {u"b", u"a", false},     {u"a", u"", false},
      {u"\u00e9", u"z", false},  // units compare unsigned
      {u"z", u"\uffff", true},
  };
  for (const auto& c : cases) {
    TrieCompiler compiler;
    compiler.addKeyValue(c.previous, v("01"));
    const std::string error = qxError([&] { compiler.addKeyValue(c.next, v("02")); });
    EXPECT_EQ(error, c.accepted ? "<no exception>" : errors::kKeyNotGreater)
        << show(c.previous) << " then " << show(c.next);
    // A refused key changes nothing: the compiler goes on from the previous key.
    compiler.addKeyValue(u"\uffff\uffff", v("03"));
    compiler._flush();
    CompiledTrieInterpreter reader{BinaryReader(compiler.output())};
    EXPECT_EQ(reader.nbKeys(), c.accepted ? 3u : 2u);
    EXPECT_EQ(prefixEntries(reader, u"", false).size(), c.accepted ? 3u : 2u);
  }
}

TEST(TrieCompilerTest, EmptyKeysAreCountedAndStoreNothing) {
  TrieCompiler compiler;
  compiler.addKeyValue(u"", v("09"));
  compiler.addKeyValue(u"", v("09"));  // accepted again while the previous key is empty
  compiler.addKeyValue(u"ab", v("01"));
  compiler._flush();
  compiler._flush();  // a second flush writes nothing more
  EXPECT_EQ(compiler.nbKeys(), 3u);
  EXPECT_EQ(toHex(compiler.output()),
            toHex(hexBytes("65 01 | 03 01 62 02 01 | 01 01 61 00 05 | 83 80 80 80 | "
                           "87 80 80 80 80 80")));
  EXPECT_EQ(qxError([&] { compiler.addKeyValue(u"b", v("01")); }), errors::kTrieFlushed);
}

// Records every listener call; optionally gives a value to transitions without one.
class RecordingListener : public quarrix::TrieCompilerListener {
 public:
  explicit RecordingListener(std::vector<uint8_t> fill = {}) : fill_(std::move(fill)) {}
  void enterNAryNode(uint32_t depth) override { calls.push_back("enter " + std::to_string(depth)); }
  void leaveNAryNode(uint32_t depth, uint32_t position, uint32_t n) override {
    calls.push_back("leave " + std::to_string(depth) + " @" + std::to_string(position) + " n" +
                    std::to_string(n));
  }
  const std::vector<uint8_t>* onNodeWrite(uint32_t depth, const std::vector<uint8_t>* value,
                                          int32_t nodePosition, int32_t sonPosition) override {
    calls.push_back("write " + std::to_string(depth) + " " + (value ? toHex(*value) : "-") + " " +
                    std::to_string(nodePosition) + " " + std::to_string(sonPosition));
    if (!value && !fill_.empty()) {
      // A fresh buffer each time: the compiler must copy before the next call.
      scratch_ = fill_;
      return &scratch_;
    }
    return value;
  }
  std::vector<std::string> calls;

 private:
  std::vector<uint8_t> fill_;
  std::vector<uint8_t> scratch_;
};

TEST(TrieCompilerTest, ListenerSeesEveryNodeChildrenFirst) {
  const struct {
    const char* name;
    KeyValues keys;
    std::vector<std::string> calls;
  } cases[] = {
      {"ab ac b",
       {{u"ab", v("01")}, {u"ac", v("02")}, {u"b", v("03")}},
       {"enter 2", "write 2 01 -1 -1", "write 2 02 -1 -1", "leave 2 @2 n2", "enter 1",
        "write 1 - -1 2", "write 1 03 -1 -1", "leave 1 @12 n2"}},
      {"abc",
       {{u"abc", v("01")}},
       {"write 2 01 2 -1", "enter 1", "write 1 - -1 2", "leave 1 @8 n1"}},
      {"a to e",
       {{u"a", v("00")}, {u"b", v("01")}, {u"c", v("02")}, {u"d", v("03")}, {u"e", v("04")}},
       {"enter 1", "write 1 00 -1 -1", "write 1 01 -1 -1", "write 1 02 -1 -1", "write 1 03 -1 -1",
        "write 1 04 -1 -1", "leave 1 @22 n5"}},
      {"no key", {}, {"enter 1", "leave 1 @2 n0"}},
  };
  for (const auto& c : cases) {
    RecordingListener listener;
    TrieCompiler compiler;
    compiler.setListener(&listener);
    for (const auto& [key, value] : c.keys) compiler.addKeyValue(key, value);
    compiler._flush();
    EXPECT_EQ(listener.calls, c.calls) << c.name;
    // Handing values back unchanged gives the same bytes as no listener.
    EXPECT_EQ(compiler.output(), compileTrie(c.keys)) << c.name;
  }
}

TEST(TrieCompilerTest, ListenerValuesOnPrefixesAreStoredAndRead) {
  // Values on transitions that end no key turn a kind-4 chain into kind 5
  // and become readable entries of their prefixes.
  RecordingListener listener(v("aa"));
  TrieCompiler compiler;
  compiler.setListener(&listener);
  for (const char16_t* key : {u"abcd", u"abce", u"b", u"c", u"d", u"e", u"f"}) {
    compiler.addKeyValue(key, v("01"));
  }
  compiler._flush();
  const std::vector<uint8_t>& trie = compiler.output();
  // Node 'abc' (d, e) at 2, then the chain 'bc' with the listener's value and its son.
  EXPECT_EQ(toHex(std::vector<uint8_t>(trie.begin() + 12, trie.begin() + 19)),
            "05 02 62 63 02 aa 0a");
  CompiledTrieInterpreter reader{BinaryReader(trie)};
  EXPECT_EQ(prefixEntries(reader, u"", false),
            (std::vector<std::string>{"a=aa", "abc=aa", "abcd=01", "abce=01", "b=01", "c=01",
                                      "d=01", "e=01", "f=01"}));
  EXPECT_EQ(prefixEntries(reader, u"", true),
            (std::vector<std::string>{"a=aa", "b=01", "c=01", "d=01", "e=01", "f=01"}));
  reader._lookup(u"ab");
  EXPECT_FALSE(reader.resultValue().hasData());
  EXPECT_EQ(reader.resultNode(), 12);
  EXPECT_EQ(reader.resultOffset(), 1u);
}

// Nodes of every size from 1 to 40 transitions, at the root and below it,
// are written as kind-1 records or balanced kind-2 trees and read back.
TEST(TrieCompilerTest, NodesOfEverySize) {
  for (int n = 1; n <= 40; ++n) {
    KeyValues keys;
    std::vector<char16_t> units;
    for (int i = 0; i < n; ++i) units.push_back(static_cast<char16_t>(0x20 + i * 1637));
    for (char16_t u : units)
      keys.push_back({std::u16string(1, u), {static_cast<uint8_t>(u & 0xff)}});
    for (char16_t u : units) {
      keys.push_back({std::u16string(u"\uffffx") + u, {static_cast<uint8_t>(u >> 8)}});
    }
    const std::vector<uint8_t> trie = compileTrie(keys);
    CompiledTrieInterpreter reader{BinaryReader(trie)};
    const uint8_t rootKind = trie[reader.rootPosition()];
    EXPECT_EQ(rootKind, n + 1 <= 4 ? quarrix::HEADER_TRIE_NODE : quarrix::HEADER_TST_NODE) << n;
    std::vector<std::string> expected;
    for (const auto& [key, value] : keys) {
      reader._lookup(key);
      ASSERT_TRUE(reader.resultValue().hasData()) << n << " " << show(key);
      EXPECT_EQ(valueBytes(reader.resultValue()), value) << n << " " << show(key);
      std::u16string absent = key;
      absent.back() = static_cast<char16_t>(absent.back() + 1);
      reader._lookup(absent);
      EXPECT_FALSE(reader.resultValue().hasData()) << n << " " << show(absent);
      expected.push_back(show(key) + "=" + toHex(value));
    }
    EXPECT_EQ(prefixEntries(reader, u"", false), expected) << n;
  }
}

}  // namespace
