/*
 * Holds the reads that are not inline in the header. Each checks its length against remaining()
 * before touching content bytes or allocating, and the buffer and string reads take that length
 * from a varint first. Nested buffers come back as readers over the same array, so no content is
 * copied.
 */
#include "searchindex/utils/BinaryReader.h"

#include <limits>

namespace quarrix {

namespace {
// A present reader over zero bytes still needs a non-null pointer, so that it
// stays apart from the absent buffer.
const uint8_t kNoBytes = 0;
}  // namespace

BinaryReader::BinaryReader(std::span<const uint8_t> bytes) {
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
    launchException(errors::kInvalidPosition);
  }
  data_ = bytes.data() ? bytes.data() : &kNoBytes;
  begin_ = 0;
  position_ = 0;
  end_ = static_cast<uint32_t>(bytes.size());
}

uint64_t BinaryReader::readNBytes(unsigned n) {
  if (n > 8) launchException(errors::kIntegerTooBig);
  if (n > remaining()) launchException(errors::kEndOfBufferNBytes);
  uint64_t value = 0;
  for (unsigned i = 0; i < n; ++i) {
    // Flipping the top bit undoes the stored + 128: the bytes 85 81 (hex) give 5 and 1, hence 5 +
    // 1 * 256 = 261.
    value |= static_cast<uint64_t>(static_cast<uint8_t>(data_[position_ + i] ^ 0x80)) << (8 * i);
  }
  position_ += n;
  lastValue_ = value;
  lastLength_ = n;
  return value;
}

BinaryReader BinaryReader::readBuffer() {
  const uint32_t lengthPlusOne = readVarint();
  if (lengthPlusOne == 0) return BinaryReader();
  const uint32_t length = lengthPlusOne - 1;
  if (length > remaining()) launchException(errors::kUnableToFetchBuffer);
  // If the prefix is 4 and ends at offset 11, the child covers [11, 14) and this reader moves on
  // to 14, whatever the child later reads.
  BinaryReader buffer(data_, position_, position_ + length);
  position_ += length;
  return buffer;
}

void BinaryReader::readStr(std::u16string& units) {
  units.clear();
  const uint32_t count = readVarint();
  // Every unit takes at least one byte.
  if (count > remaining()) launchException(errors::kEndOfStream);
  units.resize(count);
  for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(readVarint());
}

void BinaryReader::skipStr() {
  const uint32_t count = readVarint();
  if (count > remaining()) launchException(errors::kEndOfStream);
  // Units differ in encoded length, so each must be decoded to find where the string ends.
  for (uint32_t i = 0; i < count; ++i) readVarint();
}

}  // namespace quarrix
