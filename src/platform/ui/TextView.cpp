/*
 * Turns keyboard input into edits of one UTF-8 string and draws it wrapped, with a caret while the
 * view is first responder. Insertion and both deletions go through replaceTextInRange(), which
 * cuts the input to the length limit, asks the delegate, edits, then has changed() measure, redraw
 * and announce. Positions are UTF-16 units, and an unset selection stands for a caret at the end.
 * Text, font, inset and layout changes all lead to updateContentSize().
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/TextUtf16.h"

namespace ui {

TextView::TextView() : TextView(Rect(0, 0, 320, 100)) {}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color::white(1));
}

TextView::~TextView() = default;

// The delegate is kept twice, both times weakly: typed here for the editing calls, and as its
// scroll base in ScrollView. One that has already expired gives the base a null delegate.
void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
  delegate_ = delegate;
  std::shared_ptr<ScrollViewDelegate> scroll = delegate.lock();
  ScrollView::setDelegate(scroll);
}

void TextView::setText(std::string text) {
  text_ = std::move(text);
  selection_.reset();
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setFont(const Font& font) {
  font_ = font;
  updateContentSize();
  setNeedsDisplay();
}

void TextView::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  // Ending goes through resignFirstResponder(), so the delegate is asked and may refuse.
  if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  textInset_ = inset;
  updateContentSize();
  setNeedsDisplay();
}

Range TextView::selectedRange() const {
  if (selection_) return *selection_;
  // With no selection stored, the caret follows the end as the text grows or shrinks.
  return {utf16Length(text_), 0};
}

void TextView::setSelectedRange(const Range& range) {
  const std::int64_t len = utf16Length(text_);
  const std::int64_t loc = std::clamp<std::int64_t>(range.location, 0, len);
  // The length is cut to what remains after the clamped location: in a text of 5 units, {3, 10}
  // becomes {3, 2}.
  selection_ = Range{loc, std::clamp<std::int64_t>(range.length, 0, len - loc)};
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Held until the call returns, as the delegate's code may let go of the view.
  auto keep = self<TextView>();
  if (auto d = delegate_.lock(); d && !d->textViewShouldBeginEditing(*this)) return false;
  return ScrollView::becomeFirstResponder();
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = self<TextView>();
  if (auto d = delegate_.lock(); d && !d->textViewShouldEndEditing(*this)) return false;
  return ScrollView::resignFirstResponder();
}

void TextView::didBecomeFirstResponder() {
  if (auto d = delegate_.lock()) d->textViewDidBeginEditing(*this);
  base::NotificationCenter::defaultCenter().post(kTextDidBeginEditingNotification, this);
  // The caret is drawn only for the first responder, so gaining that state needs a redraw.
  setNeedsDisplay();
}

void TextView::didResignFirstResponder() {
  if (auto d = delegate_.lock()) d->textViewDidEndEditing(*this);
  base::NotificationCenter::defaultCenter().post(kTextDidEndEditingNotification, this);
  setNeedsDisplay();
}

void TextView::changed() {
  // Measured before anyone is told, so that the delegate and observers read the new content size.
  updateContentSize();
  setNeedsDisplay();
  if (auto d = delegate_.lock()) d->textViewDidChange(*this);
  base::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
}

bool TextView::replaceTextInRange(const Range& range, const std::string& typed) {
  if (!isFirstResponder()) return false;
  auto keep = self<TextView>();
  const std::string replacement = replacementWithinLength(text_, range, typed, maximumLength_);
  // Typed text of which nothing fits, with nothing selected, changes nothing, and the delegate
  // isn't asked. With a selection the edit goes on and just deletes it.
  if (!typed.empty() && replacement.empty() && range.length <= 0) return false;
  if (auto d = delegate_.lock();
      d && !d->textViewShouldChangeTextInRangeReplacementText(*this, range, replacement)) {
    return false;
  }
  text_ = replaceUtf16Range(text_, range, replacement);
  selection_ = Range{range.location + utf16Length(replacement), 0};
  // A caret at or past the end goes back to the unset state, so it keeps to the end afterwards.
  if (selection_->location >= utf16Length(text_)) selection_.reset();
  changed();
  return true;
}

bool TextView::insertText(const std::string& text) {
  return replaceTextInRange(selectedRange(), text);
}

bool TextView::deleteBackward() {
  const Range sel = selectedRange();
  if (sel.length > 0) return replaceTextInRange(sel, "");
  if (sel.location == 0) return false;
  // Steps over a whole character: with the caret at 2 after a surrogate pair, from is 0 and both
  // units go.
  const std::int64_t from = previousCharacterBoundary(text_, sel.location);
  return replaceTextInRange({from, sel.location - from}, "");
}

bool TextView::deleteForward() {
  const Range sel = selectedRange();
  if (sel.length > 0) return replaceTextInRange(sel, "");
  const std::int64_t to = nextCharacterBoundary(text_, sel.location);
  // At the end the next boundary is the caret's own position, so there is nothing to delete.
  if (to == sel.location) return false;
  return replaceTextInRange({sel.location, to - sel.location}, "");
}

bool TextView::moveCaret(CaretMove move) {
  if (!isFirstResponder()) return false;
  const Range sel = selectedRange();
  const std::int64_t to = caretAfterMove(text_, sel, move);
  // Collapsing a selection counts as a move even if its start stays: {2, 3} moved backward gives
  // {2, 0} and true.
  if (sel.length == 0 && to == sel.location) return false;
  setSelectedRange({to, 0});
  setNeedsDisplay();
  return true;
}

void TextView::touchesEnded(const Touches& touches) {
  (void)touches;
  if (editable_ && isUserInteractionEnabled() && !isFirstResponder()) becomeFirstResponder();
}

void TextView::updateContentSize() {
  gfx::TextStyle style;
  style.font = font_;
  style.alignment = alignment_;
  // The 10 is 5 points on each side; drawRect() must use the same width and offset, or the
  // measured height won't match the drawn lines.
  const double width = std::max(0.0, bounds().width - textInset_.left - textInset_.right - 10);
  // Empty text still gets one line's height: 14.4 for a 12-point font.
  const Size s =
      text_.empty() ? Size{0, font_.size * 1.2} : gfx::measureText(text_, style, {width, 0});
  setContentSize({bounds().width, s.height + textInset_.top + textInset_.bottom});
}

void TextView::layoutSubviews() {
  // The wrapping width comes from the bounds, so a new layout may change the height.
  updateContentSize();
}

namespace {

// Where the caret stands after `head` (the text before it) laid out in
// `width`: the end of head's last line, as (x from the line's start, line).
std::pair<double, int> caretPlace(const std::string& head, const gfx::TextStyle& style,
                                  double width) {
  int line = 0;
  std::string_view paragraph = head;
  for (char c : head) line += c == '\n' ? 1 : 0;
  if (const auto newline = paragraph.rfind('\n'); newline != std::string_view::npos) {
    paragraph = paragraph.substr(newline + 1);
  }
  const int lines = paragraph.empty() ? 1 : gfx::countLines(paragraph, style.font, width);
  // The last line starts after the last word that still ends the lines before it.
  std::size_t start = 0;
  if (lines > 1) {
    for (std::size_t i = 1; i < paragraph.size(); ++i) {
      if (paragraph[i - 1] != ' ') continue;
      // The last word start that passes wins. If "aaa bbb ccc" wraps before "ccc", the prefixes up
      // to 4 and 8 fit one line, so start ends at 8.
      if (gfx::countLines(paragraph.substr(0, i), style.font, width) <= lines - 1) start = i;
    }
  }
  const double x = gfx::measureText(paragraph.substr(start), style).width;
  // The cap keeps the caret within the text's width, for instance after trailing spaces or an
  // unbroken long word.
  return {std::min(x, width), line + lines - 1};
}

}  // namespace

void TextView::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  gfx::TextStyle style;
  style.font = font_;
  style.alignment = alignment_;
  const double width = std::max(0.0, bounds().width - textInset_.left - textInset_.right - 10);
  const double left = textInset_.left + 5;
  if (!text_.empty()) {
    ctx.setFillColor(textColor_);
    ctx.drawText(text_, Rect(left, textInset_.top, width, 0), style);
  }
  if (!isFirstResponder()) return;
  // The caret, two points wide, at the end of the text before it (left
  // aligned text; other alignments get it at the line's start side).
  const auto [x, line] = caretPlace(utf16Prefix(text_, selectedRange().location), style, width);
  const double lineHeight = gfx::fontMetrics(font_).lineHeight();
  ctx.setFillColor(tintColor());
  ctx.fillRect(
      Rect(left + std::max(0.0, x - 1), textInset_.top + line * lineHeight, 2, lineHeight));
}

}  // namespace ui
