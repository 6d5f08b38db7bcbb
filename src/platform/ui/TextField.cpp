/*
 * Keeps a UTF-8 text with an optional selection in UTF-16 units, and edits and draws both. Typing
 * and the two delete keys meet in replaceTextInRange(), which trims to the maximum length, asks
 * the delegate, splices the text, places the caret and reports through changed(). Focus changes
 * ask the delegate first; the did-methods then tell the delegate, the control's targets and the
 * notification observers, in that order.
 */
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/TextUtf16.h"

namespace ui {

TextField::TextField() : TextField(Rect(0, 0, 200, 30)) {}

TextField::TextField(const Rect& frame) : Control(frame) {
  // drawRect() fills a background only for the rounded border, so what lies behind the field must
  // show through.
  setOpaque(false);
  setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

TextField::~TextField() = default;

void TextField::setText(std::string text) {
  text_ = std::move(text);
  // Old offsets mean nothing in the new text and could lie past its end.
  selection_.reset();
  setNeedsDisplay();
}

Range TextField::selectedRange() const {
  if (selection_) return *selection_;
  return {utf16Length(text_), 0};
}

void TextField::setSelectedRange(const Range& range) {
  const std::int64_t len = utf16Length(text_);
  const std::int64_t loc = std::clamp<std::int64_t>(range.location, 0, len);
  // The length is limited to what is left after the location: in a text of 5 units {3, 10} becomes
  // {3, 2}, and {9, 1} becomes {5, 0}.
  selection_ = Range{loc, std::clamp<std::int64_t>(range.length, 0, len - loc)};
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextField::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void TextField::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
  borderStyle_ = style;
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

bool TextField::canBecomeFirstResponder() const {
  return isEnabled();
}

bool TextField::becomeFirstResponder() {
  // A field already editing succeeds without asking the delegate again.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Holds the field for the length of the call, in case the delegate lets go of it in the
  // callback. The other methods with a keep do the same.
  auto keep = self<TextField>();
  if (auto d = delegate_.lock(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  return Control::becomeFirstResponder();
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = self<TextField>();
  // With no delegate the answer counts as yes. A refusal returns before the base class is called,
  // so the field goes on editing.
  if (auto d = delegate_.lock(); d && !d->textFieldShouldEndEditing(*this)) return false;
  return Control::resignFirstResponder();
}

void TextField::didBecomeFirstResponder() {
  // Cleared before the delegate hears of the start, so it sees the empty text. This clearing
  // bypasses changed() and sends no editing-changed event.
  if (clearsOnBeginEditing_) text_.clear();
  selection_.reset();
  if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(kControlEventEditingDidBegin);
  base::NotificationCenter::defaultCenter().post(kTextDidBeginEditingNotification, this);
  setNeedsDisplay();
}

void TextField::didResignFirstResponder() {
  if (auto d = delegate_.lock()) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(kControlEventEditingDidEnd);
  base::NotificationCenter::defaultCenter().post(kTextDidEndEditingNotification, this);
  setNeedsDisplay();
}

// The common end of user edits, called after text_ and selection_ are both updated so that
// listeners read the new state. setText() does not come here.
void TextField::changed() {
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventEditingChanged);
  base::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
}

bool TextField::replaceTextInRange(const Range& range, const std::string& typed) {
  if (!isFirstResponder()) return false;
  auto keep = self<TextField>();
  // With a maximum of 10 and 9 units present, typing "abc" at the caret leaves "a" as the
  // replacement. The delegate is shown this trimmed text, not what was typed.
  const std::string replacement = replacementWithinLength(text_, range, typed, maximumLength_);
  // Nothing typed fits and nothing would be removed, so the delegate is not asked. With a
  // selection the edit goes on and acts as a deletion.
  if (!typed.empty() && replacement.empty() && range.length <= 0) return false;
  if (auto d = delegate_.lock();
      d && !d->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, replacement)) {
    return false;
  }
  text_ = replaceUtf16Range(text_, range, replacement);
  // The caret goes right after the inserted text: replacing {1, 2} of "abcd" with "X" gives "aXd"
  // and a caret at 2.
  selection_ = Range{range.location + utf16Length(replacement), 0};
  // A caret at the end is stored as no selection, which selectedRange() works out from the current
  // length.
  if (selection_->location >= utf16Length(text_)) selection_.reset();
  changed();
  return true;
}

bool TextField::insertText(const std::string& text) {
  return replaceTextInRange(selectedRange(), text);
}

bool TextField::deleteBackward() {
  const Range sel = selectedRange();
  if (sel.length > 0) return replaceTextInRange(sel, "");
  if (sel.location == 0) return false;
  // Steps over a whole code point: with the caret at 2 after a lone emoji of two units, from is 0
  // and the range {0, 2} removes both halves.
  const std::int64_t from = previousCharacterBoundary(text_, sel.location);
  return replaceTextInRange({from, sel.location - from}, "");
}

bool TextField::deleteForward() {
  const Range sel = selectedRange();
  if (sel.length > 0) return replaceTextInRange(sel, "");
  const std::int64_t to = nextCharacterBoundary(text_, sel.location);
  // At the end of the text the next boundary is the caret itself, so there is nothing to delete
  // and the delegate is not asked.
  if (to == sel.location) return false;
  return replaceTextInRange({sel.location, to - sel.location}, "");
}

bool TextField::moveCaret(CaretMove move) {
  if (!isFirstResponder()) return false;
  const Range sel = selectedRange();
  const std::int64_t to = caretAfterMove(text_, sel, move);
  // Collapsing a selection counts as a move even when the caret lands on its start; only a bare
  // caret can stay put.
  if (sel.length == 0 && to == sel.location) return false;
  setSelectedRange({to, 0});
  return true;
}

bool TextField::returnKeyPressed() {
  if (!isFirstResponder()) return false;
  auto keep = self<TextField>();
  if (auto d = delegate_.lock(); d && !d->textFieldShouldReturn(*this)) return false;
  // The text and the focus are left alone here; ending the editing is up to whoever handles the
  // event.
  sendActionsForControlEvents(kControlEventEditingDidEndOnExit);
  return true;
}

bool TextField::clearButtonTapped() {
  auto keep = self<TextField>();
  // The delegate is asked even when the text is empty, and the field need not be editing.
  if (auto d = delegate_.lock(); d && !d->textFieldShouldClear(*this)) return false;
  if (text_.empty()) return false;
  text_.clear();
  selection_.reset();
  changed();
  return true;
}

void TextField::touchesEnded(const Touches& touches) {
  Control::touchesEnded(touches);
  if (isEnabled() && !isFirstResponder()) becomeFirstResponder();
}

Size TextField::sizeThatFits(const Size& size) const {
  gfx::TextStyle style;
  style.font = font_;
  const Size s = gfx::measureText(text_.empty() ? placeholder_ : text_, style);
  // A positive width is taken as given. Otherwise 14 is added to the text width, the 7 points that
  // drawRect() keeps free on each side of a bordered field. A text 21 points high gives 31, a
  // lower one at least 30.
  return {size.width > 0 ? size.width : s.width + 14, std::max(30.0, s.height + 10)};
}

void TextField::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Rect b = bounds();
  if (borderStyle_ == TextBorderStyle::RoundedRect) {
    gfx::Path p;
    // The half-point inset keeps the one-point stroke wholly inside the bounds.
    p.addRoundedRect(b.insetBy(0.5, 0.5), 5);
    ctx.setFillColor(Color::white(1));
    ctx.beginPath();
    ctx.addPath(p);
    ctx.fillPath();
    ctx.setStrokeColor(Color::rgb255(204, 204, 204));
    ctx.setLineWidth(1);
    ctx.beginPath();
    ctx.addPath(p);
    ctx.strokePath();
  } else if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(1);
    ctx.strokeRect(b.insetBy(0.5, 0.5));
  }
  const double inset = borderStyle_ == TextBorderStyle::None ? 0 : 7;
  std::string shown = text_;
  if (secure_) {
    shown.clear();
    // One bullet for each UTF-16 unit, so an emoji of two units shows two. The caret code below
    // has to count the same way or it would drift from the bullets.
    for (std::int64_t i = 0; i < utf16Length(text_); ++i) shown += "\u2022";
  }
  const bool placeholder = shown.empty();
  if (placeholder && placeholder_.empty()) return;
  gfx::TextStyle style;
  style.font = font_;
  style.alignment = alignment_;
  style.maxLines = 1;
  style.lineBreak = LineBreakMode::TruncateTail;
  const std::string& t = placeholder ? placeholder_ : shown;
  const double left = inset + leadingInset_;
  // For a bordered field 200 wide with a leading inset of 20, left is 27 and width is 200 - 7 - 27
  // = 166. A field too narrow gives 0, not a negative width.
  const double width = std::max(0.0, b.width - inset - left);
  const Size s = gfx::measureText(t, style, {width, 0});
  ctx.setFillColor(placeholder ? Color::white(0.7) : textColor_);
  ctx.drawText(t, Rect(b.x + left, b.midY() - s.height / 2, width, s.height), style);
  if (isFirstResponder()) {
    // The caret after the characters before it (bullets of a secret text
    // count one per character).
    double before = 0;
    if (!placeholder) {
      const std::string head = utf16Prefix(text_, selectedRange().location);
      std::string shownHead = head;
      if (secure_) {
        shownHead.clear();
        for (std::int64_t i = 0; i < utf16Length(head); ++i) shownHead += "\u2022";
      }
      // A text longer than the field is cut off when drawn, so the caret stops at the edge of the
      // text area.
      before = std::min(gfx::measureText(shownHead, style).width, width);
    }
    const double shownWidth = placeholder ? 0 : std::min(s.width, width);
    double x = b.x + left + before;
    if (alignment_ == TextAlignment::Center) x = b.midX() - shownWidth / 2 + before;
    // The text ends at the right edge of its area: with left 7, width 186 and a text 50 wide it
    // starts at 143 from the field's edge.
    if (alignment_ == TextAlignment::Right) x = b.x + left + width - shownWidth + before;
    // Two points wide, on the boundary between the characters; before the
    // first character (or the placeholder) wholly ahead of it, so that it
    // never covers a letter.
    const double caretLeft = before > 0 ? x - 1 : x - 2;
    ctx.setFillColor(tintColor());
    // Centred on the field's middle and 1.2 times the font size high, so 20.4 points for a size of
    // 17.
    ctx.fillRect(Rect(caretLeft, b.midY() - font_.size * 0.6, 2, font_.size * 1.2));
  }
}

void TextField::setLeadingInset(double inset) {
  leadingInset_ = std::max(0.0, inset);
  setNeedsDisplay();
}

std::optional<Color> TextField::appearanceTintColor() const {
  return Appearance::resolve(Appearance::Kind::TextField, *this).tintColor;
}

}  // namespace ui
