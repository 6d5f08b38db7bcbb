#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarrix {

// Weighted edit distance between a segment of a word and another string, with
// the whole matrix left readable so that the approximate trie lookup can read
// the cost of every alignment of a chain at once.
//
// X[a][b] is the cost of aligning the first a units of the segment with the
// first b units of the other string: a deletion consumes a segment unit, an
// insertion a unit of the other string, a substitution one of each. Both
// borders use the insertion cost. Costs are in the engine's tenths of a typo
// (deletion 11, insertion 11, substitution 10 in the index interpreter).
// Reuses one matrix; one thread at a time.
class Levenshtein {
 public:
  Levenshtein(uint32_t deletionCost, uint32_t insertionCost, uint32_t substitutionCost)
      : deletionCost_(deletionCost),
        insertionCost_(insertionCost),
        substitutionCost_(substitutionCost) {}

  // Fills the (length + 1) x (other.size() + 1) matrix for
  // word[start, start + length) against other and returns X[length][other.size()].
  // A segment that leaves the word raises errors::kInvalidOffsetLength.
  uint32_t _compute(std::u16string_view word, uint32_t start, uint32_t length,
                    std::u16string_view other);

  uint32_t rows() const { return rows_; }
  uint32_t columns() const { return columns_; }
  // X[a][b] of the last _compute; a < rows(), b < columns().
  uint32_t at(uint32_t a, uint32_t b) const { return matrix_[a * columns_ + b]; }

 private:
  uint32_t deletionCost_;
  uint32_t insertionCost_;
  uint32_t substitutionCost_;
  uint32_t rows_ = 0;
  uint32_t columns_ = 0;
  std::vector<uint32_t> matrix_;
};

}  // namespace quarrix
