#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A cursor over the bytes of one record, usually a slice of a memory-mapped
// index file; it reads the values QXSerializer writes (encodings in
// QXSerializer.h) in the order the record's class wrote them.
//
// Positions are absolute (counted from the first byte of the underlying
// array): the range is [offset, length). Every read checks the range and
// raises QXException (name, reason) when it runs out of bytes:
//   readByte                     "BinaryReader readByte"
//   any varint, string units     "IntegerEncoderDecoder decode"
//                                ("End of stream reached while decoding a buffer")
//   readBuffer content           "BinaryReader readBuffAllocate"
//   skipBuffer content           "BinaryReader skipBuff"
//   readFloat/Double/LatitudeLongitude  "BinaryReader readFloat" ...
//   readUnsignedIntegerFull      "BinaryReader readUIntFull"
//   seek outside the range       "BinaryReader seek" ("Position outside of array bounds")
// with the reason "End of buffer reached" unless stated. After a failure the
// position is unspecified and the record is abandoned. A varint of more than
// ten groups, or one above 64 bits, is refused the same way.
//
// A reader made from a pointer does not keep the bytes alive: its creator
// does (the searcher keeps the mapped file). One thread at a time.
class QXDeserializer {
 public:
  // The whole data object, kept alive by the reader.
  QXDeserializer(std::shared_ptr<const std::vector<uint8_t>> data, uint64_t indexBinaryVersion);
  // The range [0, length) of a caller-owned array.
  QXDeserializer(const uint8_t* buffer, std::size_t length, uint64_t indexBinaryVersion);
  // The range [offset, offset + length) of a caller-owned array, positioned at offset.
  QXDeserializer(const uint8_t* buffer, std::size_t offset, std::size_t length,
                 uint64_t indexBinaryVersion);

  uint64_t readUnsignedInteger();
  int64_t readInteger();
  int8_t readByte();
  char16_t readChar();
  // No string (the byte 00 from format version 4 on) reads as nothing; up to
  // version 3 it reads as the empty string.
  std::optional<std::string> readString();
  // A copy of the buffer's content, or nothing for "no buffer".
  std::optional<std::vector<uint8_t>> readBuffer();
  float readFloat();
  double readDouble();
  // (latitude, longitude) in degrees, five decimal digits.
  std::pair<double, double> readLatitudeLongitude();
  // nbBytes bytes (0 reads nothing and gives 0; more than 8 raises).
  uint64_t readUnsignedIntegerFull(unsigned nbBytes);

  void skipString();
  // Whether the skipped buffer was present.
  bool skipBuffer();

  // position = offset + p; p at or beyond size() raises.
  void seek(std::size_t p);
  void reset() { position_ = offset_; }
  std::size_t getPosition() const { return position_ - offset_; }
  std::size_t size() const { return length_ - offset_; }
  // The underlying array and the absolute position of the next byte, for
  // records that keep a reference into the mapped bytes.
  const uint8_t* getBuffer() const { return buffer_; }
  std::size_t getBufferPosition() const { return position_; }
  uint64_t indexBinaryVersion() const { return indexBinaryVersion_; }

 private:
  uint64_t readVarint();
  uint64_t readFixed(unsigned nbBytes, const char* name);
  std::u16string readUnits(uint64_t count);
  [[noreturn]] static void fail(const char* name, const char* reason);

  std::shared_ptr<const std::vector<uint8_t>> data_;
  const uint8_t* buffer_ = nullptr;
  std::size_t offset_ = 0;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  uint64_t indexBinaryVersion_ = 0;
};
