#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

// One decoded transition of a kind-1/kind-2 node.
struct TINodeTransition {
  char16_t unit = 0;
  BinaryReader value;  // no data when the transition has no value
  int32_t son = -1;    // position of the son, -1 = none
};

// One element of an iterator's stack.
struct TINodePosition {
  // Set once the element has been opened, or once the value of its current
  // transition has been reported.
  bool visited = false;
  bool isNAry = false;   // stands for a decoded kind-1/kind-2 node
  int32_t node = -1;     // a node still to open; -1 = nothing to open
  uint32_t index = 0;    // chain offset of `node`, or the current transition of an N-ary element
  BinaryReader value;    // value found when the element was created
  uint32_t nbChars = 0;  // code units the element appended to the current key
  uint32_t transitionsStart = 0;  // range in the shared transition list (N-ary elements)
  uint32_t transitionsLength = 0;
};

// The walk shared by CompiledTrieIterator and CompiledTrieRangeIterator: a
// stack of elements over the trie's node region, depth first, each key before
// its extensions, siblings in ascending order of unsigned code units.
//
// The bytes are untrusted: every read is bounds-checked, every reference must
// point backwards, and a walk opens at most as many records as the node
// region has bytes, so that a damaged trie whose nodes share subtrees (which
// a compiled trie never does) raises errors::kInvalidPosition instead of
// enumerating an exponential number of paths. Failures raise quarrix::Exception.
class TrieNodeWalker {
 public:
  // The key of the current entry; empty once the iteration is over.
  const std::u16string& currentKey() const { return currentKey_; }
  // The value of the current entry (a view into the trie bytes).
  const BinaryReader& currentValue() const { return currentValue_; }

 protected:
  TrieNodeWalker() = default;
  ~TrieNodeWalker() = default;

  // Starts a new walk over nodes (the trie's node region: begin = the marker
  // byte, end = the start of the trailer).
  void resetWalk(const BinaryReader& nodes);
  // Opens the node at position p (chain offset for chains) and pushes its
  // element: an N-ary element with its transitions decoded, or a chain element
  // whose units (from the offset on) are appended to the current key.
  TINodePosition& openNode(int32_t p, uint32_t offset);
  // One depth-first step on the top element; may set currentValue_. descend
  // is cleared by the caller to skip the subtree of the entry just reported;
  // every step sets it again.
  void step(bool& descend);
  // Sets the current key's unit for the current transition of an N-ary element.
  void setKeyUnit(TINodePosition& element, char16_t unit);
  // Ends the iteration: empty key, no value, empty stack.
  void endWalk();

  BinaryReader nodes_;
  std::u16string currentKey_;
  BinaryReader currentValue_;
  std::vector<TINodePosition> stack_;
  std::vector<TINodeTransition> transitions_;

 private:
  BinaryReader readerAt(int32_t p);
  int32_t sonOf(int32_t p, uint32_t distance) const;
  void countRecord();
  void decodeNAry(int32_t p);
  void pop();

  uint64_t recordsLeft_ = 0;
  struct PendingTreeItem {
    int32_t position;  // a record still to expand, or -1 for `transition`
    TINodeTransition transition;
  };
  std::vector<PendingTreeItem> pendingTree_;
};

}  // namespace quarrix
