// In-memory lists, list writers and readers, and the mergers.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/datastructure/index/IndexTestSupport.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedList.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedListsMerger.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedList.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedListsMerger.h"
#include "searchindex/support/QuarrixTestBytes.h"

namespace {

using namespace qxtest;
using quarrix::BinaryReader;
using quarrix::CptInvertedList;
using quarrix::CptInvertedListReader;
using quarrix::CptInvertedListsMerger;
using quarrix::CptInvertedListWriter;
using quarrix::kNoPosition;
using quarrix::Posting;
using quarrix::StdInvertedList;
using quarrix::StdInvertedListReader;
using quarrix::StdInvertedListsMerger;
using quarrix::StdInvertedListWriter;
namespace errors = quarrix::errors;

// Copies the stored spans into vectors, one per posting, so that a whole list compares with a
// literal. The values are the stored differences, not absolute positions.
std::vector<std::vector<uint32_t>> positionsOf(const StdInvertedList& list) {
  std::vector<std::vector<uint32_t>> out;
  for (const auto& p : list.postings()) {
    auto span = list.positionsOf(p);
    out.emplace_back(span.begin(), span.end());
  }
  return out;
}

// Positions 3 and 9 of document 5 are kept as 3 and 9 - 3 = 6, and the repeated {5, 3} adds
// nothing. Going back, in position or in document, raises an error and leaves no posting behind:
// after both refusals and document 7 the list holds two. Differences start again from zero with
// each new document, so position 1 of document 7 stays 1.
TEST(StdInvertedListTest, KeepsOrderedDistinctPositionsAsDifferences) {
  StdInvertedList list(true);
  list.add({5, 3});
  list.add({5, 3});
  list.add({5, 9});
  EXPECT_EQ(positionsOf(list), (std::vector<std::vector<uint32_t>>{{3, 6}}));
  EXPECT_EQ(qxError([&] { list.add({5, 2}); }), errors::kInvalidPositionOrder);
  EXPECT_EQ(qxError([&] { list.add({4, 0}); }), errors::kInvalidDidOrder);
  list.add({7, 1});
  ASSERT_EQ(list.postings().size(), 2u);
  EXPECT_EQ(positionsOf(list)[1], (std::vector<uint32_t>{1}));
}

// A difference must fit in 16 bits. For document 5, 70000 - 10 = 69990 is too large, so only 10
// stays. Document 6 loses its sole position but keeps its posting, so the document itself can
// still be found.
TEST(StdInvertedListTest, DropsPositionsTooFarApart) {
  StdInvertedList list(true);
  list.add({5, 10});
  list.add({5, 70000});
  list.add({6, 70000});  // a first position that does not fit is not kept
  list.add({7, 65535});  // the largest that does
  EXPECT_EQ(positionsOf(list), (std::vector<std::vector<uint32_t>>{{10}, {}, {65535}}));
}

TEST(StdInvertedListTest, ListWithoutPositionsHoldsEachDocumentOnce) {
  StdInvertedList tags(false);
  tags.add({2, kNoPosition});
  tags.add({2, kNoPosition});
  // A real position is accepted here but not stored, since the list was made without positions.
  tags.add({3, 4});
  EXPECT_EQ(tags.postings().size(), 2u);
  EXPECT_EQ(positionsOf(tags), (std::vector<std::vector<uint32_t>>{{}, {}}));
}

TEST(CptInvertedListTest, MergesBitsOfOneDocument) {
  CptInvertedList list(true);
  list.add(0, 0x01);
  list.add(0, 0x08);
  // No bit set still makes a posting; the document must not vanish because its bits are zero.
  list.add(7, 0x00);
  ASSERT_EQ(list.postings().size(), 2u);
  EXPECT_EQ(list.postings()[0].bits, 0x09);
  EXPECT_EQ(qxError([&] { list.add(6, 1); }), errors::kInvalidDidOrder);
}

// A standard posting is the id as a difference from the previous one, then a position block. The
// block starts with its length in bytes from version 10 on, and with the number of positions in
// version 9: {0, 200} takes three bytes, hence 03 against 02. In a two-byte number the first byte
// has its high bit set and carries the low seven bits inverted: 200 has low bits 0x48, stored as
// b7, then 01 for 128. A compact list opens with a flag byte telling whether a bit byte follows
// each id, so even an empty one has a byte.
TEST(InvertedListWriterTest, GoldenBytes) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* hex;
  } cases[] = {
      {"standard, version 11", stdList({{3, {0, 200}}}, true, 11), "03 03 00 b7 01"},
      {"standard, version 10", stdList({{3, {0, 200}}}, true, 10), "03 03 00 b7 01"},
      {"standard, version 9", stdList({{3, {0, 200}}}, true, 9), "03 02 00 b7 01"},
      {"standard, differences above 65535 cut", stdList({{3, {3, 70000, 70001}}}), "03 01 03"},
      {"standard, first position too large", stdList({{3, {70000}}}), "03 00"},
      {"standard, no positions", stdList({{3, {1}}, {10, {2}}}, false), "03 07"},
      {"standard, delta ids", stdList({{128, {}}, {300, {}}}), "ff 01 00 d3 01 00"},
      {"compact", cptList({{0, 0x09}, {7, 0x00}}), "01 00 09 07 00"},
      {"compact without bits", cptList({{0, 0x09}, {7, 0x01}}, false), "00 00 07"},
      {"empty compact", cptList({}), "01"},
  };
  for (const auto& c : cases) EXPECT_EQ(toHex(c.bytes), c.hex) << c.name;

  CptInvertedListWriter w(true);
  // Positions 0 and 2 set bits 0 and 2, giving 05; position 9 has no bit in the byte and leaves no
  // trace.
  const uint32_t positions[] = {0, 2, 9};
  w.addDID(4, positions, 3);
  EXPECT_EQ(toHex(w.data()), "01 04 05");
  // A reset must bring back the flag byte and restart the id differences, or the next list would
  // be unreadable by itself.
  w.reset();
  w.addDID(1, 0x80);
  EXPECT_EQ(toHex(w.data()), "01 01 80");
}

