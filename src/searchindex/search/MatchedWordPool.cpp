/*
 * Turns parallel spans of texts and sequence numbers into one list, words before prefixes. Both
 * overloads clear the list and pass each text to add, which fills the next slot; the UTF-8
 * overload converts first.
 */
#include "searchindex/search/MatchedWordPool.h"

#include "searchindex/unicode/Utf16.h"

namespace quarrix {

MatchedWordPool::MatchedWordPool() = default;
MatchedWordPool::~MatchedWordPool() = default;

void MatchedWordPool::add(std::u16string_view units, bool isPrefix, uint64_t sequenceId) {
  // The list's size is also the index of the next free slot, so a slot is allocated only when a
  // call needs more than any before it. Each word has its own allocation, so pointers already in
  // the list survive growth of slots_.
  if (list_.size() == slots_.size()) slots_.push_back(std::make_unique<MatchedWord>());
  MatchedWord& w = *slots_[list_.size()];
  w.units = units;
  w.isPrefix = isPrefix;
  // A reused slot still holds the previous call's values, so every field is set again.
  w.typos = 0;
  w.commonPrefixLength = 0;
  list_.push_back(InterpreterMatchedWord{&w, static_cast<uint32_t>(sequenceId)});
}

const std::vector<InterpreterMatchedWord>& MatchedWordPool::getMatchedWord(
    std::span<const std::u16string> words, std::span<const uint64_t> wordSequenceIds,
    std::span<const std::u16string> prefixes, std::span<const uint64_t> prefixSequenceIds) {
  list_.clear();
  for (std::size_t i = 0; i < words.size(); ++i) {
    add(words[i], false, i < wordSequenceIds.size() ? wordSequenceIds[i] : 0);
  }
  for (std::size_t j = 0; j < prefixes.size(); ++j) {
    add(prefixes[j], true, j < prefixSequenceIds.size() ? prefixSequenceIds[j] : 0);
  }
  return list_;
}

const std::vector<InterpreterMatchedWord>& MatchedWordPool::getMatchedWord(
    std::span<const std::string> words, std::span<const uint64_t> wordSequenceIds,
    std::span<const std::string> prefixes, std::span<const uint64_t> prefixSequenceIds) {
  list_.clear();
  for (std::size_t i = 0; i < words.size(); ++i) {
    add(toUtf16(words[i]), false, i < wordSequenceIds.size() ? wordSequenceIds[i] : 0);
  }
  for (std::size_t j = 0; j < prefixes.size(); ++j) {
    add(toUtf16(prefixes[j]), true, j < prefixSequenceIds.size() ? prefixSequenceIds[j] : 0);
  }
  return list_;
}

}  // namespace quarrix
