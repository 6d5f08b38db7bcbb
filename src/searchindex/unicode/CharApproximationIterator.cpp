/*
 * Steps through one unit's run in the shared table without copying it: the constructor takes the
 * unit's entry, and two counters track how far each group has been read.
 */
#include "searchindex/unicode/CharApproximationIterator.h"

#include <cassert>

namespace quarrix {

CharApproximationIterator::CharApproximationIterator(char16_t unit)
    : entry_(staticNormalizationData[unit]) {}

bool CharApproximationIterator::hasNext() const {
  return firstIndex_ < distance1Count() || secondIndex_ < distance2Count();
}

void CharApproximationIterator::next() {
  assert(hasNext());
  // The expansion comes first in the run: with index 100, length 1 and two distance-1 variants,
  // those stand at 101 and 102, and distance-2 starts at 103.
  std::size_t start = std::size_t(entry_.expansionIndex) + entry_.expansionLength;
  if (firstIndex_ < distance1Count()) {
    unit_ = staticNormalizationData2[start + firstIndex_++];
    distance_ = 1;
  } else if (secondIndex_ < distance2Count()) {
    unit_ = staticNormalizationData2[start + distance1Count() + secondIndex_++];
    distance_ = 2;
  }
}

}  // namespace quarrix
