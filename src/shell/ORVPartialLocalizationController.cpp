/*
 * Picks the source of an interface text by the user's current language: a separate dictionary for
 * an extra language, the main string table for the others.
 */
#include "shell/ORVPartialLocalizationController.h"

#include <array>

#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr std::array<const char*, 12> kExtraLanguages{"ru", "nl", "ja",      "tr", "th", "ko",
                                                      "sv", "da", "zh-Hans", "ms", "pt", "ar"};

}  // namespace

bool ORVPartialLocalizationController::isExtraInterfaceLanguage(const std::string& language) {
  for (const char* extra : kExtraLanguages) {
    // The whole code must match: "zh-Hans" is an extra language, "zh" or "pt-BR" is not.
    if (language == extra) return true;
  }
  return false;
}

std::optional<std::string> ORVPartialLocalizationController::localizedStringForKey(
    const std::string& key) {
  std::string language = ORVDeviceInformationSingleton::currentUserLanguageString();
  if (!isExtraInterfaceLanguage(language)) return ORVLocalization::localizedString(key);
  auto path = ORVApplicationBundle::pathForResource(language + "_localized", "strings");
  if (!path) return std::nullopt;
  auto table = ORVLocalization::loadStringsFile(*path);
  if (!table) return std::nullopt;
  auto it = table->find(key);
  // Unlike the main table, which answers a missing key with the key itself, this branch returns
  // nothing, so callers must handle that.
  if (it == table->end()) return std::nullopt;
  return it->second;
}
