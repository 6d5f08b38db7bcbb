/*
 * Merges compact lists into one stream ordered by document, then by the order in which the lists
 * were added; a document held by two lists comes out twice. Each heap entry's reader stands on a
 * posting not yet delivered. The result is prepared one step ahead in next_, and seek() raises
 * minDID_, below which postings are skipped.
 */
#include "searchindex/datastructure/index/compactLists/CptInvertedListsMerger.h"

#include <algorithm>
#include <cassert>

#include "searchindex/datastructure/index/compactLists/CptInvertedListReader.h"

namespace quarrix {

bool CptInvertedListMergerComparator::operator()(const CptInvertedListMergerEntry& a,
                                                 const CptInvertedListMergerEntry& b) const {
  const uint32_t da = a.it->getDID();
  const uint32_t db = b.it->getDID();
  // Reversed because the standard heap functions keep the greatest element in front, and the
  // lowest document is wanted there.
  return da != db ? da > db : a.id > b.id;
}

void CptInvertedListsMerger::push(const CptInvertedListMergerEntry& e) {
  heap_.push_back(e);
  std::push_heap(heap_.begin(), heap_.end(), CptInvertedListMergerComparator());
}

void CptInvertedListsMerger::add(CptInvertedListReader& reader) {
  assert(!started_);
  // An empty list uses up a number too, so ids match the order of the add() calls.
  const uint32_t id = nbLists_++;
  if (reader.exhausted()) return;
  reader.next();
  push({&reader, id});
}

void CptInvertedListsMerger::_computeNext() {
  started_ = true;
  nextValid_ = false;
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), CptInvertedListMergerComparator());
    CptInvertedListMergerEntry e = heap_.back();
    heap_.pop_back();
    CptInvertedListReader& it = *e.it;
    if (it.getDID() < minDID_) {
      // Readers are moved forward only when they reach the top of the heap. One that runs out here
      // is dropped.
      it.seek(minDID_);
      if (!it.exhausted()) {
        it.next();
        assert(it.getDID() >= minDID_);
        push(e);
      }
      continue;
    }
    nextValid_ = true;
    // Copied before the reader advances, since that overwrites its document and bit byte.
    next_.did = it.getDID();
    next_.listId = e.id;
    next_.info = it.getDistanceInformation();
    next_.bits = it.bitByte();
    if (!it.exhausted()) {
      it.next();
      push(e);
    }
    return;
  }
}

bool CptInvertedListsMerger::nextDIDValid() {
  if (!started_) _computeNext();
  return nextValid_;
}

void CptInvertedListsMerger::next() {
  const bool valid = nextDIDValid();
  assert(valid);
  (void)valid;
  current_ = next_;
  assert(current_.did >= minDID_);
  _computeNext();
}

void CptInvertedListsMerger::seek(uint32_t minDID) {
  if (minDID <= minDID_) return;
  minDID_ = minDID;
  // A prepared result at or above the new minimum stays valid. Before the first read there is
  // none, and the first _computeNext() applies the minimum.
  if (started_ && nextValid_ && next_.did < minDID_) _computeNext();
}

}  // namespace quarrix
