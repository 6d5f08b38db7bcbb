/*
 * Fills the edit-cost matrix row by row, each inner cell taking the cheapest step from its
 * diagonal, upper or left neighbour, and returns the last cell.
 */
#include "searchindex/search/Levenshtein.h"

#include <algorithm>

#include "searchindex/search/SearchErrors.h"
#include "searchindex/utils/Exception.h"

namespace quarrix {

uint32_t Levenshtein::_compute(std::u16string_view word, uint32_t start, uint32_t length,
                               std::u16string_view other) {
  // Testing start first keeps the subtraction from wrapping; start + length could overflow 32
  // bits.
  if (start > word.size() || length > word.size() - start) {
    launchException(errors::kInvalidOffsetLength);
  }
  rows_ = length + 1;
  columns_ = static_cast<uint32_t>(other.size()) + 1;
  matrix_.resize(static_cast<std::size_t>(rows_) * columns_);
  for (uint32_t b = 0; b < columns_; ++b) matrix_[b] = b * insertionCost_;
  for (uint32_t a = 1; a < rows_; ++a) {
    uint32_t* row = &matrix_[static_cast<std::size_t>(a) * columns_];
    const uint32_t* above = row - columns_;
    row[0] = a * insertionCost_;
    const char16_t unit = word[start + a - 1];
    for (uint32_t b = 1; b < columns_; ++b) {
      // With costs 11, 11 and 10, "ab" against "b" gives 10 in row 1, then min(11 + 0, 10 + 11, 22
      // + 11) = 11.
      const uint32_t diagonal = above[b - 1] + (unit != other[b - 1] ? substitutionCost_ : 0);
      row[b] = std::min({diagonal, above[b] + deletionCost_, row[b - 1] + insertionCost_});
    }
  }
  return matrix_.back();
}

}  // namespace quarrix
