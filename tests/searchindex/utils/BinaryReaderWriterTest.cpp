/*
 * Checks the byte format that the reader and the writer share, by comparing written bytes with hex
 * strings and by reading them back. A reader walks a range with a begin, a position and an end; a
 * nested buffer is a further reader over part of that range. Variable-length integers carry the
 * lengths of buffers and the counts of strings, so the other formats rest on them. Failures arrive
 * as exceptions, which the tests tell apart by message.
 */
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/support/QuarrixTestBytes.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/BinaryWriter.h"
#include "searchindex/utils/Exception.h"

namespace {

using quarrix::BinaryReader;
using quarrix::BinaryWriter;
namespace errors = quarrix::errors;
using qxtest::hexBytes;
using qxtest::qxError;
using qxtest::toHex;

// Seven bits per byte, lowest group first, with the high bit set while more bytes follow. A
// continuation byte stores 127 minus its group, the final byte stores the group plainly. So 300 =
// 2 * 128 + 44 gives 127 - 44 = 83 (0x53), with the high bit d3, then 02.
TEST(BinaryReaderWriterTest, VarintGoldenBytesBothWays) {
  const struct {
    uint32_t value;
    const char* hex;
  } cases[] = {
      {0, "00"},      {1, "01"},      {127, "7f"},
      {128, "ff 01"}, {300, "d3 02"}, {16384, "ff ff 01"},
      {101, "65"},    {120, "78"},    {0xFFFFFFFFu, "80 80 80 80 0f"},
  };
  for (const auto& c : cases) {
    BinaryWriter w;
    w.writeVarint(c.value);
    EXPECT_EQ(toHex(w.data()), c.hex) << c.value;
    const std::vector<uint8_t> bytes = hexBytes(c.hex);
    BinaryReader r(bytes);
    EXPECT_EQ(r.readVarint(), c.value) << c.hex;
    EXPECT_TRUE(r.atEnd()) << c.hex;
    EXPECT_EQ(r.lastValue(), c.value);
    EXPECT_EQ(r.lastLength(), bytes.size());
  }
}

// Four continuation bytes supply 28 bits, so the fifth can add four more: 0f is its largest value,
// and 10 or another continuation bit is an overflow. Running out of bytes before that is a
// different error.
TEST(BinaryReaderWriterTest, TruncatedOrOverlongVarintsAreRefused) {
  const struct {
    const char* hex;
    const char* error;
  } cases[] = {
      {"", errors::kEndOfStream},
      {"80", errors::kEndOfStream},  // a continuation byte alone at the end
      {"ff", errors::kEndOfStream},
      {"80 80 80 80", errors::kEndOfStream},
      {"80 80 80 80 10", errors::kVarintOverflow},     // 2^32
      {"80 80 80 80 80 00", errors::kVarintOverflow},  // six bytes
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = hexBytes(c.hex);
    BinaryReader r(bytes);
    EXPECT_EQ(qxError([&] { r.readVarint(); }), c.error) << c.hex;
  }
  BinaryReader absent;
  EXPECT_EQ(qxError([&] { absent.readVarint(); }), errors::kEndOfStream);
}

TEST(BinaryReaderWriterTest, NByteIntegers) {
  BinaryWriter w;
  // Fixed width, lowest byte first, each byte with its high bit flipped: 300 is 0x012c, so 2c 01
  // becomes ac 81.
  w.writeNBytes(5, 4);
  EXPECT_EQ(toHex(w.data()), "85 80 80 80");
  w.reset();
  w.writeNBytes(300, 2);
  EXPECT_EQ(toHex(w.data()), "ac 81");
  w.reset();
  EXPECT_EQ(qxError([&] { w.writeNBytes(300, 1); }), errors::kIntegerTooBig);
  EXPECT_TRUE(w.data().empty()) << "a refused integer writes nothing";
  EXPECT_EQ(qxError([&] { w.writeNBytes(1, 9); }), errors::kIntegerTooBig);

  const uint64_t values[] = {0, 255, 256, 0xFFFFFFFFull, 1ull << 40, ~0ull};
  for (uint64_t v : values) {
    BinaryWriter out;
    out.writeNBytes(v, 8);
    // Masked to 24 bits because a value too wide for three bytes is refused. No width is stored,
    // so the reader must ask for 8 and then 3, as written.
    out.writeNBytes(v & 0xFFFFFF, 3);
    BinaryReader r(out.data());
    EXPECT_EQ(r.readNBytes(8), v);
    EXPECT_EQ(r.readNBytes(3), v & 0xFFFFFF);
    EXPECT_TRUE(r.atEnd());
  }
  const std::vector<uint8_t> one = hexBytes("ac");
  BinaryReader r(one);
  EXPECT_EQ(qxError([&] { r.readNBytes(2); }), errors::kEndOfBufferNBytes);
  // At most one byte is left here, yet the error names the width, so the width is checked before
  // the remaining length.
  EXPECT_EQ(qxError([&] { r.readNBytes(9); }), errors::kIntegerTooBig);
}

TEST(BinaryReaderWriterTest, BytesAndPositions) {
  const std::vector<uint8_t> bytes = hexBytes("07 08 09");
  BinaryReader r(bytes);
  EXPECT_EQ(r.readByte(), 7);
  r.setPosition(3);
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(qxError([&] { r.readByte(); }), errors::kEndOfBufferByte);
  EXPECT_EQ(qxError([&] { r.setPosition(4); }), errors::kInvalidPosition);
  r.setPosition(1);
  // 1 + 3 passes the end. The refused skip leaves the position at 1, so the next skip lands on 09.
  EXPECT_EQ(qxError([&] { r.skipBytes(3); }), errors::kInvalidPosition);
  r.skipBytes(1);
  EXPECT_EQ(r.readByte(), 9);

  // A sub-range cannot be moved before its own begin.
  BinaryReader inner(bytes.data(), 1, 2);
  // The arguments 1 and 2 are begin and end, not begin and length, so 08 is the one readable byte.
  EXPECT_EQ(qxError([&] { inner.setPosition(0); }), errors::kInvalidPosition);
  EXPECT_EQ(inner.readByte(), 8);
  EXPECT_EQ(qxError([&] { inner.readByte(); }), errors::kEndOfBufferByte);
}

// The prefix is the length plus one, which leaves 0 free for an absent buffer: 00 is absent, 01 is
// empty, 03 means two bytes.
TEST(BinaryReaderWriterTest, BuffersKeepAbsentAndEmptyApart) {
  {
    const std::vector<uint8_t> bytes = hexBytes("00");
    BinaryReader r(bytes);
    BinaryReader b = r.readBuffer();
    EXPECT_FALSE(b.hasData());
    EXPECT_EQ(b.begin(), 0u);
    EXPECT_EQ(b.end(), 0u);
    EXPECT_TRUE(r.atEnd());
  }
  {
    const std::vector<uint8_t> bytes = hexBytes("01");
    BinaryReader r(bytes);
    BinaryReader b = r.readBuffer();
    EXPECT_TRUE(b.hasData());
    EXPECT_TRUE(b.atEnd());
    EXPECT_EQ(b.size(), 0u);
  }
  {
    // Nested buffers share the parent's offsets.
    const std::vector<uint8_t> bytes = hexBytes("05 03 41 42 43 07");
    BinaryReader r(bytes);
    BinaryReader outer = r.readBuffer();
    EXPECT_EQ(outer.begin(), 1u);
    EXPECT_EQ(outer.end(), 5u);
    // The outer buffer covers offsets 1 to 4. Reading the inner one moves the outer past 03 41 42,
    // to 43 at offset 4, while r already stands behind the whole outer buffer, at 07.
    BinaryReader inner = outer.readBuffer();
    EXPECT_EQ(inner.begin(), 2u);
    EXPECT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner.readByte(), 0x41);
    EXPECT_EQ(outer.readByte(), 0x43);
    EXPECT_TRUE(outer.atEnd());
    EXPECT_EQ(r.readByte(), 7);
  }
  {
    const std::vector<uint8_t> bytes = hexBytes("05 41 42 43");
    BinaryReader r(bytes);
    EXPECT_EQ(qxError([&] { r.readBuffer(); }), errors::kUnableToFetchBuffer);
  }

