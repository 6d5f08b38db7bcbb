/*
 * Turns the raw head of an HTTP answer into a decision about its body. Header lines are split into
 * lower-case names and trimmed values, and planDownloadBody looks up "content-range" among such
 * names and compares the parsed range with the data already kept. The functions share no state,
 * and malformed input gives an empty result or a BodyUse that refuses the body.
 */
#include "platform/net/HttpAnswer.h"

#include <algorithm>
#include <cctype>

namespace net::answer {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string lowerCased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Larger numbers are refused, so that END + 1 and the sums of a download never overflow.
constexpr std::uint64_t kLargestNumber = (std::uint64_t{1} << 63) - 1;

// Reads the decimal digits at the front of `text` (at least one, nothing
// else: no sign, no blank) and removes them.
std::optional<std::uint64_t> takeNumber(std::string_view& text) {
  std::size_t used = 0;
  std::uint64_t value = 0;
  while (used < text.size() && text[used] >= '0' && text[used] <= '9') {
    const auto digit = static_cast<std::uint64_t>(text[used] - '0');
    // Tests before multiplying, so value * 10 + digit cannot pass the limit. With a limit of 99,
    // value 9 and digit 9 pass because (99 - 9) / 10 is 9, while value 10 is refused.
    if (value > (kLargestNumber - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    ++used;
  }
  if (used == 0) return std::nullopt;
  text.remove_prefix(used);
  return value;
}

bool takeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<std::string> firstValue(const HttpHeaders& headers, std::string_view lowerName) {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) return value;
  }
  return std::nullopt;
}

}  // namespace

HeadLine parseHeadLine(std::string_view line) {
  HeadLine parsed;
  line = trimmed(line);
  if (line.rfind("HTTP/", 0) == 0) {
    parsed.startsAnswer = true;
    return parsed;
  }
  // Splits at the first colon only, so a value may itself contain colons.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return parsed;
  parsed.field.emplace(lowerCased(trimmed(line.substr(0, colon))),
                       std::string(trimmed(line.substr(colon + 1))));
  return parsed;
}

std::optional<ContentRange> parseContentRange(std::string_view value) {
  value = trimmed(value);
  constexpr std::string_view kUnit = "bytes";
  // The value must be longer than the unit, which guarantees that front() below has a character to
  // read.
  if (value.size() <= kUnit.size() || lowerCased(value.substr(0, kUnit.size())) != kUnit) {
    return std::nullopt;
  }
  value.remove_prefix(kUnit.size());
  if (value.front() != ' ' && value.front() != '\t') return std::nullopt;
  value = trimmed(value);
  ContentRange range;
  const auto start = takeNumber(value);
  if (!start || !takeChar(value, '-')) return std::nullopt;
  const auto end = takeNumber(value);
  if (!end || *end < *start || !takeChar(value, '/')) return std::nullopt;
  range.start = *start;
  range.end = *end;
  // An unknown total ends the parse here. "0-499/1234" goes on to give start 0, end 499 and total
  // 1234, a length of 500.
  if (value == "*") return range;
  const auto total = takeNumber(value);
  if (!total || !value.empty() || *total <= *end) return std::nullopt;
  range.total = total;
  return range;
}

BodyPlan planDownloadBody(int status, const HttpHeaders& headers,
                          std::optional<std::uint64_t> contentLength, const DownloadState& state) {
  BodyPlan plan;
  const bool success = status >= 200 && status < 300;
  if (!success) return plan;
  // Kept data counts towards the size only when a 206 may continue it; any other 2xx replaces it.
  const std::uint64_t resumedFrom =
      status == 206 && state.resumeOffset ? *state.resumeOffset : std::uint64_t{0};
  // The first comparison keeps the subtraction from wrapping below zero. With a limit of 1000, 800
  // bytes kept and 300 to come, 800 > 700 gives TooLarge.
  if (contentLength && state.maxBytes &&
      (*contentLength > *state.maxBytes || resumedFrom > *state.maxBytes - *contentLength)) {
    plan.use = BodyUse::TooLarge;
    return plan;
  }
  if (status != 206) {
    plan.use = BodyUse::Whole;
    return plan;
  }
  // Only the rest of the file, from where the data ends, continues it; a
  // body of another length, or the rest of a file of another length (a file
  // replaced under the same validator), would splice something else onto it.
  const auto contentRange = firstValue(headers, "content-range");
  const auto range = contentRange ? parseContentRange(*contentRange) : std::nullopt;
  // Set ahead of the checks, so each early return below reports a bad range.
  plan.use = BodyUse::BadRange;
  if (!state.resumeOffset || !range || range->start != *state.resumeOffset) return plan;
  // The range must reach the end of the file: after 800 kept bytes, 800-999/1000 is appended with
  // a rangeLength of 200, but 800-899/1000 is refused.
  if (range->total && range->end + 1 != *range->total) return plan;
  if (range->total && state.knownTotal && *range->total != *state.knownTotal) return plan;
  if (contentLength && *contentLength != range->length()) return plan;
  plan.use = BodyUse::Append;
  plan.resumedFrom = *state.resumeOffset;
  plan.rangeLength = range->length();
  return plan;
}

}  // namespace net::answer
