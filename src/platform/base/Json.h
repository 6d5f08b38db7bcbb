#pragma once

#include <cstddef>
#include <optional>
#include <string>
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
// most `maxDepth` arrays and objects, holding at most `maxValues` values (as
// jsonValueCount counts them). A parsed value costs some hundred bytes, many
// times its text: `[{},{},...]` of 64 MB parses into gigabytes.
struct JsonLimits {
  std::size_t maxBytes = 0;
  std::size_t maxDepth = kJsonMaxDepth;
  std::size_t maxValues = static_cast<std::size_t>(-1);
};

// Parses JSON from outside the program without exceptions. Nothing when the
// text is not JSON, is longer than `limits.maxBytes`, or nests deeper than
// `limits.maxDepth`; the last two are logged (a warning; the caller reports
// the failed read as it does for any damaged input) with `what` naming the
// input (its contents never go into the line). Too long or too deep texts are
// refused before the parser sees them.
std::optional<nlohmann::json> parseJson(std::string_view text, const JsonLimits& limits,
                                        std::string_view what);

// Whether a text from outside lies within `limits`: the checks parseJson
// makes before it parses, with the same log line when the text is refused.
// For readers that stream a large text (nlohmann::json::sax_parse) straight
// into their own records instead of holding it parsed whole.
bool jsonWithinLimits(std::string_view text, const JsonLimits& limits, std::string_view what);

// For the program's own inputs (tools reading the files of the source tree):
// the depth limit only.
std::optional<nlohmann::json> parseJson(std::string_view text);

// A JSON file of the program's storage (settings, secrets, queues kept for
// the next start) and what to do when it is damaged.
struct StoredJsonFile {
  std::size_t maxBytes = 0;
  // The top level the file must have: an object, or an array.
  bool isArray = false;
  // Whether a damaged file is renamed aside ("<path>.damaged-<seconds>", a
  // later one of the same second with "-2", "-3", ...) or left where it is.
  bool keepAside = true;
  // The log component, the file's role in the log line ("the settings
  // file") and what the caller goes on with ("empty settings are used").
  std::string_view component = "json";
  std::string_view what = "the file";
  std::string_view consequence = "its defaults are used";
};

// Reads a JSON file of the storage through parseJson's limits. Nothing,
// quietly, when there is no file. A file that cannot be read, is not JSON,
// lies beyond the limits or has the wrong top level is damaged: nothing is
// returned, the file is kept aside (when asked) so that the caller's next
// write starts afresh, and exactly one error line names the file, the fault,
// the kept copy and the consequence.
std::optional<nlohmann::json> readStoredJson(const std::string& path, const StoredJsonFile& file);

// The number of values of a text: the text itself, and one for every element
// or member of its arrays and objects (one more than the commas between
// them, one also for an empty array or object); counting no
// further than `stopAbove + 1`. A count for refusing a text before it is
// parsed: on a valid text it is at least the number of values.
std::size_t jsonValueCount(std::string_view text, std::size_t stopAbove);

// The deepest nesting of arrays and objects outside strings, counting no
// further than `stopAbove + 1` (that is enough to refuse the text). The scan
// agrees with the parser on every valid text; on a broken one the parser
// stops first.
std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAbove);

}  // namespace base
