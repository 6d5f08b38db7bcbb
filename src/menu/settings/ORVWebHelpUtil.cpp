#include "menu/settings/ORVWebHelpUtil.h"

#include <cstddef>
#include <optional>
#include <string>

#include "booking/ORVBookingLinkText.h"
#include "platform/base/Files.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// Whether the text begins with a URL scheme and its ":".
bool hasScheme(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> ORVWebHelpUtil::webBasedHelpURL() {
  auto host = ORVApplicationBundle::stringForInfoDictionaryKey(kHelpHostKey);
  if (!host) return std::nullopt;
  const auto last = host->find_last_not_of(" \t/");
  const auto first = host->find_first_not_of(" \t");
  if (last == std::string::npos) return std::nullopt;
  std::string base = host->substr(first, last + 1 - first);
  if (!hasScheme(base))
    base = fileURL(base::files::join(ORVApplicationBundle::resourcePath(), base));
  return base + kHelpPath + helpURLParameters();
}

std::string ORVWebHelpUtil::helpURLParameters() {
  // Version and language are escaped too: on this system a version or a
  // language setting may hold blanks, "&" or "#", which would change the query.
  using ORVBookingLinkText::escapeString;
  const std::string name = ORVDeviceInformationSingleton::getAppName().value_or("");
  const std::string version =
      ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
  const std::string language = ORVDeviceInformationSingleton::currentUserLanguageString();
  return "?appName=" + escapeString(name) + "&appVersion=" + escapeString(version) +
         "&lang=" + escapeString(language);
}

// The file: URL of a local path, every byte but the plain ones escaped.
std::string ORVWebHelpUtil::fileURL(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= 'a' && byte <= 'z') || c == '/' || c == '_' || c == '.' ||
                       c == '-' || c == '~';
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0f];
    }
  }
  return url;
}
