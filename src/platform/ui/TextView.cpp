#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/TextUtf16.h"

namespace ui {

TextView::TextView() : TextView(Rect(0, 0, 320, 100)) {}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color::white(1));
}

TextView::~TextView() = default;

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
  if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  textInset_ = inset;
  updateContentSize();
  setNeedsDisplay();
}

Range TextView::selectedRange() const {
  if (selection_) return *selection_;
  return {utf16Length(text_), 0};
}

void TextView::setSelectedRange(const Range& range) {
  const std::int64_t len = utf16Length(text_);
  const std::int64_t loc = std::clamp<std::int64_t>(range.location, 0, len);
  selection_ = Range{loc, std::clamp<std::int64_t>(range.length, 0, len - loc)};
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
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
  setNeedsDisplay();
}

void TextView::didResignFirstResponder() {
  if (auto d = delegate_.lock()) d->textViewDidEndEditing(*this);
  base::NotificationCenter::defaultCenter().post(kTextDidEndEditingNotification, this);
  setNeedsDisplay();
}

void TextView::changed() {
  updateContentSize();
  setNeedsDisplay();
  if (auto d = delegate_.lock()) d->textViewDidChange(*this);
  base::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
}

bool TextView::replaceTextInRange(const Range& range, const std::string& typed) {
  if (!isFirstResponder()) return false;
  auto keep = self<TextView>();
  const std::string replacement = replacementWithinLength(text_, range, typed, maximumLength_);
  if (!typed.empty() && replacement.empty() && range.length <= 0) return false;
  if (auto d = delegate_.lock();
      d && !d->textViewShouldChangeTextInRangeReplacementText(*this, range, replacement)) {
    return false;
  }
  text_ = replaceUtf16Range(text_, range, replacement);
  selection_ = Range{range.location + utf16Length(replacement), 0};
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
  const std::int64_t from = previousCharacterBoundary(text_, sel.location);
  return replaceTextInRange({from, sel.location - from}, "");
}

bool TextView::deleteForward() {
  const Range sel = selectedRange();
  if (sel.length > 0) return replaceTextInRange(sel, "");
  const std::int64_t to = nextCharacterBoundary(text_, sel.location);
  if (to == sel.location) return false;
  return replaceTextInRange({sel.location, to - sel.location}, "");
}

bool TextView::moveCaret(CaretMove move) {
  if (!isFirstResponder()) return false;
  const Range sel = selectedRange();
  const std::int64_t to = caretAfterMove(text_, sel, move);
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
  const double width = std::max(0.0, bounds().width - textInset_.left - textInset_.right - 10);
  const Size s =
      text_.empty() ? Size{0, font_.size * 1.2} : gfx::measureText(text_, style, {width, 0});
  setContentSize({bounds().width, s.height + textInset_.top + textInset_.bottom});
}

void TextView::layoutSubviews() {
  updateContentSize();
}

void TextView::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  if (text_.empty()) return;
  gfx::TextStyle style;
  style.font = font_;
  style.alignment = alignment_;
  const double width = std::max(0.0, bounds().width - textInset_.left - textInset_.right - 10);
  ctx.setFillColor(textColor_);
  ctx.drawText(text_, Rect(textInset_.left + 5, textInset_.top, width, 0), style);
}

}  // namespace ui
