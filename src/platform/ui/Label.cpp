/*
 * Draws a string in the label's bounds. The setters store a value and ask for a redraw. When
 * drawing comes, drawRect passes the bounds to drawTextInRect, which picks a font with
 * effectiveFont, turns the stored settings into a gfx::TextStyle through textStyle and lays out
 * the text. The measuring methods build their style the same way, so measured and drawn text share
 * alignment, line breaking and attributes. No size is cached: the font search runs again on each
 * draw.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/GraphicsContext.h"

namespace ui {

Label::Label() {
  // A view that takes no touches lets them reach what lies behind the text; code that wants a
  // tappable label must turn this back on.
  setUserInteractionEnabled(false);
  setOpaque(false);
}

Label::Label(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

Label::~Label() = default;

void Label::setText(std::string text) {
  // The same text still has to go through when attributes are set, since plain text must drop
  // them: their byte offsets belong to the string they were made for.
  if (text == text_ && attributes_.empty()) return;
  text_ = std::move(text);
  attributes_.clear();
  setNeedsDisplay();
}

void Label::setTextAttributes(std::vector<gfx::TextStyle::Attribute> attributes) {
  attributes_ = std::move(attributes);
  setNeedsDisplay();
}

void Label::setFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  setNeedsDisplay();
}

void Label::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<Color> color) {
  highlightedTextColor_ = color;
  setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  // Negative counts become 0, which means no limit.
  numberOfLines_ = std::max(0, lines);
  setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool on) {
  adjustsFontSize_ = on;
  setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor) {
  minimumScaleFactor_ = std::clamp(factor, 0.0, 1.0);
  setNeedsDisplay();
}

void Label::setMinimumFontSize(double size) {
  // The size is turned into a ratio of the current font, so set the font first: 10 points on a 20
  // point font stores 0.5, and a later 30 point font then has a floor of 15. A size above the
  // font's clamps to 1, which rules out shrinking.
  setMinimumScaleFactor(font_.size > 0 ? size / font_.size : 0);
}

void Label::setShadowColor(std::optional<Color> color) {
  shadowColor_ = color;
  setNeedsDisplay();
}

gfx::TextStyle Label::textStyle(const Font& font) const {
  gfx::TextStyle style;
  style.font = font;
  style.alignment = alignment_;
  style.maxLines = numberOfLines_;
  style.lineBreak = lineBreakMode_;
  style.attributes = attributes_;
  return style;
}

Color Label::currentTextColor() const {
  // Highlighting wins over the disabled grey, but only when a highlighted colour is set; otherwise
  // the enabled state decides.
  if (highlighted_ && highlightedTextColor_) return *highlightedTextColor_;
  if (!enabled_) return Color::white(0.56);
  return textColor_;
}

Font Label::effectiveFont() const {
  if (!adjustsFontSize_ || text_.empty() || bounds().width <= 0) return font_;
  // A scale factor of 0 counts as unset and gives half the size: a 17 point font may go down to
  // 8.5.
  const double minSize = font_.size * (minimumScaleFactor_ > 0 ? minimumScaleFactor_ : 0.5);
  Font f = font_;
  // On several lines the text fits when no word has to be broken across
  // lines and the lines fit the height.
  std::vector<std::string> words;
  if (numberOfLines_ != 1) {
    std::string word;
    for (const char c : text_) {
      if (c == ' ' || c == '\n' || c == '\t') {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
  }
  // Shrink in half points until the text fits the width (on the allowed lines).
  while (f.size > minSize) {
    gfx::TextStyle style = textStyle(f);
    // Measured with truncation off, since text already cut to the width would seem to fit.
    style.lineBreak = numberOfLines_ == 1 ? LineBreakMode::Clip : LineBreakMode::WordWrap;
    const Size unlimited =
        gfx::measureText(text_, style, {numberOfLines_ == 1 ? 0 : bounds().width, 0});
    bool fits = numberOfLines_ == 1 ? unlimited.width <= bounds().width
                                    : unlimited.height <= bounds().height;
    if (fits && numberOfLines_ != 1) {
      gfx::TextStyle one = textStyle(f);
      one.maxLines = 1;
      fits = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
        return gfx::measureText(w, one, {0, 0}).width <= bounds().width;
      });
    }
    if (fits) break;
    // The last step is cut to land on the minimum, and the loop then ends without measuring, so
    // the smallest size is used whether or not the text fits.
    f.size = std::max(minSize, f.size - 0.5);
  }
  return f;
}

Rect Label::textRectForBoundsLimitedToNumberOfLines(const Rect& bounds, int lines) const {
  if (text_.empty()) return {bounds.x, bounds.y, 0, 0};
  gfx::TextStyle style = textStyle(effectiveFont());
  // The font still comes from the label's own line count; `lines` limits only this measurement.
  style.maxLines = lines;
  const Size s = gfx::measureText(text_, style, {bounds.width, bounds.height});
  return {bounds.x, bounds.y, std::min(s.width, bounds.width), std::min(s.height, bounds.height)};
}

void Label::drawTextInRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  if (text_.empty()) return;
  const Font f = effectiveFont();
  const gfx::TextStyle style = textStyle(f);
  gfx::TextLayout layout(text_, style, rect.size());
  const double h = layout.size().height;
  // Text 20 points high in a 40 point rect starts 10 points down. Text taller than the rect starts
  // at its top and runs over the bottom, not over both edges.
  const Rect box(rect.x, rect.y + std::max(0.0, (rect.height - h) / 2), rect.width, h);
  // The shadow goes first so that the text covers it.
  if (shadowColor_) {
    ctx.setFillColor(*shadowColor_);
    ctx.drawTextLayout(layout, box.offsetBy(shadowOffset_.width, shadowOffset_.height));
  }
  ctx.setFillColor(currentTextColor());
  ctx.drawTextLayout(layout, box);
}

void Label::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  // Lays out in the whole bounds, not the passed rect, so a partial redraw puts the text in the
  // same place.
  drawTextInRect(ctx, bounds());
}

Size Label::sizeThatFits(const Size& size) const {
  if (text_.empty()) return {0, 0};
  // Uses the full font, not the shrunk one: this is the size at which no shrinking is needed.
  gfx::TextStyle style = textStyle(font_);
  const double width = numberOfLines_ == 1 ? 0 : size.width;
  const Size s = gfx::measureText(text_, style, {width, 0});
  // Rounded up so that a frame of this size is not a fraction too narrow for the text: 40.2
  // becomes 41.
  return {std::ceil(s.width), std::ceil(s.height)};
}

}  // namespace ui
