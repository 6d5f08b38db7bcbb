#include "places/ORVLanguageDetection.h"

#include <climits>
#include <cstdio>  // the detector's header uses FILE without including it

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

std::optional<std::string> detectLanguage(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  CLD2::CLDHints hints = {nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
  CLD2::Language top3[3];
  int percent3[3];
  double scores3[3];
  int textBytes = 0;
  bool reliable = false;
  int validBytes = 0;
  // The checking entry point: text that is not valid UTF-8 gives no language
  // instead of undefined reading.
  const CLD2::Language language = CLD2::ExtDetectLanguageSummaryCheckUTF8(
      text.data(), static_cast<int>(text.size()), true, &hints, 0, top3, percent3, scores3, nullptr,
      &textBytes, &reliable, &validBytes);
  // The detector answers English, unreliably, when it finds nothing.
  if (!reliable || language == CLD2::UNKNOWN_LANGUAGE) return std::nullopt;
  return std::string(CLD2::LanguageCode(language));
}
