#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "citygen/Status.h"
#include "platform/gfx/Image.h"

namespace citygen {

// A map icon drawn by citygen: a white glyph of the icon font (or a letter of
// the letter font) on a disc of its colour with a white rim, or a plate (a
// rounded box of its colour with a border) that road numbers are written on.
struct GlyphIcon {
  enum class Shape { Glyph, Letter, Plate };

  std::string file;  // "museum.png"
  Shape shape = Shape::Glyph;
  char32_t codePoint = 0;  // Glyph
  std::string letter;      // Letter: UTF-8 text of one character
  std::array<std::uint8_t, 4> color{0, 0, 0, 255};
  std::array<std::uint8_t, 4> border{255, 255, 255, 255};
  // In points; density n draws n pixels per point.
  double width = 16;
  double height = 16;
};

// The icon drawn at density `density` (n pixels per point), or a null image
// and the reason in `status` when a font or a glyph is missing.
gfx::Image drawGlyphIcon(const GlyphIcon& icon, int density, const std::string& iconFont,
                         const std::string& letterFont, Status& status);

// Draws each icon at densities 1, 2 and 3 into
// "<styleDirectory>/icons/<n>x/<file>", creating the directories. Fails when
// a font is not installed, a glyph is missing from it or a file cannot be
// written.
Status writeGlyphIcons(const std::string& styleDirectory, const std::vector<GlyphIcon>& icons,
                       const std::string& iconFont, const std::string& letterFont);

}  // namespace citygen
