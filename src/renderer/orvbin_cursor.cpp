/*
 * Decodes integers, floats and varints from a borrowed byte range. A read tests what remains,
 * assembles the value from single bytes and only then advances, so reads chained with && stop with
 * the position at the start of the field that failed. All of them rely on position_ never passing
 * size_, which keeps remaining() from wrapping below zero.
 */
#include "renderer/orvbin_cursor.h"

#include <cstring>

namespace orvane {
namespace {

// Longest varint of a 32-bit value: 5 groups of 7 bits (unsigned), or 4 of 7
// and one of 6 (signed).
constexpr int kMaxVarintBytes = 5;

// Shifts make the result independent of the host's byte order and of the alignment of p: 0x34 0x12
// gives 0x1234.
template <typename T>
T littleEndian(const std::uint8_t* p) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{p[i]} << (8 * i));
  return value;
}

}  // namespace

bool orvbin_cursor::seek(std::size_t position) {
  if (position > size_) return false;
  position_ = position;
  return true;
}

bool orvbin_cursor::skip(std::size_t count) {
  // Compared with what remains instead of added first, since position_ + count could wrap for a
  // huge count.
  if (count > remaining()) return false;
  position_ += count;
  return true;
}

bool orvbin_cursor::readU8(std::uint8_t& value) {
  if (remaining() < 1) return false;
  value = data_[position_++];
  return true;
}

bool orvbin_cursor::readU16(std::uint16_t& value) {
  if (remaining() < 2) return false;
  value = littleEndian<std::uint16_t>(data_ + position_);
  position_ += 2;
  return true;
}

bool orvbin_cursor::readU32(std::uint32_t& value) {
  if (remaining() < 4) return false;
  value = littleEndian<std::uint32_t>(data_ + position_);
  position_ += 4;
  return true;
}

bool orvbin_cursor::readI32(std::int32_t& value) {
  std::uint32_t bits = 0;
  if (!readU32(bits)) return false;
  value = static_cast<std::int32_t>(bits);
  return true;
}

bool orvbin_cursor::readF32(float& value) {
  std::uint32_t bits = 0;
  if (!readU32(bits)) return false;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

bool orvbin_cursor::readF64(double& value) {
  if (remaining() < 8) return false;
  const std::uint64_t bits = littleEndian<std::uint64_t>(data_ + position_);
  std::memcpy(&value, &bits, sizeof value);
  position_ += 8;
  return true;
}

bool orvbin_cursor::readUnsignedVarint(std::uint32_t& value) {
  std::uint64_t result = 0;
  for (int i = 0; i < kMaxVarintBytes; ++i) {
    if (position_ + i >= size_) return false;
    const std::uint8_t byte = data_[position_ + i];
    result |= std::uint64_t{byte & 0x7Fu} << (7 * i);
    if (!(byte & 0x80)) {
      // The position moves only once the last byte is found, so a varint that is cut off consumes
      // nothing.
      position_ += i + 1;
      value = static_cast<std::uint32_t>(result);
      return true;
    }
  }
  return false;
}

bool orvbin_cursor::readSignedVarint(std::int32_t& value) {
  std::uint64_t magnitude = 0;
  for (int i = 0; i < kMaxVarintBytes; ++i) {
    if (position_ + i >= size_) return false;
    const std::uint8_t byte = data_[position_ + i];
    if (byte & 0x80) {
      magnitude |= std::uint64_t{byte & 0x7Fu} << (7 * i);
      continue;
    }
    // Bit 6 is the sign here, so a magnitude that needs that bit takes another byte: -64 is 0xC0
    // 0x40.
    magnitude |= std::uint64_t{byte & 0x3Fu} << (7 * i);
    const auto low = static_cast<std::uint32_t>(magnitude);
    // Negation modulo 2^32, so that the magnitude 2^31 gives INT32_MIN.
    const std::uint32_t bits = (byte & 0x40) ? 0u - low : low;
    value = static_cast<std::int32_t>(bits);
    position_ += i + 1;
    return true;
  }
  return false;
}

}  // namespace orvane
