// Record bytes: golden encodings of every value kind, both ways, and the
// named failures of a reader that runs out of bytes.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searchindex/objects/ObjectsTestSupport.h"
#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXException.h"
#include "searchindex/objects/QXSerializer.h"
#include "searchindex/support/QuarrixTestBytes.h"

namespace {

using qxtest::hexBytes;
using qxtest::qxFailure;
using qxtest::toHex;

// Runs write on a new serialiser of the given format version and returns its bytes as spaced
// lowercase hex, so that each golden check starts from an empty buffer.
std::string written(uint64_t version, const std::function<void(QXSerializer&)>& write) {
  QXSerializer s(version);
  write(s);
  return toHex(s.getResult());
}

// Integers are written in groups of 7 bits, lowest first. Each group but the last is complemented
// and has its high bit set; the last is stored plainly. For 300, the low group is 44, and 127 - 44
// = 83 gives d3 with the high bit; the rest, 300 >> 7 = 2, ends the number as 02.
TEST(SerializerTest, IntegerGoldenBytesBothWays) {
  const struct {
    uint64_t value;
    const char* hex;
  } unsignedCases[] = {
      {0, "00"},
      {127, "7f"},
      {128, "ff 01"},
      {300, "d3 02"},
      {16384, "ff ff 01"},
      {(uint64_t{1} << 35) - 1, "80 80 80 80 7f"},
      // Beyond the five groups older readers take: still exact, in more groups.
      {uint64_t{1} << 35, "ff ff ff ff ff 01"},
      {std::numeric_limits<uint64_t>::max(), "80 80 80 80 80 80 80 80 80 01"},
  };
  for (const auto& c : unsignedCases) {
    EXPECT_EQ(written(11, [&](QXSerializer& s) { s.writeUnsignedInteger(c.value); }), c.hex);
    const auto bytes = hexBytes(c.hex);
    QXDeserializer d(bytes.data(), bytes.size(), 11);
    EXPECT_EQ(d.readUnsignedInteger(), c.value) << c.hex;
    // The position check shows that the reader stops at the last group, so that the next value
    // would start at the right byte.
    EXPECT_EQ(d.getPosition(), bytes.size()) << c.hex;
  }

  // A signed value is a sign byte followed by its magnitude as an unsigned integer. The smallest
  // int64_t has the magnitude 2^63, which int64_t itself cannot hold, so both directions must
  // handle it as unsigned: nine groups of zero bits (ff) and then 01.
  const struct {
    int64_t value;
    const char* hex;
  } signedCases[] = {
      {0, "00 00"},
      {5, "00 05"},
      {-5, "01 05"},
      {-128, "01 ff 01"},
      {std::numeric_limits<int64_t>::min(), "01 ff ff ff ff ff ff ff ff ff 01"},
  };
  for (const auto& c : signedCases) {
    EXPECT_EQ(written(11, [&](QXSerializer& s) { s.writeInteger(c.value); }), c.hex);
    const auto bytes = hexBytes(c.hex);
    QXDeserializer d(bytes.data(), bytes.size(), 11);
    EXPECT_EQ(d.readInteger(), c.value) << c.hex;
  }
  // Only the sign byte 01 negates.
  const auto two = hexBytes("02 05");
  EXPECT_EQ(QXDeserializer(two.data(), two.size(), 11).readInteger(), 5);
}

TEST(SerializerTest, ByteCharAndFixedWidth) {
  EXPECT_EQ(written(11,
                    [](QXSerializer& s) {
                      // The byte fe comes back as -2, because readByte() returns a signed value.
                      s.writeByte(0xfe);
                      s.writeChar(u'A');
                      // A char is written as the same variable-length integer: e9 is 233, whose
                      // low group 105 becomes 127 - 105 = 22, or 96 with the high bit, followed by
                      // 01.
                      s.writeChar(u'\u00e9');
                      s.writeChar(u'\uffff');
                      // Fixed-width integers go lowest byte first, each with its top bit flipped:
                      // 0x0102 becomes 82 81, and 0x85808080 becomes 00 00 00 05. A width of 0
                      // writes nothing and reads back as 0. The width is not stored, so the reader
                      // has to ask for the same one.
                      s.writeUnsignedIntegerFullNbBytes(0x0102, 2);
                      s.writeUnsignedIntegerFullNbBytes(0x85808080, 4);
                      s.writeUnsignedIntegerFullNbBytes(0, 0);
                    }),
            "fe 41 96 01 80 80 03 82 81 00 00 00 05");
  const auto bytes = hexBytes("fe 41 96 01 80 80 03 82 81 00 00 00 05");
  QXDeserializer d(bytes.data(), bytes.size(), 11);
  EXPECT_EQ(d.readByte(), -2);
  EXPECT_EQ(d.readChar(), u'A');
  EXPECT_EQ(d.readChar(), u'\u00e9');
  EXPECT_EQ(d.readChar(), u'\uffff');
  EXPECT_EQ(d.readUnsignedIntegerFull(2), 0x0102u);
  EXPECT_EQ(d.readUnsignedIntegerFull(4), 0x85808080u);
  EXPECT_EQ(d.readUnsignedIntegerFull(0), 0u);
  EXPECT_EQ(d.getPosition(), bytes.size());

  QXSerializer s(11);
  // 256 needs two bytes. The value is checked before anything is written, so a refused call leaves
  // the buffer empty.
  EXPECT_EQ(qxFailure([&] { s.writeUnsignedIntegerFullNbBytes(256, 1); }),
            "Integer value is too big: Value does not fit in number of bytes");
  EXPECT_EQ(s.size(), 0u);
}

// At versions 4 and 11 the count is stored plus one, which frees 0 to mean no string: "AB" starts
// with 03. At version 3 the plain count is stored, so no string and the empty string are both 00
// and cannot be told apart when read. The count is of UTF-16 units, not of bytes.
TEST(SerializerTest, StringsByFormatVersion) {
  const std::string twoHundred(200, 'x');
  const struct {
    uint64_t version;
    std::optional<std::string> text;
    const char* hexPrefix;
    std::optional<std::string> readBack;
  } cases[] = {
      {11, std::nullopt, "00", std::nullopt},
      {11, "", "01", ""},
      {11, "AB", "03 41 42", "AB"},
      {11, twoHundred, "b6 01 78", twoHundred},  // varint 201
      {4, "AB", "03 41 42", "AB"},
      {3, std::nullopt, "00", ""},  // no string reads back as the empty string
      {3, "", "00", ""},
      {3, "AB", "02 41 42", "AB"},
      // UTF-16 units, each a varint: é is one unit, the emoji two.
      {11, "\xc3\xa9\xf0\x9f\x98\x80", "04 96 01 c2 cf 03 ff c3 03", "\xc3\xa9\xf0\x9f\x98\x80"},
      // ASCII before and after a unit of two bytes.
      {11, "Caf\xc3\xa9 Porto", "0b 43 61 66 96 01 20 50", "Caf\xc3\xa9 Porto"},
  };
  for (const auto& c : cases) {
    QXSerializer s(c.version);
    s.writeString(c.text);
    const std::string hex = toHex(s.getResult());
    // Only the beginning is compared, so long texts can list just their first bytes; the read
    // below covers the rest.
    EXPECT_EQ(hex.substr(0, std::string(c.hexPrefix).size()), c.hexPrefix)
        << c.version << " " << c.text.value_or("<none>");
    QXDeserializer d(s.getResult().data(), s.size(), c.version);
    EXPECT_EQ(d.readString(), c.readBack) << hex;
    EXPECT_EQ(d.getPosition(), s.size()) << hex;
    // Skipping has to end at the same byte as reading, at each version and for units of several
    // bytes.
    d.reset();
    d.skipString();
    EXPECT_EQ(d.getPosition(), s.size()) << hex;
  }
}

TEST(SerializerTest, Buffers) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  // Buffers also store their length plus one, with 00 for none and 01 for empty. The range (1, 2)
  // of the five bytes gives 03 02 03. The raw forms write no length, so a reader has to know it
  // from elsewhere.
  EXPECT_EQ(written(11,
                    [&](QXSerializer& s) {
                      s.writeBuffer(std::nullopt);
                      s.writeBuffer(std::span<const uint8_t>());
                      s.writeBuffer(bytes);
                      s.writeBufferOffsetLength(bytes, 1, 2);
                      s.writeBufferRaw(bytes);
                      s.writeBufferRawOffsetLength(bytes, 4, 1);
                    }),
            "00 01 06 01 02 03 04 05 03 02 03 01 02 03 04 05 05");

