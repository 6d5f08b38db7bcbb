/*
 * Wraps a text field and three buttons into one bar, and turns what happens in them into calls to
 * the bar's delegate and to a search display controller. Typing reaches textChanged through the
 * field's editing-changed action, taps reach buttonTapped, and focus and return-key questions pass
 * through FieldDelegate. When both listeners are told of an event, the delegate hears first and
 * the controller second. Most setters here just store a value and mark the bar for layout or
 * display; layoutSubviews and drawRect then work out the result. The delegate and the controller
 * are held weakly, so they are locked at each use and may be gone.
 */
#include "platform/ui/SearchBar.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"

namespace ui {

namespace {
// Height of the row with the field: 7 points above, 30 for the field and 7 below. A bar with a
// prompt is taller and keeps this row at its bottom.
constexpr double kBarHeight = 44;
// Room the field keeps before its text for the magnifier glass.
constexpr double kGlassRoom = 17;

// The grey magnifier glass of a search field: a ring and its handle.
class MagnifierGlass : public View {
 public:
  // Not opaque, because the strokes cover just part of the frame and the field's background has to
  // show around them.
  explicit MagnifierGlass(const Rect& frame) : View(frame) { setOpaque(false); }
  void drawRect(gfx::GraphicsContext& ctx, const Rect&) override {
    ctx.setStrokeColor(Color::white(0.56));
    ctx.setLineWidth(1.5);
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.beginPath();
    ctx.addEllipseInRect(Rect(2, 2, 9, 9));
    ctx.strokePath();
    ctx.beginPath();
    // The ring has its centre at 6.5 and a radius of 4.5, so its lower right edge lies near (9.7,
    // 9.7). Starting the handle at (10, 10) lets the 1.5 point strokes meet without a gap.
    ctx.moveTo(10, 10);
    ctx.addLineTo(14, 14);
    ctx.strokePath();
  }
};
}  // namespace

// Turns the field's questions and news into the bar's.
class SearchBar::FieldDelegate : public TextFieldDelegate {
 public:
  // A plain reference, as the bar owns this object: a shared pointer back to the bar would make a
  // cycle and neither would be freed.
  explicit FieldDelegate(SearchBar& bar) : bar_(bar) {}
  bool textFieldShouldBeginEditing(TextField&) override {
    auto d = bar_.delegate_.lock();
    // Without a living delegate the answer is yes, so a bar nobody listens to can still be edited.
    return !d || d->searchBarShouldBeginEditing(bar_);
  }
  void textFieldDidBeginEditing(TextField&) override {
    // Keeps the bar alive to the end of the method. The delegate may drop the last other reference
    // to it, and the next line still reads a member of the bar.
    auto keep = bar_.self<SearchBar>();
    if (auto d = bar_.delegate_.lock()) d->searchBarTextDidBeginEditing(bar_);
    // Gaining focus is what starts a search: the controller activates itself here if it isn't
    // active yet.
    if (auto sdc = bar_.displayController_.lock()) sdc->searchBarDidBeginEditing();
  }
  bool textFieldShouldEndEditing(TextField&) override {
    auto d = bar_.delegate_.lock();
    return !d || d->searchBarShouldEndEditing(bar_);
  }
  void textFieldDidEndEditing(TextField&) override {
    if (auto d = bar_.delegate_.lock()) d->searchBarTextDidEndEditing(bar_);
  }
  bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, const Range& range,
                                                               const std::string& text) override {
    auto d = bar_.delegate_.lock();
    // A refusal by the delegate ends here, and the field is told not to make the change.
    if (d && !d->searchBarShouldChangeTextInRangeReplacementText(bar_, range, text)) return false;
    pendingNotice_ = true;
    return true;
  }
  bool textFieldShouldClear(TextField&) override {
    pendingNotice_ = true;
    return true;
  }
  bool textFieldShouldReturn(TextField&) override {
    auto keep = bar_.self<SearchBar>();
    // The return key is reported as a search click. Nothing here gives up the focus or ends the
    // search; that is left to the delegate.
    if (auto d = bar_.delegate_.lock()) d->searchBarSearchButtonClicked(bar_);
    return true;
  }
  bool pendingNotice_ = false;

