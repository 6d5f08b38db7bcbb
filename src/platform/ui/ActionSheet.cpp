/*
 * Shows a list of choices over a window and reports the one picked to a delegate. The positions in
 * titles_ are the button indices, and the buttons are rebuilt from it when a title is added or a
 * special index is set. The show methods lead to present, which puts the sheet on a layer as large
 * as the window; a tap on a button leads through userTappedButtonAtIndex to the dismissal and
 * removeFromScreen. The window owns the layer and the layer owns the sheet, so code that takes the
 * sheet down first holds a strong reference to it.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>
#include <string>

#include "platform/base/Log.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr double kButtonHeight = 44;
constexpr double kPadWidth = 272;

// The sheets on screen, oldest first. Their windows hold them; the list only
// refers to them.
std::vector<std::weak_ptr<ActionSheet>>& shownActionSheets() {
  // Expired entries are cleared on each access, so a sheet destroyed along with its window needs
  // no step of its own to leave the list.
  static std::vector<std::weak_ptr<ActionSheet>> list;
  // Sheets that went with their windows.
  std::erase_if(list, [](const std::weak_ptr<ActionSheet>& s) { return s.expired(); });
  return list;
}

// The layer that holds a sheet; a touch outside the sheet cancels it. The
// layer owns the sheet as its subview, so it refers back to it weakly.
class SheetHost : public View {
 public:
  SheetHost(const Rect& frame, std::weak_ptr<ActionSheet> sheet)
      : View(frame), sheet_(std::move(sheet)) {
    setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    // The layer dims the window on a phone; on a tablet it stays without a colour of its own but
    // still takes the touches.
    if (!isPad()) setBackgroundColor(Color::black().withAlpha(0.4));
  }
  // The empty overrides replace the touch handling of View, so a touch has no effect here until it
  // ends.
  void touchesBegan(const Touches&) override {}
  void touchesMoved(const Touches&) override {}
  void touchesCancelled(const Touches&) override {}
  void touchesEnded(const Touches&) override {
    if (auto sheet = sheet_.lock()) sheet->userTappedOutside();
  }

 private:
  std::weak_ptr<ActionSheet> sheet_;
};

}  // namespace

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : View(Rect(0, 0, 320, 100)), title_(std::move(title)), delegate_(std::move(delegate)) {
  setBackgroundColor(Color::white(0.97));
  layer().setCornerRadius(4);
  auto label = std::make_shared<Label>();
  label->setFont(Font::system(13));
  label->setTextColor(Color::rgb255(143, 143, 143));
  label->setTextAlignment(TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreakMode::WordWrap);
  // The field is typed as a plain View, and sizeThatFits and layoutSubviews cast it back to Label
  // unchecked, so it must hold a Label.
  titleLabel_ = label;
  addSubview(titleLabel_);
  // The order of these steps sets the indices. With "Delete" as destructive, "Copy" and "Move" as
  // others and "Cancel", the titles get 0 to 3, destructiveIndex_ is 0, cancelIndex_ is 3 and
  // firstOtherButtonIndex gives 1.
  if (destructiveButtonTitle) {
    titles_.push_back(*destructiveButtonTitle);
    destructiveIndex_ = 0;
  }
  for (auto& t : otherButtonTitles) titles_.push_back(std::move(t));
  if (cancelButtonTitle) {
    titles_.push_back(*cancelButtonTitle);
    cancelIndex_ = static_cast<int>(titles_.size()) - 1;
  }
  rebuildButtons();
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::setTitle(std::string title) {
  title_ = std::move(title);
  setNeedsLayout();
}

// The title goes to the end, even behind the cancel button, so indices given out earlier stay
// valid.
int ActionSheet::addButtonWithTitle(std::string title) {
  titles_.push_back(std::move(title));
  rebuildButtons();
  return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return titles_[static_cast<std::size_t>(index)];
}

// -1 stands for no cancel button. The rebuild is needed because the bold font is chosen by this
// index when a button is made; the destructive colour works the same way.
void ActionSheet::setCancelButtonIndex(int index) {
  cancelIndex_ = index;
  rebuildButtons();
}

void ActionSheet::setDestructiveButtonIndex(int index) {
  destructiveIndex_ = index;
  rebuildButtons();
}

int ActionSheet::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  }
  return -1;
}

std::shared_ptr<Button> ActionSheet::buttonAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
  return buttons_[static_cast<std::size_t>(index)];
}

// Replaces the buttons so that buttons_[i] again belongs to titles_[i]. A button fetched through
// buttonAtIndex before this call is no longer part of the sheet.
void ActionSheet::rebuildButtons() {
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (int i = 0; i < numberOfButtons(); ++i) {
    auto b = Button::buttonWithType(ButtonType::System);
    b->setTitleForState(titles_[static_cast<std::size_t>(i)], kControlStateNormal);
    if (i == destructiveIndex_)
      b->setTitleColorForState(Color::rgb255(255, 59, 48), kControlStateNormal);
    b->titleLabel()->setFont(i == cancelIndex_ ? Font::boldSystem(20) : Font::system(20));
    b->setTag(i);
    b->setAccessibilityIdentifier("sheet.button." + std::to_string(i));
    b->layer().setBorderWidth(0.5);
    b->layer().setBorderColor(Color::rgb255(219, 219, 223));
    // The sheet owns the button and the button its handler, so a strong pointer captured here
    // would close an ownership cycle.
    ActionSheet* sheet = this;
    b->addTargetActionForControlEvents(
        makeAction("sheetButtonTapped:",
                   [sheet, i](Object*) { sheet->userTappedButtonAtIndex(i); }),
        kControlEventTouchUpInside);
    addSubview(b);
    buttons_.push_back(b);
  }
  setNeedsLayout();
}

// Must agree with layoutSubviews. Without a title, two choices and a cancel button on a phone
// offered 320 points give 304 by 3 * 44 + 8 = 140; on a tablet they give 272 by 88.
Size ActionSheet::sizeThatFits(const Size& size) const {
  const double width = isPad() ? kPadWidth : (size.width > 0 ? size.width - 16 : 304);
  double h = 0;
  if (!title_.empty()) {
    auto* label = static_cast<Label*>(titleLabel_.get());
    label->setText(title_);
    // The 28 is the 14 points that layoutSubviews leaves above the title and as many below it.
    h += label->sizeThatFits({width - 30, 0}).height + 28;
  }
  int shown = 0;
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i == cancelIndex_ && isPad()) continue;  // a tablet has no cancel button
    ++shown;
  }
  h += shown * kButtonHeight + (cancelIndex_ >= 0 && !isPad() ? 8 : 0);
  return {width, h};
}

void ActionSheet::layoutSubviews() {
  const double w = bounds().width;
  double y = 0;
  auto* label = static_cast<Label*>(titleLabel_.get());
  label->setText(title_);
  label->setHidden(title_.empty());
  if (!title_.empty()) {
    const double h = label->sizeThatFits({w - 30, 0}).height;
    label->setFrame(Rect(15, 14, w - 30, h));
    y = h + 28;
  }
  for (int i = 0; i < numberOfButtons(); ++i) {
    // The cancel button is skipped here and placed after the loop, so it comes last whatever its
    // index. In the example of 140 points the choices start at 0 and 44, and the cancel button at
    // 88 + 8 = 96.
    if (i == cancelIndex_) continue;
    buttons_[static_cast<std::size_t>(i)]->setFrame(Rect(0, y, w, kButtonHeight));
    y += kButtonHeight;
  }
  if (cancelIndex_ >= 0 && cancelIndex_ < numberOfButtons()) {
    auto& cancel = buttons_[static_cast<std::size_t>(cancelIndex_)];
    cancel->setHidden(isPad());
    cancel->setFrame(Rect(0, y + 8, w, kButtonHeight));
    cancel->setBackgroundColor(Color::white(1));
  }
}

void ActionSheet::present(View& anchorView, const Rect& anchorInView) {
  if (visible_) return;
  // self gives nothing when no shared pointer owns the sheet; the layer could not take ownership
  // of it then.
  auto me = self<ActionSheet>();
  Window* window = anchorView.window();
  if (!me || !window) {
    base::logError("ui") << "an action sheet must be shown from a view in a window";
    return;
  }
  // The delegate is told before the sheet is measured, so a button it adds in this call is counted
  // in the size.
  if (auto d = delegate_.lock()) d->willPresentActionSheet(*this);
  auto host = std::make_shared<SheetHost>(window->bounds(), me);
  const Rect wb = window->bounds();
  const Size s = sizeThatFits({wb.width, 0});
  if (isPad()) {
    const Rect a = anchorView.convertRectToView(anchorInView, nullptr);
    // Centred on the anchor but kept 10 points inside the window: with a width of 768 and an
    // anchor centred at 700, 564 is cut to 486. The inner max keeps the upper bound from falling
    // below 10, which std::clamp does not allow.
    double x = std::clamp(a.midX() - s.width / 2, 10.0, std::max(10.0, wb.width - s.width - 10));
    double y = a.maxY() + 13;
    // A sheet that would run past the bottom goes above the anchor. With a window 1024 high, a
    // sheet of 88 and an anchor from 980 to 1020, y changes from 1033 to 879.
    if (y + s.height > wb.height - 10) y = std::max(30.0, a.y - 13 - s.height);
    setFrame(Rect(x, y, s.width, s.height));
  } else {
    setFrame(Rect(8, wb.height - s.height - 8, s.width, s.height));
  }
  host->addSubview(me);
  window->addSubview(host);
  // host_ is weak, so the window must own the layer before the local pointer goes out of scope.
  host_ = host;
  shownActionSheets().push_back(me);
  visible_ = true;
  window->layoutIfNeeded();
  if (auto d = delegate_.lock()) d->didPresentActionSheet(*this);
}

void ActionSheet::showInView(View& view) {
  present(view, view.bounds());
}

void ActionSheet::showFromToolbar(Toolbar& toolbar) {
  present(toolbar, toolbar.bounds());
}

void ActionSheet::showFromBarButtonItemAnimated(const BarButtonItem& item, bool animated) {
  (void)animated;
  auto v = item.displayView();
  if (!v || !v->window()) {
    base::logError("ui") << "an action sheet's bar button item must be shown on a bar";
    return;
  }
  present(*v, v->bounds());
}

void ActionSheet::showFromRectInViewAnimated(const Rect& rect, View& view, bool animated) {
  (void)animated;
  present(view, rect);
}

void ActionSheet::removeFromScreen() {
  // The layer owns the sheet: keep both until both are off the window.
  auto keep = self<ActionSheet>();
  auto host = host_.lock();
  removeFromSuperview();
  if (host) host->removeFromSuperview();
  host_.reset();
  visible_ = false;
  // The entry still locks at this point because keep holds the sheet, so it can be found by its
  // address.
  std::erase_if(shownActionSheets(),
                [this](const std::weak_ptr<ActionSheet>& s) { return s.lock().get() == this; });
}

void ActionSheet::dismissWithClickedButtonIndexAnimated(int buttonIndex, bool animated) {
  (void)animated;
  // A delegate may dismiss the sheet from its clicked call; the dismissal that follows in
  // userTappedButtonAtIndex then ends here, without a second pair of callbacks.
  if (!visible_) return;
  // removeFromScreen may drop the last owner, yet the sheet is still passed to the delegate
  // afterwards.
  auto keep = self<ActionSheet>();
  if (auto d = delegate_.lock()) d->actionSheetWillDismissWithButtonIndex(*this, buttonIndex);
  removeFromScreen();
  if (auto d = delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(*this, buttonIndex);
}

void ActionSheet::userTappedButtonAtIndex(int buttonIndex) {
  if (!visible_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return;
  auto keep = self<ActionSheet>();
  if (auto d = delegate_.lock()) d->actionSheetClickedButtonAtIndex(*this, buttonIndex);
  dismissWithClickedButtonIndexAnimated(buttonIndex, true);
}

void ActionSheet::userTappedOutside() {
  // Without a cancel button, a tap outside leaves the sheet up on a phone. On a tablet it
  // dismisses the sheet with index -1, and no clicked call is made.
  if (cancelIndex_ >= 0)
    userTappedButtonAtIndex(cancelIndex_);
  else if (isPad())
    dismissWithClickedButtonIndexAnimated(-1, true);
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleActionSheets() {
  // The result is a copy with strong references, so a caller can dismiss sheets while walking
  // through it.
  std::vector<std::shared_ptr<ActionSheet>> sheets;
  for (const auto& shown : shownActionSheets()) {
    if (auto sheet = shown.lock()) sheets.push_back(std::move(sheet));
  }
  return sheets;
}

}  // namespace ui