  BinaryWriter w;
  w.writeBuff(std::vector<uint8_t>());
  w.writeBuff(static_cast<const std::vector<uint8_t>*>(nullptr));
  w.writeBuff(BinaryReader());
  const std::vector<uint8_t> ab = hexBytes("41 42");
  w.writeBuff(&ab);
  w.writeBuff(BinaryReader(ab));
  w.writeAbsentBuff();
  EXPECT_EQ(toHex(w.data()), "01 00 00 03 41 42 03 41 42 00");

  // A present buffer over an empty vector stays present.
  const std::vector<uint8_t> none;
  EXPECT_TRUE(BinaryReader(none).hasData());
}

TEST(BinaryReaderWriterTest, Strings) {
  {
    // String counts are not shifted by one as buffer lengths are: 00 is the empty string and 02
    // means two units. What s held before is replaced.
    const std::vector<uint8_t> bytes = hexBytes("00 02 41 42");
    BinaryReader r(bytes);
    std::u16string s = u"previous";
    r.readStr(s);
    EXPECT_EQ(s, u"");
    r.readStr(s);
    EXPECT_EQ(s, u"AB");
  }
  BinaryWriter w;
  w.writeStr(u"Stra\u00dfe \u6771\u4eac");
  w.writeStr(u"");
  w.writeByte(0x2a);
  BinaryReader r(w.data());
  std::u16string s;
  r.readStr(s);
  EXPECT_EQ(s, u"Stra\u00dfe \u6771\u4eac");
  r.skipStr();
  EXPECT_EQ(r.readByte(), 0x2a);

  // A count beyond the remaining bytes fails before allocating for it.
  for (const char* hex : {"ff 7f 41", "03 41 42", "80 80 80 80 0f"}) {
    // In the integer format ff 7f is 127 * 128 + 0 = 16256, far more than the one byte left.
    const std::vector<uint8_t> bytes = hexBytes(hex);
    BinaryReader a(bytes);
    EXPECT_EQ(qxError([&] { a.readStr(s); }), errors::kEndOfStream) << hex;
    BinaryReader b(bytes);
    EXPECT_EQ(qxError([&] { b.skipStr(); }), errors::kEndOfStream) << hex;
  }
}

