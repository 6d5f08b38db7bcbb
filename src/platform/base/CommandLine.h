#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A small option parser for the command-line programs: "--name value",
// "--name=value", "--flag" (when listed as a flag) and positional arguments.
class CommandLine {
 public:
  // `flags` take no value; `arity` names options that take several values
  // ("--tile X Y Z": {"tile", 3}); every other option takes one.
  CommandLine(int argc, char** argv, const std::set<std::string>& flags = {},
              const std::map<std::string, int>& arity = {});

  bool has(const std::string& name) const;
  std::optional<std::string> value(const std::string& name) const;
  std::string value(const std::string& name, const std::string& fallback) const;
  // The option's value as a whole number (parseWholeNumber); nothing when the
  // option is absent or its value is not one.
  std::optional<std::int64_t> wholeNumber(const std::string& name) const;
  // Every value given for an option (repeated, or one with several values).
  const std::vector<std::string>& values(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }
  // Non-empty when the command line could not be parsed.
  const std::string& error() const { return error_; }

  // `text` as a decimal whole number: an optional '-' and digits, nothing
  // else, within 64 bits. Nothing otherwise.
  static std::optional<std::int64_t> parseWholeNumber(std::string_view text);

 private:
  std::map<std::string, std::vector<std::string>> options_;
  std::vector<std::string> positional_;
  std::string error_;
};

}  // namespace base
