#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QXIndexable;

namespace quarrix {
struct InterpreterMatchedWord;
}

// One hit of a search: the document's record, decoded with the index's record
// class, and the statistics by which it was ranked. Built only by the
// searcher; read by the application and handed back for highlighting.
class QXHit {
 public:
  // matched: the interpreter's matched words in its order; prefix matches go
  // to matchedPrefixes, the others to matchedWords, each with the sequence
  // number of its query word (its separator count).
  QXHit(uint64_t score, uint64_t distance, uint64_t firstApproxPosition,
        std::shared_ptr<QXIndexable> userData,
        std::span<const quarrix::InterpreterMatchedWord> matched, uint64_t proximity,
        uint64_t firstMatchedWord, uint64_t geoDistance, uint64_t nbExactMatches);

  const std::shared_ptr<QXIndexable>& userData() const { return userData_; }
  // Whole-word matches (the index's word for a match with typos).
  const std::vector<std::string>& matchedWords() const { return matchedWords_; }
  // Query words matched as prefixes of index words.
  const std::vector<std::string>& matchedPrefixes() const { return matchedPrefixes_; }
  const std::vector<uint64_t>& matchedWordsSequenceIDs() const { return matchedWordsSequenceIDs_; }
  const std::vector<uint64_t>& matchedPrefixesSequenceIDs() const {
    return matchedPrefixesSequenceIDs_;
  }
  uint64_t score() const { return score_; }
  // Number of typos of the match.
  uint64_t distance() const { return distance_; }
  uint64_t firstApproxPosition() const { return firstApproxPosition_; }
  uint64_t proximityDistance() const { return proximityDistance_; }
  uint64_t firstMatchedWord() const { return firstMatchedWord_; }
  // Metres to the query's centre.
  uint64_t geoDistance() const { return geoDistance_; }
  uint64_t nbExactWords() const { return nbExactWords_; }

  // The sequence number of the i-th matched word (prefix); i out of range
  // raises std::out_of_range.
  uint64_t getWordSequenceID(std::size_t i) const { return matchedWordsSequenceIDs_.at(i); }
  uint64_t getPrefixSequenceID(std::size_t i) const { return matchedPrefixesSequenceIDs_.at(i); }

  std::string description() const;

 private:
  std::shared_ptr<QXIndexable> userData_;
  std::vector<std::string> matchedWords_;
  std::vector<std::string> matchedPrefixes_;
  std::vector<uint64_t> matchedWordsSequenceIDs_;
  std::vector<uint64_t> matchedPrefixesSequenceIDs_;
  uint64_t score_;
  uint64_t distance_;
  uint64_t firstApproxPosition_;
  uint64_t proximityDistance_;
  uint64_t firstMatchedWord_;
  uint64_t geoDistance_;
  uint64_t nbExactWords_;
};