  QXSerializer s(11);
  // Offset 4 and length 2 would end at 6, past the 5 bytes. In the raw case even an empty range is
  // refused when its offset lies beyond the end.
  EXPECT_EQ(qxFailure([&] { s.writeBufferOffsetLength(bytes, 4, 2); }),
            "QXSerializer writeBuffer: Invalid range");
  EXPECT_EQ(qxFailure([&] { s.writeBufferRawOffsetLength(bytes, 6, 0); }),
            "QXSerializer writeBufferRaw: Invalid range");

  const auto in = hexBytes("00 01 06 01 02 03 04 05 03 02 03");
  QXDeserializer d(in.data(), in.size(), 11);
  EXPECT_EQ(d.readBuffer(), std::nullopt);
  EXPECT_EQ(d.readBuffer(), std::vector<uint8_t>());
  EXPECT_EQ(d.readBuffer(), bytes);
  // The result tells whether a buffer was present: true for the two bytes skipped here, false
  // below for the 00 that stands for none.
  EXPECT_TRUE(d.skipBuffer());
  EXPECT_EQ(d.getPosition(), in.size());
  d.reset();
  EXPECT_FALSE(d.skipBuffer());
}

TEST(SerializerTest, FloatAndDoubleGoldenBytes) {
  // The bytes are the IEEE 754 bits, lowest byte first, each with its top bit flipped. 1.0f is
  // 3f800000, so its bytes 00 00 80 3f become 80 80 00 bf.
  EXPECT_EQ(written(11, [](QXSerializer& s) { s.writeFloat(0.0f); }), "80 80 80 80");
  // Negative zero is written as positive zero. Its own bits would have ended in 00 instead of 80.
  EXPECT_EQ(written(11, [](QXSerializer& s) { s.writeFloat(-0.0f); }), "80 80 80 80");
  EXPECT_EQ(written(11, [](QXSerializer& s) { s.writeFloat(1.0f); }), "80 80 00 bf");
  EXPECT_EQ(written(11, [](QXSerializer& s) { s.writeFloat(-2.5f); }), "80 80 a0 40");
  EXPECT_EQ(written(11, [](QXSerializer& s) { s.writeDouble(1.0); }), "80 80 80 80 80 80 70 bf");

  const float floats[] = {0.0f,
                          1.0f,
                          -1.0f,
                          0.1f,
                          -0.1f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),  // 2^-126
                          -std::numeric_limits<float>::max()};
  for (float f : floats) {
    QXSerializer s(11);
    s.writeFloat(f);
    QXDeserializer d(s.getResult().data(), s.size(), 11);
    const float back = d.readFloat();
    // Comparing the bits is stricter than ==, which takes 0.0 and -0.0 as equal. For the same
    // reason -0.0f cannot be in this list, since its sign is not kept.
    EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0) << f;
  }
  const double doubles[] = {0.0, 1.0, -1.0, 0.1, -1e300, std::numeric_limits<double>::min()};
  for (double v : doubles) {
    QXSerializer s(11);
    s.writeDouble(v);
    QXDeserializer d(s.getResult().data(), s.size(), 11);
    EXPECT_EQ(d.readDouble(), v);
  }
}

