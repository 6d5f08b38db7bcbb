/*
 * Encodes postings as document differences behind a flag byte, with previousDID_ linking one call
 * to the next until reset() starts a new list.
 */
#include "searchindex/datastructure/index/compactLists/CptInvertedListWriter.h"

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

CptInvertedListWriter::CptInvertedListWriter(bool bitFlag) : bitFlag_(bitFlag) {
  reset();
}

void CptInvertedListWriter::addDID(uint32_t did, uint8_t bits) {
  // The signed 64-bit comparison with -1 lets document 0 open a list.
  if (static_cast<int64_t>(did) <= previousDID_) launchException(errors::kInvalidWriterDid);
  // Documents 5 and 12 are stored as 5 and 7.
  output_.writeVarint(previousDID_ < 0 ? did : did - static_cast<uint32_t>(previousDID_));
  previousDID_ = did;
  if (bitFlag_) output_.writeByte(bits);
}

void CptInvertedListWriter::addDID(uint32_t did, const uint32_t* absolutePositions,
                                   uint32_t count) {
  uint8_t bits = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Positions 0, 2 and 9 give bits 5; the test drops the 9, which has no bit in the byte.
    if (absolutePositions[i] < 8) bits |= static_cast<uint8_t>(1u << absolutePositions[i]);
  }
  addDID(did, bits);
}

void CptInvertedListWriter::reset() {
  output_.reset();
  previousDID_ = -1;
  output_.writeByte(bitFlag_ ? 1 : 0);
}

}  // namespace quarrix
