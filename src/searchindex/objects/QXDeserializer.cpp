/*
 * Decodes numbers, texts and buffers from a byte range, moving position_ past each value read.
 * Texts and buffers start with a varint count, while floating point numbers, coordinates and
 * full-width integers go through readFixed. position_ and length_ are both indexes from buffer_,
 * so length_ - position_ is what remains, and a read that needs more throws QXException through
 * fail(). indexBinaryVersion_ only affects how the count of a string is read.
 */
#include "searchindex/objects/QXDeserializer.h"

#include <bit>
#include <cstddef>
#include <optional>
#include <string>

#include "searchindex/objects/QXException.h"
#include "searchindex/unicode/Utf16.h"

namespace {

// Ten groups of seven bits hold any 64-bit value.
constexpr unsigned kMaxVarintGroups = 10;

}  // namespace

QXDeserializer::QXDeserializer(std::shared_ptr<const std::vector<uint8_t>> data,
                               uint64_t indexBinaryVersion)
    : data_(std::move(data)), indexBinaryVersion_(indexBinaryVersion) {
  // data_ shares ownership of the vector, which keeps the bytes behind buffer_ alive.
  if (data_) {
    buffer_ = data_->data();
    length_ = data_->size();
  }
}

QXDeserializer::QXDeserializer(const uint8_t* buffer, std::size_t length,
                               uint64_t indexBinaryVersion)
    : buffer_(buffer), length_(buffer ? length : 0), indexBinaryVersion_(indexBinaryVersion) {}

// Reads a window of a larger buffer. length_ is the end index here, not a size: offset 10 with
// length 20 starts at 10 and gives length_ 30.
QXDeserializer::QXDeserializer(const uint8_t* buffer, std::size_t offset, std::size_t length,
                               uint64_t indexBinaryVersion)
    : buffer_(buffer),
      offset_(buffer ? offset : 0),
      position_(offset_),
      length_(buffer ? offset + length : 0),
      indexBinaryVersion_(indexBinaryVersion) {}

void QXDeserializer::fail(const char* name, const char* reason) {
  throw QXException(name, reason);
}

// Seven bits per byte, lowest group first. A byte below 128 ends the number; a larger one holds
// 255 minus its group and announces another. Bytes 254, 2 give 1 + (2 << 7) = 257.
uint64_t QXDeserializer::readVarint() {
  uint64_t value = 0;
  for (unsigned k = 0; k < kMaxVarintGroups; ++k) {
    if (position_ >= length_) fail(qxerrors::kDecodeName, qxerrors::kEndOfStream);
    const uint8_t byte = buffer_[position_++];
    const uint64_t group = byte < 128 ? byte : 255 - byte;
    // Nine groups fill 63 bits, so the tenth has room for a single bit.
    if (k == kMaxVarintGroups - 1 && group > 1) {
      fail(qxerrors::kDecodeName, "Value does not fit in 64 bits");
    }
    value |= group << (7 * k);
    if (byte < 128) return value;
  }
  // Reached when even the tenth byte announces another.
  fail(qxerrors::kDecodeName, "Value does not fit in 64 bits");
}

uint64_t QXDeserializer::readUnsignedInteger() {
  return readVarint();
}

// A sign byte, then the magnitude: 1 and 5 give -5. Sign bytes other than 1 leave the value as it
// is.
int64_t QXDeserializer::readInteger() {
  const int8_t sign = readByte();
  const uint64_t magnitude = readVarint();
  // Negation in unsigned arithmetic: the smallest value round-trips, and a
  // damaged magnitude wraps instead of overflowing.
  return static_cast<int64_t>(sign == 1 ? ~magnitude + 1 : magnitude);
}

int8_t QXDeserializer::readByte() {
  if (position_ >= length_) fail("BinaryReader readByte", qxerrors::kEndOfBuffer);
  return static_cast<int8_t>(buffer_[position_++]);
}

char16_t QXDeserializer::readChar() {
  return static_cast<char16_t>(readVarint() & 0xFFFF);
}

std::u16string QXDeserializer::readUnits(uint64_t count) {
  // Every unit takes at least one byte: a longer count is damage, refused
  // before anything is allocated.
  if (count > length_ - position_) fail(qxerrors::kDecodeName, qxerrors::kEndOfStream);
  std::u16string units(count, u'\0');
  for (char16_t& unit : units) {
    // A byte below 128 is a whole varint: its own value.
    if (position_ < length_ && buffer_[position_] < 128) {
      unit = buffer_[position_++];
    } else {
      // Values above 16 bits lose their high bits, as in readChar.
      unit = static_cast<char16_t>(readVarint() & 0xFFFF);
    }
  }
  return units;
}

