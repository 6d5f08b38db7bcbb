/*
 * Builds two kinds of compact list: the union of several input lists, and a short list of the best
 * postings of one list. For the second, _precomputeBestDocsInList fills candidates_ and
 * _createInvertedList then writes them out, so they must run in that order. The candidates and
 * both writers are members reused between calls, so each build clears them first and two builds
 * must not overlap on one object.
 */
#include "searchindex/datastructure/index/CptIndexCompilerComputeCache.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "searchindex/datastructure/index/compactLists/CptInvertedListReader.h"
#include "searchindex/datastructure/index/compactLists/CptOROperand.h"
#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

namespace {

// a ranks before b: lower first bit, then lower document id.
bool isBetter(const CptCacheDIDPostings& a, const CptCacheDIDPostings& b) {
  // First bit 0 with document 9 ranks before first bit 2 with document 3.
  return a.firstBit != b.firstBit ? a.firstBit < b.firstBit : a.did < b.did;
}

// Heap order with the worst kept posting on top.
struct CptPostingHeapComparator {
  bool operator()(const CptCacheDIDPostings& a, const CptCacheDIDPostings& b) const {
    // The standard heap functions put the greatest element in front; as "less" means better here,
    // that is the worst posting.
    return isBetter(a, b);
  }
};

struct CptPostingSortComparator {
  bool operator()(const CptCacheDIDPostings& a, const CptCacheDIDPostings& b) const {
    return a.did < b.did;
  }
};

}  // namespace

CptIndexCompilerComputeCache::CptIndexCompilerComputeCache(uint32_t formatVersion,
                                                           uint32_t suggestNbResults,
                                                           uint32_t cacheThreshold)
    : IndexCompilerComputeCache(formatVersion, suggestNbResults, cacheThreshold),
      subtreeWriter_(true),
      bestDocsWriter_(true) {}

CptIndexCompilerComputeCache::~CptIndexCompilerComputeCache() = default;

void CptIndexCompilerComputeCache::buildSubtreeList(const std::vector<BinaryReader>& inputs,
                                                    std::vector<uint8_t>& out) {
  std::vector<std::unique_ptr<CptInvertedListReader>> readers;
  readers.reserve(inputs.size());
  CptOROperand all;
  for (const BinaryReader& input : inputs) {
    // The readers are held by pointer, so their addresses stay fixed while the vector grows. Being
    // declared before the operand, they are also destroyed after it.
    all.add(*readers.emplace_back(std::make_unique<CptInvertedListReader>(input)));
  }
  subtreeWriter_.reset();
  while (all.advance()) subtreeWriter_.addDID(all.getDID(), all.current().bits);
  out = subtreeWriter_.data();
}

uint32_t CptIndexCompilerComputeCache::_precomputeBestDocsInList(const BinaryReader& list) {
  candidates_.clear();
  if (!list.hasData()) return 0;
  CptInvertedListReader reader(list);
  uint32_t count = 0;
  while (!reader.exhausted()) {
    reader.next();
    ++count;
    // countr_zero counts from the lowest bit: binary 10100 gives 2, and a posting with bit 0 set
    // gets the best value, 0.
    const CptCacheDIDPostings candidate{reader.getDID(),
                                        static_cast<uint32_t>(std::countr_zero(reader.bitByte())),
                                        reader.bitByte()};
    // Until the limit is reached every posting is kept; after that one enters only by beating the
    // worst kept. With a limit of 2, first bits 3, 1, 0 leave 1 and 0.
    if (candidates_.size() < suggestNbResults_) {
      candidates_.push_back(candidate);
      std::push_heap(candidates_.begin(), candidates_.end(), CptPostingHeapComparator());
    } else if (isBetter(candidate, candidates_.front())) {
      // pop_heap moves the worst posting to the back, where it is overwritten before push_heap
      // restores the heap.
      std::pop_heap(candidates_.begin(), candidates_.end(), CptPostingHeapComparator());
      candidates_.back() = candidate;
      std::push_heap(candidates_.begin(), candidates_.end(), CptPostingHeapComparator());
    }
  }
  // This counts the postings read, not those kept, so it can exceed the size of candidates_.
  return count;
}

void CptIndexCompilerComputeCache::_createInvertedList(std::vector<uint8_t>& out) {
  // Sorting by document id destroys the heap order, so it has to wait until the selection is
  // complete.
  std::sort(candidates_.begin(), candidates_.end(), CptPostingSortComparator());
  bestDocsWriter_.reset();
  for (const CptCacheDIDPostings& p : candidates_) bestDocsWriter_.addDID(p.did, p.bits);
  out = bestDocsWriter_.data();
}

}  // namespace quarrix