// Ids must rise strictly, so the same id again is refused just like a lower one.
TEST(InvertedListWriterTest, RefusesDocumentsNotAbovePrevious) {
  StdInvertedListWriter s(true, 11);
  s.addDID(4, nullptr, 0);
  EXPECT_EQ(qxError([&] { s.addDID(4, nullptr, 0); }), errors::kInvalidWriterDid);
  CptInvertedListWriter c(true);
  c.addDID(4, 0);
  EXPECT_EQ(qxError([&] { c.addDID(3, 0); }), errors::kInvalidWriterDid);
  // After a reset the next list may start anywhere.
  s.reset();
  // Document 0 is valid as the first of a list, so the check cannot simply demand an id above
  // zero.
  s.addDID(0, nullptr, 0);
  EXPECT_EQ(toHex(s.data()), "00 00");
}

TEST(StdInvertedListReaderTest, ReadsAndSeeksGoldenList) {
  const auto bytes = hexBytes("03 03 00 b7 01");
  StdInvertedListReader r(BinaryReader(bytes), StdInvertedListReader::kLengthPrefixed);
  ASSERT_FALSE(r.atEnd());
  EXPECT_EQ(r.next(), 3u);
  EXPECT_EQ(absolute(r.positions()), (std::vector<uint32_t>{0, 200}));
  EXPECT_TRUE(r.atEnd());

  // A standard seek lands on the first posting at or above the target and makes it current, so
  // getDID and positions work without a call to next. It returns false when no such posting is
  // left.
  StdInvertedListReader s(BinaryReader(bytes), StdInvertedListReader::kLengthPrefixed);
  EXPECT_TRUE(s.seek(3));
  EXPECT_EQ(s.getDID(), 3u);
  EXPECT_EQ(absolute(s.positions()), (std::vector<uint32_t>{0, 200}));
  EXPECT_FALSE(s.seek(4));
  EXPECT_TRUE(s.atEnd());

  // The same posting in the version 9 form, where 02 counts positions instead of bytes.
  const auto v9 = hexBytes("03 02 00 b7 01");
  EXPECT_EQ(readStd(BinaryReader(v9), true, 9), (std::vector<StdDoc>{{3, {0, 200}}}));
}

// To reach document 9, seek(5) must step over the position blocks of 1 and 4. The modes need
// different ways to do so: a byte length can be jumped, a count means passing each number, and a
// plain list has no blocks. The differences 2, 1 and 897 of document 9 take four bytes, so length
// and count differ there, and a mix-up would throw off the ids behind it.
TEST(StdInvertedListReaderTest, SeekSkipsPositionBlocksInEveryMode) {
  const std::vector<StdDoc> docs = {{1, {0, 5}}, {4, {7}}, {9, {2, 3, 900}}, {20, {}}, {21, {8}}};
  for (uint32_t version : {9u, 11u}) {
    for (bool withPositions : {true, false}) {
      const auto bytes = stdList(docs, withPositions, version);
      const auto mode = StdInvertedListReader::positionMode(version, withPositions);
      StdInvertedListReader r(BinaryReader(bytes), mode);
      const std::string where =
          "version " + std::to_string(version) + (withPositions ? " positions" : " plain");
      ASSERT_TRUE(r.seek(5)) << where;
      EXPECT_EQ(r.getDID(), 9u) << where;
      EXPECT_EQ(absolute(r.positions()),
                withPositions ? std::vector<uint32_t>({2, 3, 900}) : std::vector<uint32_t>())
          << where;
      EXPECT_TRUE(r.seek(9)) << where;  // already there
      EXPECT_EQ(r.getDID(), 9u) << where;
      // The way to 21 passes document 20, whose block is empty.
      EXPECT_TRUE(r.seek(21)) << where;
      EXPECT_EQ(r.getDID(), 21u) << where;
      // Document 21 is still current here: atEnd means that nothing is left to read after it.
      EXPECT_TRUE(r.atEnd()) << where;
    }
  }
}

