/*
 * Appends postings to a byte buffer as varints, turning document ids into differences. Both
 * addDID() overloads end in the same encoding: the one for absolute positions first converts them
 * to differences. Ids must rise strictly until reset() starts a new list.
 */
#include "searchindex/datastructure/index/stdLists/StdInvertedListWriter.h"

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/datastructure/index/IndexFormat.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedList.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

// Uses the same version test as StdInvertedListReader::positionMode(), so both sides agree on the
// block layout.
StdInvertedListWriter::StdInvertedListWriter(bool withPositions, uint32_t formatVersion)
    : withPositions_(withPositions), lengthPrefixed_(indexHasPositionByteLengths(formatVersion)) {}

void StdInvertedListWriter::writeDid(uint32_t did) {
  // previousDID_ is signed and starts at -1, which lets document 0 come first. Ids 3 and 8 are
  // written as 3 and 5.
  if (static_cast<int64_t>(did) <= previousDID_) launchException(errors::kInvalidWriterDid);
  output_.writeVarint(previousDID_ < 0 ? did : did - static_cast<uint32_t>(previousDID_));
  previousDID_ = did;
}

void StdInvertedListWriter::addDID(uint32_t did, StdWordPositions differences) {
  writeDid(did);
  if (!withPositions_) return;
  if (lengthPrefixed_) {
    // The byte length precedes the varints, so they are encoded into scratch_ first to learn their
    // size.
    scratch_.reset();
    for (uint32_t d : differences) scratch_.writeVarint(d);
    output_.writeVarint(static_cast<uint32_t>(scratch_.size()));
    output_.writeBytes(scratch_.data());
  } else {
    output_.writeVarint(static_cast<uint32_t>(differences.size()));
    for (uint32_t d : differences) output_.writeVarint(d);
  }
}

void StdInvertedListWriter::addDID(uint32_t did, const uint32_t* absolutePositions,
                                   uint32_t count) {
  differences_.clear();
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t d = absolutePositions[i] - previous;
    // Positions 10, 25 and 70000 give 10 and 15, then stop at the difference 69975. Skipping just
    // that one would be no use, as later ascending positions lie even farther from 25.
    if (absolutePositions[i] < previous || d > kMaxPositionDifference) break;
    differences_.push_back(d);
    previous = absolutePositions[i];
  }
  addDID(did, StdWordPositions(differences_));
}

void StdInvertedListWriter::reset() {
  output_.reset();
  previousDID_ = -1;
}

}  // namespace quarrix
