#pragma once

#include <cstdint>
#include <string>

// Little-endian fixed-width fields and the two variable-length integer codes
// of the binary map file (".orvbin"), appended to a byte string. The add-on
// database's geometry blobs use the fixed-width fields too.
namespace citygen::orvbin {

void putU8(std::string& out, std::uint8_t value);
void putU16(std::string& out, std::uint16_t value);
void putU32(std::string& out, std::uint32_t value);
void putI32(std::string& out, std::int32_t value);
void putF32(std::string& out, float value);
void putF64(std::string& out, double value);

// 7 bits a byte, lowest group first, bit 7 set when another byte follows:
// 300 is 0xAC 0x02.
void putUnsignedVarint(std::string& out, std::uint32_t value);
// Every byte but the last carries 7 bits of the magnitude with bit 7 set; the
// last byte has bit 7 clear, 6 bits of the magnitude and the sign in bit 6:
// 5 is 0x05, -5 0x45, 63 0x3F, 64 0xC0 0x00, -100 0xE4 0x40.
void putSignedVarint(std::string& out, std::int32_t value);

// Overwrites 4 bytes at `offset` (which must lie inside `out`).
void patchI32(std::string& out, std::size_t offset, std::int32_t value);

}  // namespace citygen::orvbin
