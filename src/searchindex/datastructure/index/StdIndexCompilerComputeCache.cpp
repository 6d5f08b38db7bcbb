/*
 * Supplies the standard-list steps of the best-docs cache: merging several lists into one, picking
 * the best documents of a list, and encoding those picks. The picks travel from
 * _precomputeBestDocsInList() to _createInvertedList() through candidates_, so the second must
 * follow the first for the same list. The writers are kept between calls and reset before each
 * list.
 */
#include "searchindex/datastructure/index/StdIndexCompilerComputeCache.h"

#include <algorithm>

#include "searchindex/datastructure/index/stdLists/StdInvertedListReader.h"
#include "searchindex/datastructure/index/stdLists/StdOROperand.h"
#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

namespace {

// a ranks before b: lower first position, then lower document id.
bool isBetter(const StdCacheDIDPostings& a, const StdCacheDIDPostings& b) {
  // First position 3 in document 9 beats position 5 in document 2; at equal positions document 2
  // wins.
  return a.firstPosition != b.firstPosition ? a.firstPosition < b.firstPosition : a.did < b.did;
}

// Heap order with the worst kept posting on top.
struct StdPostingHeapComparator {
  // The standard heap functions keep the greatest element in front. With "better" taken as "less",
  // that is the worst candidate, the one to evict.
  bool operator()(const StdCacheDIDPostings& a, const StdCacheDIDPostings& b) const {
    return isBetter(a, b);
  }
};

struct StdPostingSortComparator {
  bool operator()(const StdCacheDIDPostings& a, const StdCacheDIDPostings& b) const {
    return a.did < b.did;
  }
};

}  // namespace

StdIndexCompilerComputeCache::StdIndexCompilerComputeCache(uint32_t formatVersion,
                                                           uint32_t suggestNbResults,
                                                           uint32_t cacheThreshold)
    : IndexCompilerComputeCache(formatVersion, suggestNbResults, cacheThreshold),
      subtreeWriter_(true, formatVersion),
      bestDocsWriter_(true, formatVersion) {}

StdIndexCompilerComputeCache::~StdIndexCompilerComputeCache() = default;

void StdIndexCompilerComputeCache::buildSubtreeList(const std::vector<BinaryReader>& inputs,
                                                    std::vector<uint8_t>& out) {
  const auto mode = StdInvertedListReader::positionMode(formatVersion_, true);
  std::vector<StdInvertedListReader> readers;
  // Reserving up front keeps the references handed to all.add() valid, since growth would move the
  // readers.
  readers.reserve(inputs.size());
  StdOROperand all;
  for (const BinaryReader& input : inputs) all.add(readers.emplace_back(input, mode));
  subtreeWriter_.reset();
  while (all.advance()) {
    all._analyze();
    subtreeWriter_.addDID(all.getDID(), all.mergedPositions());
  }
  out = subtreeWriter_.data();
}

uint32_t StdIndexCompilerComputeCache::_precomputeBestDocsInList(const BinaryReader& list) {
  // Cleared before the early return, so an absent list leaves no candidates from the previous one.
  candidates_.clear();
  if (!list.hasData()) return 0;
  StdInvertedListReader reader(list, StdInvertedListReader::positionMode(formatVersion_, true));
  uint32_t count = 0;
  while (!reader.atEnd()) {
    reader.next();
    // Postings that are not kept count too, so the result is the full length of the list.
    ++count;
    StdCacheDIDPostings candidate;
    candidate.did = reader.getDID();
    candidate.firstPosition = reader.firstPosition();
    // With a limit of 2 and first positions 7, 3, 5, the third posting evicts the 7 and leaves 3
    // and 5. Positions are copied only for postings that get in.
    if (candidates_.size() < suggestNbResults_) {
      candidate.positions.assign(reader.positions().begin(), reader.positions().end());
      candidates_.push_back(std::move(candidate));
      std::push_heap(candidates_.begin(), candidates_.end(), StdPostingHeapComparator());
    } else if (isBetter(candidate, candidates_.front())) {
      std::pop_heap(candidates_.begin(), candidates_.end(), StdPostingHeapComparator());
      // pop_heap has moved the worst candidate to the back, where it is overwritten in place so
      // that its position vector's storage can be reused.
      StdCacheDIDPostings& slot = candidates_.back();
      slot.did = candidate.did;
      slot.firstPosition = candidate.firstPosition;
      slot.positions.assign(reader.positions().begin(), reader.positions().end());
      std::push_heap(candidates_.begin(), candidates_.end(), StdPostingHeapComparator());
    }
  }
  return count;
}

void StdIndexCompilerComputeCache::_createInvertedList(std::vector<uint8_t>& out) {
  // The writer needs increasing documents. Sorting destroys the heap order, which is harmless
  // because the next selection starts by clearing the candidates.
  std::sort(candidates_.begin(), candidates_.end(), StdPostingSortComparator());
  bestDocsWriter_.reset();
  for (const StdCacheDIDPostings& p : candidates_) bestDocsWriter_.addDID(p.did, p.positions);
  out = bestDocsWriter_.data();
}

}  // namespace quarrix
