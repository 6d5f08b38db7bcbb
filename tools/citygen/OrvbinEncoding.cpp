/*
 * Appends numbers to a byte string, fixed-width ones lowest byte first and the rest as varints.
 * Bytes are taken out by shifting, so the result does not depend on the machine's byte order.
 * Signed and floating-point values are first turned into unsigned bit patterns.
 */
#include "citygen/OrvbinEncoding.h"

#include <cstring>

namespace citygen::orvbin {

namespace {

template <typename T>
void putLittleEndian(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

}  // namespace

void putU8(std::string& out, std::uint8_t value) {
  out.push_back(static_cast<char>(value));
}

void putU16(std::string& out, std::uint16_t value) {
  putLittleEndian(out, value);
}

void putU32(std::string& out, std::uint32_t value) {
  putLittleEndian(out, value);
}

void putI32(std::string& out, std::int32_t value) {
  putLittleEndian(out, static_cast<std::uint32_t>(value));
}

void putF32(std::string& out, float value) {
  // Copies the bit pattern; a cast would convert the number and lose its fraction.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  putLittleEndian(out, bits);
}

void putF64(std::string& out, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  putLittleEndian(out, bits);
}

void putUnsignedVarint(std::string& out, std::uint32_t value) {
  // Zero still writes one byte, and the largest value takes five.
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

void putSignedVarint(std::string& out, std::int32_t value) {
  const bool negative = value < 0;
  // The magnitude modulo 2^32, so that INT32_MIN gives 2^31.
  std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Stops below 0x40, not 0x80, because the last byte needs bit 6 for the sign. -200 becomes 0xC8
  // 0x41: the low 7 bits of 200, then the remaining 1 with the sign.
  while (magnitude >= 0x40) {
    out.push_back(static_cast<char>((magnitude & 0x7F) | 0x80));
    magnitude >>= 7;
  }
  out.push_back(static_cast<char>(magnitude | (negative ? 0x40 : 0)));
}

void patchI32(std::string& out, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace citygen::orvbin
