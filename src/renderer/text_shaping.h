#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One run of a label's text with one direction, as the bidirectional
// algorithm orders it: `logical_start` and `length` in UTF-16 code units of
// the logical text.
struct visual_run {
  std::int32_t logical_start = 0;
  std::int32_t length = 0;
  bool right_to_left = false;
};

// The Arabic shaping options used on right-to-left runs: letters shaped, text
// in visual left-to-right order, length kept with spaces near the joined
// letters.
inline constexpr std::uint32_t kArabicShapingOptions = 13;

// The runs of `text` in visual order (left to right), from the Unicode
// bidirectional algorithm with the default-LTR paragraph level (left to right
// unless the text itself starts right to left). Nothing when the analysis
// cannot be set up or fails; an empty text has no runs.
std::optional<std::vector<visual_run>> get_visual_runs(const std::u16string& text);

// The code units of one run as they are measured and drawn, left to right: a
// left-to-right run as it stands; a right-to-left run reversed; a reversed
// run that holds an Arabic letter (U+0600 to U+06FF) then shaped into
// presentation forms of the same length (Hebrew is only reversed). Nothing
// when shaping fails or the run lies outside the text.
std::optional<std::u16string> visual_run_units(const std::u16string& text, const visual_run& run);

}  // namespace orvane
