/*
 * Compiles a small valid index in memory, then checks what the interpreter does with altered
 * copies: a wrong header, every shorter prefix, every byte changed, and a hand-written file whose
 * UID trie names a document that does not exist. Single refusals are compared through qxError; the
 * broader runs go through exerciseIndex, which counts engine exceptions. Truncation and byte
 * changes are tried on both standard and compact lists.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/datastructure/trie/TrieCompiler.h"
#include "searchindex/search/ExerciseIndex.h"
#include "searchindex/search/SearchTestSupport.h"
#include "searchindex/support/QuarrixTestBytes.h"
#include "searchindex/utils/BinaryWriter.h"

namespace {

using namespace qxtest;
namespace errors = quarrix::errors;

// Four entries are needed, because exerciseIndex reads documents 0 to 3 and a smaller index would
// raise even when undamaged. Tags alternate between s2 and s6, so both tag filters used there find
// documents.
std::vector<TestEntry> sampleEntries() {
  std::vector<TestEntry> entries;
  const char* names[] = {"Musée du Louvre", "Museum Island", "Paris Paris", "東京タワー"};
  for (int i = 0; i < 4; ++i) {
    TestEntry e = entry(names[i]);
    e.tags = {i % 2 ? "s6" : "s2"};
    e.latLon = std::make_pair(48.85f + 0.01f * i, 2.35f);
    entries.push_back(e);
  }
  return entries;
}

TEST(DamagedIndexTest, OpeningChecksTheHeader) {
  const auto good = compileIndex(sampleEntries());
  std::vector<uint8_t> notIndex = good;
  // The magic number 120 is 0x78, so 0x77 is a near miss that still fits one byte and leaves the
  // version at byte 1.
  notIndex[0] = 0x77;
  EXPECT_EQ(qxError([&] { quarrix::CompiledIndexInterpreter{quarrix::BinaryReader(notIndex)}; }),
            errors::kNotAnIndex);
  std::vector<uint8_t> newer = good;
  newer[1] = 12;
  EXPECT_EQ(qxError([&] { quarrix::CompiledIndexInterpreter{quarrix::BinaryReader(newer)}; }),
            errors::kIndexVersion);
}

TEST(DamagedIndexTest, EveryTruncatedPrefixIsRefused) {
  for (bool compact : {false, true}) {
    const auto good = compileIndex(sampleEntries(), {.compact = compact});
    for (std::size_t n = 0; n < good.size(); ++n) {
      const std::vector<uint8_t> prefix(good.begin(), good.begin() + n);
      EXPECT_NE(qxError([&] { quarrix::CompiledIndexInterpreter{quarrix::BinaryReader(prefix)}; }),
                "<no exception>")
          << n << " of " << good.size();
    }
    // The complete file must raise nothing, or the refusals above could come from a bad sample and
    // not from the cut.
    EXPECT_EQ(exerciseIndex(good), 0);
  }
}

TEST(DamagedIndexTest, DamagedBytesRaiseTheEngineExceptionOrGiveResults) {
  // Every byte changed in turn: the operations either answer or raise the
  // engine exception, which the caller turns into "no result".
  for (bool compact : {false, true}) {
    const auto good = compileIndex(sampleEntries(), {.compact = compact});
    int raised = 0;
    for (std::size_t i = 0; i < good.size(); ++i) {
      for (uint8_t change : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        std::vector<uint8_t> bytes = good;
        // XOR with a non-zero value changes the byte whatever it held: 0x01 flips the lowest bit,
        // 0x80 the highest, 0xFF all eight.
        bytes[i] ^= change;
        raised += exerciseIndex(bytes);
      }
    }
    // Only a lower bound is checked, since many changes merely alter an answer. An exception of
    // another type is not counted: it escapes exerciseIndex and fails the test.
    EXPECT_GT(raised, 0);
  }
}

TEST(DamagedIndexTest, DocumentNumbersFromTheFileAreChecked) {
  // A file whose UID trie sends "uid:1" to document 5 of 1.
  quarrix::BinaryWriter w;
  w.writeVarint(120);  // magic
  w.writeVarint(11);   // version
  w.writeVarint(20);   // suggest count
  w.writeVarint(1);    // documents
  w.writeVarint(0);    // class version
  w.writeByte(1);      // standard lists
  w.writeByte(0);      // no geographic trie
  w.writeByte(4);      // offset width
  // Offset of the only record, in the four bytes announced by the width just written.
  w.writeNBytes(0, 4);
  w.writeBuff(hexBytes("00 01"));  // one record: empty name, empty user data
  auto trie = [](const std::u16string& key, const std::vector<uint8_t>& value) {
    quarrix::TrieCompiler c;
    if (!key.empty()) c.addKeyValue(key, value);
    c._flush();
    return c.output();
  };
  w.writeBuff(trie(u"", {}));           // word trie
  w.writeBuff(trie(u"uid:1", {0x05}));  // UID trie: document 5
  w.writeBuff(trie(u"", {}));           // exact-and-tag trie
  const std::vector<uint8_t> bytes = w.release();
  // Opening succeeds despite the bad number: it is refused only when a lookup reaches it, as the
  // checks below show.
  quarrix::CompiledIndexInterpreter index{quarrix::BinaryReader(bytes)};
  EXPECT_TRUE(index.getEntry(0).hasData());
  EXPECT_EQ(qxError([&] { index.getEntryByUID(u"1"); }), errors::kInvalidDocumentId);
  EXPECT_FALSE(index.getEntryByUID(u"2").hasData());
}

}  // namespace
