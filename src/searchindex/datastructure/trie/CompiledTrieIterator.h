#pragma once

#include <cstdint>
#include <string_view>

#include "searchindex/datastructure/trie/TrieNodeWalker.h"

namespace quarrix {

// Walks, in key order, the entries of a compiled trie at and below a position:
// depth first, each key before its extensions, siblings in ascending order of
// unsigned 16-bit code units. Created by CompiledTrieInterpreter::iterator()
// and re-positioned by CompiledTrieInterpreter::iteratorAdvanced(); one object
// serves any number of prefixes.
//
// Use: after positioning, read currentKey()/currentValue(), then
// _computeNext() and read again, until currentKey() is empty.
// Malformed trie bytes raise quarrix::Exception; the iterator must then be
// re-positioned before further use. One thread at a time; the trie bytes must
// outlive the iterator.
class CompiledTrieIterator : public TrieNodeWalker {
 public:
  CompiledTrieIterator() = default;

  // Starts at (startNode, startOffset) with prefix as the key so far. When
  // startValue has data the prefix itself is the first entry; otherwise the
  // first entry below the start becomes current. startNode -1 with no value
  // yields no entry. trie is the interpreter's node reader.
  void init(const BinaryReader& trie, std::u16string_view prefix, int32_t startNode,
            uint32_t startOffset, const BinaryReader& startValue);

  // Moves to the next entry; with skipSubtree it first moves past every
  // extension of the entry just reported. After the last entry currentKey()
  // is empty.
  void _computeNext(bool skipSubtree);
};

}  // namespace quarrix
