/*
 * Checks the byte layout of the index header and how it reads back, for format versions 0 to 11. A
 * sample header is written per version, compared as hex, then read again to see which fields an
 * older version leaves at their defaults. Handwritten bytes cover odd flag values, other offset
 * widths, wrong leading bytes, unknown versions and cut input; there qxError gives the raised
 * error as text to compare.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/datastructure/index/IndexHeader.h"
#include "searchindex/support/QuarrixTestBytes.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/BinaryWriter.h"

namespace {

using quarrix::BinaryReader;
using quarrix::BinaryWriter;
using quarrix::IndexHeader;
namespace errors = quarrix::errors;
using namespace qxtest;

IndexHeader sample(uint32_t version) {
  IndexHeader h;
  h.formatVersion = version;
  h.suggestNbResults = 20;
  h.nbDocs = 3;
  h.classVersion = 7;
  h.compactLists = false;
  h.hasGeo = true;
  h.offsetWidth = 4;
  return h;
}

// Read from the last row up, the layout grows: version 0 holds 78, the version and the document
// count; version 1 puts the suggest count (0x14 = 20) before that count; 2 adds the class version,
// 5 the list kind, 6 the geo flag and 9 the offset width. The kind byte is the inverse of the
// field: compactLists false is written as 01.
TEST(IndexHeaderTest, GoldenBytesByVersion) {
  const struct {
    uint32_t version;
    const char* hex;
  } cases[] = {
      {11, "78 0b 14 03 07 01 01 04"},
      {10, "78 0a 14 03 07 01 01 04"},
      {9, "78 09 14 03 07 01 01 04"},
      {8, "78 08 14 03 07 01 01"},
      {6, "78 06 14 03 07 01 01"},
      {5, "78 05 14 03 07 01"},
      {4, "78 04 14 03 07"},
      {2, "78 02 14 03 07"},
      {1, "78 01 14 03"},
      {0, "78 00 03"},
  };
  for (const auto& c : cases) {
    BinaryWriter w;
    sample(c.version).write(w);
    EXPECT_EQ(toHex(w.data()), c.hex) << "version " << c.version;
  }
  IndexHeader compact = sample(11);
  compact.compactLists = true;
  compact.hasGeo = false;
  BinaryWriter w;
  compact.write(w);
  EXPECT_EQ(toHex(w.data()), "78 0b 14 03 07 00 00 04");
}

TEST(IndexHeaderTest, ReadTakesDefaultsForFieldsAVersionLacks) {
  for (uint32_t version = 0; version <= 11; ++version) {
    BinaryWriter w;
    sample(version).write(w);
    w.writeByte(0x5a);  // the first byte after the header
    BinaryReader r(w.data());
    const IndexHeader h = IndexHeader::read(r);
    EXPECT_EQ(r.readByte(), 0x5a) << "version " << version;
    EXPECT_EQ(h.formatVersion, version);
    EXPECT_EQ(h.nbDocs, 3u);
    EXPECT_EQ(h.suggestNbResults, version >= 1 ? 20u : 0u) << version;
    EXPECT_EQ(h.classVersion, version >= 2 ? 7u : 0u) << version;
    // Without a kind byte the lists count as compact, although the sample was written with
    // compactLists false.
    EXPECT_EQ(h.compactLists, version < 5) << version;
    EXPECT_EQ(h.hasGeo, version >= 6) << version;
    EXPECT_EQ(h.offsetWidth, 4u);
    // From version 1 on, 3 documents of 4 bytes each give 12; version 0 reports no table.
    EXPECT_EQ(h.offsetsTableBytes(), version >= 1 ? 12u : 0u) << version;
  }
}

TEST(IndexHeaderTest, FlagBytesAndWidth) {
  const struct {
    const char* hex;
    bool compact;
    bool geo;
    uint32_t width;
  } cases[] = {
      {"78 0b 14 00 00 00 00 04", true, false, 4},
      {"78 0b 14 00 00 02 02 04", false, false, 4},  // any non-zero kind is standard; geo only 1
      {"78 09 14 00 00 01 01 02", false, true, 2},
      {"78 0b 14 00 00 01 01 08", false, true, 8},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = hexBytes(c.hex);
    BinaryReader r(bytes);
    const IndexHeader h = IndexHeader::read(r);
    EXPECT_EQ(h.compactLists, c.compact) << c.hex;
    EXPECT_EQ(h.hasGeo, c.geo) << c.hex;
    EXPECT_EQ(h.offsetWidth, c.width) << c.hex;
  }
  // A damaged count cannot wrap the table size.
  IndexHeader big;
  big.nbDocs = 0xFFFFFFFFu;
  big.offsetWidth = 8;
  EXPECT_EQ(big.offsetsTableBytes(), 0xFFFFFFFFull * 8);
}

// The error shows how a field is read. A number cut short, such as 94 with its high bit set and
// nothing after it, gives kEndOfStream; a missing flag or width byte gives kEndOfBufferByte.
TEST(IndexHeaderTest, DamagedHeadersAreRefused) {
  const struct {
    const char* hex;
    const char* error;
  } cases[] = {
      {"77 0b 14 03 07 01 01 04", errors::kNotAnIndex},
      {"ff 00", errors::kNotAnIndex},
      {"78 0c", errors::kIndexVersion},  // refused before anything else is read
      {"78 ff 01 14 03", errors::kIndexVersion},
      {"78 0b 14 03 07 01 01 09", errors::kInvalidBinaryFile},
      {"", errors::kEndOfStream},
      {"78", errors::kEndOfStream},
      {"78 0b 14 03 07", errors::kEndOfBufferByte},
      {"78 0b 14 03 07 01 01", errors::kEndOfBufferByte},
      {"78 0b 94", errors::kEndOfStream},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = hexBytes(c.hex);
    BinaryReader r(bytes);
    EXPECT_EQ(qxError([&] { IndexHeader::read(r); }), c.error) << c.hex;
  }
  // Every truncation of a good header fails.
  BinaryWriter w;
  sample(11).write(w);
  for (std::size_t n = 0; n < w.size(); ++n) {
    const std::vector<uint8_t> cut(w.data().begin(), w.data().begin() + n);
    BinaryReader r(cut);
    EXPECT_NE(qxError([&] { IndexHeader::read(r); }), "<no exception>") << n;
  }
}

}  // namespace
