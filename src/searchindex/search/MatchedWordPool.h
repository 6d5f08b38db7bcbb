#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "searchindex/search/MatchedWord.h"

namespace quarrix {

// Rebuilds, from a hit of the object layer, the matched-word list that the
// interpreter's highlighting takes: its matched words (whole words, with
// their sequence numbers), then its matched prefixes (with theirs). Slots are
// reused from call to call; the list returned is valid until the next call.
// One thread at a time.
class MatchedWordPool {
 public:
  MatchedWordPool();
  ~MatchedWordPool();
  MatchedWordPool(const MatchedWordPool&) = delete;
  MatchedWordPool& operator=(const MatchedWordPool&) = delete;

  // words and wordSequenceIds pair up, as do prefixes and
  // prefixSequenceIds; a missing sequence number counts as 0. The units
  // must be normalised (lower-case, folded) as the hit reports them.
  const std::vector<InterpreterMatchedWord>& getMatchedWord(
      std::span<const std::u16string> words, std::span<const uint64_t> wordSequenceIds,
      std::span<const std::u16string> prefixes, std::span<const uint64_t> prefixSequenceIds);
  // The same from UTF-8 texts (as QXHit keeps them).
  const std::vector<InterpreterMatchedWord>& getMatchedWord(
      std::span<const std::string> words, std::span<const uint64_t> wordSequenceIds,
      std::span<const std::string> prefixes, std::span<const uint64_t> prefixSequenceIds);

 private:
  void add(std::u16string_view units, bool isPrefix, uint64_t sequenceId);

  std::vector<std::unique_ptr<MatchedWord>> slots_;
  std::vector<InterpreterMatchedWord> list_;
};

}  // namespace quarrix
