#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "searchindex/datastructure/trie/TrieCompilerListener.h"

namespace quarrix {

class BinaryReader;

// The values collected for the transitions of one written trie node.
struct IndexCompilerComputeCacheSubTrie {
  std::vector<std::vector<uint8_t>> children;
};

// Listener of the word trie's compiler that rewrites every transition's value
// so that prefix queries and suggestions need not walk the sub-trie. A value
// becomes a sequence of one to four buffers:
//   1 own list        the list of the word ending here (absent when none)
//   2 subtree list    union of every list of the words beginning with this
//                     prefix, the own list included; only on transitions that
//                     lead further (absent on an end transition with caches)
//   3 own best-docs   when the own list has >= threshold postings (absent
//                     when only 4 is present)
//   4 subtree best    when the subtree list has >= threshold postings
// An end transition whose own list is short keeps its one buffer. A best-docs
// list holds the suggestNbResults best postings of its list: lowest first
// position (compact: lowest set bit, 8 for none; standard: first position,
// 2^32-1 for none), then lowest document id; sorted by document id.
//
// Subtree lists are built from the children's subtree lists, never by reading
// the words below again, so each posting is merged once per trie level. The
// concrete caches (StdIndexCompilerComputeCache, CptIndexCompilerComputeCache)
// supply the list kind. Lives for one trie; one thread.
class IndexCompilerComputeCache : public TrieCompilerListener {
 public:
  ~IndexCompilerComputeCache() override;

  void enterNAryNode(uint32_t depth) override;
  void leaveNAryNode(uint32_t depth, uint32_t nodePosition, uint32_t nbTransitions) override;
  const std::vector<uint8_t>* onNodeWrite(uint32_t depth, const std::vector<uint8_t>* value,
                                          int32_t nodePosition, int32_t sonPosition) override;

  // Collections not consumed yet: only the root's once the trie is flushed.
  std::size_t pendingSubTries() const { return subTries_.size(); }

 protected:
  IndexCompilerComputeCache(uint32_t formatVersion, uint32_t suggestNbResults,
                            uint32_t cacheThreshold);

  // Writes into out the list holding every document of the inputs once, with
  // the union of their positions (standard) or the OR of their bit bytes
  // (compact). Inputs are present lists of the cache's kind.
  virtual void buildSubtreeList(const std::vector<BinaryReader>& inputs,
                                std::vector<uint8_t>& out) = 0;
  // Reads every posting of the list, keeps the best suggestNbResults as the
  // candidates and returns the number of postings read (0 for an absent list).
  virtual uint32_t _precomputeBestDocsInList(const BinaryReader& list) = 0;
  // Writes the candidates, by document id, as a list into out.
  virtual void _createInvertedList(std::vector<uint8_t>& out) = 0;

  uint32_t formatVersion_;
  uint32_t suggestNbResults_;
  uint32_t cacheThreshold_;

 private:
  void store(int32_t key, const std::vector<uint8_t>& value);

  std::map<int32_t, IndexCompilerComputeCacheSubTrie> subTries_;
  std::vector<uint8_t> value_;
  std::vector<uint8_t> subtreeList_;
  std::vector<uint8_t> bestDocs_;
};

}  // namespace quarrix
