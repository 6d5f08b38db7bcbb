#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "renderer/renderer_caches.h"

namespace orvane {

class renderer_font;
class string_info;

// Where a character's glyph was found: the font (at the set's size) and the
// glyph index in it.
struct quartz_font_glyph {
  std::shared_ptr<renderer_font> font;
  gfx::GlyphIndex glyph = 0;
};

// A character's measure: advance width (single precision), ink-box height,
// and the position in the set's font list of the font that had it.
struct charDim {
  double width = 0.0;
  double height = 0.0;
  int index = 0;
};

// One face key ("N", "I", "B") at one point size: the fonts registered for
// them when the set was made, in fall-back order, with caches of the glyphs
// and measures found. Made by the font engine (quartz_freetype_engine).
//
// A character that none of the set's fonts has registers the fall-back
// levels of the engine as they are first needed and is looked up again in a
// fresh set of the same face and size that holds them; what such a lookup
// finds is cached in that fresh set (the engine keeps it for the face, size
// and registry state), not in this one.
//
// Renderer use only: not thread-safe (see renderer_globals.h).
class quartz_font_face_set {
 public:
  // An empty set; the engine fills it (create_face).
  quartz_font_face_set(std::string name, int textSize);

  const std::string& name() const { return name_; }
  // The point size.
  int text_size() const { return textSize_; }
  void set_text_size(int textSize) { textSize_ = textSize; }
  // Number of fonts; 0 means the face (or the size) is not registered and the
  // face is unusable.
  unsigned size() const { return static_cast<unsigned>(fonts_.size()); }
  const font_list& fonts() const { return fonts_; }
  void add(std::shared_ptr<renderer_font> font) { fonts_.push_back(std::move(font)); }

  // The glyph of a UTF-16 code unit from the first font that has it, fall-back
  // levels included; nothing when no font has it (a surrogate half never has
  // one). Callers pass only the character; the two flags are the steps of the
  // fall-back chain.
  std::optional<quartz_font_glyph> get_glyph(unsigned character, bool retried = false,
                                             bool secondRetry = false);
  // The same chain for the measure of a code unit: width, height and font
  // index of the first font that has it. A unit that no font has measures 8
  // by 7 and leaves `index` as it was.
  void character_dimensions(unsigned character, double& width, double& height, int& index,
                            bool retried = false, bool secondRetry = false);
  // Measures `info`'s text: reorders it into visual runs, reverses
  // right-to-left runs, shapes Arabic ones and measures every code unit in
  // visual order (see string_info for the result). A run whose shaping fails
  // is left out.
  void get_string_info(string_info& info);

 private:
  std::string name_;
  int textSize_;
  font_list fonts_;
  std::map<unsigned, quartz_font_glyph> glyphCache_;
  std::map<unsigned, charDim> dimensionCache_;
};

}  // namespace orvane
