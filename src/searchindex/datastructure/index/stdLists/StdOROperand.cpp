/*
 * Unites the posting lists of its readers into one ascending stream of documents and condenses the
 * lists that meet on a document into a best list and merged positions. advance() and seek() first
 * let start() hand the readers to the merger, then fetch the entries of the new document and clear
 * analyzed_. _analyze() reads those fetched entries, so it has to run before the operand moves
 * again. A lone reader never enters the merger, so moving, hasMore() and _analyze() each treat
 * that case themselves.
 */
#include "searchindex/datastructure/index/stdLists/StdOROperand.h"

#include <cassert>

#include "searchindex/datastructure/index/stdLists/StdInvertedListReader.h"

namespace quarrix {

namespace {

// Is list b better than the best list a so far? Later lists win at full
// equality.
bool isBetter(const StdInvertedListReader& b, const DistanceInformation& a,
              uint32_t aFirstPosition) {
  const DistanceInformation& bi = b.getDistanceInformation();
  if (bi.typos != a.typos) return bi.typos < a.typos;
  const uint32_t bFirst = b.firstPosition();
  if (bFirst != aFirstPosition) return bFirst < aFirstPosition;
  const bool aExact = a.nbExactWords == 1;
  const bool bExact = bi.nbExactWords == 1;
  if (aExact != bExact) return bExact;
  // The >= instead of > is what lets a later list replace an equal one, because _analyze() offers
  // the lists by ascending id.
  return bi.wordLength >= a.wordLength;
}

// Delta-coded positions to absolute ones (wrapping arithmetic: damaged lists
// may hold anything, and must not fault).
void toAbsolute(std::span<const uint32_t> deltas, std::vector<uint32_t>& out) {
  out.clear();
  uint32_t p = 0;
  for (uint32_t d : deltas) {
    p += d;
    out.push_back(p);
  }
}

}  // namespace

StdOROperand::StdOROperand() = default;
StdOROperand::~StdOROperand() = default;

void StdOROperand::add(StdInvertedListReader& reader) {
  // start() feeds the merger only once, so a reader added afterwards would never be walked.
  assert(!started_);
  readers_.push_back(&reader);
}

void StdOROperand::add(std::unique_ptr<StdInvertedListReader> reader) {
  // Registers the raw pointer while reader still holds the object; after the move there would be
  // nothing left to dereference.
  add(*reader);
  owned_.push_back(std::move(reader));
}

void StdOROperand::setCounting(bool on) {
  counting_ = on;
  // One counter per reader added so far, indexed by list id. Calling this again sets all counts
  // back to zero.
  counts_.assign(on ? readers_.size() : 0, 0);
}

void StdOROperand::start() {
  if (started_) return;
  started_ = true;
  if (readers_.size() >= 2) {
    for (StdInvertedListReader* r : readers_) merger_.add(*r);
  }
}

bool StdOROperand::advance() {
  start();
  analyzed_ = false;
  if (readers_.empty()) return hasCurrent_ = false;
  if (readers_.size() == 1) {
    StdInvertedListReader& r = *readers_[0];
    if (r.atEnd()) return hasCurrent_ = false;
    did_ = r.next();
    return hasCurrent_ = true;
  }
  // The readers of the previous document must return to the heap before the lowest document is
  // sought, or their next postings would not compete. On the first call nothing has been fetched
  // yet.
  merger_.pushFetched();
  if (!merger_.fetchCurrent()) return hasCurrent_ = false;
  did_ = merger_.fetched().front().it->getDID();
  return hasCurrent_ = true;
}

bool StdOROperand::seek(uint32_t target) {
  start();
  // Past this return the fetched entries stand below target, as the merger's seek() requires. With
  // document 12 current, seek(10) keeps 12 together with its analysis.
  if (hasCurrent_ && did_ >= target) return true;
  analyzed_ = false;
  if (readers_.empty()) return hasCurrent_ = false;
  if (readers_.size() == 1) {
    StdInvertedListReader& r = *readers_[0];
    if (!r.seek(target)) return hasCurrent_ = false;
    did_ = r.getDID();
    return hasCurrent_ = true;
  }
  merger_.seek(target);
  if (!merger_.fetchCurrent()) return hasCurrent_ = false;
  did_ = merger_.fetched().front().it->getDID();
  return hasCurrent_ = true;
}

bool StdOROperand::hasMore() const {
  if (readers_.empty()) return false;
  if (readers_.size() == 1) return !readers_[0]->atEnd();
  // The merger is still empty before start(), so the readers themselves are asked.
  if (!started_) {
    for (const StdInvertedListReader* r : readers_) {
      if (!r->atEnd()) return true;
    }
    return false;
  }
  return merger_.hasMore();
}

// Merges two delta-coded lists through absolute positions and drops duplicates. Merged 3,4
// (positions 3 and 7) with 3,2 (3 and 5) gives 3, 5, 7, stored as 3,2,2.
void StdOROperand::mergeInto(std::span<const uint32_t> positions) {
  toAbsolute(mergedPositions_, scratchA_);
  toAbsolute(positions, scratchB_);
  mergedPositions_.clear();
  std::size_t i = 0;
  std::size_t j = 0;
  uint32_t previous = 0;
  bool any = false;
  auto emit = [&](uint32_t p) {
    // any tells the first position from a repeat: previous starts at 0, so a first position 0
    // would otherwise be dropped.
    if (any && p == previous) return;
    mergedPositions_.push_back(any ? p - previous : p);
    previous = p;
    any = true;
  };
  while (i < scratchA_.size() || j < scratchB_.size()) {
    if (j == scratchB_.size() || (i < scratchA_.size() && scratchA_[i] <= scratchB_[j])) {
      emit(scratchA_[i++]);
    } else {
      emit(scratchB_[j++]);
    }
  }
}

void StdOROperand::_analyze() {
  // A second call for the same document would add to the counts twice.
  if (analyzed_) return;
  assert(hasCurrent_);
  analyzed_ = true;
  if (readers_.size() == 1) {
    const StdInvertedListReader& r = *readers_[0];
    nbListsInDocument_ = 1;
    if (counting_) ++counts_[0];
    bestListId_ = 0;
    bestInfo_ = r.getDistanceInformation();
    bestPositions_ = r.positions();
    mergedPositions_.assign(bestPositions_.begin(), bestPositions_.end());
    return;
  }
  const std::vector<StdInvertedListMergerEntry>& entries = merger_.fetched();
  assert(!entries.empty());
  nbListsInDocument_ = static_cast<uint32_t>(entries.size());
  if (counting_) {
    for (const StdInvertedListMergerEntry& e : entries) {
      assert(e.id < counts_.size());
      ++counts_[e.id];
    }
  }
  const StdInvertedListReader* best = entries[0].it;
  bestListId_ = entries[0].id;
  bestInfo_ = best->getDistanceInformation();
  bestPositions_ = best->positions();
  mergedPositions_.assign(bestPositions_.begin(), bestPositions_.end());
  for (std::size_t k = 1; k < entries.size(); ++k) {
    const StdInvertedListReader& r = *entries[k].it;
    const uint32_t typos = r.getDistanceInformation().typos;
    // Taken before bestInfo_ may be replaced below. With typos 1, 0, 0 the second list replaces
    // the merged positions and is not merged into itself, and the third is merged; a list with
    // more typos than the best adds nothing.
    const bool sameTypos = typos == bestInfo_.typos;
    if (isBetter(r, bestInfo_, best->firstPosition())) {
      if (typos < bestInfo_.typos) {
        mergedPositions_.assign(r.positions().begin(), r.positions().end());
      }
      best = &r;
      bestListId_ = entries[k].id;
      bestInfo_ = r.getDistanceInformation();
      bestPositions_ = r.positions();
    }
    if (sameTypos) mergeInto(r.positions());
  }
}

}  // namespace quarrix
