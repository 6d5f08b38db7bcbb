#pragma once

#include <cstdint>
#include <vector>

namespace quarrix {

// Sees every node of a trie as the TrieCompiler writes it (children before
// parents) and may replace the value stored on any transition. Not owned by
// the compiler; attach it before the first key.
class TrieCompilerListener {
 public:
  virtual ~TrieCompilerListener() = default;

  // A kind-1/kind-2 node is about to be written; depth = its stack index + 1.
  virtual void enterNAryNode(uint32_t depth) = 0;

  // That node has been written at nodePosition with nbTransitions in all.
  virtual void leaveNAryNode(uint32_t depth, uint32_t nodePosition, uint32_t nbTransitions) = 0;

  // Called once for every transition of an N-ary node, in ascending code-unit
  // order (nodePosition -1, depth as above), and once for every chain (depth =
  // stack index of the chain's first node + 1, nodePosition = the chain's
  // position). value is the stored value or null; sonPosition the son's
  // position or -1. Returns the value to write, or null for none: the listener
  // keeps the returned bytes alive until its next call (the compiler copies
  // them before calling again). A chain without a son must keep a value.
  virtual const std::vector<uint8_t>* onNodeWrite(uint32_t depth, const std::vector<uint8_t>* value,
                                                  int32_t nodePosition, int32_t sonPosition) = 0;
};

}  // namespace quarrix
