#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "searchindex/utils/BinaryWriter.h"

namespace quarrix {

class TrieCompilerListener;

// One transition of a node still on the compiler's stack.
struct TCTrieTransition {
  char16_t unit = 0;
  std::optional<std::vector<uint8_t>> value;
  // Position of the written son; -1 while there is none (or it is still on the stack).
  int32_t sonPosition = -1;
};

// One node on the compiler's stack: the node reached by a prefix of the last key.
struct TCTrieNode {
  char16_t currentUnit = 0;                   // unit of its last transition
  std::vector<TCTrieTransition> transitions;  // ascending units
};

// Turns keys given in strictly increasing order (unsigned 16-bit code units,
// a proper prefix before its extensions), each with a value, into the bytes
// of a compiled trie (CompiledTrieFormat.h). It keeps only the nodes along the
// path of the last key and writes every node as soon as no later key can
// reach it, so memory is proportional to the longest key plus the output.
//
// Use: addKeyValue() for every key, then _flush() once, then output().
// One thread at a time.
class TrieCompiler {
 public:
  TrieCompiler();
  ~TrieCompiler();
  TrieCompiler(const TrieCompiler&) = delete;
  TrieCompiler& operator=(const TrieCompiler&) = delete;

  // The listener that sees every node written (not owned); set it before the
  // first key, or leave it unset.
  void setListener(TrieCompilerListener* listener) { listener_ = listener; }

  // Adds key -> value (copied). A key not greater than the previous non-empty
  // key raises errors::kKeyNotGreater and changes nothing; the compiler stays
  // usable. An empty key is counted in the number of keys and stores nothing.
  // After _flush() raises errors::kTrieFlushed.
  void addKeyValue(std::u16string_view key, std::span<const uint8_t> value);

  // Writes the remaining nodes, the root and the trailer. Further calls do
  // nothing. A trie that would pass 2^31 bytes raises errors::kTrieTooLarge.
  void _flush();

  bool flushed() const { return flushed_; }
  uint32_t nbKeys() const { return nbKeys_; }
  // The trie bytes written so far; the whole trie (marker to trailer) after _flush().
  const std::vector<uint8_t>& output() const { return output_.data(); }
  std::vector<uint8_t> releaseOutput() { return output_.release(); }

 private:
  void _init();
  void _flushStack(std::size_t firstOffsetToFlush);
  int32_t _flushStackNodes(std::size_t firstIndex, std::size_t nbNodes);
  int32_t _flushLastStackNode(std::size_t first, std::size_t count, bool internal);
  void pushNodes(std::u16string_view key, std::size_t from, std::span<const uint8_t> value);
  int32_t currentPosition() const;
  void writeSon(int32_t position, int32_t sonPosition);

  TrieCompilerListener* listener_ = nullptr;
  BinaryWriter output_;
  std::vector<TCTrieNode> stack_;
  std::u16string previousKey_;
  uint32_t nbKeys_ = 0;
  uint32_t formatVersion_ = 1;
  bool flushed_ = false;
  uint32_t transitionsWritten_ = 0;
  std::u16string chainUnits_;
};

}  // namespace quarrix
