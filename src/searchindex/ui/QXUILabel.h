#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Label.h"

// Whether `text` holds `tag` (one-byte characters) at UTF-16 unit `index`,
// each character as written or in upper case. True for an empty tag, at any
// index; false when the tag runs past the end of the text.
bool QXDoesContainsString(std::u16string_view text, std::size_t index, std::string_view tag);

// A label that draws a text with highlight markup, such as the highlighted
// texts of the search engine: "<b>" ... "</b>" in highlightedTextFont and
// highlightedTextColor, "<em>" ... "</em>" in emphasisTextFont and
// emphasisTextColor (emphasis wins over bold), the rest in the label's font
// and colour; a missing font or colour is the label's own. The tags take no
// room, their letters may be upper case, and a "<" that starts none of them
// is text. All runs go left to right on one line from the left edge,
// centred vertically; alignment and line count are not applied. Main thread.
class QXUILabel : public ui::Label {
 public:
  QXUILabel();
  // The platform label with the highlight and emphasis colours set to
  // (0.21, 0.69, 1.0).
  explicit QXUILabel(const ui::Rect& frame);
  ~QXUILabel() override;

  const std::optional<ui::Font>& highlightedTextFont() const { return highlightedTextFont_; }
  void setHighlightedTextFont(std::optional<ui::Font> font);
  const std::optional<ui::Font>& emphasisTextFont() const { return emphasisTextFont_; }
  void setEmphasisTextFont(std::optional<ui::Font> font);
  const std::optional<ui::Color>& emphasisTextColor() const { return emphasisTextColor_; }
  void setEmphasisTextColor(std::optional<ui::Color> color);

  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;
  // Draws units [index, index + length) of `text` with the flags' font and
  // colour at the current offset, then moves the offset by the width drawn
  // (whole points). Nothing for length 0.
  void drawStringIdxLengthRectBoldEmphasis(gfx::GraphicsContext& context,
                                           const std::u16string& text, std::size_t index,
                                           std::size_t length, const ui::Rect& rect, bool bold,
                                           bool emphasis);

 private:
  std::optional<ui::Font> highlightedTextFont_;
  std::optional<ui::Font> emphasisTextFont_;
  std::optional<ui::Color> emphasisTextColor_;
  // The horizontal drawing offset, reset for every drawing.
  unsigned offset_ = 0;
};
