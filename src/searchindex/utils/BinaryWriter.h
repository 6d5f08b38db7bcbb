#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "searchindex/utils/IntegerEncoderDecoder.h"

namespace quarrix {

class BinaryReader;

// A growing byte array with the engine's encodings (see BinaryReader.h for the
// formats). Starts with room for 1024 bytes. Not thread-safe; one writer per
// thread.
class BinaryWriter {
 public:
  BinaryWriter();

  void writeVarint(uint32_t value) {
    uint8_t bytes[IntegerEncoderDecoder::kMaxLength];
    const unsigned n = IntegerEncoderDecoder::encode(value, bytes);
    data_.insert(data_.end(), bytes, bytes + n);
  }
  void writeByte(uint8_t byte) { data_.push_back(byte); }
  // An n-byte integer (n <= 8); a value that does not fit in n bytes, or n
  // above 8, raises errors::kIntegerTooBig and writes nothing.
  void writeNBytes(uint64_t value, unsigned n);
  // Raw bytes, no length.
  void writeBytes(std::span<const uint8_t> bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
  }
  // A present buffer (an empty span writes 01).
  void writeBuff(std::span<const uint8_t> bytes);
  // A present buffer, or the absent buffer (00) for a null pointer.
  void writeBuff(const std::vector<uint8_t>* bytes);
  // The reader's range as a buffer; the absent buffer for a reader without data.
  void writeBuff(const BinaryReader& reader);
  // The absent buffer: the single byte 00.
  void writeAbsentBuff() { data_.push_back(0); }
  // A string: varint count of code units, then each unit as a varint.
  void writeStr(std::u16string_view units);

  const std::vector<uint8_t>& data() const { return data_; }
  std::size_t size() const { return data_.size(); }
  // Empties the array and keeps its capacity.
  void reset() { data_.clear(); }
  // Hands the bytes over and leaves the writer empty.
  std::vector<uint8_t> release();

 private:
  std::vector<uint8_t> data_;
};

}  // namespace quarrix