TEST(SerializerTest, LatitudeLongitudeGoldenBytesAndBounds) {
  // The pair is packed into 51 bits and written as 7 bytes in the fixed-width form. From the top
  // there are 8 bits of latitude degrees, 17 bits of its fraction in units of 0.00001, 9 bits of
  // longitude degrees and 17 bits of its fraction. Here the four parts are 101, 50000, 20 and
  // 25000.
  EXPECT_EQ(written(11, [](QXSerializer& s) { s.writeLatitudeWithLongitude(10.5, -20.25); }),
            "28 e1 a8 c0 8d ab 83");
  // The sign lives in the degrees, so -0.5 keeps it although its whole degrees are 0: it is stored
  // as 0, while +0.5 would be 91.
  EXPECT_EQ(written(11, [](QXSerializer& s) { s.writeLatitudeWithLongitude(-0.5, 0); }),
            "80 80 ea c1 8d 83 80");

  // Negative coordinates store their absolute degrees. Others add 91 for latitude or 181 for
  // longitude, just past the largest negative, so the two ranges do not overlap. The largest
  // values, 181 and 361, fit their 8 and 9 bits.
  const struct {
    double latitude, longitude;
    uint64_t latitudeDegrees, longitudeDegrees;
  } bounds[] = {{90, 180, 181, 361}, {-90, -180, 90, 180}, {0, 0, 91, 181}};
  for (const auto& c : bounds) {
    const uint64_t packed = QXSerializer::packLatLng(c.latitude, c.longitude);
    EXPECT_EQ((packed >> 43) & 0xff, c.latitudeDegrees) << c.latitude;
    EXPECT_EQ((packed >> 17) & 0x1ff, c.longitudeDegrees) << c.longitude;
    QXSerializer s(11);
    s.writeLatitudeWithLongitude(c.latitude, c.longitude);
    QXDeserializer d(s.getResult().data(), s.size(), 11);
    const auto [latitude, longitude] = d.readLatitudeLongitude();
    EXPECT_EQ(latitude, c.latitude);
    EXPECT_EQ(longitude, c.longitude);
  }

  // Five decimal digits, truncated towards zero in both directions.
  const struct {
    double latitude, longitude, latitudeBack, longitudeBack;
  } truncated[] = {{48.8583701, 2.2944813, 48.85837, 2.29448},
                   {-33.8567844, -151.2152967, -33.85678, -151.21529}};
  for (const auto& c : truncated) {
    QXSerializer s(11);
    s.writeLatitudeWithLongitude(c.latitude, c.longitude);
    QXDeserializer d(s.getResult().data(), s.size(), 11);
    const auto [latitude, longitude] = d.readLatitudeLongitude();
    // The tolerance is far below the last kept digit, 0.00001, so a wrong digit cannot pass.
    // Rounding to nearest would turn -151.2152967 into -151.21530, and rounding downwards would
    // turn -33.8567844 into -33.85679.
    EXPECT_NEAR(latitude, c.latitudeBack, 1e-9);
    EXPECT_NEAR(longitude, c.longitudeBack, 1e-9);
  }

  // Single-precision rounding just past a bound is taken as the bound;
  // anything further, or NaN, is refused.
  EXPECT_EQ(written(11, [](QXSerializer& s) { s.writeLatitudeWithLongitude(90.000007, 0); }),
            written(11, [](QXSerializer& s) { s.writeLatitudeWithLongitude(90, 0); }));
  for (const auto& coordinate :
       {std::pair(90.1, 0.0), std::pair(0.0, -180.1), std::pair(std::nan(""), 0.0)}) {
    QXSerializer s(11);
    // The message names writeLatitude even when the longitude is the bad one, and nothing is
    // written in any of the three cases.
    EXPECT_EQ(qxFailure([&] { s.writeLatitudeWithLongitude(coordinate.first, coordinate.second); }),
              "QXSerializer writeLatitude: Invalid coordinate");
    EXPECT_EQ(s.size(), 0u);
  }
}

