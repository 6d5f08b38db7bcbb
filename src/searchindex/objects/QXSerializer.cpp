/*
 * Encodes the values of a record one after another into output_. Most writers reduce their value
 * to a varint from writeUnsignedInteger() or to bytes shifted by 128, and nothing records which
 * writer was used, so the reader must ask for the same types in the same order. Range checks come
 * before the first byte is appended, so a refused value leaves the output as it was.
 */
#include "searchindex/objects/QXSerializer.h"

#include <bit>
#include <cmath>

#include "searchindex/objects/QXException.h"
#include "searchindex/unicode/Utf16.h"

namespace {

// The bounds the index writer still accepts for coordinates: the
// single-precision numbers next above 90 and 180.
constexpr double kLatitudeSlack = 90.00001;
constexpr double kLongitudeSlack = 180.00002;

// One half of the packed pair: (degrees << 17) | fraction.
uint64_t packDegrees(double value, uint64_t positiveOffset) {
  const double truncated = std::trunc(value);
  const auto fraction = static_cast<uint64_t>(std::fabs(value - truncated) * 100000.0);
  const uint64_t degrees = value >= 0 ? static_cast<uint64_t>(truncated) + positiveOffset
                                      : static_cast<uint64_t>(-truncated);
  return (degrees << 17) | fraction;
}

}  // namespace

QXSerializer::QXSerializer(uint64_t indexBinaryVersion) : indexBinaryVersion_(indexBinaryVersion) {
  output_.reserve(256);
}

void QXSerializer::writeUnsignedInteger(uint64_t value) {
  while (value >= 128) {
    // These bytes lie between 128 and 255 and the last one below 128, which is how a reader finds
    // the end. 128 becomes FF 01.
    output_.push_back(static_cast<uint8_t>(255 - (value & 127)));
    value >>= 7;
  }
  output_.push_back(static_cast<uint8_t>(value));
}

void QXSerializer::writeInteger(int64_t value) {
  const bool negative = value < 0;
  output_.push_back(negative ? 1 : 0);
  // The magnitude in unsigned arithmetic, so that the smallest value has one.
  const uint64_t magnitude =
      negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
  writeUnsignedInteger(magnitude);
}

void QXSerializer::writeByte(uint8_t value) {
  output_.push_back(value);
}

void QXSerializer::writeChar(char16_t value) {
  writeUnsignedInteger(value);
}

void QXSerializer::writeUnitsString(std::u16string_view units) {
  // Version 4 adds one so that 0 is left to mean no string: "ab" is 03 61 62 there and 02 61 62
  // before.
  writeUnsignedInteger(indexBinaryVersion_ >= 4 ? units.size() + 1 : units.size());
  for (char16_t unit : units) writeUnsignedInteger(unit);
}

void QXSerializer::writeString(const std::optional<std::string>& text) {
  if (!text) {
    output_.push_back(0);
    return;
  }
  writeUnitsString(quarrix::toUtf16(*text));
}

void QXSerializer::writeBuffer(std::optional<std::span<const uint8_t>> bytes) {
  if (!bytes) {
    output_.push_back(0);
    return;
  }
  // The added one keeps an empty buffer (01) apart from no buffer (00).
  writeUnsignedInteger(bytes->size() + 1);
  output_.insert(output_.end(), bytes->begin(), bytes->end());
}

void QXSerializer::writeBufferOffsetLength(std::span<const uint8_t> bytes, std::size_t offset,
                                           std::size_t length) {
  // Comparing length with what remains after offset avoids the sum offset + length, which could
  // wrap around. An empty slice at the very end is accepted.
  if (offset > bytes.size() || length > bytes.size() - offset) {
    throw QXException("QXSerializer writeBuffer", "Invalid range");
  }
  writeBuffer(bytes.subspan(offset, length));
}

void QXSerializer::writeFloat(float value) {
  // Negative zero equals 0 too and loses its sign here. 1.0f has the pattern 3F800000 and is
  // stored as 80 80 00 BF.
  const uint32_t pattern = value == 0 ? 0 : std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) output_.push_back(static_cast<uint8_t>((pattern >> (8 * i)) + 128));
}

void QXSerializer::writeDouble(double value) {
  const uint64_t pattern = value == 0 ? 0 : std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) output_.push_back(static_cast<uint8_t>((pattern >> (8 * i)) + 128));
}

uint64_t QXSerializer::packLatLng(double latitude, double longitude) {
  // The longitude takes the low 26 bits, 17 for the fraction and 9 for degrees up to 361, so the
  // latitude starts at bit 26.
  return packDegrees(longitude, 181) | (packDegrees(latitude, 91) << 26);
}

void QXSerializer::writeLatitudeWithLongitude(double latitude, double longitude) {
  // The negated comparisons also catch NaN, for which every <= is false.
  if (!(std::fabs(latitude) <= kLatitudeSlack) || !(std::fabs(longitude) <= kLongitudeSlack)) {
    throw QXException("QXSerializer writeLatitude", "Invalid coordinate");
  }
  // Values within the slack are pulled back to the bound before packing.
  const uint64_t packed = packLatLng(std::fmin(std::fmax(latitude, -90.0), 90.0),
                                     std::fmin(std::fmax(longitude, -180.0), 180.0));
  writeUnsignedIntegerFullNbBytes(packed, 7);
}

void QXSerializer::writeUnsignedIntegerFullNbBytes(uint64_t value, unsigned nbBytes) {
  // The test on nbBytes comes first because shifting a 64-bit value by 64 or more is undefined.
  if (nbBytes < 8 && (value >> (8 * nbBytes)) != 0) {
    throw QXException("Integer value is too big", "Value does not fit in number of bytes");
  }
  for (unsigned i = 0; i < nbBytes; ++i) {
    // Widths above 8 are filled up with zero bytes, stored as 128. 300 in two bytes gives AC 81.
    const uint8_t byte = i < 8 ? static_cast<uint8_t>(value >> (8 * i)) : 0;
    output_.push_back(static_cast<uint8_t>(byte + 128));
  }
}

void QXSerializer::writeBufferRaw(std::span<const uint8_t> bytes) {
  output_.insert(output_.end(), bytes.begin(), bytes.end());
}

void QXSerializer::writeBufferRawOffsetLength(std::span<const uint8_t> bytes, std::size_t offset,
                                              std::size_t length) {
  if (offset > bytes.size() || length > bytes.size() - offset) {
    throw QXException("QXSerializer writeBufferRaw", "Invalid range");
  }
  writeBufferRaw(bytes.subspan(offset, length));
}
