/*
 * Ranks search candidates into a fixed set of reusable records and works out how close together
 * the query words lie in each document. A full heap first tests a candidate as if its words were
 * perfectly placed; if it passes, its real proximity is computed and it is compared again before
 * it takes the worst record's place. The proximity functions also leave the first matched position
 * in a member, which the add functions read right after. The heap and the active list point to the
 * same records, so reset() must come before a search's first candidate, and sorting ends the
 * filling.
 */
#include "searchindex/search/CompiledIndexInterpreterBestDocs.h"

#include <algorithm>
#include <cassert>

#include "searchindex/search/RankingCriteria.h"
#include "searchindex/search/SearchErrors.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

namespace {

// Most occurrences the proximity looks at, and the window of positions in
// which two matches count as near.
constexpr uint32_t kMaxProximityWords = 10;
// Also the cost charged for a word with no match near its predecessor.
constexpr uint32_t kProximityWindow = 8;

}  // namespace

CompiledIndexInterpreterBestDocs::CompiledIndexInterpreterBestDocs(uint32_t nbResults) {
  setNbResults(nbResults);
}

CompiledIndexInterpreterBestDocs::~CompiledIndexInterpreterBestDocs() = default;

void CompiledIndexInterpreterBestDocs::setNbResults(uint32_t nbResults) {
  const uint32_t n = std::max<uint32_t>(nbResults, 1);
  // An unchanged size keeps the records and the heap as they are. Any other size clears only the
  // heap, so a record from the pool may still hold an earlier document until reset() runs.
  if (active_.size() == n) return;
  while (pool_.size() < n) pool_.push_back(std::make_unique<BestDoc>(&rankingOrder_));
  active_.clear();
  for (uint32_t i = 0; i < n; ++i) active_.push_back(pool_[i].get());
  heap_.clear();
  heap_.reserve(n);
}

void CompiledIndexInterpreterBestDocs::setRankingOrder(const std::vector<uint32_t>* order) {
  if (order == nullptr) {
    rankingOrder_.assign(kDefaultRankingOrder.begin(), kDefaultRankingOrder.end());
    return;
  }
  // The whole list is checked before anything is assigned, so a bad value changes nothing. The
  // records hold a pointer to rankingOrder_, so a new order reaches all of them at once and a
  // partly filled heap would no longer be in order: change it only between searches.
  for (uint32_t c : *order) {
    if (c > RankingCriteria_max) launchException(errors::kInvalidSortCriteria);
  }
  rankingOrder_ = *order;
}

void CompiledIndexInterpreterBestDocs::reset() {
  for (BestDoc* d : active_) d->reset();
  heap_.clear();
}

uint32_t CompiledIndexInterpreterBestDocs::nbFilled() const {
  return static_cast<uint32_t>(std::count_if(active_.begin(), active_.end(),
                                             [](const BestDoc* d) { return !d->isEmpty(); }));
}

std::span<BestDoc* const> CompiledIndexInterpreterBestDocs::sortedRecords() {
  // Sorting moves the pointers in active_, while place() takes active_[heap_.size()] as free.
  // Adding again without reset() would therefore overwrite the best record first.
  heap_.clear();
  std::sort(active_.begin(), active_.end(), BestDocsComparator());
  return active_;
}

bool CompiledIndexInterpreterBestDocs::rejectedEarly(uint32_t geoDistance, uint32_t nbExactWords,
                                                     int32_t score, uint32_t typos,
                                                     int32_t firstApproxPosition) const {
  // While records are still free every candidate gets in, so there is nothing to compare against.
  if (heap_.size() < active_.size()) return false;
  // Against the best proximity and first position the candidate could have.
  return heap_.front()->compare(typos, geoDistance, nbExactWords, firstApproxPosition, 0, 0,
                                score) < 1;
}

