/*
 * Builds a key's postings in memory, with all positions in one shared array. Only the last posting
 * can grow, which keeps each slice contiguous; positions 5 and 9 of a document are stored as 5 and
 * 4.
 */
#include "searchindex/datastructure/index/stdLists/StdInvertedList.h"

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

void StdInvertedList::add(Posting posting) {
  if (!postings_.empty()) {
    StdInternalPosting& last = postings_.back();
    if (posting.did < last.did) launchException(errors::kInvalidDidOrder);
    if (posting.did == last.did) {
      if (posting.position == lastPosition_) return;
      if (posting.position < lastPosition_) launchException(errors::kInvalidPositionOrder);
      const uint32_t difference = posting.position - lastPosition_;
      // lastPosition_ stays at the last stored position when one is dropped, so the stored
      // differences still add up to real positions.
      if (!storePositions_ || difference > kMaxPositionDifference) return;
      positions_.push_back(difference);
      ++last.positionsLength;
      lastPosition_ = posting.position;
      return;
    }
  }
  StdInternalPosting& p = postings_.emplace_back();
  p.did = posting.did;
  p.positionsOffset = static_cast<uint32_t>(positions_.size());
  lastPosition_ = 0;
  // A first position above the limit, kNoPosition included, leaves the document listed with an
  // empty slice.
  if (storePositions_ && posting.position <= kMaxPositionDifference) {
    positions_.push_back(posting.position);
    p.positionsLength = 1;
    lastPosition_ = posting.position;
  }
}

}  // namespace quarrix
