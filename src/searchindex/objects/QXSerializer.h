#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Appends the values of one application record to a growing byte array: the
// record's user data inside an index file. A record is the plain
// concatenation of its values, with no tags, length or padding; its class
// reads them back in the same order with QXDeserializer.
//
// Encodings:
//   unsigned integer  varint: 7-bit groups, least significant first; every
//                     group but the last stored as 255 - g, the last as g
//                     (300 -> D3 02). Values below 2^35 take at most five
//                     groups, the most readers of other builds decode.
//   signed integer    sign byte (01 negative, 00 otherwise), then |v| as varint
//   byte              one raw byte
//   char              one UTF-16 code unit as a varint
//   string            format version >= 4: 00 for no string, else varint
//                     (units + 1) then each unit as a varint;
//                     version <= 3: varint units, then each unit (no string
//                     and the empty string are both 00)
//   buffer            00 for no buffer, else varint (bytes + 1) then the bytes
//   float, double     IEEE 754 bit pattern, 4 or 8 bytes, least significant
//                     first, each byte stored as byte + 128 (mod 256); both
//                     zeros store the pattern 0
//   latitude/longitude the 56-bit packed pair (packLatLng), 7 bytes, same rule
//   fixed-width       n bytes, least significant first, byte + 128 each
//   raw bytes         as they are, no length
//
// Text is UTF-8 at this interface and UTF-16 code units in the bytes. One
// thread at a time. Refused values raise QXException.
class QXSerializer {
 public:
  // An empty writer for records of the given index format version.
  explicit QXSerializer(uint64_t indexBinaryVersion);

  void writeUnsignedInteger(uint64_t value);
  void writeInteger(int64_t value);
  void writeByte(uint8_t value);
  void writeChar(char16_t value);
  // Nothing writes "no string" (read back as no string from version 4 on).
  void writeString(const std::optional<std::string>& text);
  // Nothing writes "no buffer".
  void writeBuffer(std::optional<std::span<const uint8_t>> bytes);
  // The slice [offset, offset + length) of bytes as a buffer; a slice that
  // leaves bytes raises "Invalid range".
  void writeBufferOffsetLength(std::span<const uint8_t> bytes, std::size_t offset,
                               std::size_t length);
  void writeFloat(float value);
  void writeDouble(double value);
  // Latitude within +-90 and longitude within +-180 degrees (values up to
  // 0.00001 and 0.00002 beyond, single-precision rounding, are taken as the
  // bound). Anything else, NaN included, raises "Invalid coordinate". Five
  // decimal digits are kept, truncated.
  void writeLatitudeWithLongitude(double latitude, double longitude);
  // value in nbBytes bytes; a value that needs more raises "Integer value is
  // too big" and writes nothing.
  void writeUnsignedIntegerFullNbBytes(uint64_t value, unsigned nbBytes);
  void writeBufferRaw(std::span<const uint8_t> bytes);
  void writeBufferRawOffsetLength(std::span<const uint8_t> bytes, std::size_t offset,
                                  std::size_t length);

  // The bytes written so far; the array keeps growing when written again.
  const std::vector<uint8_t>& getResult() const { return output_; }
  std::size_t size() const { return output_.size(); }
  // Empties the output, keeping the writer (and its capacity) for the next record.
  void reset() { output_.clear(); }
  uint64_t indexBinaryVersion() const { return indexBinaryVersion_; }

  // The packed 56-bit latitude/longitude value (bit 0 least significant):
  //   0-16 longitude fraction, 17-25 longitude degrees (truncated + 181 when
  //   >= 0, |truncated| when negative), 26-42 latitude fraction, 43-50
  //   latitude degrees (+ 91 when >= 0), 51-55 zero. A fraction is
  //   |value - truncated| x 100000, truncated. The arguments must be in range.
  static uint64_t packLatLng(double latitude, double longitude);

 private:
  void writeUnitsString(std::u16string_view units);

  std::vector<uint8_t> output_;
  uint64_t indexBinaryVersion_;
};
