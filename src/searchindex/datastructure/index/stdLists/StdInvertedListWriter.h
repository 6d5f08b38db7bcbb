#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "searchindex/utils/BinaryWriter.h"

namespace quarrix {

// Position differences of one posting (the first value is the first position
// itself).
using StdWordPositions = std::span<const uint32_t>;

// Encodes one standard inverted list (format in IndexFormat.h):
//   per posting: varint document id (the first absolute, then the difference
//   from the previous one), then, when the list carries positions, the
//   position block: for format version 10 and later a varint byte length and
//   that many bytes of position varints, before version 10 a varint count and
//   that many varints. Positions are the first position, then differences.
// Reset it to start the next list. One thread at a time.
class StdInvertedListWriter {
 public:
  StdInvertedListWriter(bool withPositions, uint32_t formatVersion);

  // Appends a posting with position differences written as given. A document
  // not above the previous one raises errors::kInvalidWriterDid.
  void addDID(uint32_t did, StdWordPositions differences);
  // Appends a posting from ascending absolute positions: their differences up
  // to, not including, the first one above 65535 are written (the first
  // position counts as its difference from 0).
  void addDID(uint32_t did, const uint32_t* absolutePositions, uint32_t count);

  // Empties the output to start the next list.
  void reset();

  const std::vector<uint8_t>& data() const { return output_.data(); }
  bool empty() const { return output_.size() == 0; }

 private:
  void writeDid(uint32_t did);

  BinaryWriter output_;
  BinaryWriter scratch_;
  std::vector<uint32_t> differences_;
  int64_t previousDID_ = -1;
  bool withPositions_;
  bool lengthPrefixed_;
};

}  // namespace quarrix