// After reset() the result holds only what was written since, so one serialiser can serve many
// records.
TEST(SerializerTest, ResetKeepsTheWriterForTheNextRecord) {
  QXSerializer s(11);
  s.writeString("first record");
  s.reset();
  s.writeUnsignedInteger(300);
  EXPECT_EQ(toHex(s.getResult()), "d3 02");
  EXPECT_EQ(s.size(), 2u);
}

TEST(SerializerTest, RangesSeekAndPositions) {
  const auto bytes = hexBytes("aa bb 05 06 07 cc");
  // The range [2, 5) of a larger array: positions count from the range.
  QXDeserializer d(bytes.data(), 2, 3, 11);
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(d.getPosition(), 0u);
  // getPosition() counts from the start of the range, while getBufferPosition() counts from the
  // start of the whole array, here 2.
  EXPECT_EQ(d.getBufferPosition(), 2u);
  EXPECT_EQ(d.getBuffer(), bytes.data());
  EXPECT_EQ(d.readUnsignedInteger(), 5u);
  d.seek(2);
  EXPECT_EQ(d.readUnsignedInteger(), 7u);
  // The array still holds cc after the range, but the reader must stop at the range's own end.
  EXPECT_EQ(qxFailure([&] { d.readByte(); }), "BinaryReader readByte: End of buffer reached");
  // The end is not a valid target for seek(), although reading the last byte leaves the position
  // there: in a range of 3 bytes only 0 to 2 are accepted.
  EXPECT_EQ(qxFailure([&] { d.seek(3); }), "BinaryReader seek: Position outside of array bounds");
  d.reset();
  EXPECT_EQ(d.getPosition(), 0u);

  auto data = std::make_shared<const std::vector<uint8_t>>(hexBytes("03 41 42"));
  QXDeserializer owned(data, 11);
  data.reset();  // the reader keeps the data alive
  EXPECT_EQ(owned.readString(), "AB");
}

