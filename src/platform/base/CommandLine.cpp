/*
 * Sorts the arguments in one pass into options, each with a list of values, and positional
 * arguments. The lookups read those lists, so a repeated option keeps all its values in order
 * while value() returns the first. A missing value sets error_ but throws nothing, so callers have
 * to check error().
 */
#include "platform/base/CommandLine.h"

#include <charconv>

namespace base {

CommandLine::CommandLine(int argc, char** argv, const std::set<std::string>& flags,
                         const std::map<std::string, int>& arity) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "--" and single-dash arguments such as "-x" count as positional.
    if (arg.size() <= 2 || arg.compare(0, 2, "--") != 0) {
      positional_.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    if (auto eq = name.find('='); eq != std::string::npos) {
      // This form gives exactly one value and is tried before flags and arity; "--a=b=c" stores
      // "b=c" under "a".
      options_[name.substr(0, eq)].push_back(name.substr(eq + 1));
      continue;
    }
    auto& vals = options_[name];
    // The entry was made just above, so has() finds a flag although it has no values.
    if (flags.count(name)) continue;
    int wanted = 1;
    if (auto it = arity.find(name); it != arity.end()) wanted = it->second;
    for (int k = 0; k < wanted; ++k) {
      if (i + 1 >= argc) {
        error_ = "option --" + name + " needs " + std::to_string(wanted) + " value(s)";
        break;
      }
      // Takes the next argument whatever it looks like, so a value may begin with "--" or be a
      // negative number.
      vals.push_back(argv[++i]);
    }
  }
}

bool CommandLine::has(const std::string& name) const {
  return options_.count(name) > 0;
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
  auto it = options_.find(name);
  if (it == options_.end() || it->second.empty()) return std::nullopt;
  return it->second.front();
}

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
  return value(name).value_or(fallback);
}

std::optional<std::int64_t> CommandLine::wholeNumber(const std::string& name) const {
  const auto text = value(name);
  if (!text) return std::nullopt;
  return parseWholeNumber(*text);
}

std::optional<std::int64_t> CommandLine::parseWholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be used up: "12x", "+5", " 7" and an empty text give nothing, as does
  // 9223372036854775808, which is one too large.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const std::vector<std::string>& CommandLine::values(const std::string& name) const {
  static const std::vector<std::string> empty;
  auto it = options_.find(name);
  return it == options_.end() ? empty : it->second;
}

}  // namespace base
