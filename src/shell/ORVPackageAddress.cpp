/*
 * Turns a setting of the information file into an address to open, passing on a value that has a
 * URL scheme and making a file URL below the resources directory from any other.
 */
#include "shell/ORVPackageAddress.h"

#include <cstddef>
#include <optional>
#include <string>

#include "platform/base/Files.h"
#include "shell/ORVApplicationBundle.h"

bool ORVPackageAddress::hasScheme(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Digits, "+", "-" and "." count only after a first letter: "mailto:x" has a scheme, "1a:x"
    // and "help/a:b" have none.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> ORVPackageAddress::addressForInfoDictionaryKey(const std::string& key) {
  const auto value = ORVApplicationBundle::stringForInfoDictionaryKey(key);
  if (!value) return std::nullopt;
  const auto first = value->find_first_not_of(" \t");
  const auto last = value->find_last_not_of(" \t");
  // A value of blanks alone counts as unset.
  if (first == std::string::npos || last == std::string::npos || last < first) return std::nullopt;
  const std::string address = value->substr(first, last + 1 - first);
  if (hasScheme(address)) return address;
  return base::files::fileURLOfPath(
      base::files::join(ORVApplicationBundle::resourcePath(), address));
}
