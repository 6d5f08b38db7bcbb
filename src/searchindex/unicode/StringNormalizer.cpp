/*
 * Folds a text unit by unit into a buffer that is cleared, not freed, between calls.
 */
#include "searchindex/unicode/StringNormalizer.h"

#include "searchindex/unicode/NormalizationData.h"

namespace quarrix {

StringNormalizer& StringNormalizer::normalize(std::u16string_view text, bool lowercase) {
  buffer_.clear();
  for (char16_t unit : text) {
    if (lowercase) {
      char16_t lower = staticNormalizationData[unit].lower;
      if (lower != 0) unit = lower;
    }
    // Looked up only after lowering, so that the expansion belongs to the lowered unit: 'Ä' is
    // folded through the entry of 'ä'.
    const NormalizationEntry& entry = staticNormalizationData[unit];
    if (entry.expansionLength != 0) {
      buffer_.append(staticNormalizationData2 + entry.expansionIndex, entry.expansionLength);
    } else {
      buffer_.push_back(unit);
    }
  }
  return *this;
}

}  // namespace quarrix
