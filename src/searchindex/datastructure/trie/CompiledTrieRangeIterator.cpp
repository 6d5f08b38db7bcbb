#include "searchindex/datastructure/trie/CompiledTrieRangeIterator.h"

#include <algorithm>

namespace quarrix {

CompiledTrieRangeIterator::CompiledTrieRangeIterator(const BinaryReader& trie,
                                                     uint32_t rootPosition,
                                                     std::u16string_view from,
                                                     std::u16string_view to)
    : upperBound_(to) {
  resetWalk(trie);
  TINodePosition& root = stack_.emplace_back();
  root.node = static_cast<int32_t>(rootPosition);
  if (_init(from)) {
    holdToUpperBound();
  } else {
    _computeNext();
  }
}

bool CompiledTrieRangeIterator::_init(std::u16string_view from) {
  if (from.empty()) return false;
  stack_.front().visited = true;
  int32_t node = stack_.front().node;
  std::size_t i = 0;
  for (;;) {
    TINodePosition& e = openNode(node, 0);
    if (e.isNAry) {
      uint32_t idx = 0;
      while (idx < e.transitionsLength && transitions_[e.transitionsStart + idx].unit < from[i]) {
        ++idx;
      }
      e.index = idx;
      // Every key of this node is smaller than from.
      if (idx == e.transitionsLength) return false;
      const TINodeTransition t = transitions_[e.transitionsStart + idx];
      setKeyUnit(e, t.unit);
      if (t.unit == from[i] && i + 1 < from.size()) {
        // from continues: this transition's own key is smaller than from.
        e.index = idx + 1;
        if (t.son == -1) return false;
        node = t.son;
        ++i;
        continue;
      }
      // Equal with from ending here, or greater: the entries through this
      // transition are the first ones >= from. Without a value, the next step
      // descends into its son.
      if (t.value.hasData()) {
        currentValue_ = t.value;
        e.visited = true;
        return true;
      }
      return false;
    }
    // A chain: its units are the tail of the current key.
    const std::u16string_view chain =
        std::u16string_view(currentKey_).substr(currentKey_.size() - e.nbChars);
    const std::size_t rest = from.size() - i;
    const std::size_t common = std::min(chain.size(), rest);
    std::size_t j = 0;
    while (j < common && chain[j] == from[i + j]) ++j;
    const bool chainGreaterOrFromEnds = j < common ? chain[j] > from[i + j] : rest <= chain.size();
    if (chainGreaterOrFromEnds) {
      // Every key through the chain is >= from.
      if (e.value.hasData()) {
        currentValue_ = e.value;
        return true;
      }
      return false;
    }
    // The chain is smaller, or matches while from continues: its own value
    // is smaller than from.
    e.visited = true;
    if (j < common || e.node == -1) return false;
    node = e.node;
    i += chain.size();
  }
}

void CompiledTrieRangeIterator::_computeNext() {
  currentValue_ = BinaryReader();
  bool descend = true;
  while (!currentValue_.hasData() && !stack_.empty()) step(descend);
  holdToUpperBound();
}

void CompiledTrieRangeIterator::holdToUpperBound() {
  if (!currentValue_.hasData() || std::u16string_view(currentKey_) > upperBound_) endWalk();
}

}  // namespace quarrix
