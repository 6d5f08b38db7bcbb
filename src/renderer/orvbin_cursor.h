#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// A bounds-checked little-endian reader over bytes of a binary map file or of
// an add-on geometry. Every read checks the bytes that remain and fails
// (returns false, position unchanged) instead of reading past the end. The
// bytes are not owned and must outlive the cursor.
class orvbin_cursor {
 public:
  orvbin_cursor() = default;
  orvbin_cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t position() const { return position_; }
  std::size_t size() const { return size_; }
  std::size_t remaining() const { return size_ - position_; }
  // The bytes from the current position on.
  const std::uint8_t* current() const { return data_ + position_; }

  // False (position unchanged) when `position` lies past the end.
  bool seek(std::size_t position);
  bool skip(std::size_t count);

  bool readU8(std::uint8_t& value);
  bool readU16(std::uint16_t& value);
  bool readI32(std::int32_t& value);
  bool readU32(std::uint32_t& value);
  bool readF32(float& value);
  bool readF64(double& value);

  // Unsigned varint: 7 bits a byte, lowest group first, bit 7 set when
  // another byte follows (300 is 0xAC 0x02). At most 5 bytes; the result is
  // the low 32 bits.
  bool readUnsignedVarint(std::uint32_t& value);
  // Signed varint: every byte but the last carries 7 bits of the magnitude
  // with bit 7 set; the last byte has bit 7 clear, 6 more bits of the
  // magnitude in bits 0 to 5 and the sign in bit 6 (-5 is 0x45, 64 is
  // 0xC0 0x00). At most 5 bytes; the result wraps to 32 bits.
  bool readSignedVarint(std::int32_t& value);

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
};

}  // namespace orvane
