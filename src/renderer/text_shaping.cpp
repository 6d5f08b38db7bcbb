/*
 * Turns a label's logical text into the UTF-16 units to measure and draw, using ICU.
 * get_visual_runs splits the text into runs of one direction, and visual_run_units then converts
 * one run at a time. It needs the same text again, since a run holds only offsets into it. Both
 * return nothing on failure, which is distinct from an empty result.
 */
#include "renderer/text_shaping.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <unicode/ubidi.h>
#include <unicode/ushape.h>

namespace orvane {

// Stops the build if the plain number in the header no longer equals ICU's flags.
static_assert(kArabicShapingOptions == (U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR |
                                        U_SHAPE_LENGTH_FIXED_SPACES_NEAR));

namespace {

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

}  // namespace

std::optional<std::vector<visual_run>> get_visual_runs(const std::u16string& text) {
  // ICU takes 32-bit lengths, so longer text must be refused before the cast.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  const auto length = static_cast<std::int32_t>(text.size());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(length, 0, &status));
  if (U_FAILURE(status) || !bidi) return std::nullopt;
  // ICU keeps a pointer to the text, not a copy, so the text must stay unchanged while bidi is in
  // use.
  ubidi_setPara(bidi.get(), text.data(), length, UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  const std::int32_t count = ubidi_countRuns(bidi.get(), &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::vector<visual_run> runs;
  runs.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t i = 0; i < count; ++i) {
    visual_run run;
    const UBiDiDirection direction =
        ubidi_getVisualRun(bidi.get(), i, &run.logical_start, &run.length);
    run.right_to_left = direction == UBIDI_RTL;
    runs.push_back(run);
  }
  return runs;
}

std::optional<std::u16string> visual_run_units(const std::u16string& text, const visual_run& run) {
  if (run.logical_start < 0 || run.length < 0 ||
      static_cast<std::size_t>(run.logical_start) + static_cast<std::size_t>(run.length) >
          text.size())
    return std::nullopt;
  std::u16string units = text.substr(static_cast<std::size_t>(run.logical_start),
                                     static_cast<std::size_t>(run.length));
  if (!run.right_to_left) return units;
  // Reversing comes before shaping because the shaping options declare the input to be in visual
  // left-to-right order.
  std::reverse(units.begin(), units.end());
  // Any Arabic letter makes the run Arabic: a run that begins with a blank or
  // a mark (an Arabic name followed by Latin text in a right-to-left
  // paragraph) must be joined as well.
  const auto arabic = [](char16_t unit) { return unit >= 0x0600 && unit <= 0x06ff; };
  if (std::none_of(units.begin(), units.end(), arabic)) return units;
  // Shaping keeps the length, so a buffer of the run's own size is enough.
  std::u16string shaped(units.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t written =
      u_shapeArabic(units.data(), run.length, shaped.data(), run.length,
                    static_cast<std::int32_t>(kArabicShapingOptions), &status);
  if (U_FAILURE(status)) return std::nullopt;
  shaped.resize(static_cast<std::size_t>(std::clamp(written, 0, run.length)));
  return shaped;
}

}  // namespace orvane
