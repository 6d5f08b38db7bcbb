#pragma once

#include <optional>
#include <string>

// Addresses that the information file gives for pages: a value with a URL
// scheme ("https://…", "mailto:…") is an address as it stands; a value
// without one ("help", "invite/index.html") names a file or folder of the
// application package, which then opens as a file: page. Class operations;
// any thread.
class ORVPackageAddress {
 public:
  ORVPackageAddress() = delete;

  // Whether the text begins with a URL scheme and its ":".
  static bool hasScheme(const std::string& text);
  // The setting's value without surrounding blanks: as it
  // stands when it has a scheme, else the file: URL of that path inside the
  // package; nothing while the setting is unset or empty.
  static std::optional<std::string> addressForInfoDictionaryKey(const std::string& key);
};
