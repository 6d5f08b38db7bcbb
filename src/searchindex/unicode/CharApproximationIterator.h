#pragma once

#include <cstdint>

#include "searchindex/unicode/NormalizationData.h"

namespace quarrix {

// Walks the variants of one character that the typo-tolerant lookup of a
// one-character word tries: first its distance-1 variants (the simplified or
// traditional counterpart of a CJK ideograph), then its distance-2 variants
// (other variant forms). Characters other than CJK ideographs have none.
//
//   for (CharApproximationIterator it(u); it.hasNext();) { it.next(); use(it.unit(),
//   it.distance()); }
class CharApproximationIterator {
 public:
  explicit CharApproximationIterator(char16_t unit);

  // True while a variant is left.
  bool hasNext() const;
  // Moves to the next variant; only when hasNext() (otherwise nothing changes).
  void next();

  // The current variant and its distance (1 or 2); valid after next().
  char16_t unit() const { return unit_; }
  unsigned distance() const { return distance_; }

 private:
  unsigned distance1Count() const { return entry_.approximationCounts & 0xFF; }
  unsigned distance2Count() const { return entry_.approximationCounts >> 8; }

  char16_t unit_ = 0;
  unsigned distance_ = 0;
  unsigned firstIndex_ = 0;
  unsigned secondIndex_ = 0;
  NormalizationEntry entry_;
};

}  // namespace quarrix