TEST(CptInvertedListReaderTest, ReadsAndSeeksGoldenList) {
  const auto bytes = hexBytes("01 00 09 07 00");
  EXPECT_EQ(readCpt(BinaryReader(bytes)), (std::vector<CptDoc>{{0, 0x09}, {7, 0x00}}));

  CptInvertedListReader r{BinaryReader(bytes)};
  // Unlike the standard reader, a compact seek only moves up to the posting; next must still be
  // called to take it.
  r.seek(5);
  ASSERT_FALSE(r.exhausted());
  EXPECT_EQ(r.next(), 7u);
  EXPECT_TRUE(r.exhausted());

  CptInvertedListReader s{BinaryReader(bytes)};
  s.seek(0);  // the first posting is at the target: nothing is consumed
  EXPECT_EQ(s.next(), 0u);
  s.seek(8);
  EXPECT_TRUE(s.exhausted());

  // With flag 00 there are no bit bytes: the ids are 2 and 2 + 3 = 5, and the bits read as 0.
  const auto plain = hexBytes("00 02 03");
  EXPECT_EQ(readCpt(BinaryReader(plain)), (std::vector<CptDoc>{{2, 0}, {5, 0}}));
}

// A difference of 0 repeats a document and is refused on reading as on writing. In the wrapping
// case each step is at least 0xF0000000, so the second sum passes 32 bits and ends up below the
// first id. A block length is checked against the bytes left, while a version 9 count shows its
// damage when the numbers run out.
TEST(InvertedListReaderTest, DamagedListsRaiseTheEngineException) {
  const struct {
    const char* name;
    const char* hex;
    bool compact;
    uint32_t version;
    const char* error;
  } cases[] = {
      {"repeated document", "03 00 00 00", false, 11, errors::kInvalidWriterDid},
      {"document id wraps", "fe ff ff ff 0f 00 ff ff ff ff 0f 00", false, 11,
       errors::kInvalidWriterDid},
      {"block longer than list", "03 05 00 01", false, 11, errors::kInvalidPosition},
      {"count larger than list", "03 09 00", false, 9, errors::kEndOfStream},
      {"varint cut inside block", "03 01 ff", false, 11, errors::kEndOfStream},
      {"compact repeated document", "01 03 00 00 00", true, 11, errors::kInvalidWriterDid},
      {"compact bit byte missing", "01 03", true, 11, errors::kEndOfBufferByte},
      {"compact list without flag", "", true, 11, errors::kEndOfBufferByte},
  };
  for (const auto& c : cases) {
    const auto bytes = hexBytes(c.hex);
    // The whole list is read inside the call, because the damage may show up at the start or at a
    // later posting.
    const std::string error = qxError([&] {
      if (c.compact) {
        readCpt(BinaryReader(bytes));
      } else {
        readStd(BinaryReader(bytes), true, c.version);
      }
    });
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(InvertedListReaderTest, EveryTruncatedListReadsAPrefixOrFailsCleanly) {
  const std::vector<StdDoc> docs = {{1, {0, 5}}, {300, {7, 70}}, {100000, {2, 3, 900}}};
  std::vector<CptDoc> cdocs;
  for (const StdDoc& d : docs) cdocs.push_back({d.did, 0x21});
  for (uint32_t version : {9u, 11u}) {
    const auto full = stdList(docs, true, version);
    for (std::size_t n = 0; n < full.size(); ++n) {
      const std::vector<uint8_t> cut(full.begin(), full.begin() + n);
      std::vector<StdDoc> got;
      try {
        got = readStd(BinaryReader(cut), true, version);
      } catch (const quarrix::Exception&) {
        // Raising the engine's exception is a fine outcome for a cut list; another exception type
        // would escape and fail the test.
        continue;
      }
      ASSERT_LE(got.size(), docs.size());
      // A cut inside a position block may still read as a shorter block.
      for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], docs[i]) << n;
    }
  }
  const auto full = cptList(cdocs);
  for (std::size_t n = 0; n < full.size(); ++n) {
    const std::vector<uint8_t> cut(full.begin(), full.begin() + n);
    std::vector<CptDoc> got;
    try {
      got = readCpt(BinaryReader(cut));
    } catch (const quarrix::Exception&) {
      continue;
    }
    // A compact posting has no inner block to shorten, so here the last posting read must match
    // too.
    EXPECT_EQ(got, std::vector<CptDoc>(cdocs.begin(), cdocs.begin() + got.size())) << n;
  }
}

