#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "searchindex/utils/Exception.h"
#include "searchindex/utils/IntegerEncoderDecoder.h"

namespace quarrix {

// A cursor over a byte range that decodes the engine's encodings in place.
// It never owns the bytes: the array must outlive the reader and every reader
// derived from it. Readers are small values, copied freely.
//
// Offsets (begin, position, end) count from data(), the first byte of the
// underlying array, so a reader returned by readBuffer() shares the offsets of
// its parent. A reader without data stands for the absent buffer.
//
// Encodings:
//   varint        IntegerEncoderDecoder (1 to 5 bytes, unsigned 32-bit value)
//   byte          one raw byte
//   N-byte int    n bytes, least significant first, each stored as byte + 128 (mod 256)
//   string        varint count of UTF-16 code units, then each unit as a varint
//   buffer        varint (length + 1), then length bytes; the single byte 00 is the
//                 absent buffer, 01 a present empty one
//
// Every read is bounds-checked: reading past end() raises quarrix::Exception
// with the text of the primitive (errors::kEndOfStream for a varint,
// kEndOfBufferByte, kEndOfBufferNBytes, kUnableToFetchBuffer, kInvalidPosition)
// and leaves the reader wherever it stopped; callers do not resume after one.
// No read allocates, except readStr() which fills the caller's string.
class BinaryReader {
 public:
  // The absent buffer: no data, all offsets 0.
  BinaryReader() = default;
  // A reader over data[begin, end), positioned at begin. begin <= end.
  BinaryReader(const uint8_t* data, uint32_t begin, uint32_t end)
      : data_(data), begin_(begin), position_(begin), end_(end) {}
  // A present reader over the whole span (even an empty one); a span of 4 GiB
  // or more raises errors::kInvalidPosition.
  explicit BinaryReader(std::span<const uint8_t> bytes);

  bool hasData() const { return data_ != nullptr; }
  const uint8_t* data() const { return data_; }
  uint32_t begin() const { return begin_; }
  uint32_t position() const { return position_; }
  uint32_t end() const { return end_; }
  uint32_t size() const { return end_ - begin_; }
  uint32_t remaining() const { return end_ - position_; }
  bool atEnd() const { return position_ >= end_; }
  // The whole range [begin, end) (empty for the absent buffer).
  std::span<const uint8_t> bytes() const {
    return data_ ? std::span<const uint8_t>(data_ + begin_, end_ - begin_)
                 : std::span<const uint8_t>();
  }
  // The last integer decoded by readVarint() or readNBytes(), and how many
  // bytes that took.
  uint64_t lastValue() const { return lastValue_; }
  uint32_t lastLength() const { return lastLength_; }

  uint32_t readVarint() {
    uint32_t value = 0;
    const unsigned n =
        data_ ? IntegerEncoderDecoder::decode(data_ + position_, data_ + end_, value) : 0;
    if (n == 0) launchException(errors::kEndOfStream);
    position_ += n;
    lastValue_ = value;
    lastLength_ = n;
    return value;
  }

  uint8_t readByte() {
    if (position_ >= end_) launchException(errors::kEndOfBufferByte);
    return data_[position_++];
  }

  // An n-byte integer, n <= 8 (a larger n raises errors::kIntegerTooBig).
  uint64_t readNBytes(unsigned n);

  // The next buffer: a reader whose begin and position are its first content
  // byte; the absent buffer gives a reader without data. A length that passes
  // end() raises errors::kUnableToFetchBuffer.
  BinaryReader readBuffer();

  // Moves the cursor to the absolute offset p; p outside [begin, end] raises
  // errors::kInvalidPosition.
  void setPosition(uint32_t p) {
    if (p < begin_ || p > end_) launchException(errors::kInvalidPosition);
    position_ = p;
  }
  // Moves the cursor n bytes forward; past end() raises errors::kInvalidPosition.
  void skipBytes(uint64_t n) {
    if (n > remaining()) launchException(errors::kInvalidPosition);
    position_ += static_cast<uint32_t>(n);
  }

  // Reads a string into units (cleared first). Each unit is kept as its low
  // 16 bits. A count larger than the bytes left raises errors::kEndOfStream
  // before anything is allocated.
  void readStr(std::u16string& units);
  // Reads a string and discards it.
  void skipStr();

 private:
  const uint8_t* data_ = nullptr;
  uint32_t begin_ = 0;
  uint32_t position_ = 0;
  uint32_t end_ = 0;
  uint64_t lastValue_ = 0;
  uint32_t lastLength_ = 0;
};

}  // namespace quarrix
