#pragma once

#include <cstdint>
#include <vector>

#include "searchindex/utils/BinaryWriter.h"

namespace quarrix {

// Encodes one compact inverted list (format in IndexFormat.h):
//   byte 0: the bit flag, 1 when every posting carries a bit byte, else 0;
//   per posting: varint document id (the first absolute, then the difference
//   from the previous one), then the bit byte when the flag is 1 (bit p set
//   when the word occurs at word position p; positions of 8 and above leave
//   no trace).
// Reset it to start the next list. One thread at a time.
class CptInvertedListWriter {
 public:
  explicit CptInvertedListWriter(bool bitFlag);

  // Appends a posting; a document not above the previous one raises
  // errors::kInvalidWriterDid. Without the bit flag the bit byte is dropped.
  void addDID(uint32_t did, uint8_t bits);
  // Appends a posting whose bit byte has bit p set for every position p < 8.
  void addDID(uint32_t did, const uint32_t* absolutePositions, uint32_t count);

  // Empties the output and writes the flag byte again.
  void reset();

  // The list: the flag byte, then the postings.
  const std::vector<uint8_t>& data() const { return output_.data(); }

 private:
  BinaryWriter output_;
  int64_t previousDID_ = -1;
  bool bitFlag_;
};

}  // namespace quarrix
