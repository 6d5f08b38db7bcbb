#include "platform/base/Json.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/base/Log.h"

namespace base {

std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAbove) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote included
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > stopAbove) return deepest;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

std::optional<nlohmann::json> parseJson(std::string_view text, const JsonLimits& limits,
                                        std::string_view what) {
  if (text.size() > limits.maxBytes) {
    logWarning("json") << what << " is larger than the " << limits.maxBytes
                       << " bytes accepted; not read";
    return std::nullopt;
  }
  if (jsonNestingDepth(text, limits.maxDepth) > limits.maxDepth) {
    logWarning("json") << what << " nests deeper than the " << limits.maxDepth
                       << " levels accepted; not read";
    return std::nullopt;
  }
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::optional<nlohmann::json> parseJson(std::string_view text) {
  return parseJson(text, {std::numeric_limits<std::size_t>::max(), kJsonMaxDepth}, "a JSON text");
}

}  // namespace base
