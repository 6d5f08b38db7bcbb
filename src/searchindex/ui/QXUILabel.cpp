/*
 * Draws a label's text on one line, treating b and em tags as style switches instead of showing
 * them. drawRect scans the UTF-16 units for tags and hands each run between them to the drawing
 * helper with the flags then in force. The helper picks colour and font, draws the run and
 * advances offset_, so runs must be drawn from left to right after offset_ is reset.
 */
#include "searchindex/ui/QXUILabel.h"

#include <algorithm>
#include <cmath>

#include <unicode/unistr.h>

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"

namespace {

// The platform's highlight colour, its red and green parts in single precision.
const ui::Color kHighlightColor{static_cast<float>(0.21), static_cast<float>(0.69), 1.0, 1.0};

// Finding the tag text sets the flag pointed to, a local of drawRect, to the value of on.
struct Tag {
  const char* text;
  bool* flag;
  bool on;
};

std::u16string toUtf16(const std::string& text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()),
                        static_cast<std::size_t>(u.length()));
}

// The false argument says the text is not NUL-terminated. The UnicodeString aliases the caller's
// units without copying them, so they must outlive this call.
std::string toUtf8(std::u16string_view text) {
  std::string out;
  icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.data()),
                     static_cast<int32_t>(text.size()))
      .toUTF8String(out);
  return out;
}

}  // namespace

// A lower-case ASCII letter in the tag matches either case, so "<b>" also matches "<B>"; other
// characters must match exactly. A tag cut off by the end of the text does not match.
bool QXDoesContainsString(std::u16string_view text, std::size_t index, std::string_view tag) {
  for (std::size_t k = 0; k < tag.size(); ++k) {
    if (index + k >= text.size()) return false;
    const char16_t unit = text[index + k];
    const char c = tag[k];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (unit != static_cast<unsigned char>(c) && unit != static_cast<unsigned char>(upper)) {
      return false;
    }
  }
  return true;
}

QXUILabel::QXUILabel() : QXUILabel(ui::Rect()) {}

QXUILabel::QXUILabel(const ui::Rect& frame) : ui::Label(frame) {
  setHighlightedTextColor(kHighlightColor);
  emphasisTextColor_ = kHighlightColor;
}

QXUILabel::~QXUILabel() = default;

void QXUILabel::setHighlightedTextFont(std::optional<ui::Font> font) {
  highlightedTextFont_ = std::move(font);
  setNeedsDisplay();
}

void QXUILabel::setEmphasisTextFont(std::optional<ui::Font> font) {
  emphasisTextFont_ = std::move(font);
  setNeedsDisplay();
}

void QXUILabel::setEmphasisTextColor(std::optional<ui::Color> color) {
  // An empty optional makes emphasised runs fall back to the label's text colour.
  emphasisTextColor_ = std::move(color);
  setNeedsDisplay();
}

void QXUILabel::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  if (text().empty()) {
    ui::Label::drawRect(context, rect);
    return;
  }
  offset_ = 0;
  const std::u16string units = toUtf16(text());
  // One line, centred vertically as the label centres its text.
  gfx::TextStyle style = textStyle(font());
  const double lineHeight = gfx::measureText("Ag", style).height;
  const ui::Rect bounds = this->bounds();
  // With bounds 40 high and a line height of 20, the line starts 10 below the top; a line taller
  // than the bounds starts at the top and is cut to their height.
  const ui::Rect line(bounds.x, bounds.y + std::max(0.0, (bounds.height - lineHeight) / 2),
                      bounds.width, std::min(bounds.height, lineHeight));

  bool bold = false;
  bool emphasis = false;
  const Tag tags[] = {{"<b>", &bold, true},
                      {"</b>", &bold, false},
                      {"<em>", &emphasis, true},
                      {"</em>", &emphasis, false}};
  std::size_t start = 0;
  std::size_t p = 0;
  while (p < units.size()) {
    const Tag* found = nullptr;
    if (units[p] == u'<') {
      for (const Tag& tag : tags) {
        if (QXDoesContainsString(units, p, tag.text)) {
          found = &tag;
          break;
        }
      }
    }
    // A '<' that opens none of the four tags stays in the current run and is drawn as text.
    if (!found) {
      ++p;
      continue;
    }
    // The run before the tag is drawn before the flag changes. In "a<b>c</b>", "a" is drawn plain
    // at index 0, then "c" at index 4 in bold. Flags do not count nesting: one closing tag ends
    // several opening ones.
    drawStringIdxLengthRectBoldEmphasis(context, units, start, p - start, line, bold, emphasis);
    *found->flag = found->on;
    p += std::string_view(found->text).size();
    start = p;
  }
  // Draws what follows the last tag, or the whole text when there is none.
  drawStringIdxLengthRectBoldEmphasis(context, units, start, units.size() - start, line, bold,
                                      emphasis);
}

void QXUILabel::drawStringIdxLengthRectBoldEmphasis(gfx::GraphicsContext& context,
                                                    const std::u16string& text, std::size_t index,
                                                    std::size_t length, const ui::Rect& rect,
                                                    bool bold, bool emphasis) {
  // Adjacent tags, or a tag at either end of the text, give empty runs.
  if (length == 0) return;
  ui::Color color = textColor();
  ui::Font font = this->font();
  // Emphasis wins when both flags are set; the bold colour and font are then ignored.
  if (emphasis) {
    color = emphasisTextColor_.value_or(textColor());
    font = emphasisTextFont_.value_or(this->font());
  } else if (bold) {
    color = highlightedTextColor().value_or(textColor());
    font = highlightedTextFont_.value_or(this->font());
  }
  const ui::Rect box(rect.x + offset_, rect.y, std::max(0.0, rect.width - offset_), rect.height);
  gfx::TextStyle style = textStyle(font);
  style.maxLines = 1;
  context.setFillColor(color);
  const ui::Size drawn =
      context.drawText(toUtf8(std::u16string_view(text).substr(index, length)), box, style);
  // Only the whole part of the width counts: a run 10.7 wide moves the next one by 10.
  offset_ += static_cast<unsigned>(std::max(0.0, std::trunc(drawn.width)));
}
