/*
 * Finds glyphs and measures for code units by trying the set's fonts in order, and combines the
 * measures into the size of a text. Both lookups follow one pattern: the set's own cache, its own
 * fonts, then the same call on a fresh set from the engine once a fall-back level is registered.
 * The two flags mark how far this has gone and end the recursion after two further sets.
 */
#include "renderer/quartz_font_face_set.h"

#include <algorithm>
#include <utility>

#include "renderer/quartz_freetype_engine.h"
#include "renderer/renderer_font.h"
#include "renderer/string_info.h"
#include "renderer/text_shaping.h"

namespace orvane {

namespace {

// The measure of a code unit that no font has.
constexpr double kMissingWidth = 8.0;
constexpr double kMissingHeight = 7.0;

}  // namespace

quartz_font_face_set::quartz_font_face_set(std::string name, int textSize)
    : name_(std::move(name)), textSize_(textSize) {}

std::optional<quartz_font_glyph> quartz_font_face_set::get_glyph(unsigned character, bool retried,
                                                                 bool secondRetry) {
  if (auto it = glyphCache_.find(character); it != glyphCache_.end()) return it->second;
  for (const auto& font : fonts_) {
    if (auto glyph = font->glyph(character)) {
      quartz_font_glyph found{font, *glyph};
      glyphCache_.emplace(character, found);
      return found;
    }
  }
  auto& engine = quartz_freetype_engine::instance();
  // Registration must come before the set is requested: added fonts change the registry, which
  // makes the engine build a new set with them instead of returning an earlier one.
  engine.register_first_fallback_level();
  if (!retried)
    return engine.get_face_set(name_, textSize_, true)->get_glyph(character, true, false);
  engine.register_second_fallback_level();
  // The second retry has failed too, so the chain ends here. The miss is not cached, and the next
  // request for the character walks the chain again.
  if (secondRetry) return std::nullopt;
  return engine.get_face_set(name_, textSize_, true)->get_glyph(character, true, true);
}

void quartz_font_face_set::character_dimensions(unsigned character, double& width, double& height,
                                                int& index, bool retried, bool secondRetry) {
  if (auto it = dimensionCache_.find(character); it != dimensionCache_.end()) {
    width = it->second.width;
    height = it->second.height;
    index = it->second.index;
    return;
  }
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    const auto glyph = fonts_[i]->glyph(character);
    if (!glyph) continue;
    charDim dim;
    dim.width = static_cast<float>(fonts_[i]->advance(*glyph));
    dim.height = fonts_[i]->bounding_height(*glyph);
    dim.index = static_cast<int>(i);
    dimensionCache_.emplace(character, dim);
    // Taken from the rounded entry, so the first call returns the same width as later cached ones.
    width = dim.width;
    height = dim.height;
    index = dim.index;
    return;
  }
  auto& engine = quartz_freetype_engine::instance();
  engine.register_first_fallback_level();
  if (!retried) {
    // The index then refers to the font list of the set that had the character, not to this one's.
    engine.get_face_set(name_, textSize_, true)
        ->character_dimensions(character, width, height, index, true, false);
    return;
  }
  engine.register_second_fallback_level();
  if (secondRetry) {
    width = kMissingWidth;
    height = kMissingHeight;
    return;
  }
  engine.get_face_set(name_, textSize_, true)
      ->character_dimensions(character, width, height, index, true, true);
}

void quartz_font_face_set::get_string_info(string_info& info) {
  // Totals are kept in single precision, as the measures of the platform's
  // text layer were.
  float totalWidth = 0.0f;
  float totalHeight = 0.0f;
  if (const auto runs = get_visual_runs(info.get_string())) {
    for (const visual_run& run : *runs) {
      const auto units = visual_run_units(info.get_string(), run);
      if (!units) continue;
      // Units are measured singly, so a surrogate pair counts as two missing units, 16 wide and 7
      // high.
      for (const char16_t unit : *units) {
        double width = 0.0, height = 0.0;
        int index = 0;
        character_dimensions(unit, width, height, index);
        info.add_info(unit, width, height);
        totalWidth = static_cast<float>(static_cast<double>(totalWidth) + width);
        totalHeight = static_cast<float>(std::max(static_cast<double>(totalHeight), height));
      }
    }
  }
  // Also reached when there are no runs, which gives a size of 0 by 0.
  info.set_dimensions(totalWidth, totalHeight);
}

}  // namespace orvane