TEST(SerializerTest, ReadsThatRunOutOfBytesFailByName) {
  const std::string endOfStream =
      "IntegerEncoderDecoder decode: End of stream reached while decoding a buffer";
  // Several inputs announce more than they hold. In "04 41 42" the count 4 means three units and
  // only two follow; in "03 41 ff" the second unit never reaches its last group; in "05 01 02 03"
  // four bytes are announced and three are left. A tenth group may hold only bit 63, since nine
  // groups already cover 63 bits.
  const struct {
    const char* hex;
    std::function<void(QXDeserializer&)> read;
    std::string failure;
  } cases[] = {
      {"", [](QXDeserializer& d) { d.readByte(); }, "BinaryReader readByte: End of buffer reached"},
      {"ff", [](QXDeserializer& d) { d.readUnsignedInteger(); }, endOfStream},
      {"00", [](QXDeserializer& d) { d.readInteger(); }, endOfStream},
      {"ff", [](QXDeserializer& d) { d.readChar(); }, endOfStream},
      {"04 41 42", [](QXDeserializer& d) { d.readString(); }, endOfStream},
      {"04 41 42", [](QXDeserializer& d) { d.skipString(); }, endOfStream},
      {"03 41 ff", [](QXDeserializer& d) { d.readString(); }, endOfStream},
      {"ff", [](QXDeserializer& d) { d.readBuffer(); }, endOfStream},
      {"05 01 02 03", [](QXDeserializer& d) { d.readBuffer(); },
       "BinaryReader readBuffAllocate: End of buffer reached"},
      {"05 01 02 03", [](QXDeserializer& d) { d.skipBuffer(); },
       "BinaryReader skipBuff: End of buffer reached"},
      {"80 80 80", [](QXDeserializer& d) { d.readFloat(); },
       "BinaryReader readFloat: End of buffer reached"},
      {"80 80 80 80 80 80 80", [](QXDeserializer& d) { d.readDouble(); },
       "BinaryReader readDouble: End of buffer reached"},
      {"80 80 80 80 80 80", [](QXDeserializer& d) { d.readLatitudeLongitude(); },
       "BinaryReader readLatitudeLongitude: End of buffer reached"},
      {"80", [](QXDeserializer& d) { d.readUnsignedIntegerFull(2); },
       "BinaryReader readUIntFull: End of buffer reached"},
      // Damage beyond 64 bits: eleven groups, or a tenth group above 1.
      {"80 80 80 80 80 80 80 80 80 80 01", [](QXDeserializer& d) { d.readUnsignedInteger(); },
       "IntegerEncoderDecoder decode: Value does not fit in 64 bits"},
      {"80 80 80 80 80 80 80 80 80 02", [](QXDeserializer& d) { d.readUnsignedInteger(); },
       "IntegerEncoderDecoder decode: Value does not fit in 64 bits"},
  };
  for (const auto& c : cases) {
    const auto bytes = hexBytes(c.hex);
    QXDeserializer d(bytes.data(), bytes.size(), 11);
    EXPECT_EQ(qxFailure([&] { c.read(d); }), c.failure) << c.hex;
  }
  // A string count far larger than the record is refused before allocating.
  const auto huge = hexBytes("80 80 80 80 0f");
  // The five groups give 0xffffffff, a count of 4294967294 units after taking one off, with no
  // byte left to hold them.
  QXDeserializer d(huge.data(), huge.size(), 11);
  EXPECT_EQ(qxFailure([&] { d.readString(); }), endOfStream);
}