BestDoc* CompiledIndexInterpreterBestDocs::place(uint32_t documentId, uint32_t geoDistance,
                                                 uint32_t nbExactWords, int32_t score,
                                                 uint32_t typos, int32_t firstApproxPosition,
                                                 uint32_t proximity,
                                                 uint32_t firstMatchedWordPosition) {
  BestDoc* doc;
  if (heap_.size() < active_.size()) {
    // During filling the heap holds exactly the first heap_.size() active records, so this index
    // is the next free one.
    doc = active_[heap_.size()];
  } else {
    // A result below 1 means the worst record is at least as good as the candidate, so a tie keeps
    // the document found earlier.
    if (heap_.front()->compare(typos, geoDistance, nbExactWords, firstApproxPosition,
                               firstMatchedWordPosition, proximity, score) < 1) {
      return nullptr;
    }
    // The worst record leaves the heap before its fields change, because altering them in place
    // would break the heap order that push_heap relies on.
    std::pop_heap(heap_.begin(), heap_.end(), BestDocsComparator());
    doc = heap_.back();
    heap_.pop_back();
  }
  doc->documentId = static_cast<int32_t>(documentId);
  doc->geoDistance = geoDistance;
  doc->nbExactWords = nbExactWords;
  doc->score = score;
  doc->typos = typos;
  doc->firstApproxPosition = firstApproxPosition;
  doc->proximity = proximity;
  doc->firstMatchedWordPosition = firstMatchedWordPosition;
  doc->matchedWords.clear();
  heap_.push_back(doc);
  std::push_heap(heap_.begin(), heap_.end(), BestDocsComparator());
  return doc;
}

BestDoc* CompiledIndexInterpreterBestDocs::add(uint32_t documentId, uint32_t geoDistance,
                                               uint32_t nbExactWords, int32_t score, uint32_t typos,
                                               int32_t firstApproxPosition,
                                               std::span<const WordPositionsRange> words,
                                               std::span<const uint32_t> positions) {
  // Without typos the position is forced to 0, so that exact candidates cannot differ in rank by
  // it.
  if (typos == 0) firstApproxPosition = 0;
  if (rejectedEarly(geoDistance, nbExactWords, score, typos, firstApproxPosition)) return nullptr;
  // Must be a statement of its own before place(): it sets firstMatchedWordPosition_, and the
  // evaluation order of call arguments is not fixed.
  const uint32_t proximity = _computeProximity(words, positions);
  return place(documentId, geoDistance, nbExactWords, score, typos, firstApproxPosition, proximity,
               firstMatchedWordPosition_);
}

BestDoc* CompiledIndexInterpreterBestDocs::addCompact(uint32_t documentId, uint32_t geoDistance,
                                                      int32_t score, uint32_t typos,
                                                      int32_t firstApproxPosition,
                                                      std::span<const uint8_t> bitBytes) {
  if (typos == 0) firstApproxPosition = 0;
  if (rejectedEarly(geoDistance, 0, score, typos, firstApproxPosition)) return nullptr;
  const uint32_t proximity = _computeProximityCompact(bitBytes);
  return place(documentId, geoDistance, 0, score, typos, firstApproxPosition, proximity,
               firstMatchedWordPosition_);
}

uint32_t CompiledIndexInterpreterBestDocs::_computeProximity(
    std::span<const WordPositionsRange> words, std::span<const uint32_t> positions) {
  const std::size_t n = words.size();
  firstMatchedWordPosition_ = UINT32_MAX;
  // Looks at every occurrence, also those past the tenth. The first value of a range is absolute
  // and the later ones are added to it, so it is the smallest.
  for (const WordPositionsRange& w : words) {
    if (w.count > 0) {
      assert(w.start < positions.size());
      firstMatchedWordPosition_ = std::min(firstMatchedWordPosition_, positions[w.start]);
    }
  }
  if (n < 2) return 0;

  const uint32_t counted = static_cast<uint32_t>(std::min<std::size_t>(n, kMaxProximityWords));
  lastCounted_ = counted - 1;
  if (wordPositions_.size() < counted) wordPositions_.resize(counted);
  best_.assign(counted, 0);
  cursors_.assign(counted, 0);
  for (uint32_t w = 0; w < counted; ++w) {
    std::vector<uint32_t>& absolute = wordPositions_[w];
    absolute.clear();
    assert(uint64_t(words[w].start) + words[w].count <= positions.size());
    // Turns the deltas into absolute positions: stored 3, 4, 2 becomes 3, 7, 9.
    uint32_t p = 0;
    for (uint32_t i = 0; i < words[w].count; ++i) {
      p += positions[words[w].start + i];
      absolute.push_back(p);
    }
  }

  // Works back from the last word, so best_[w + 1] is known when word w needs it. For words at 1,
  // 3 and 4, best_ becomes 0 for the last, 1 for the middle and 2 + 1 = 3 for the first.
  for (uint32_t w = lastCounted_; w-- > 0;) {
    // The cursors only move forward, but each round starts again at the lowest position of word w,
    // so they go back to 0.
    std::fill(cursors_.begin() + w, cursors_.end(), 0);
    // Upper bound for a word with no position, or none near the next word: a full window plus the
    // best cost of the rest.
    uint32_t bestW = best_[w + 1] + kProximityWindow;
    for (uint32_t p : wordPositions_[w]) bestW = std::min(bestW, chain(p, w + 1));
    best_[w] = bestW;
  }
  return best_[0];
}

