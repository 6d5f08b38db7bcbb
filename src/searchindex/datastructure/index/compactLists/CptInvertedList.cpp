/*
 * Collects the postings of one key by comparing only with the last one: document 4 added with bits
 * 1 and again with bits 4 stays one posting with bits 5.
 */
#include "searchindex/datastructure/index/compactLists/CptInvertedList.h"

#include "searchindex/datastructure/index/IndexErrors.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

void CptInvertedList::add(uint32_t did, uint8_t bits) {
  if (!postings_.empty()) {
    CptInternalPosting& last = postings_.back();
    if (did < last.did) launchException(errors::kInvalidDidOrder);
    if (did == last.did) {
      last.bits |= bits;
      return;
    }
  }
  postings_.push_back({did, bits});
}

}  // namespace quarrix
