#pragma once

#include <memory>
#include <optional>

#include "platform/gfx/Font.h"

namespace orvane {

// One font of the font registry at one point size: a label font of the
// drawing layer, asked for glyphs, advances and ink boxes. Immutable; shared
// by the registry and every face set made from it.
class renderer_font {
 public:
  // `font` must not be null.
  explicit renderer_font(std::shared_ptr<const gfx::Font> font);

  // The drawing layer's font, to set on a graphics context.
  const std::shared_ptr<const gfx::Font>& font() const { return font_; }
  double point_size() const { return font_->pointSize(); }

  // The glyph of one UTF-16 code unit; nothing when the font lacks it (a
  // surrogate half never has one).
  std::optional<gfx::GlyphIndex> glyph(unsigned codeUnit) const;
  // Horizontal advance of a glyph, in points.
  double advance(gfx::GlyphIndex glyph) const { return font_->advance(glyph); }
  // Height of the glyph's ink box (0 for a blank glyph).
  double bounding_height(gfx::GlyphIndex glyph) const { return font_->boundingRect(glyph).height; }

 private:
  std::shared_ptr<const gfx::Font> font_;
};

}  // namespace orvane
