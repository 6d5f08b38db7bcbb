#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The main string table of the application package: English interface texts
// are the keys; "<lang>.lproj/Localizable.strings" in the resources directory
// holds their translations. The table is chosen once per process (until
// ORVShellSetup resets it): the first preferred language with such a file
// (the full code, then its part before "-" or "_"), else "en". Any thread.
class ORVLocalization {
 public:
  ORVLocalization() = delete;

  // The translation of `key`, or the key itself when the table has none.
  static std::string localizedString(const std::string& key);

  // Parses a ".strings" file: `"key" = "value";` entries (keys and values may
  // also be bare words of letters, digits and "_.-$:/"), /* */ and // comments,
  // escapes \" \\ \n \t \r and \Uxxxx. UTF-8 (a byte-order mark is skipped).
  // Nothing, with a logged line naming the line number, for a damaged text.
  static std::optional<std::map<std::string, std::string>> parseStringsFile(std::string_view text);
  // Reads and parses a ".strings" file; nothing when missing or damaged.
  static std::optional<std::map<std::string, std::string>> loadStringsFile(const std::string& path);

  static void resetForTesting();
};
