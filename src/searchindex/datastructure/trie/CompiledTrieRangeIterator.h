#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "searchindex/datastructure/trie/TrieNodeWalker.h"

namespace quarrix {

// Reports, in ascending key order, every entry of a compiled trie whose key
// lies between a lower and an upper bound, both included (keys compare as
// sequences of unsigned 16-bit units, a proper prefix before its extensions).
// Created by CompiledTrieInterpreter::iterator(from, to).
//
// Use: while currentKey() is not empty, read the entry, then _computeNext().
// Malformed trie bytes raise quarrix::Exception. One thread at a time; the
// trie bytes must outlive the iterator.
class CompiledTrieRangeIterator : public TrieNodeWalker {
 public:
  // Positions on the first entry of [from, to]; no entry when there is none
  // (from greater than to included). trie is the interpreter's node reader.
  CompiledTrieRangeIterator(const BinaryReader& trie, uint32_t rootPosition,
                            std::u16string_view from, std::u16string_view to);

  // Moves to the next entry not above the upper bound; after the last one
  // currentKey() is empty.
  void _computeNext();

  const std::u16string& upperBound() const { return upperBound_; }
  // Scratch key owned by the iterator for its caller (the geographic query
  // keeps the previous key here); the iterator never touches it.
  std::u16string& previousKey() { return previousKey_; }

 private:
  // Walks down along from, leaving the walk just before the first key >= from.
  // Returns true when that entry is already current.
  bool _init(std::u16string_view from);
  void holdToUpperBound();

  std::u16string upperBound_;
  std::u16string previousKey_;
};

}  // namespace quarrix
