#include "searchindex/datastructure/trie/TrieNodeWalker.h"

#include <algorithm>

#include "searchindex/datastructure/trie/CompiledTrieFormat.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

void TrieNodeWalker::resetWalk(const BinaryReader& nodes) {
  nodes_ = nodes;
  currentKey_.clear();
  currentValue_ = BinaryReader();
  stack_.clear();
  transitions_.clear();
  // Every record takes at least two bytes, so a tree never needs more.
  recordsLeft_ = nodes_.size();
}

void TrieNodeWalker::endWalk() {
  currentKey_.clear();
  currentValue_ = BinaryReader();
  stack_.clear();
  transitions_.clear();
}

BinaryReader TrieNodeWalker::readerAt(int32_t p) {
  if (p < 0 || static_cast<uint32_t>(p) > nodes_.size()) launchException(errors::kInvalidPosition);
  BinaryReader r = nodes_;
  r.setPosition(nodes_.begin() + static_cast<uint32_t>(p));
  return r;
}

int32_t TrieNodeWalker::sonOf(int32_t p, uint32_t distance) const {
  if (distance == 0 || distance > static_cast<uint32_t>(p))
    launchException(errors::kInvalidPosition);
  return p - static_cast<int32_t>(distance);
}

void TrieNodeWalker::countRecord() {
  // More records than a tree of this size can hold: nodes share subtrees.
  if (recordsLeft_ == 0) launchException(errors::kInvalidPosition);
  --recordsLeft_;
}

void TrieNodeWalker::decodeNAry(int32_t p) {
  // In-order walk of the node's search tree (a lone kind-1 record is a tree
  // of one leaf), with an explicit stack so that deep damaged trees cannot
  // exhaust the thread's stack.
  bool any = false;
  char16_t lastUnit = 0;
  auto emit = [&](const TINodeTransition& t) {
    // Ascending units also stop a damaged tree from repeating a subtree.
    if ((any && t.unit <= lastUnit) || (!t.value.hasData() && t.son < 0)) {
      launchException(errors::kInvalidNodeType);
    }
    transitions_.push_back(t);
    lastUnit = t.unit;
    any = true;
  };
  pendingTree_.clear();
  pendingTree_.push_back({p, {}});
  while (!pendingTree_.empty()) {
    PendingTreeItem item = pendingTree_.back();
    pendingTree_.pop_back();
    if (item.position < 0) {
      emit(item.transition);
      continue;
    }
    countRecord();
    BinaryReader r = readerAt(item.position);
    const uint8_t k = r.readByte();
    if (k == HEADER_TRIE_NODE) {
      const uint32_t n = r.readVarint();
      for (uint32_t i = 0; i < n; ++i) {
        TINodeTransition t;
        t.unit = static_cast<char16_t>(r.readVarint());
        t.value = r.readBuffer();
        const uint32_t d = r.readVarint();
        t.son = d == 0 ? -1 : sonOf(item.position, d);
        emit(t);
      }
    } else if (k == HEADER_TST_NODE) {
      TINodeTransition t;
      t.unit = static_cast<char16_t>(r.readVarint());
      t.value = r.readBuffer();
      const uint32_t d = r.readVarint();
      t.son = d == 0 ? -1 : sonOf(item.position, d);
      const uint32_t left = r.readVarint();
      const uint32_t right = r.readVarint();
      // Pushed in reverse: the left subtree comes out first.
      pendingTree_.push_back({sonOf(item.position, right), {}});
      pendingTree_.push_back({-1, t});
      pendingTree_.push_back({sonOf(item.position, left), {}});
    } else {
      launchException(errors::kInvalidNodeType);
    }
  }
}

TINodePosition& TrieNodeWalker::openNode(int32_t p, uint32_t offset) {
  BinaryReader r = readerAt(p);
  const uint8_t kind = r.readByte();
  TINodePosition element;
  if (kind == HEADER_TRIE_NODE || kind == HEADER_TST_NODE) {
    const auto start = static_cast<uint32_t>(transitions_.size());
    decodeNAry(p);
    element.isNAry = true;
    element.transitionsStart = start;
    element.transitionsLength = static_cast<uint32_t>(transitions_.size()) - start;
  } else if (kind >= HEADER_CHAIN_VALUE_NODE && kind <= HEADER_CHAIN_VALUE_SON_NODE) {
    countRecord();
    const uint32_t n = r.readVarint();
    if (n == 0) launchException(errors::kInvalidNodeType);
    if (offset >= n) launchException(errors::kInvalidPosition);
    for (uint32_t j = 0; j < n; ++j) {
      const auto unit = static_cast<char16_t>(r.readVarint());
      if (j >= offset) currentKey_.push_back(unit);
    }
    if (kind != HEADER_CHAIN_SON_NODE) element.value = r.readBuffer();
    if (kind != HEADER_CHAIN_VALUE_NODE) {
      const uint32_t d = r.readVarint();
      if (d != 0) element.node = sonOf(p, d);
    }
    if (!element.value.hasData() && element.node < 0) launchException(errors::kInvalidNodeType);
    element.nbChars = n - offset;
  } else {
    launchException(errors::kInvalidNodeType);
  }
  return stack_.emplace_back(element);
}

void TrieNodeWalker::setKeyUnit(TINodePosition& element, char16_t unit) {
  if (element.nbChars == 0) {
    currentKey_.push_back(unit);
    element.nbChars = 1;
  } else {
    currentKey_.back() = unit;
  }
}

void TrieNodeWalker::pop() {
  const TINodePosition& top = stack_.back();
  currentKey_.resize(currentKey_.size() - std::min<std::size_t>(top.nbChars, currentKey_.size()));
  if (top.isNAry) transitions_.resize(top.transitionsStart);
  stack_.pop_back();
}

void TrieNodeWalker::step(bool& descend) {
  TINodePosition& top = stack_.back();
  // A node still to open (a start element or a chain's son).
  if (!top.visited && top.node != -1) {
    top.visited = true;
    const int32_t node = top.node;
    const uint32_t offset = top.index;
    if (descend) currentValue_ = openNode(node, offset).value;
    descend = true;
    return;
  }
  if (top.isNAry && top.index < top.transitionsLength) {
    const TINodeTransition t = transitions_[top.transitionsStart + top.index];
    setKeyUnit(top, t.unit);
    if (t.value.hasData() && !top.visited) {
      currentValue_ = t.value;
      top.visited = true;
      return;
    }
    // The transition's value is reported (or it has none): move past it, into
    // its son unless the caller skips the subtree of the entry just reported.
    // A transition without a son leaves nothing to skip, so the next sibling
    // is walked in full.
    ++top.index;
    top.visited = false;
    if (t.son != -1 && descend) currentValue_ = openNode(t.son, 0).value;
    descend = true;
    return;
  }
  pop();
  descend = true;
}

}  // namespace quarrix
