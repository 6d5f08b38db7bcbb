#pragma once

#include <optional>
#include <string>

// Interface texts for the extra interface languages that the main string
// tables do not cover: "ru", "nl", "ja", "tr", "th", "ko", "sv", "da",
// "zh-Hans", "ms", "pt", "ar". Each has a dictionary "<lang>_localized.strings"
// in the application package, read on every call. Any thread.
class ORVPartialLocalizationController {
 public:
  ORVPartialLocalizationController() = delete;

  // In an extra interface language: that dictionary's entry for the key, or
  // nothing when the key or the file is missing (no fall-back). In any other
  // language: the main string table's translation (ORVLocalization).
  static std::optional<std::string> localizedStringForKey(const std::string& key);

  static bool isExtraInterfaceLanguage(const std::string& language);
};