// The (document, list id) pairs a standard merger yields.
std::vector<std::pair<uint32_t, uint32_t>> drain(StdInvertedListsMerger& m) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (;;) {
    // Gives the readers of the previous round back before the next smallest document is fetched;
    // the first round has none to give back. fetchCurrent then gathers all readers standing on
    // that document, and returns false once the lists are used up.
    m.pushFetched();
    if (!m.fetchCurrent()) break;
    for (const auto& e : m.fetched()) out.emplace_back(e.it->getDID(), e.id);
  }
  return out;
}

TEST(InvertedListsMergerTest, StandardYieldsEveryPostingInDocumentOrder) {
  const auto a = stdList({{1, {0}}, {4, {1}}});
  const auto b = stdList({{4, {2}}, {9, {3}}});
  // A standard list has no flag byte, so zero bytes are a valid empty list, whereas a compact
  // reader raises an error on them.
  const std::vector<uint8_t> empty;
  const auto mode = StdInvertedListReader::kLengthPrefixed;
  StdInvertedListReader ra(BinaryReader(a), mode), rb(BinaryReader(b), mode);
  StdInvertedListReader re(BinaryReader(empty), mode);
  StdInvertedListsMerger m;
  m.add(ra);
  m.add(re);  // takes list id 1 and yields nothing
  m.add(rb);
  EXPECT_EQ(m.nbLists(), 3u);
  // Ids follow the order of the add calls, so the third list is 2 even though the second yields
  // nothing. Document 4 comes once per list that holds it.
  EXPECT_EQ(drain(m), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {4, 0}, {4, 2}, {9, 2}}));
  EXPECT_FALSE(m.hasMore());
}

TEST(InvertedListsMergerTest, StandardSeekMovesOnlyTheReadersBelowTheTarget) {
  const auto a = stdList({{1, {}}, {4, {}}, {12, {}}});
  const auto b = stdList({{4, {}}, {9, {}}});
  const auto mode = StdInvertedListReader::kLengthPrefixed;
  StdInvertedListReader ra(BinaryReader(a), mode), rb(BinaryReader(b), mode);
  StdInvertedListsMerger m;
  m.add(ra);
  m.add(rb);
  ASSERT_TRUE(m.fetchCurrent());
  EXPECT_EQ(m.fetched().front().it->getDID(), 1u);
  m.seek(5);  // the fetched reader on 1 and the one on 4 both move
  // No pushFetched is needed after a seek. List 0 now stands on 12 and list 1 on 9, so only list 1
  // is fetched.
  ASSERT_TRUE(m.fetchCurrent());
  ASSERT_EQ(m.fetched().size(), 1u);
  EXPECT_EQ(m.fetched()[0].it->getDID(), 9u);
  EXPECT_EQ(m.fetched()[0].id, 1u);
  m.seek(13);
  EXPECT_FALSE(m.fetchCurrent());
}

// The compact merger hands out one posting per call to next, so document 4 comes twice, the lower
// list id first. nextDIDValid must be asked before each next.
TEST(InvertedListsMergerTest, CompactYieldsPairsWithLazySeek) {
  const auto a = cptList({{1, 1}, {4, 2}});
  const auto b = cptList({{4, 4}, {9, 8}});
  CptInvertedListReader ra{BinaryReader(a)}, rb{BinaryReader(b)};
  CptInvertedListsMerger m;
  m.add(ra);
  m.add(rb);
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  while (m.nextDIDValid()) {
    m.next();
    seen.emplace_back(m.current().did, m.current().listId);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {4, 0}, {4, 1}, {9, 1}}));

  CptInvertedListReader sa{BinaryReader(a)}, sb{BinaryReader(b)};
  CptInvertedListsMerger s;
  s.add(sa);
  s.add(sb);
  // The two calls take document 1 and then document 4 of list 0, which the bits value 2 confirms.
  s.next();
  s.next();
  EXPECT_EQ(s.current().did, 4u);
  EXPECT_EQ(s.current().bits, 2);
  s.seek(5);  // before the second 4 is taken
  ASSERT_TRUE(s.nextDIDValid());
  // The 4 still waiting in list 1 lies below the target and is skipped; list 0 has nothing left.
  s.next();
  EXPECT_EQ(s.current().did, 9u);
  EXPECT_EQ(s.current().bits, 8);
  EXPECT_FALSE(s.nextDIDValid());
}

}  // namespace
