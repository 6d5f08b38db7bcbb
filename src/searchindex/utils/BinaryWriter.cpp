/*
 * Appends encoded values to one byte vector, in the forms BinaryReader reads back. Size checks
 * come before the first byte is written, so a refused value leaves the array unchanged.
 */
#include "searchindex/utils/BinaryWriter.h"

#include <limits>

#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

BinaryWriter::BinaryWriter() {
  data_.reserve(1024);
}

void BinaryWriter::writeNBytes(uint64_t value, unsigned n) {
  // The n < 8 test also guards the shift, as shifting a 64-bit value by 64 is undefined. The value
  // 256 with n = 1 leaves 1 after the shift and is refused.
  if (n > 8 || (n < 8 && (value >> (8 * n)) != 0)) launchException(errors::kIntegerTooBig);
  for (unsigned i = 0; i < n; ++i) {
    data_.push_back(static_cast<uint8_t>(((value >> (8 * i)) & 0xFF) ^ 0x80));
  }
}

void BinaryWriter::writeBuff(std::span<const uint8_t> bytes) {
  // The length prefix holds length + 1 in 32 bits.
  if (bytes.size() >= std::numeric_limits<uint32_t>::max()) {
    launchException(errors::kTooLongToEncode);
  }
  writeVarint(static_cast<uint32_t>(bytes.size() + 1));
  writeBytes(bytes);
}

void BinaryWriter::writeBuff(const std::vector<uint8_t>* bytes) {
  if (bytes == nullptr) {
    writeAbsentBuff();
  } else {
    writeBuff(std::span<const uint8_t>(*bytes));
  }
}

void BinaryWriter::writeBuff(const BinaryReader& reader) {
  if (!reader.hasData()) {
    writeAbsentBuff();
  } else {
    writeBuff(reader.bytes());
  }
}

void BinaryWriter::writeStr(std::u16string_view units) {
  if (units.size() > std::numeric_limits<uint32_t>::max()) {
    launchException(errors::kTooLongToEncode);
  }
  writeVarint(static_cast<uint32_t>(units.size()));
  for (char16_t unit : units) writeVarint(unit);
}

std::vector<uint8_t> BinaryWriter::release() {
  std::vector<uint8_t> out;
  // The swap takes the capacity along with the bytes, so unlike after reset() the next write
  // allocates again.
  out.swap(data_);
  return out;
}

}  // namespace quarrix
