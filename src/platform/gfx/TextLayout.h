#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

namespace gfx {

// A font for interface text: the system font (one fixed family from the font
// table, so that measurements agree on every machine) in a face and size;
// or, for web pages, a family named by the page (a fontconfig family name or
// pattern such as "serif"; the nearest installed family is used).
struct UIFont {
  enum class Face { Regular, Bold, Italic, BoldItalic };
  Face face = Face::Regular;
  double size = 17;
  // Empty: the system font.
  std::string family;

  UIFont() = default;
  UIFont(Face face, double size, std::string family = {})
      : face(face), size(size), family(std::move(family)) {}

  static UIFont system(double size) { return {Face::Regular, size}; }
  static UIFont boldSystem(double size) { return {Face::Bold, size}; }
  static UIFont italicSystem(double size) { return {Face::Italic, size}; }
  // The font table's name for the face: "System", "System-Bold", "System-Italic".
  const char* tableName() const;
  friend bool operator==(const UIFont&, const UIFont&) = default;
};

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
enum class TextAlignment { Left, Center, Right, Natural };

// How a string is laid out in a box. Lines are limited by `maxLines` (0: no
// limit) and by the box height (when positive; at least one line is always
// shown). With a truncating mode the last shown line ends (or starts, or is
// cut in the middle) with an ellipsis when text was left out; other modes
// simply drop the lines that do not fit. Lines wrap at words (long words are
// broken), or at characters with CharWrap.
struct TextStyle {
  UIFont font;
  LineBreakMode lineBreak = LineBreakMode::WordWrap;
  TextAlignment alignment = TextAlignment::Left;
  int maxLines = 0;
  // Raises the text by this many points.
  double baselineOffset = 0;
  // Ranges (UTF-8 byte offsets of the text) set in the bold or italic face
  // of the font or in another colour; the rest takes the font and the
  // drawing colour.
  struct Attribute {
    std::size_t start = 0;
    std::size_t length = 0;
    bool bold = false;
    std::optional<Color> color = std::nullopt;
    bool italic = false;
  };
  std::vector<Attribute> attributes = {};
};

// Vertical measures of a font, in points: the line height is ascent plus
// descent; xHeight is the height of a lower-case "x".
struct FontMetrics {
  double ascent = 0;
  double descent = 0;
  double xHeight = 0;
  double lineHeight() const { return ascent + descent; }
};
FontMetrics fontMetrics(const UIFont& font);

// The same measures as fontMetrics() and as measureText()'s width of one
// unwrapped line, taken from the face of the font's family and face that
// was made before at another size (the first call for a family and face
// makes it at a size asked for before, else at the size asked): a size used
// for the first time costs no matching of the font by the font system. For fonts of a named family
// (not the system font). Nothing where the text or the font needs more than
// the shaping of that face and the fonts it falls back to (a script other
// than Latin, a face drawn through a transform): measure it as usual then.
std::optional<FontMetrics> scaledFontMetrics(const UIFont& font);
std::optional<double> scaledLineWidth(std::string_view text, const UIFont& font);
// Loads, on the calling thread, what drawing `text` in `font` needs of the
// font system beyond the widths of scaledLineWidth(): Pango's choice of font
// for each character, which a Pango layout measuring the text would have
// made. Once per character and font: a page's words are measured from the
// face on the thread that lays the page out, and the first draw, on the
// main thread, then finds the choices made.
void prepareToDraw(std::string_view text, const UIFont& font);
// How many fonts of a family (each face and size once) the font system was
// asked for so far, to lay text out in, measure or draw: for tests.
std::size_t fontSizesAskedForTesting(const std::string& family);

// A laid-out UTF-8 string, for measuring and drawing interface text. Lines
// are measured without hinting, so results are the same on every machine.
// Use it on the thread that made it.
class TextLayout {
 public:
  // `box` width 0: no wrapping; height 0: no height limit.
  TextLayout(std::string_view text, const TextStyle& style, Size box = {});
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // Size of the shown lines (widest line, total height), not rounded.
  Size size() const;
  int lineCount() const;
  // True when text was left out (ellipsis or dropped lines).
  bool isTruncated() const;
  // Height of the shown lines from the top, for drawing; the layout's
  // coordinates have y down from the box's top-left corner.
  double shownHeight() const;
  // The text as shown: where lines were cut with a truncating mode, the
  // last shown line ends (or starts) with "…" in place of what was left out.
  const std::string& text() const { return text_; }
  const TextStyle& style() const { return style_; }
  Size box() const { return box_; }

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::string text_;
  TextStyle style_;
  Size box_;
  std::unique_ptr<Impl> impl_;
};

// The size of `text` laid out within `maxSize` (0 for an unlimited side).
Size measureText(std::string_view text, const TextStyle& style, Size maxSize = {});
// The number of lines of `text` wrapped at words within `width`.
int countLines(std::string_view text, const UIFont& font, double width);

}  // namespace gfx
