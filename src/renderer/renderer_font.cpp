/*
 * Forwards glyph lookups to the shared font it wraps.
 */
#include "renderer/renderer_font.h"

#include <utility>

namespace orvane {

renderer_font::renderer_font(std::shared_ptr<const gfx::Font> font) : font_(std::move(font)) {}

std::optional<gfx::GlyphIndex> renderer_font::glyph(unsigned codeUnit) const {
  // Without this check the cast would turn 0x10041 into 0x41, the letter A.
  if (codeUnit > 0xffff) return std::nullopt;
  return font_->glyphForCodeUnit(static_cast<char16_t>(codeUnit));
}

}  // namespace orvane