 private:
  SearchBar& bar_;
};

SearchBar::SearchBar() : SearchBar(Rect(0, 0, 320, kBarHeight)) {}

SearchBar::SearchBar(const Rect& frame) : View(frame) {
  // A first frame for the field; layoutSubviews sets it anew. A bar 320 wide gives a field of 304,
  // with 8 points free on either side.
  field_ = std::make_shared<TextField>(Rect(8, 7, frame.width - 16, 30));
  field_->setBorderStyle(TextBorderStyle::RoundedRect);
  // The magnifier glass at the field's left end; the text starts after it.
  field_->setLeadingInset(kGlassRoom);
  auto glass = std::make_shared<MagnifierGlass>(Rect(6, 7, 16, 16));
  glass->setUserInteractionEnabled(false);
  field_->addSubview(glass);
  field_->setFont(Font::system(14));
  field_->setReturnKeyType(ReturnKeyType::Search);
  fieldDelegate_ = std::make_shared<FieldDelegate>(*this);
  field_->setDelegate(fieldDelegate_);
  SearchBar* bar = this;
  // The action captures a plain pointer to the bar. The bar owns the field, so a shared pointer
  // held by the field's action would keep the bar alive through its own child.
  field_->addTargetActionForControlEvents(
      makeAction("searchTextChanged:", [bar](Object*) { bar->textChanged(); }),
      kControlEventEditingChanged);
  addSubview(field_);
  // Buttons start hidden and layoutSubviews reveals those switched on. They are added after the
  // field so that they lie in front of it, which the bookmark and results buttons need as they sit
  // over its right end. The action captures the button as a plain pointer, for a button owning
  // itself would never be freed.
  auto makeButton = [this, bar](const std::string& title) {
    auto b = Button::buttonWithType(ButtonType::System);
    b->setTitleForState(title, kControlStateNormal);
    b->setHidden(true);
    Button* raw = b.get();
    b->addTargetActionForControlEvents(
        makeAction("searchBarButtonTapped:", [bar, raw](Object*) { bar->buttonTapped(raw); }),
        kControlEventTouchUpInside);
    addSubview(b);
    return b;
  };
  cancelButton_ = makeButton("Cancel");
  bookmarkButton_ = makeButton("\u2630");
  resultsButton_ = makeButton("\u25BE");
}

SearchBar::~SearchBar() = default;

const std::string& SearchBar::text() const {
  return field_->text();
}

void SearchBar::setText(std::string text) {
  // An equal text stops here, so the controller isn't told and the results are not reloaded for
  // nothing.
  if (text == field_->text()) return;
  field_->setText(std::move(text));
  if (auto sdc = displayController_.lock()) sdc->searchBarTextChanged();
}

const std::string& SearchBar::placeholder() const {
  return field_->placeholder();
}

void SearchBar::setPlaceholder(std::string placeholder) {
  field_->setPlaceholder(std::move(placeholder));
}

void SearchBar::setPrompt(std::string prompt) {
  prompt_ = std::move(prompt);
  setNeedsDisplay();
}

void SearchBar::setShowsCancelButtonAnimated(bool shows, bool animated) {
  (void)animated;
  // Only the flag changes now. The button appears and the field makes room for it at the next
  // layout.
  showsCancel_ = shows;
  setNeedsLayout();
}

void SearchBar::setShowsBookmarkButton(bool shows) {
  showsBookmark_ = shows;
  setNeedsLayout();
}

void SearchBar::setShowsSearchResultsButton(bool shows) {
  showsResults_ = shows;
  setNeedsLayout();
}

void SearchBar::setBarStyle(BarStyle style) {
  barStyle_ = style;
  setNeedsDisplay();
}