TEST(BinaryReaderWriterTest, EveryTruncatedRecordFailsCleanly) {
  BinaryWriter w;
  w.writeVarint(70000);
  w.writeNBytes(123456, 4);
  const std::vector<uint8_t> payload = hexBytes("de ad be ef");
  w.writeBuff(std::span<const uint8_t>(payload));
  w.writeStr(u"Z\u00fcrich");
  w.writeByte(9);
  const std::vector<uint8_t> full = w.data();

  auto decode = [](const std::vector<uint8_t>& bytes) {
    BinaryReader r(bytes);
    EXPECT_EQ(r.readVarint(), 70000u);
    EXPECT_EQ(r.readNBytes(4), 123456u);
    BinaryReader b = r.readBuffer();
    EXPECT_EQ(b.size(), 4u);
    std::u16string s;
    r.readStr(s);
    EXPECT_EQ(s, u"Z\u00fcrich");
    EXPECT_EQ(r.readByte(), 9);
  };
  decode(full);
  // Each cut is tried, from no bytes to all but the last. Fields before the cut still decode to
  // the expected values, and the first one that does not fit has to throw. The closing one-byte
  // field makes even the longest prefix fail.
  for (std::size_t n = 0; n < full.size(); ++n) {
    const std::vector<uint8_t> prefix(full.begin(), full.begin() + n);
    bool raised = false;
    try {
      decode(prefix);
    } catch (const quarrix::Exception&) {
      raised = true;
    }
    EXPECT_TRUE(raised) << "prefix of " << n << " bytes";
  }
}

TEST(BinaryReaderWriterTest, WriterResetAndRelease) {
  BinaryWriter w;
  for (int i = 0; i < 5000; ++i) w.writeVarint(1u << 20);
  // reset() drops the content but keeps the storage for the next record, whereas release() hands
  // the bytes over and leaves the writer empty.
  const std::size_t capacity = w.data().capacity();
  w.reset();
  EXPECT_EQ(w.size(), 0u);
  EXPECT_EQ(w.data().capacity(), capacity);
  w.writeByte(1);
  std::vector<uint8_t> bytes = w.release();
  EXPECT_EQ(bytes.size(), 1u);
  EXPECT_EQ(w.size(), 0u);
}

TEST(BinaryReaderWriterTest, ExceptionCarriesMessageFileAndLine) {
  try {
    quarrix::launchException(errors::kInvalidPosition);
    FAIL() << "no exception";
  } catch (const quarrix::Exception& e) {
    EXPECT_STREQ(e.what(), errors::kInvalidPosition);
    EXPECT_STREQ(e.message(), errors::kInvalidPosition);
    EXPECT_NE(std::strstr(e.file(), "BinaryReaderWriterTest.cpp"), nullptr) << e.file();
    EXPECT_GT(e.line(), 0u);
  }
  try {
    quarrix::launchException("custom", "somewhere.cpp", 42);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "custom");
    // The cast to a reference throws std::bad_cast for any other exception type, so the test also
    // fails if the wrong class was thrown.
    const auto& qx = dynamic_cast<const quarrix::Exception&>(e);
    EXPECT_STREQ(qx.file(), "somewhere.cpp");
    EXPECT_EQ(qx.line(), 42u);
  }
}

}  // namespace
