#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Path.h"

namespace gfx {

class FontFace;

using GlyphIndex = std::uint16_t;

// Where a font name leads: an installed font file and its family.
struct ResolvedFont {
  std::string family;  // the installed family, e.g. "Liberation Sans"
  std::string file;
  int faceIndex = 0;  // within a collection file
  bool bold = false;
  bool italic = false;
};

// One font at one point size, for drawing glyphs and measuring them. Names
// are the ones the program uses ("Helvetica", "Helvetica-Bold", ...) and are
// mapped to installed fonts by the font table "fonts.json" of the resources
// directory; a name that the table lacks is looked up as a family name.
// Metrics are unhinted, in points (1 point = 1 unit of user space), y up
// from the baseline, so they are the same on every machine with the same
// font packages. Immutable after creation; any thread.
class Font {
 public:
  // Nothing when the name leads to no installed font.
  static std::shared_ptr<const Font> create(const std::string& name, double pointSize);
  static std::optional<ResolvedFont> resolve(const std::string& name);
  // The font table to read; by default "fonts.json" in the resources
  // directory, else in share/orvane beside the executable. Clears what was
  // resolved before. Any thread.
  static void setFontTablePath(const std::string& path);

  const std::string& name() const { return name_; }
  const ResolvedFont& resolved() const { return resolved_; }
  double pointSize() const { return pointSize_; }

  // The glyph for one UTF-16 code unit; nothing when the font has none (a
  // surrogate half never has one). Never the "missing glyph" 0.
  std::optional<GlyphIndex> glyphForCodeUnit(char16_t unit) const;
  std::optional<GlyphIndex> glyphForCodePoint(char32_t codePoint) const;
  double advance(GlyphIndex glyph) const;
  // The glyph's ink box relative to its origin, y up; empty for a blank glyph.
  Rect boundingRect(GlyphIndex glyph) const;
  // The glyph's outline at this size, origin at the glyph origin, y up.
  Path glyphPath(GlyphIndex glyph) const;
  double ascent() const;   // above the baseline, positive
  double descent() const;  // below the baseline, positive
  double unitsPerEm() const;

  Font(std::string name, ResolvedFont resolved, std::shared_ptr<FontFace> face, double pointSize);

 private:
  std::string name_;
  ResolvedFont resolved_;
  std::shared_ptr<FontFace> face_;
  double pointSize_;
  double scale_;  // points per font unit
};

}  // namespace gfx
