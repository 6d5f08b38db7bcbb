#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/index/stdLists/StdInvertedListWriter.h"
#include "searchindex/datastructure/trie/TrieCompiler.h"
#include "searchindex/search/CompiledIndexInterpreter.h"
#include "searchindex/search/SearchTestSupport.h"
#include "searchindex/unicode/CharApproximationIterator.h"
#include "searchindex/utils/BinaryWriter.h"

namespace {

using quarrix::BinaryWriter;
using quarrix::InterpreterQuery;
using namespace qxtest;
using Labels = std::vector<std::string>;

// A standard list of documents at position 0.
std::vector<uint8_t> list(const std::vector<uint32_t>& dids, uint32_t version, bool positions) {
  quarrix::StdInvertedListWriter w(positions, version);
  const uint32_t zero = 0;
  for (uint32_t d : dids) w.addDID(d, &zero, positions ? 1 : 0);
  return w.data();
}

std::vector<uint8_t> buffered(const std::vector<uint8_t>& bytes) {
  BinaryWriter w;
  w.writeBuff(bytes);
  return w.release();
}

std::vector<uint8_t> trie(std::vector<std::pair<std::u16string, std::vector<uint8_t>>> entries) {
  std::sort(entries.begin(), entries.end());
  quarrix::TrieCompiler c;
  for (const auto& [key, value] : entries) c.addKeyValue(key, value);
  c._flush();
  return c.output();
}

// An index of format 6 or 7, which the compiler no longer writes, with
// standard lists: document 0 "louvre museum", document 1 "louvre"; the exact
// list of "louvre" sits under ".louvre", in the word trie (6) or in the
// exact-and-tag trie (7). Version 6 carries the geographic byte 0.
std::vector<uint8_t> olderIndex(uint32_t version) {
  BinaryWriter w;
  w.writeVarint(120);
  w.writeVarint(version);
  w.writeVarint(20);  // suggest count
  w.writeVarint(2);   // documents
  w.writeVarint(0);   // class version
  w.writeByte(1);     // standard lists
  w.writeByte(0);     // no geographic trie
  BinaryWriter records;
  std::vector<uint32_t> offsets;
  for (const std::string label : {"louvre museum", "louvre"}) {
    offsets.push_back(static_cast<uint32_t>(records.size()));
    records.writeStr(u"");
    records.writeBuff(std::vector<uint8_t>(label.begin(), label.end()));
  }
  for (uint32_t o : offsets) w.writeNBytes(o, 4);
  w.writeBuff(records.data());
  std::vector<std::pair<std::u16string, std::vector<uint8_t>>> words = {
      {u"louvre", buffered(list({0, 1}, version, true))},
      {u"museum", buffered(list({0}, version, true))},
  };
  const auto exact = buffered(list({1}, version, true));
  if (version < 7) words.push_back({u".louvre", exact});
  w.writeBuff(trie(words));
  w.writeBuff(trie({{u"uid:a", {0}}, {u"uid:b", {1}}}));
  if (version >= 7) w.writeBuff(trie({{u".louvre", exact}}));
  return w.release();
}

TEST(OlderFormatsTest, ExactListsOfVersions6And7) {
  for (uint32_t version : {6u, 7u}) {
    const auto bytes = olderIndex(version);
    quarrix::CompiledIndexInterpreter index{quarrix::BinaryReader(bytes)};
    EXPECT_FALSE(index.compactLists());
    index.setSearchPrefixOnAllWords(true);
    InterpreterQuery q;
    q.setQueryText(u"louvre");
    const auto& result = index.search(q, 10, 0, 0);
    ASSERT_EQ(labels(result.hits), (Labels{"louvre", "louvre museum"})) << version;
    EXPECT_EQ(result.hits[0]->nbExactWords, 1u);
    // Marker keys are no dictionary words: "xlouvre" is one substitution
    // from ".louvre" but matches "louvre" (one deletion) only.
    index.setSearchPrefixOnAllWords(false);
    InterpreterQuery typo;
    typo.setQueryText(u"xlouvre");
    const auto& typoResult = index.search(typo, 10, 0, 0);
    ASSERT_EQ(typoResult.hits.size(), 2u) << version;
    for (const quarrix::InterpreterHit* h : typoResult.hits) {
      EXPECT_EQ(matched(*h), Labels{"louvre~11"}) << version;
    }

    // Version 6 without a geographic trie: a geographic query finds nothing.
    InterpreterQuery geo;
    geo.setQueryText(u"louvre");
    geo.geoloc.setAroundLatLng(48.86f, 2.33f, 1000);
    EXPECT_FALSE(index.hasGeo());
    EXPECT_EQ(index.search(geo, 10, 0, 0).nbTotalHits, 0u);
    // Tags need version 8.
    InterpreterQuery tagged;
    tagged.setQueryText(u"louvre");
    tagged.addTagFilter(u"s2");
    EXPECT_EQ(index.search(tagged, 10, 0, 0).nbTotalHits, 0u);
  }
}

TEST(OlderFormatsTest, CompactListsBeforeVersion5) {
  TestIndex old({entry("first")}, {.compact = true, .formatVersion = 2});
  EXPECT_TRUE(old.interpreter->compactLists());
  EXPECT_EQ(old.searchLabels("first"), Labels{"first"});
}

TEST(VariantsTest, OneCharacterWordsFindTheirCjkVariants) {
  // 国 (simplified) and 國 (traditional) are variants of distance 1.
  quarrix::CharApproximationIterator it(u'国');
  ASSERT_TRUE(it.hasNext());
  it.next();
  ASSERT_EQ(it.unit(), u'國');
  ASSERT_EQ(it.distance(), 1u);

  TestIndex index({entry("國立"), entry("国立"), entry("中")});
  const auto& result = index.search("国");
  // The character itself first, its variant after it; neither counts a typo.
  ASSERT_EQ(labels(result.hits), (Labels{"国立", "國立"}));
  EXPECT_EQ(result.hits[1]->typos, 0u);
  EXPECT_EQ(matched(*result.hits[1]), Labels{"國~1"});
  // Over compact lists variants are not looked up.
  TestIndex compact({entry("國立"), entry("国立")}, {.compact = true});
  EXPECT_EQ(compact.searchLabels("国"), Labels{"国立"});
}

}  // namespace
