/*
 * Checks the orvbin byte codes from both sides: the citygen::orvbin writers append values to a
 * string, and a cursor over those bytes must give them back. Some expected bytes are written out
 * by hand, since a writer and a reader that shared a mistake would still agree on a round trip.
 * The failing reads cover codes that are cut short or too long and fields that pass the end of the
 * data.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "citygen/OrvbinEncoding.h"
#include "renderer/orvbin_cursor.h"

namespace orvane {
namespace {

// The cast is needed because a value such as 0xAC does not fit a signed char. Building by
// push_back keeps 0x00 bytes, which would end a C string.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Only a pointer and a length are handed over, so each caller here keeps its string in a variable
// while the cursor is in use.
orvbin_cursor cursorOver(const std::string& s) {
  return orvbin_cursor(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(Varints, WorkedExamplesByteForByte) {
  std::string unsignedCode;
  citygen::orvbin::putUnsignedVarint(unsignedCode, 300);
  EXPECT_EQ(unsignedCode, bytes({0xAC, 0x02}));

  struct Case {
    std::int32_t value;
    std::string code;
  };
  // Seven bits go into each byte, lowest first, with 0x80 meaning that more follow; bit 0x40 of
  // the last byte is the sign. So 64 cannot end in its first byte: 0xC0 carries the 64 and 0x00 a
  // clear sign. For -100, 0xE4 is 0x80 + 100 and 0x40 is the sign alone.
  const Case cases[] = {{5, bytes({0x05})},
                        {-5, bytes({0x45})},
                        {63, bytes({0x3F})},
                        {64, bytes({0xC0, 0x00})},
                        {-100, bytes({0xE4, 0x40})}};
  for (const Case& c : cases) {
    std::string code;
    citygen::orvbin::putSignedVarint(code, c.value);
    EXPECT_EQ(code, c.code) << c.value;
    orvbin_cursor cursor = cursorOver(c.code);
    std::int32_t decoded = 0;
    ASSERT_TRUE(cursor.readSignedVarint(decoded)) << c.value;
    EXPECT_EQ(decoded, c.value);
    EXPECT_EQ(cursor.remaining(), 0u) << c.value;
  }
  orvbin_cursor cursor = cursorOver(unsignedCode);
  std::uint32_t decoded = 0;
  ASSERT_TRUE(cursor.readUnsignedVarint(decoded));
  EXPECT_EQ(decoded, 300u);
}

TEST(Varints, RoundTripOverTheWholeRange) {
  // The values sit where a code grows by a byte: 63 fits one byte and 64 needs two, 8191 fits two
  // and 8192 needs three.
  const std::int32_t signedValues[] = {
      0,    1,     -1,      63,         -63,     64,        -64,           8191,
      8192, -8192, 1 << 20, -(1 << 27), 1 << 30, INT32_MAX, INT32_MIN + 1, INT32_MIN};
  for (std::int32_t v : signedValues) {
    std::string code;
    citygen::orvbin::putSignedVarint(code, v);
    EXPECT_LE(code.size(), 5u) << v;
    orvbin_cursor cursor = cursorOver(code);
    std::int32_t decoded = 0;
    ASSERT_TRUE(cursor.readSignedVarint(decoded)) << v;
    EXPECT_EQ(decoded, v);
  }
  const std::uint32_t unsignedValues[] = {0, 127, 128, 16383, 16384, 1u << 28, UINT32_MAX};
  for (std::uint32_t v : unsignedValues) {
    std::string code;
    citygen::orvbin::putUnsignedVarint(code, v);
    orvbin_cursor cursor = cursorOver(code);
    std::uint32_t decoded = 0;
    ASSERT_TRUE(cursor.readUnsignedVarint(decoded)) << v;
    EXPECT_EQ(decoded, v);
  }
}

TEST(Varints, CutShortOrOverlongCodesFailWithoutMoving) {
  std::string code;
  citygen::orvbin::putSignedVarint(code, INT32_MIN);
  // The magnitude of INT32_MIN needs 32 bits, hence five bytes. Each proper prefix ends in a byte
  // that announces another, so it fails as a signed and as an unsigned code.
  for (std::size_t n = 0; n < code.size(); ++n) {
    const std::string prefix = code.substr(0, n);
    orvbin_cursor cursor = cursorOver(prefix);
    std::int32_t s = 7;
    std::uint32_t u = 7;
    EXPECT_FALSE(cursor.readSignedVarint(s)) << n;
    EXPECT_FALSE(cursor.readUnsignedVarint(u)) << n;
    EXPECT_EQ(cursor.position(), 0u) << n;
    EXPECT_EQ(s, 7) << "the value is left alone";
  }
  // Six bytes is more than any 32-bit value needs.
  const std::string overlong = bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00});
  orvbin_cursor cursor = cursorOver(overlong);
  std::uint32_t u = 0;
  std::int32_t s = 0;
  EXPECT_FALSE(cursor.readUnsignedVarint(u));
  EXPECT_FALSE(cursor.readSignedVarint(s));
}

TEST(Cursor, FixedFieldsAreLittleEndianAndBoundsChecked) {
  std::string data;
  citygen::orvbin::putU16(data, 0x1234);
  citygen::orvbin::putI32(data, -2);
  citygen::orvbin::putF32(data, 0.1f);
  citygen::orvbin::putF64(data, -2.5);
  EXPECT_EQ(data.substr(0, 2), bytes({0x34, 0x12}));
  orvbin_cursor c = cursorOver(data);
  std::uint16_t u16 = 0;
  std::int32_t i32 = 0;
  float f32 = 0;
  double f64 = 0;
  ASSERT_TRUE(c.readU16(u16) && c.readI32(i32) && c.readF32(f32) && c.readF64(f64));
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(f32, 0.1f);
  EXPECT_EQ(f64, -2.5);
  std::uint8_t u8 = 0;
  EXPECT_FALSE(c.readU8(u8));
  // The four fields take 2 + 4 + 4 + 8 = 18 bytes, so this seeks to 11, one byte short of a whole
  // double.
  EXPECT_TRUE(c.seek(data.size() - 7));
  EXPECT_FALSE(c.readF64(f64)) << "7 bytes left";
  EXPECT_EQ(c.position(), data.size() - 7);
  EXPECT_FALSE(c.skip(100));
  EXPECT_FALSE(c.seek(data.size() + 1));
  EXPECT_TRUE(c.seek(data.size()));
  EXPECT_EQ(c.remaining(), 0u);
}

}  // namespace
}  // namespace orvane
