#include "platform/base/Json.h"

#include <limits>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace base {

namespace {

// Calls `visit` with each character of the text that lies outside strings,
// until it returns false. Both counts below are taken over this one scan, so
// that they agree on where strings begin and end.
template <typename Visit>
void forEachOutsideStrings(std::string_view text, Visit visit) {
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
    if (c == '"') {
      inString = true;
      continue;
    }
    if (!visit(c)) return;
  }
}

}  // namespace

std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAbove) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  forEachOutsideStrings(text, [&](char c) {
    if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      return deepest <= stopAbove;
    }
    if ((c == ']' || c == '}') && depth > 0) --depth;
    return true;
  });
  return deepest;
}

std::size_t jsonValueCount(std::string_view text, std::size_t stopAbove) {
  // The text is one value; every array or object opened adds its first
  // element, every comma one more.
  std::size_t count = 1;
  if (count > stopAbove) return count;
  forEachOutsideStrings(text, [&](char c) {
    if (c == '[' || c == '{' || c == ',') ++count;
    return count <= stopAbove;
  });
  return count;
}

namespace {

// Why a text lies beyond `limits`, or nothing when it is within them.
std::optional<std::string> limitFault(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes) {
    return "larger than the " + std::to_string(limits.maxBytes) + " bytes accepted";
  }
  if (jsonNestingDepth(text, limits.maxDepth) > limits.maxDepth) {
    return "nests deeper than the " + std::to_string(limits.maxDepth) + " levels accepted";
  }
  if (jsonValueCount(text, limits.maxValues) > limits.maxValues) {
    return "made of more than the " + std::to_string(limits.maxValues) + " values accepted";
  }
  return std::nullopt;
}

void logRefused(std::string_view what, const std::string& fault) {
  logWarning("json") << what << " is " << fault << "; not read";
}

// parseJson without its log line: the fault, when there is one, goes to `fault`.
std::optional<nlohmann::json> jsonWithin(std::string_view text, const JsonLimits& limits,
                                         std::string& fault) {
  if (auto beyond = limitFault(text, limits)) {
    fault = std::move(*beyond);
    return std::nullopt;
  }
  // The parser takes a NUL byte for the end of its input and would read
  // "[]\0garbage" as "[]"; JSON has no place for one, so such text is not JSON.
  if (text.find('\0') != std::string_view::npos) {
    fault = "not JSON";
    return std::nullopt;
  }
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    fault = "not JSON";
    return std::nullopt;
  }
  return j;
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, const JsonLimits& limits,
                                        std::string_view what) {
  std::string fault;
  auto j = jsonWithin(text, limits, fault);
  // Text that is merely not JSON is the caller's to report.
  if (!j && fault != "not JSON") logRefused(what, fault);
  return j;
}

bool jsonWithinLimits(std::string_view text, const JsonLimits& limits, std::string_view what) {
  const auto fault = limitFault(text, limits);
  if (fault) logRefused(what, *fault);
  return !fault;
}

std::optional<nlohmann::json> readStoredJson(const std::string& path, const StoredJsonFile& file) {
  if (!files::exists(path)) return std::nullopt;
  std::string fault;
  std::optional<nlohmann::json> j;
  // One byte past the limit is enough to refuse a longer file.
  if (const auto text = files::readFileHead(path, file.maxBytes + 1)) {
    j = jsonWithin(*text, {file.maxBytes, kJsonMaxDepth}, fault);
    if (j && (file.isArray ? !j->is_array() : !j->is_object())) {
      fault = file.isArray ? "not a JSON array" : "not a JSON object";
      j.reset();
    }
  } else {
    fault = "cannot be read";
  }
  if (j) return j;

  auto line = logError(file.component);
  line << file.what << " " << path << " is damaged (" << fault << "); ";
  if (file.keepAside && fault != "cannot be read") {
    // A copy kept earlier (in the same second, too) is never overwritten.
    const std::string stamp =
        path + ".damaged-" + std::to_string(static_cast<long long>(dates::now()));
    std::string aside = stamp;
    for (int n = 2; files::exists(aside); ++n) aside = stamp + "-" + std::to_string(n);
    if (files::rename(path, aside)) {
      line << "kept as " << aside << "; ";
    } else {
      line << "it cannot be kept aside; ";
    }
  }
  line << file.consequence;
  return std::nullopt;
}

std::optional<nlohmann::json> parseJson(std::string_view text) {
  return parseJson(text, {std::numeric_limits<std::size_t>::max(), kJsonMaxDepth}, "a JSON text");
}

}  // namespace base