void SearchBar::setBarTintColor(std::optional<Color> color) {
  barTintColor_ = color;
  setNeedsDisplay();
}

void SearchBar::setBackgroundImageForBarPositionBarMetrics(Image image, BarPosition position,
                                                           BarMetrics metrics) {
  (void)metrics;
  // Keyed by position alone: a second image for the same position replaces the first, whatever
  // metrics came with it.
  backgroundImages_[position] = std::move(image);
  setNeedsDisplay();
}

Image SearchBar::backgroundImageForBarPositionBarMetrics(BarPosition position,
                                                         BarMetrics metrics) const {
  (void)metrics;
  return detail::barBackgroundImage(backgroundImages_, position);
}

BarPosition SearchBar::barPosition() const {
  if (auto d = delegate_.lock()) {
    // Any counts as no preference and falls through to Top. The cast is needed because the
    // delegate takes a mutable view while this query is const.
    if (const BarPosition asked = d->positionForBar(const_cast<SearchBar&>(*this));
        asked != BarPosition::Any) {
      return asked;
    }
  }
  return BarPosition::Top;
}

double SearchBar::heightUnderStatusBar() const {
  if (barPosition() != BarPosition::TopAttached || !window()) return 0;
  // A bar inside another bar (a navigation bar's title, a toolbar's item)
  // is not itself attached to the top: the outer bar's background is.
  for (const View* v = superview(); v; v = v->superview()) {
    if (dynamic_cast<const NavigationBar*>(v) || dynamic_cast<const Toolbar*>(v)) return 0;
  }
  const double top = convertPointToView(Point(0, 0), nullptr).y;
  const double statusBar = Application::sharedApplication().statusBarFrame().height;
  // With a status bar 20 points high, a bar at y 20 gives 20 and its background fills the gap. At
  // y 0 there is no gap, and at y 64 the bar isn't next to the status bar, so both give 0.
  return top > 0 && top <= statusBar ? top : 0;
}

TextAutocorrectionType SearchBar::autocorrectionType() const {
  return field_->autocorrectionType();
}
void SearchBar::setAutocorrectionType(TextAutocorrectionType type) {
  field_->setAutocorrectionType(type);
}
TextAutocapitalizationType SearchBar::autocapitalizationType() const {
  return field_->autocapitalizationType();
}
void SearchBar::setAutocapitalizationType(TextAutocapitalizationType type) {
  field_->setAutocapitalizationType(type);
}
KeyboardType SearchBar::keyboardType() const {
  return field_->keyboardType();
}
void SearchBar::setKeyboardType(KeyboardType type) {
  field_->setKeyboardType(type);
}
void SearchBar::setInputAccessoryView(std::shared_ptr<View> view) {
  field_->setInputAccessoryView(std::move(view));
}

bool SearchBar::canBecomeFirstResponder() const {
  return field_->canBecomeFirstResponder();
}

