/*
 * Merges the postings of one or more list readers into a stream of distinct documents, each with a
 * summary of its best list. The stream runs one document ahead: advance() publishes lookAhead_ as
 * current_ and has _computeNext() refill it, so hasMore() can answer without moving. The first
 * advance(), seek() or hasMore() runs start(), after which add() is no longer allowed.
 */
#include "searchindex/datastructure/index/compactLists/CptOROperand.h"

#include <bit>
#include <cassert>

#include "searchindex/datastructure/index/compactLists/CptInvertedListReader.h"

namespace quarrix {

CptOROperand::CptOROperand() = default;
CptOROperand::~CptOROperand() = default;

void CptOROperand::add(CptInvertedListReader& reader) {
  assert(!started_);
  readers_.push_back(&reader);
}

void CptOROperand::add(std::unique_ptr<CptInvertedListReader> reader) {
  add(*reader);
  owned_.push_back(std::move(reader));
}

void CptOROperand::start() {
  if (started_) return;
  started_ = true;
  // Readers enter the merger in the order they were added, so its list ids match the indexes into
  // readers_.
  if (readers_.size() >= 2) {
    for (CptInvertedListReader* r : readers_) merger_.add(*r);
  }
  _computeNext();
}

void CptOROperand::_computeNext() {
  lookAhead_ = CptORSummary();
  if (readers_.empty()) return;
  if (readers_.size() == 1) {
    CptInvertedListReader& r = *readers_[0];
    if (r.exhausted()) return;
    lookAhead_.did = r.next();
    lookAhead_.nbLists = 1;
    lookAhead_.info = r.getDistanceInformation();
    lookAhead_.bits = r.bitByte();
    return;
  }
  if (!merger_.nextDIDValid()) return;
  merger_.next();
  const CptMergedPosting& first = merger_.current();
  CptORSummary& s = lookAhead_;
  s.did = first.did;
  s.nbLists = 1;
  s.listId = first.listId;
  s.info = first.info;
  s.bits = first.bits;
  // first refers to the merger's current pair, which next() replaces; the loop goes on only for
  // the same document, so first.did keeps its value.
  while (merger_.nextDIDValid() && merger_.lookAhead().did == first.did) {
    merger_.next();
    const CptMergedPosting& e = merger_.current();
    ++s.nbLists;
    if (e.info.typos < s.info.typos) {
      s.listId = e.listId;
      s.info = e.info;
      s.bits = e.bits;
    } else if (e.info.typos == s.info.typos) {
      // With bits 4 in the summary and 2 in an equally long entry, the lowest set bits are 2 and
      // 1: the entry's list id wins and bits becomes 6.
      if (e.info.wordLength >= s.info.wordLength) {
        s.info.firstApproxPosition = e.info.firstApproxPosition;
        s.info.wordLength = e.info.wordLength;
        // countr_zero: the lowest set bit, 8 when none.
        if (std::countr_zero(e.bits) <= std::countr_zero(s.bits)) s.listId = e.listId;
      }
      s.bits |= e.bits;
    }
  }
}

bool CptOROperand::advance() {
  start();
  current_ = lookAhead_;
  if (current_.did < 0) return false;
  _computeNext();
  return true;
}

bool CptOROperand::seek(uint32_t target) {
  start();
  // Before the first advance() did is -1, so even seek(0) goes on to the first document.
  if (current_.did >= static_cast<int64_t>(target)) return true;
  // The sources move only when the look-ahead lies below target; otherwise it is already the
  // answer.
  if (lookAhead_.did >= 0 && lookAhead_.did < static_cast<int64_t>(target)) {
    if (readers_.size() == 1) {
      readers_[0]->seek(target);
    } else {
      merger_.seek(target);
    }
    _computeNext();
  }
  return advance();
}

bool CptOROperand::hasMore() {
  start();
  return lookAhead_.did >= 0;
}

}  // namespace quarrix
