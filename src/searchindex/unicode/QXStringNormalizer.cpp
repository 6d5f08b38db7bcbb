/*
 * Gives single-unit table lookups as static calls and whole-text folding through one reused
 * StringNormalizer, with the UTF-8 overload converting to UTF-16 and back around the UTF-16 one.
 */
#include "searchindex/unicode/QXStringNormalizer.h"

#include "searchindex/unicode/NormalizationData.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Utf16.h"

namespace quarrix {

QXStringNormalizer::QXStringNormalizer() : normalizer_(std::make_unique<StringNormalizer>()) {}

// Defined here, where StringNormalizer is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
QXStringNormalizer::~QXStringNormalizer() = default;

bool QXStringNormalizer::isAlphaNum(char16_t unit) {
  return (staticNormalizationData[unit].classFlags & kWordCharacter) != 0;
}

char16_t QXStringNormalizer::getLowerCase(char16_t unit) {
  char16_t lower = staticNormalizationData[unit].lower;
  return lower != 0 ? lower : unit;
}

char16_t QXStringNormalizer::getUpperCase(char16_t unit) {
  char16_t upper = staticNormalizationData[unit].upper;
  return upper != 0 ? upper : unit;
}

std::u16string QXStringNormalizer::normalizeLowercase(std::u16string_view text, bool lowercase) {
  // Returns a copy, since the next call overwrites the normaliser's buffer.
  return normalizer_->normalize(text, lowercase).buffer();
}

std::string QXStringNormalizer::normalizeLowercase(std::string_view text, bool lowercase) {
  return toUtf8(normalizeLowercase(std::u16string_view(toUtf16(text)), lowercase));
}

}  // namespace quarrix
