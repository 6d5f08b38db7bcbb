#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace base {

// The deepest nesting of arrays and objects accepted from outside the program.
// nlohmann::json parses without recursion but copies, compares, prints and
// (partly) destroys values recursively, a few hundred bytes of stack per level:
// a reply of 400 KB nesting arrays 200,000 deep overflows any thread's stack
// long after it was parsed. Every document the program reads nests fewer than
// 10 levels; 128 leaves room and stays far below any stack.
inline constexpr std::size_t kJsonMaxDepth = 128;

// What a document from outside may be: at most `maxBytes` of text, nesting at
// most `maxDepth` arrays and objects.
struct JsonLimits {
  std::size_t maxBytes = 0;
  std::size_t maxDepth = kJsonMaxDepth;
};

// Parses JSON from outside the program without exceptions. Nothing when the
// text is not JSON, is longer than `limits.maxBytes`, or nests deeper than
// `limits.maxDepth`; the last two are logged (a warning; the caller reports
// the failed read as it does for any damaged input) with `what` naming the
// input (its contents never go into the line). Too long or too deep texts are
// refused before the parser sees them.
std::optional<nlohmann::json> parseJson(std::string_view text, const JsonLimits& limits,
                                        std::string_view what);

// For the program's own inputs (tools reading the files of the source tree):
// the depth limit only.
std::optional<nlohmann::json> parseJson(std::string_view text);

// The deepest nesting of arrays and objects outside strings, counting no
// further than `stopAbove + 1` (that is enough to refuse the text). The scan
// agrees with the parser on every valid text; on a broken one the parser
// stops first.
std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAbove);

}  // namespace base
