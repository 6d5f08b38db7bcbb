#pragma once

#include <cstdint>
#include <vector>

#include "searchindex/datastructure/index/IndexCompilerComputeCache.h"
#include "searchindex/datastructure/index/stdLists/StdInvertedListWriter.h"

namespace quarrix {

// A candidate of a best-docs list over standard lists: the document, its
// first position (2^32-1 when it has none) and its positions as read.
struct StdCacheDIDPostings {
  uint32_t did = 0;
  uint32_t firstPosition = 0;
  std::vector<uint32_t> positions;
};

// The best-docs cache of word tries with standard lists (positions in the
// encoding of the format version). See IndexCompilerComputeCache.
class StdIndexCompilerComputeCache : public IndexCompilerComputeCache {
 public:
  StdIndexCompilerComputeCache(uint32_t formatVersion, uint32_t suggestNbResults,
                               uint32_t cacheThreshold);
  ~StdIndexCompilerComputeCache() override;

 protected:
  void buildSubtreeList(const std::vector<BinaryReader>& inputs,
                        std::vector<uint8_t>& out) override;
  uint32_t _precomputeBestDocsInList(const BinaryReader& list) override;
  void _createInvertedList(std::vector<uint8_t>& out) override;

 private:
  StdInvertedListWriter subtreeWriter_;
  StdInvertedListWriter bestDocsWriter_;
  std::vector<StdCacheDIDPostings> candidates_;  // a heap, worst kept on top
};

}  // namespace quarrix
