#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Highlightable.h"
#include "platform/ui/View.h"

namespace ui {

// A read-only text: font, colour, alignment, line count and line-break mode,
// with optional shrinking of the font to fit the width. The text is centred
// vertically in the label's bounds. Labels do not take touches by default.
class Label : public View, public Highlightable {
 public:
  Label();
  explicit Label(const Rect& frame);
  ~Label() override;

  const std::string& text() const { return text_; }
  // Plain text: drops the ranges set below.
  virtual void setText(std::string text);
  // Attributed text: ranges of the text (UTF-8 byte offsets) in bold, italic or in
  // another colour, over the label's font and colour.
  const std::vector<gfx::TextStyle::Attribute>& textAttributes() const { return attributes_; }
  void setTextAttributes(std::vector<gfx::TextStyle::Attribute> attributes);
  Font font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> color);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) override;
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // 0: as many lines as fit.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool on);
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor);
  // The older form: the smallest point size (sets the scale factor).
  void setMinimumFontSize(double size);
  std::optional<Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(const Size& offset) { shadowOffset_ = offset; }

  // The font the text is drawn in: the label's font, shrunk (down to the
  // minimum scale) while the text does not fit when shrinking is on; on
  // several lines it fits when its lines fit the height and none of its
  // words is wider than the label.
  Font effectiveFont() const;
  // The rectangle the text takes within `bounds` for that many lines (0: no
  // limit), at the bounds' origin.
  virtual Rect textRectForBoundsLimitedToNumberOfLines(const Rect& bounds, int lines) const;
  // Draws the text centred vertically within `rect`.
  virtual void drawTextInRect(gfx::GraphicsContext& context, const Rect& rect);

  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;
  Size sizeThatFits(const Size& size) const override;

 protected:
  gfx::TextStyle textStyle(const Font& font) const;
  Color currentTextColor() const;

 private:
  std::string text_;
  std::vector<gfx::TextStyle::Attribute> attributes_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  TextAlignment alignment_ = TextAlignment::Left;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
};

}  // namespace ui