bool SearchBar::becomeFirstResponder() {
  return field_->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder() {
  return field_->resignFirstResponder();
}

bool SearchBar::isEditingText() const {
  return field_->isFirstResponder();
}

void SearchBar::searchButtonPressed() {
  // Goes through the field's own return key handling instead of calling the delegate from here.
  field_->returnKeyPressed();
}

void SearchBar::textChanged() {
  auto keep = self<SearchBar>();
  fieldDelegate_->pendingNotice_ = false;
  // The delegate comes before the controller, so data it updates for the new text is in place when
  // the controller reloads the results table.
  if (auto d = delegate_.lock()) d->searchBarTextDidChange(*this, field_->text());
  if (auto sdc = displayController_.lock()) sdc->searchBarTextChanged();
}

void SearchBar::buttonTapped(const Button* button) {
  auto keep = self<SearchBar>();
  auto d = delegate_.lock();
  if (button == cancelButton_.get()) {
    // The delegate hears of the cancel while the bar still holds its text; the controller call
    // after it empties the text and ends the search.
    if (d) d->searchBarCancelButtonClicked(*this);
    if (auto sdc = displayController_.lock()) sdc->searchBarCancelTapped();
  } else if (button == bookmarkButton_.get()) {
    if (d) d->searchBarBookmarkButtonClicked(*this);
  } else if (button == resultsButton_.get()) {
    if (d) d->searchBarResultsListButtonClicked(*this);
  }
}

// Works from the right edge inwards: the cancel button takes its width first and the field gets
// what is left. In a bar 320 wide with a cancel title measuring 50, the button is 58 wide at x
// 254, and the field runs from 8 to 248, leaving a gap of 6.
void SearchBar::layoutSubviews() {
  const Rect b = bounds();
  // With a prompt the row moves to the bottom 44 points: in a bar 75 high it starts at 31.
  const double top = prompt_.empty() ? 0 : b.height - kBarHeight;
  double right = b.width - 8;
  cancelButton_->setHidden(!showsCancel_);
  if (showsCancel_) {
    const double w = cancelButton_->sizeThatFits({0, 0}).width + 8;
    cancelButton_->setFrame(Rect(right - w, top + 7, w, 30));
    right -= w + 6;
  }
  // The lower limit of 0 keeps the width from going negative in a very narrow bar.
  field_->setFrame(Rect(8, top + 7, std::max(0.0, right - 8), std::min(30.0, b.height)));
  const Rect f = field_->frame();
  bookmarkButton_->setHidden(!showsBookmark_);
  // Both buttons share the same 28 points at the field's right end, so the bookmark button wins
  // when both are switched on.
  resultsButton_->setHidden(!showsResults_ || showsBookmark_);
  bookmarkButton_->setFrame(Rect(f.maxX() - 28, f.y, 28, f.height));
  resultsButton_->setFrame(Rect(f.maxX() - 28, f.y, 28, f.height));
}

Size SearchBar::sizeThatFits(const Size& size) const {
  // A width of 0 or less means no proposal, and the present width is kept. The 75 is the 44 point
  // row plus 31 for the prompt.
  return {size.width > 0 ? size.width : bounds().width, prompt_.empty() ? kBarHeight : 75};
}

void SearchBar::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  // Attached to the top, the background reaches up under the status bar
  // (the status bar draws no background of its own).
  const double under = heightUnderStatusBar();
  // For a gap of 20 above a bar 44 high, the area starts at y -20 and is 64 high.
  const Rect area(bounds().x, bounds().y - under, bounds().width, bounds().height + under);
  const Image img = backgroundImageForBarPositionBarMetrics(barPosition(), BarMetrics::Default);
  if (!img.isNull()) {
    ctx.drawImage(img, area);
  } else {
    const auto look = Appearance::resolve(Appearance::Kind::SearchBar, *this);
    // The bar's own tint goes before the one from the appearance. That one is an optional inside
    // an optional, and value_or flattens "not set" and "set to none" into the same empty tint,
    // which leads to the style's grey.
    const std::optional<Color> tint =
        barTintColor_ ? barTintColor_ : look.barTintColor.value_or(std::nullopt);
    ctx.setFillColor(tint ? *tint
                          : (look.barStyle.value_or(barStyle_) == BarStyle::Black
                                 ? Color::white(0.15)
                                 : Color::rgb255(201, 201, 206)));
    ctx.fillRect(area);
  }
  if (!prompt_.empty()) {
    gfx::TextStyle style;
    style.font = Font::system(13);
    style.alignment = TextAlignment::Center;
    ctx.setFillColor(Color::white(0.3));
    // The text takes y 8 to 28, clear of the row that starts at 31 in a bar of 75.
    ctx.drawText(prompt_, Rect(0, 8, bounds().width, 20), style);
  }
}

std::optional<Color> SearchBar::appearanceTintColor() const {
  return Appearance::resolve(Appearance::Kind::SearchBar, *this).tintColor;
}

}  // namespace ui