// Cost of the chain of matches that starts with word k - 1 at position a:
// the nearest usable position of word k, then on from there.
uint32_t CompiledIndexInterpreterBestDocs::chain(uint32_t a, uint32_t k) {
  const std::vector<uint32_t>& list = wordPositions_[k];
  uint32_t& cursor = cursors_[k];
  // Positions at or below a - 8 can serve no later (larger) a either.
  while (cursor < list.size() && uint64_t(list[cursor]) + kProximityWindow <= a) ++cursor;
  // With a = 10 and positions 2, 7, 12, the cursor has passed 2; 7 costs 10 - 7 + 1 = 4 and 12
  // costs 2, so 12 is chosen. On equal cost the earlier position stays.
  uint32_t bestStep = UINT32_MAX;
  uint32_t chosen = 0;
  for (std::size_t i = cursor; i < list.size() && list[i] < uint64_t(a) + kProximityWindow; ++i) {
    const uint32_t c = list[i];
    uint32_t step;
    if (c < a) {
      // A word before its predecessor costs one more than the same distance after it.
      step = uint64_t(c) + 7 < a ? kProximityWindow : a - c + 1;
    } else if (c > a) {
      step = c > uint64_t(a) + kProximityWindow ? kProximityWindow : c - a;
    } else {
      step = kProximityWindow;
    }
    if (step < bestStep) {
      bestStep = step;
      chosen = c;
    }
  }
  // Nothing in the window: the chain breaks here and resumes at word k's own best cost,
  // independent of a.
  if (bestStep == UINT32_MAX) return best_[k] + kProximityWindow;
  if (k == lastCounted_) return bestStep;
  if (bestStep == kProximityWindow) return best_[k] + kProximityWindow;
  return bestStep + chain(chosen, k + 1);
}

uint32_t CompiledIndexInterpreterBestDocs::_computeProximityCompact(
    std::span<const uint8_t> bitBytes) {
  firstMatchedWordPosition_ = 8;
  for (uint8_t b : bitBytes) {
    if (b != 0) {
      firstMatchedWordPosition_ =
          std::min<uint32_t>(firstMatchedWordPosition_, static_cast<uint32_t>(__builtin_ctz(b)));
    }
  }
  // Smallest total over one set bit per word, in query order.
  constexpr uint64_t kImpossible = UINT64_MAX;
  // Left unset because the first word never reads it and fills it through the copy below; with no
  // words the function returns before reading it.
  uint64_t totals[8];
  for (std::size_t w = 0; w < bitBytes.size(); ++w) {
    const uint8_t bits = bitBytes[w];
    uint64_t next[8];
    for (uint32_t i = 0; i < 8; ++i) {
      next[i] = kImpossible;
      if (!(bits & (1u << i))) continue;
      if (w == 0) {
        next[i] = i;
        continue;
      }
      for (uint32_t p = 0; p < 8; ++p) {
        // Skipping these also prevents wrapping, since adding a step to the all-ones mark would
        // give a small total.
        if (totals[p] == kImpossible) continue;
        // Words at 1 then 3 give 1 + (6 - 1) = 6; in reverse order 3 + (3 + 8) = 14; both at 1
        // give 1 + 17 = 18. A word without bits leaves every total impossible for all later words
        // too.
        const uint64_t step = i > p ? 2 * i - p : (i < p ? p + 8 : p + 16);
        next[i] = std::min(next[i], totals[p] + step);
      }
    }
    std::copy(next, next + 8, totals);
  }
  if (bitBytes.empty()) return 0;
  const uint64_t best = *std::min_element(totals, totals + 8);
  return best == kImpossible ? UINT32_MAX : static_cast<uint32_t>(best);
}

}  // namespace quarrix
