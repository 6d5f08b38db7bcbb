#pragma once

#include <cstdint>
#include <vector>

#include "searchindex/datastructure/index/IndexCompilerComputeCache.h"
#include "searchindex/datastructure/index/compactLists/CptInvertedListWriter.h"

namespace quarrix {

// A candidate of a best-docs list over compact lists: the document, the
// number of the lowest set bit of its bit byte (8 when none) and the byte.
struct CptCacheDIDPostings {
  uint32_t did = 0;
  uint32_t firstBit = 8;
  uint8_t bits = 0;
};

// The best-docs cache of word tries with compact lists (bit flag 1). See
// IndexCompilerComputeCache.
class CptIndexCompilerComputeCache : public IndexCompilerComputeCache {
 public:
  CptIndexCompilerComputeCache(uint32_t formatVersion, uint32_t suggestNbResults,
                               uint32_t cacheThreshold);
  ~CptIndexCompilerComputeCache() override;

 protected:
  void buildSubtreeList(const std::vector<BinaryReader>& inputs,
                        std::vector<uint8_t>& out) override;
  uint32_t _precomputeBestDocsInList(const BinaryReader& list) override;
  void _createInvertedList(std::vector<uint8_t>& out) override;

 private:
  CptInvertedListWriter subtreeWriter_;
  CptInvertedListWriter bestDocsWriter_;
  std::vector<CptCacheDIDPostings> candidates_;  // a heap, worst kept on top
};

}  // namespace quarrix
