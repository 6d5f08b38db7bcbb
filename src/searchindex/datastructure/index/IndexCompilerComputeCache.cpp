/*
 * Extends the values of a trie while it is written from the bottom up, adding merged lists and
 * short best-docs lists. onNodeWrite() stores a copy of each finished value under its node;
 * leaveNAryNode() refiles the collection under the node's written position, where the transition
 * leading to that node later finds and consumes it. The derived class merges and ranks the lists.
 */
#include "searchindex/datastructure/index/IndexCompilerComputeCache.h"

#include <algorithm>
#include <cassert>

#include "searchindex/datastructure/trie/DecodeTrieEntry.h"
#include "searchindex/utils/BinaryReader.h"
#include "searchindex/utils/BinaryWriter.h"

namespace quarrix {

namespace {

// Key of the collection for the node still being written, which has no position yet.
constexpr int32_t kCurrentNode = -1;

void appendBuffer(std::vector<uint8_t>& to, const std::vector<uint8_t>* bytes) {
  BinaryWriter w;
  w.writeBuff(bytes);
  to.insert(to.end(), w.data().begin(), w.data().end());
}

}  // namespace

IndexCompilerComputeCache::IndexCompilerComputeCache(uint32_t formatVersion,
                                                     uint32_t suggestNbResults,
                                                     uint32_t cacheThreshold)
    : formatVersion_(formatVersion),
      suggestNbResults_(std::max<uint32_t>(suggestNbResults, 1)),
      cacheThreshold_(cacheThreshold) {}

IndexCompilerComputeCache::~IndexCompilerComputeCache() = default;

void IndexCompilerComputeCache::enterNAryNode(uint32_t) {}

void IndexCompilerComputeCache::store(int32_t key, const std::vector<uint8_t>& value) {
  subTries_[key].children.push_back(value);
}

// Moving the collection away also frees the current-node slot, so the next node starts with an
// empty one.
void IndexCompilerComputeCache::leaveNAryNode(uint32_t, uint32_t nodePosition,
                                              uint32_t nbTransitions) {
  if (nbTransitions == 0) return;
  auto it = subTries_.find(kCurrentNode);
  assert(it != subTries_.end() && it->second.children.size() == nbTransitions);
  IndexCompilerComputeCacheSubTrie main = std::move(it->second);
  subTries_.erase(it);
  subTries_[static_cast<int32_t>(nodePosition)] = std::move(main);
}

// The result may point to value_, which the next call overwrites, so the caller must use it before
// then.
const std::vector<uint8_t>* IndexCompilerComputeCache::onNodeWrite(
    uint32_t, const std::vector<uint8_t>* value, int32_t nodePosition, int32_t sonPosition) {
  if (sonPosition < 0) {
    // An end transition always ends a key, so it has its own list.
    assert(value != nullptr);
    if (value == nullptr) return nullptr;
    const uint32_t count = _precomputeBestDocsInList(BinaryReader(*value).readBuffer());
    if (count < cacheThreshold_) {
      store(nodePosition, *value);
      return value;
    }
    value_ = *value;
    value_.push_back(0);  // no subtree list below an end transition
    _createInvertedList(bestDocs_);
    appendBuffer(value_, &bestDocs_);
    store(nodePosition, value_);
    return &value_;
  }

  auto it = subTries_.find(sonPosition);
  assert(it != subTries_.end() && !it->second.children.empty());
  IndexCompilerComputeCacheSubTrie sub;
  if (it != subTries_.end()) {
    sub = std::move(it->second);
    subTries_.erase(it);
  }

  // Each child offers its subtree list, or its own list when it has none.
  std::vector<BinaryReader> inputs;
  inputs.reserve(sub.children.size() + 1);
  for (const std::vector<uint8_t>& child : sub.children) {
    DecodeTrieEntry entry{BinaryReader(child)};
    inputs.push_back(entry.entry(1).hasData() ? entry.entry(1) : entry.entry(0));
  }
  BinaryReader own;
  if (value != nullptr) {
    own = BinaryReader(*value).readBuffer();
    if (own.hasData()) inputs.push_back(own);
  }
  buildSubtreeList(inputs, subtreeList_);

  value_.clear();
  if (value != nullptr) {
    value_.insert(value_.end(), value->begin(), value->end());
  } else {
    value_.push_back(0);
  }
  appendBuffer(value_, &subtreeList_);
  // Ranking and writing share one set of candidates, so the own best-docs list must be written
  // before the subtree list is ranked.
  const uint32_t ownCount = own.hasData() ? _precomputeBestDocsInList(own) : 0;
  const bool ownCached = ownCount >= cacheThreshold_;
  if (ownCached) {
    _createInvertedList(bestDocs_);
    appendBuffer(value_, &bestDocs_);
  }
  if (_precomputeBestDocsInList(BinaryReader(subtreeList_)) >= cacheThreshold_) {
    // Buffers are told apart by their order, so a 0 byte fills the third place. With a threshold
    // of 100, an own list of 3 and a subtree list of 500 give own, subtree, absent, subtree best.
    if (!ownCached) value_.push_back(0);
    _createInvertedList(bestDocs_);
    appendBuffer(value_, &bestDocs_);
  }
  store(nodePosition, value_);
  return &value_;
}

}  // namespace quarrix
