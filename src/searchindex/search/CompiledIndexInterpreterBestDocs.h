#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "searchindex/search/BestDoc.h"

namespace quarrix {

// (start, count) of one query word occurrence's positions inside a positions
// array; the positions are delta-coded (the first value absolute, each next
// one added to the previous).
struct WordPositionsRange {
  uint32_t start = 0;
  uint32_t count = 0;
};

// Keeps the best n candidates of a search while the inverted lists are
// walked: a heap whose top is the worst record kept, so that most candidates
// are rejected with one comparison before their proximity is computed.
//
// Use: setNbResults(n), reset(), then add() every candidate and append the
// matched words to the record it returns; finally sortedRecords(). Records,
// their matched-word lists and the scratch arrays are reused across
// searches. Not thread-safe; owned by the index interpreter.
class CompiledIndexInterpreterBestDocs {
 public:
  // n = 0 counts as 1.
  explicit CompiledIndexInterpreterBestDocs(uint32_t nbResults);
  ~CompiledIndexInterpreterBestDocs();
  CompiledIndexInterpreterBestDocs(const CompiledIndexInterpreterBestDocs&) = delete;
  CompiledIndexInterpreterBestDocs& operator=(const CompiledIndexInterpreterBestDocs&) = delete;

  // The number of records kept (0 counts as 1); the pool grows as needed.
  void setNbResults(uint32_t nbResults);
  uint32_t nbResults() const { return static_cast<uint32_t>(active_.size()); }

  // The ranking order: criterion values 0 .. 6 (RankingCriteria.h). No list
  // (nullptr) sets kDefaultRankingOrder. A value above 6 raises
  // errors::kInvalidSortCriteria and leaves the order unchanged.
  void setRankingOrder(const std::vector<uint32_t>* order);
  // Empty until set (the records then compare in the default order).
  const std::vector<uint32_t>& rankingOrder() const { return rankingOrder_; }

  // Empties every active record and the heap; before each search.
  void reset();

  // A candidate over standard lists: per query word occurrence, in query
  // order, the range of its positions in `positions`. Returns the record
  // that now holds the document, or nullptr when it did not make the best n
  // (ties keep the document found first). firstApproxPosition is kept only
  // when typos is not 0.
  BestDoc* add(uint32_t documentId, uint32_t geoDistance, uint32_t nbExactWords, int32_t score,
               uint32_t typos, int32_t firstApproxPosition,
               std::span<const WordPositionsRange> words, std::span<const uint32_t> positions);
  // A candidate over compact lists: per query word occurrence its bit byte
  // (bit p set: the word occurs at position p, p < 8). nbExactWords is 0.
  BestDoc* addCompact(uint32_t documentId, uint32_t geoDistance, int32_t score, uint32_t typos,
                      int32_t firstApproxPosition, std::span<const uint8_t> bitBytes);

  // Sorts the active records best first (empty ones last) and returns them;
  // the heap is spent. Valid until the next reset() or setNbResults().
  std::span<BestDoc* const> sortedRecords();
  // Number of active records that hold a document.
  uint32_t nbFilled() const;

  // Proximity of standard-list positions (words between the matches, looking
  // at the first 10 occurrences within a window of 8 positions); sets
  // lastFirstMatchedWordPosition() (all ones when no word has a position).
  uint32_t _computeProximity(std::span<const WordPositionsRange> words,
                             std::span<const uint32_t> positions);
  // Proximity of compact-list bit bytes (all ones when a word has no bit);
  // sets lastFirstMatchedWordPosition() (8 when no bit is set).
  uint32_t _computeProximityCompact(std::span<const uint8_t> bitBytes);
  uint32_t lastFirstMatchedWordPosition() const { return firstMatchedWordPosition_; }

 private:
  BestDoc* place(uint32_t documentId, uint32_t geoDistance, uint32_t nbExactWords, int32_t score,
                 uint32_t typos, int32_t firstApproxPosition, uint32_t proximity,
                 uint32_t firstMatchedWordPosition);
  bool rejectedEarly(uint32_t geoDistance, uint32_t nbExactWords, int32_t score, uint32_t typos,
                     int32_t firstApproxPosition) const;
  uint32_t chain(uint32_t a, uint32_t k);

  std::vector<uint32_t> rankingOrder_;
  std::vector<std::unique_ptr<BestDoc>> pool_;
  std::vector<BestDoc*> active_;
  std::vector<BestDoc*> heap_;

  // Proximity scratch.
  uint32_t firstMatchedWordPosition_ = 0;
  uint32_t lastCounted_ = 0;
  std::vector<std::vector<uint32_t>> wordPositions_;
  std::vector<uint32_t> best_;
  std::vector<uint32_t> cursors_;
};

}  // namespace quarrix
