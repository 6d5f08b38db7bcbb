/*
 * Compiles small tries, or writes one out byte by byte, and checks what a reader finds: single
 * keys, the entries under a prefix, a range, and the parts packed into one value. A lookup leaves
 * its outcome in the reader as a value, a node and an offset, and the next lookup replaces it, so
 * the tests read it right after the call. Walks use an iterator that stands on its first entry
 * once positioned and signals the end by an empty current key.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/trie/DecodeTrieEntry.h"
#include "searchindex/datastructure/trie/TrieTestSupport.h"

namespace {

using quarrix::BinaryReader;
using quarrix::CompiledTrieInterpreter;
using quarrix::DecodeTrieEntry;
using namespace qxtest;

const KeyValues kExample = {{u"ab", v("01")}, {u"ac", v("02")}, {u"b", v("03")}};

TEST(TrieLookupTest, ExactLookups) {
  const std::vector<uint8_t> example = compileTrie(kExample);
  const std::vector<uint8_t> abc = compileTrie({{u"abc", v("01")}});
  const std::vector<uint8_t> prefixes = compileTrie({{u"a", v("01")}, {u"ab", v("02")}});
  const struct {
    const std::vector<uint8_t>* trie;
    const char16_t* key;
    const char* value;  // nullptr: no value
    // Byte position of the record where longer keys go on, or -1. In the three tries here the
    // record below 'a' comes right after the two header bytes, hence 2. The empty key gives -1
    // too, although the trie has keys.
    int32_t node;
    // Units of a chain already matched at that node. In the trie of 'abc' the chain below 'a'
    // holds 'bc': key 'a' stops before it with 0, key 'ab' one unit into it with 1.
    uint32_t offset;
  } cases[] = {
      {&example, u"a", nullptr, 2, 0},
      {&example, u"ab", "01", -1, 0},
      {&example, u"abc", nullptr, -1, 0},
      {&example, u"c", nullptr, -1, 0},
      {&example, u"b", "03", -1, 0},
      {&example, u"", nullptr, -1, 0},
      {&example, u"aa", nullptr, -1, 0},
      {&example, u"ad", nullptr, -1, 0},
      {&abc, u"a", nullptr, 2, 0},
      {&abc, u"ab", nullptr, 2, 1},
      {&abc, u"abc", "01", -1, 0},
      {&abc, u"abd", nullptr, -1, 0},
      {&abc, u"abcd", nullptr, -1, 0},
      {&abc, u"b", nullptr, -1, 0},
      // A value and a longer key through it at once.
      {&prefixes, u"a", "01", 2, 0},
      {&prefixes, u"ab", "02", -1, 0},
  };
  for (const auto& c : cases) {
    CompiledTrieInterpreter reader{BinaryReader(*c.trie)};
    reader._lookup(c.key);
    const std::string label = toHex(*c.trie) + " key " + show(c.key);
    EXPECT_EQ(reader.resultValue().hasData(), c.value != nullptr) << label;
    if (c.value) {
      EXPECT_EQ(toHex(valueBytes(reader.resultValue())), c.value) << label;
    }
    EXPECT_EQ(reader.resultNode(), c.node) << label;
    EXPECT_EQ(reader.resultOffset(), c.offset) << label;
  }
}

TEST(TrieLookupTest, LookupFromInsideAChain) {
  const std::vector<uint8_t> trie = compileTrie({{u"abcdef", v("07")}});
  CompiledTrieInterpreter reader{BinaryReader(trie)};
  reader._lookup(u"abc");
  // The root consumes 'a' and the chain at 2 holds 'bcdef', so 'abc' stops two units into it.
  ASSERT_EQ(reader.resultNode(), 2);
  EXPECT_EQ(reader.resultOffset(), 2u);
  // Continue from (chain, 2): the chain's remaining units are 'def'.
  reader._lookup(u"de", 2, 2);
  EXPECT_EQ(reader.resultNode(), 2);
  EXPECT_EQ(reader.resultOffset(), 4u);
  reader._lookup(u"def", 2, 2);
  EXPECT_EQ(toHex(valueBytes(reader.resultValue())), "07");
  // The mismatch must also wipe the value 07 left by the lookup before it.
  reader._lookup(u"dx", 2, 2);
  EXPECT_FALSE(reader.resultValue().hasData());
  EXPECT_EQ(reader.resultNode(), -1);
  // The chain has five units, so a start offset must lie between 0 and 4; 5 is refused with an
  // exception rather than reported as a key not found.
  EXPECT_EQ(qxError([&] { reader._lookup(u"x", 2, 5); }), quarrix::errors::kInvalidPosition);
}

TEST(TrieLookupTest, PrefixIteration) {
  const KeyValues valuedPrefixes = {{u"a", v("01")}, {u"ab", v("02")}};
  const KeyValues mixed = {
      {u"a", v("01")}, {u"bc", v("02")}, {u"bd", v("03")}, {u"bde", v("04")}, {u"c", v("05")}};
  const struct {
    const char* name;
    const KeyValues* keys;
    const char16_t* prefix;
    // True steps over longer keys that start with the entry just reported: after 'bd' the walk
    // goes to 'c' and leaves out 'bde'.
    bool skip;
    std::vector<std::string> expected;
  } cases[] = {
      {"whole example", &kExample, u"", false, {"ab=01", "ac=02", "b=03"}},
      {"example under a", &kExample, u"a", false, {"ab=01", "ac=02"}},
      {"example under ab", &kExample, u"ab", false, {"ab=01"}},
      {"example nowhere", &kExample, u"ax", false, {}},
      {"example past a leaf", &kExample, u"abc", false, {}},
      {"valued prefix first", &valuedPrefixes, u"a", false, {"a=01", "ab=02"}},
      {"skip ends after a", &valuedPrefixes, u"a", true, {"a=01"}},
      // Skipping the subtree of an entry without extensions must not skip
      // the next sibling's subtree.
      {"skip walks siblings", &mixed, u"", true, {"a=01", "bc=02", "bd=03", "c=05"}},
      {"no skip", &mixed, u"", false, {"a=01", "bc=02", "bd=03", "bde=04", "c=05"}},
      {"skip under b", &mixed, u"b", true, {"bc=02", "bd=03"}},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> trie = compileTrie(*c.keys);
    CompiledTrieInterpreter reader{BinaryReader(trie)};
    EXPECT_EQ(prefixEntries(reader, c.prefix, c.skip), c.expected) << c.name;
  }

  // Iterating from inside a chain reports the chain's key.
  const std::vector<uint8_t> abc = compileTrie({{u"abc", v("01")}});
  CompiledTrieInterpreter reader{BinaryReader(abc)};
  EXPECT_EQ(prefixEntries(reader, u"ab", false), std::vector<std::string>{"abc=01"});

  // One iterator object is re-positioned for every prefix.
  const std::vector<uint8_t> example = compileTrie(kExample);
  CompiledTrieInterpreter ex{BinaryReader(example)};
  auto it = ex.iterator();
  EXPECT_EQ(show(it->currentKey()), "ab");
  // The second round starts from an iterator that has already been run to its end, so leftovers
  // from an earlier walk would show up here.
  for (int round = 0; round < 2; ++round) {
    ex.iteratorAdvanced(*it, u"b");
    EXPECT_EQ(drain(*it, [&] { it->_computeNext(false); }), std::vector<std::string>{"b=03"});
    ex.iteratorAdvanced(*it, u"zz");
    EXPECT_TRUE(it->currentKey().empty());
    ex.iteratorAdvanced(*it, u"a");
    EXPECT_EQ(drain(*it, [&] { it->_computeNext(true); }),
              (std::vector<std::string>{"ab=01", "ac=02"}));
  }
}

TEST(TrieLookupTest, VersionZeroTrieHasNoKeyCount) {
  // Marker, version 0, root kind 1 with 'a' -> 01, 6-byte root position only.
  const std::vector<uint8_t> trie = hexBytes("65 00 | 01 01 61 02 01 00 | 82 80 80 80 80 80");
  CompiledTrieInterpreter reader{BinaryReader(trie)};
  EXPECT_EQ(reader.formatVersion(), 0u);
  // One key is stored, so a count of 0 from this version does not mean an empty trie.
  EXPECT_EQ(reader.nbKeys(), 0u);
  // Each trailer byte carries seven bits with the high bit set: 82 followed by 80s is 2, the byte
  // right after marker and version.
  EXPECT_EQ(reader.rootPosition(), 2u);
  reader._lookup(u"a");
  EXPECT_EQ(toHex(valueBytes(reader.resultValue())), "01");
}

TEST(TrieLookupTest, TrieInsideALargerBuffer) {
  // Positions count from the trie's first byte, wherever it sits.
  std::vector<uint8_t> file = hexBytes("aa bb cc");
  const std::vector<uint8_t> trie = compileTrie(kExample);
  file.insert(file.end(), trie.begin(), trie.end());
  file.push_back(0xdd);
  // The last argument is the end of the slice, not its length, which keeps out the 0xdd byte. The
  // trailer is found from the end, so one byte too many would shift it.
  const BinaryReader slice(file.data(), 3, static_cast<uint32_t>(3 + trie.size()));
  CompiledTrieInterpreter reader(slice);
  EXPECT_EQ(reader.rootPosition(), 12u);
  EXPECT_EQ(prefixEntries(reader, u"", false),
            (std::vector<std::string>{"ab=01", "ac=02", "b=03"}));
  EXPECT_EQ(rangeEntries(reader, u"ac", u"b"), (std::vector<std::string>{"ac=02", "b=03"}));
}

TEST(TrieLookupTest, DecodeTrieEntrySplitsValues) {
  const struct {
    const char* value;                 // nullptr: a reader without data
    // Each part is stored as its length plus one, then its bytes: 02 aa is one byte, 01 an empty
    // part, 00 an absent one. Parts missing at the end count as absent.
    std::vector<std::string> entries;  // "-" for an absent entry
    const char* error;
  } cases[] = {
      {nullptr, {"-", "-", "-", "-"}, nullptr},
      {"", {"-", "-", "-", "-"}, nullptr},
      {"02 aa", {"aa", "-", "-", "-"}, nullptr},
      {"02 aa 00 03 bb cc", {"aa", "-", "bb cc", "-"}, nullptr},
      {"01 01 01 01", {"", "", "", ""}, nullptr},
      {"02 01 02 02 02 03 02 04 02 05", {"01", "02", "03", "04"}, nullptr},  // a fifth is ignored
      {"03 aa", {}, quarrix::errors::kUnableToFetchBuffer},
      {"02 aa ff", {}, quarrix::errors::kEndOfStream},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = c.value ? hexBytes(c.value) : std::vector<uint8_t>();
    const BinaryReader value = c.value ? BinaryReader(bytes) : BinaryReader();
    const std::string label = c.value ? c.value : "(none)";
    if (c.error) {
      // Decoding happens in the constructor, so it is what throws. 03 asks for two bytes where one
      // is left; ff starts a length that needs a further byte.
      EXPECT_EQ(qxError([&] { DecodeTrieEntry entry(value); }), c.error) << label;
      continue;
    }
    DecodeTrieEntry entry(value);
    for (int i = 0; i < DecodeTrieEntry::kMaxEntries; ++i) {
      const BinaryReader& e = entry.entry(i);
      EXPECT_EQ(e.hasData() ? toHex(valueBytes(e)) : "-", c.entries[i]) << label << " entry " << i;
    }
  }
}

}  // namespace
