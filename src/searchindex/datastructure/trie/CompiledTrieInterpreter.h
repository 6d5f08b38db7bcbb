#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

class CompiledTrieIterator;
class CompiledTrieRangeIterator;

// Reads one compiled trie (format in CompiledTrieFormat.h) in place: opens it,
// answers exact lookups and creates iterators. The trie bytes are untrusted:
// malformed bytes raise quarrix::Exception with the texts of utils/Exception.h
// (kNotATrie, kTrieVersion, kInvalidPosition, kInvalidNodeType and the
// reader's), never an out-of-bounds read or an endless walk. A key that is not
// stored is no error.
//
// One thread at a time (_lookup keeps its result in the interpreter); the
// bytes must stay mapped and unchanged for the interpreter's lifetime and that
// of every reader and iterator it hands out. Nothing here locks or allocates
// per lookup.
class CompiledTrieInterpreter {
 public:
  // Opens the trie over the reader's range [begin, end): checks the marker
  // and version and reads the trailer (_init). Raises on malformed bytes.
  explicit CompiledTrieInterpreter(const BinaryReader& trie);

  uint32_t rootPosition() const { return rootPosition_; }
  // Number of keys given to the compiler; 0 for a version-0 trie.
  uint32_t nbKeys() const { return nbKeys_; }
  uint32_t formatVersion() const { return formatVersion_; }
  // The node region (begin = the marker byte, end = the start of the
  // trailer); node positions are offsets from its begin.
  const BinaryReader& reader() const { return nodes_; }

  // Walks key from (startNode, startOffset) and sets the result: resultNode()
  // is the position reached after the key (-1 = no longer key through it),
  // resultOffset() the units already consumed inside the chain at resultNode()
  // (0 otherwise), resultValue() the key's value (no data when none). Both a
  // value and a position can be present. Callers start at (rootPosition(), 0).
  void _lookup(std::u16string_view key, int32_t startNode, uint32_t startOffset);
  void _lookup(std::u16string_view key) { _lookup(key, static_cast<int32_t>(rootPosition_), 0); }
  int32_t resultNode() const { return resultNode_; }
  uint32_t resultOffset() const { return resultOffset_; }
  const BinaryReader& resultValue() const { return resultValue_; }

  // A new iterator over the whole trie, on its first entry; owned by the caller.
  std::unique_ptr<CompiledTrieIterator> iterator() const;
  // Re-positions iterator on the entries whose key starts with prefix (the
  // prefix itself first when it is stored); a prefix that leads nowhere
  // yields no entry. Uses _lookup, so the lookup result changes.
  void iteratorAdvanced(CompiledTrieIterator& iterator, std::u16string_view prefix);
  // A new iterator over the entries with from <= key <= to; owned by the caller.
  std::unique_ptr<CompiledTrieRangeIterator> iterator(std::u16string_view from,
                                                      std::u16string_view to) const;

 private:
  void _init();
  BinaryReader readerAt(uint32_t p) const;
  uint32_t sonOf(uint32_t p, uint32_t distance) const;

  BinaryReader trie_;
  BinaryReader nodes_;
  uint32_t formatVersion_ = 0;
  uint32_t rootPosition_ = 0;
  uint32_t nbKeys_ = 0;
  int32_t resultNode_ = -1;
  uint32_t resultOffset_ = 0;
  BinaryReader resultValue_;
};

}  // namespace quarrix
