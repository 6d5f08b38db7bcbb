/*
 * Positions a depth-first trie walk at a start place and moves it from one stored value to the
 * next, stepping over places that carry none.
 */
#include "searchindex/datastructure/trie/CompiledTrieIterator.h"

namespace quarrix {

void CompiledTrieIterator::init(const BinaryReader& trie, std::u16string_view prefix,
                                int32_t startNode, uint32_t startOffset,
                                const BinaryReader& startValue) {
  resetWalk(trie);
  currentKey_.assign(prefix);
  TINodePosition& start = stack_.emplace_back();
  start.node = startNode;
  start.index = startOffset;
  start.value = startValue;
  start.nbChars = static_cast<uint32_t>(prefix.size());
  if (startValue.hasData()) {
    currentValue_ = startValue;
  } else {
    _computeNext(false);
  }
}

void CompiledTrieIterator::_computeNext(bool skipSubtree) {
  // The old value must go first, or the loop below would stop at once on the entry already
  // reported.
  currentValue_ = BinaryReader();
  bool descend = !skipSubtree;
  while (!currentValue_.hasData() && !stack_.empty()) step(descend);
  if (!currentValue_.hasData()) endWalk();
}

}  // namespace quarrix