std::optional<std::string> QXDeserializer::readString() {
  uint64_t count = readVarint();
  // From version 4 the count is stored plus one: 4 means three units, 1 an empty text and 0 no
  // text. In earlier versions 0 is an empty text.
  if (indexBinaryVersion_ >= 4) {
    if (count == 0) return std::nullopt;
    --count;
  }
  if (count > length_ - position_) fail(qxerrors::kDecodeName, qxerrors::kEndOfStream);
  // Most texts are ASCII: a unit below 128 is one byte, which is also its
  // UTF-8 form, so such a text is copied as it stands.
  const uint8_t* units = buffer_ + position_;
  std::size_t ascii = 0;
  while (ascii < count && units[ascii] < 128) ++ascii;
  if (ascii == count) {
    position_ += count;
    return std::string(reinterpret_cast<const char*>(units), ascii);
  }
  // The ASCII scan did not move position_, so readUnits decodes the text from its first unit.
  return quarrix::toUtf8(readUnits(count));
}

// The count is in units, not bytes, so each unit has to be stepped over. A count that is too large
// ends in readVarint throwing at the end of the data.
void QXDeserializer::skipString() {
  uint64_t count = readVarint();
  if (indexBinaryVersion_ >= 4 && count > 0) --count;
  for (uint64_t i = 0; i < count; ++i) {
    if (position_ < length_ && buffer_[position_] < 128) {
      ++position_;
    } else {
      readVarint();
    }
  }
}

std::optional<std::vector<uint8_t>> QXDeserializer::readBuffer() {
  const uint64_t count = readVarint();
  if (count == 0) return std::nullopt;
  const uint64_t bytes = count - 1;
  // Comparing with the bytes left, rather than adding to position_, cannot overflow for a huge
  // count.
  if (bytes > length_ - position_) fail("BinaryReader readBuffAllocate", qxerrors::kEndOfBuffer);
  std::vector<uint8_t> out(buffer_ + position_, buffer_ + position_ + bytes);
  position_ += bytes;
  return out;
}

// Returns false for an absent buffer and true for a present one, even an empty one (count 1).
bool QXDeserializer::skipBuffer() {
  const uint64_t count = readVarint();
  if (count == 0) return false;
  const uint64_t bytes = count - 1;
  if (bytes > length_ - position_) fail("BinaryReader skipBuff", qxerrors::kEndOfBuffer);
  position_ += bytes;
  return true;
}

uint64_t QXDeserializer::readFixed(unsigned nbBytes, const char* name) {
  // More bytes would also shift by 64 or more, which is undefined.
  if (nbBytes > 8) fail(name, "Value does not fit in 64 bits");
  if (nbBytes > length_ - position_) fail(name, qxerrors::kEndOfBuffer);
  uint64_t value = 0;
  for (unsigned i = 0; i < nbBytes; ++i) {
    // Lowest byte first, each stored with 128 added modulo 256: bytes 130, 129 give 2 + 256 = 258.
    value |= static_cast<uint64_t>(static_cast<uint8_t>(buffer_[position_ + i] - 128)) << (8 * i);
  }
  position_ += nbBytes;
  return value;
}

float QXDeserializer::readFloat() {
  // The integer is the float's bit pattern, not its value: 0x3F800000 gives 1.0f.
  const auto pattern = static_cast<uint32_t>(readFixed(4, "BinaryReader readFloat"));
  return pattern == 0 ? 0.0f : std::bit_cast<float>(pattern);
}

double QXDeserializer::readDouble() {
  const uint64_t pattern = readFixed(8, "BinaryReader readDouble");
  return pattern == 0 ? 0.0 : std::bit_cast<double>(pattern);
}

std::pair<double, double> QXDeserializer::readLatitudeLongitude() {
  const uint64_t packed = readFixed(7, "BinaryReader readLatitudeLongitude");
  // Degrees below the offset are negative, the others positive after subtracting it. For longitude
  // with f = 50000, d = 2 gives -2.5 and d = 183 gives 2.5. Having separate zeros, 0 and 181, lets
  // -0.5 and 0.5 differ.
  const auto degrees = [](uint64_t d, uint64_t f, uint64_t positiveOffset) {
    const double fraction = static_cast<double>(f) / 100000.0;
    return d < positiveOffset ? -(static_cast<double>(d) + fraction)
                              : static_cast<double>(d - positiveOffset) + fraction;
  };
  // From the lowest bit up: 17 bits of longitude fraction, 9 of longitude degrees, 17 of latitude
  // fraction, then the latitude degrees in the remaining 13 of the 56 bits.
  const double longitude = degrees((packed >> 17) & 0x1FF, packed & 0x1FFFF, 181);
  const double latitude = degrees((packed >> 43) & 0x7FFF, (packed >> 26) & 0x1FFFF, 91);
  return {latitude, longitude};
}

uint64_t QXDeserializer::readUnsignedIntegerFull(unsigned nbBytes) {
  return readFixed(nbBytes, "BinaryReader readUIntFull");
}

void QXDeserializer::seek(std::size_t p) {
  // p counts from the start of the window and must name an existing byte, so seeking to the very
  // end is refused.
  if (p >= length_ - offset_) fail("BinaryReader seek", "Position outside of array bounds");
  position_ = offset_ + p;
}