// A record of every kind, then every shorter prefix of it: each fails with a
// named error, never reads past its range.
TEST(SerializerTest, EveryTruncatedRecordFailsCleanly) {
  QXSerializer s(11);
  s.writeUnsignedInteger(123456789);
  s.writeInteger(-42);
  s.writeString("Tour Eiffel");
  s.writeBuffer(std::vector<uint8_t>{9, 8, 7});
  s.writeFloat(48.8583f);
  s.writeDouble(2.2945);
  s.writeLatitudeWithLongitude(48.8583, 2.2945);
  s.writeChar(u'\u00df');
  s.writeUnsignedIntegerFullNbBytes(65535, 3);
  const std::vector<uint8_t> record = s.getResult();

  // The reads must follow the writes above in kind, order and width, because the bytes carry no
  // marks of type.
  auto readAll = [](QXDeserializer& d) {
    d.readUnsignedInteger();
    d.readInteger();
    d.readString();
    d.readBuffer();
    d.readFloat();
    d.readDouble();
    d.readLatitudeLongitude();
    d.readChar();
    d.readUnsignedIntegerFull(3);
  };
  {
    QXDeserializer d(record.data(), record.size(), 11);
    readAll(d);
    // The full record is consumed to its last byte. This is what makes the loop below valid: a
    // shorter prefix must run out somewhere, at the last read if not before.
    EXPECT_EQ(d.getPosition(), record.size());
  }
  for (std::size_t n = 0; n < record.size(); ++n) {
    // A copy of exactly n bytes, so that a read past the range would be seen
    // by the address sanitizer.
    const std::vector<uint8_t> prefix(record.begin(), record.begin() + n);
    QXDeserializer d(prefix.data(), prefix.size(), 11);
    // Only the fact of a QXException is checked, as the message depends on where the cut falls. An
    // exception of another type is not caught by qxFailure() and fails the test.
    EXPECT_NE(qxFailure([&] { readAll(d); }), "<no exception>") << n;
  }
}

}  // namespace
