#include "platform/ui/AlertView.h"

#include <algorithm>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr double kWidth = 270;
constexpr double kAlertButtonHeight = 44;
// The least room kept between an alert and the status bar or the window's
// bottom edge.
constexpr double kAlertMargin = 10;
// Side margins of the title and the message.
constexpr double kTextInset = 16;
// The least room beside a button's title.
constexpr double kButtonTitleInset = 8;

// An alert on screen. Its window holds it; the list only refers to it, but
// keeps the window an alert opened for itself (no key window) until the
// alert is dismissed.
struct ShownAlertView {
  std::weak_ptr<AlertView> alert;
  std::shared_ptr<View> ownWindow;
};

// The alerts on screen, oldest first. Never destroyed: windows an alert
// opened for itself may still be shown when the program ends.
std::vector<ShownAlertView>& shownAlertViews() {
  static auto* list = new std::vector<ShownAlertView>;
  // Alerts that went with their windows.
  std::erase_if(*list, [](const ShownAlertView& a) { return a.alert.expired(); });
  return *list;
}

// The dimmed layer that holds an alert in the middle of the window; it takes
// every touch outside the alert, so that nothing below can be used.
class AlertHost : public View {
 public:
  explicit AlertHost(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::black().withAlpha(0.4));
    setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  }
  void layoutSubviews() override {
    // The alert keeps clear of the status bar and of the window's edges; a
    // taller one is cut to that room and scrolls its texts.
    const Rect b = bounds();
    const double top = Application::sharedApplication().statusBarFrame().height + kAlertMargin;
    const Rect room(b.x, b.y + top, b.width, std::max(0.0, b.height - top - kAlertMargin));
    for (auto& sub : subviews()) {
      const Size s = sub->sizeThatFits({kWidth, room.height});
      sub->setFrame(Rect(std::floor(room.midX() - s.width / 2),
                         std::floor(room.midY() - s.height / 2), s.width, s.height));
    }
  }
  void touchesBegan(const Touches&) override {}
  void touchesMoved(const Touches&) override {}
  void touchesEnded(const Touches&) override {}
  void touchesCancelled(const Touches&) override {}
};

// The plain window an alert uses when the application has no key window.
class AlertWindow : public Window {
 public:
  using Window::Window;
};

}  // namespace

AlertView::AlertView(std::string title, std::string message,
                     std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : View(Rect(0, 0, kWidth, 120)),
      title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)) {
  setBackgroundColor(Color::white(0.97));
  layer().setCornerRadius(7);
  setClipsToBounds(true);
  setAccessibilityIdentifier("alert");
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::boldSystem(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  messageLabel_ = std::make_shared<Label>();
  messageLabel_->setFont(Font::system(13));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setLineBreakMode(LineBreakMode::WordWrap);
  // The title and the message scroll together when the alert cannot show
  // them whole; the text fields and the buttons stay in view.
  textScroll_ = std::make_shared<ScrollView>(Rect(0, 0, kWidth, 0));
  textScroll_->setBackgroundColor(std::nullopt);
  textScroll_->setOpaque(false);
  textScroll_->setShowsHorizontalScrollIndicator(false);
  textScroll_->addSubview(titleLabel_);
  textScroll_->addSubview(messageLabel_);
  addSubview(textScroll_);
  if (cancelButtonTitle) {
    titles_.push_back(*cancelButtonTitle);
    cancelIndex_ = 0;
  }
  for (auto& t : otherButtonTitles) titles_.push_back(std::move(t));
  rebuildButtons();
}

AlertView::~AlertView() = default;

void AlertView::setTitle(std::string title) {
  title_ = std::move(title);
  setNeedsLayout();
}

void AlertView::setMessage(std::string message) {
  message_ = std::move(message);
  setNeedsLayout();
}

void AlertView::setAlertViewStyle(AlertViewStyle style) {
  style_ = style;
  for (auto& f : fields_) f->removeFromSuperview();
  fields_.clear();
  auto make = [this](bool secure, const char* placeholder) {
    auto f = std::make_shared<TextField>(Rect(0, 0, kWidth - 30, 30));
    f->setBorderStyle(TextBorderStyle::RoundedRect);
    f->setFont(Font::system(13));
    f->setSecureTextEntry(secure);
    f->setPlaceholder(placeholder);
    AlertView* alert = this;
    f->addTargetActionForControlEvents(
        makeAction("alertTextChanged:", [alert](Object*) { alert->updateFirstOtherEnabled(); }),
        kControlEventEditingChanged);
    addSubview(f);
    fields_.push_back(f);
  };
  switch (style) {
    case AlertViewStyle::PlainTextInput:
      make(false, "");
      break;
    case AlertViewStyle::SecureTextInput:
      make(true, "");
      break;
    case AlertViewStyle::LoginAndPasswordInput:
      make(false, "Login");
      make(true, "Password");
      break;
    case AlertViewStyle::Default:
      break;
  }
  setNeedsLayout();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(fields_.size())) return nullptr;
  return fields_[static_cast<std::size_t>(index)];
}

int AlertView::addButtonWithTitle(std::string title) {
  titles_.push_back(std::move(title));
  rebuildButtons();
  return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return titles_[static_cast<std::size_t>(index)];
}

int AlertView::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_) return i;
  }
  return -1;
}

std::shared_ptr<Button> AlertView::buttonAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
  return buttons_[static_cast<std::size_t>(index)];
}

void AlertView::rebuildButtons() {
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (int i = 0; i < numberOfButtons(); ++i) {
    auto b = Button::buttonWithType(ButtonType::System);
    b->setTitleForState(titles_[static_cast<std::size_t>(i)], kControlStateNormal);
    b->titleLabel()->setFont(i == cancelIndex_ ? Font::boldSystem(17) : Font::system(17));
    b->setTag(i);
    b->setAccessibilityIdentifier("alert.button." + std::to_string(i));
    AlertView* alert = this;
    b->addTargetActionForControlEvents(
        makeAction("alertButtonTapped:",
                   [alert, i](Object*) { alert->userTappedButtonAtIndex(i); }),
        kControlEventTouchUpInside);
    addSubview(b);
    buttons_.push_back(b);
  }
  setNeedsLayout();
}

void AlertView::updateFirstOtherEnabled() {
  // The question is about what was typed: alerts without text fields are not asked.
  if (style_ == AlertViewStyle::Default) return;
  auto d = delegate_.lock();
  const int first = firstOtherButtonIndex();
  if (auto b = buttonAtIndex(first))
    b->setEnabled(!d || d->alertViewShouldEnableFirstOtherButton(*this));
}

double AlertView::textsHeight() const {
  const double textWidth = kWidth - 2 * kTextInset;
  titleLabel_->setText(title_);
  messageLabel_->setText(message_);
  double h = 20;
  if (!title_.empty()) h += titleLabel_->sizeThatFits({textWidth, 0}).height + 4;
  if (!message_.empty()) h += messageLabel_->sizeThatFits({textWidth, 0}).height + 4;
  return h;
}

bool AlertView::buttonsSideBySide() const {
  if (titles_.size() != 2 || buttons_.size() != 2) return false;
  // Two titles share a row only when each fits its half.
  for (const auto& b : buttons_) {
    if (b->titleLabel()->sizeThatFits({0, 0}).width > kWidth / 2 - 2 * kButtonTitleInset) {
      return false;
    }
  }
  return true;
}

double AlertView::controlsHeight() const {
  double h = static_cast<double>(fields_.size()) * 34 + 16;
  const int n = static_cast<int>(titles_.size());
  h += (buttonsSideBySide() ? 1 : n) * kAlertButtonHeight;
  return h;
}

Size AlertView::sizeThatFits(const Size& size) const {
  const double whole = textsHeight() + controlsHeight();
  // Cut to the height offered, but the buttons and a few lines of the
  // texts always show.
  if (size.height > 0 && whole > size.height) {
    const double least = controlsHeight() + std::min(textsHeight(), 3 * kAlertButtonHeight);
    return {kWidth, std::max(size.height, least)};
  }
  return {kWidth, whole};
}

void AlertView::layoutSubviews() {
  const double textWidth = kWidth - 2 * kTextInset;
  const double texts = textsHeight();
  double y = 20;
  if (!title_.empty()) {
    const double h = titleLabel_->sizeThatFits({textWidth, 0}).height;
    titleLabel_->setFrame(Rect(kTextInset, y, textWidth, h));
    y += h + 4;
  }
  titleLabel_->setHidden(title_.empty());
  const double messageTop = y;
  if (!message_.empty()) {
    const double h = messageLabel_->sizeThatFits({textWidth, 0}).height;
    messageLabel_->setFrame(Rect(kTextInset, y, textWidth, h));
  }
  messageLabel_->setHidden(message_.empty());
  // The texts take what the text fields and buttons leave.
  const double room = std::max(0.0, std::min(texts, bounds().height - controlsHeight()));
  double shown = room;
  if (texts > room && !message_.empty() && room > messageTop &&
      messageLabel_->frame().height > room - messageTop) {
    // Texts that scroll end between two lines of the message, so that no
    // line is shown cut through at their foot before they are scrolled.
    const Rect all(0, 0, textWidth, texts);
    int fit = 0, over = 1;
    while (messageLabel_->textRectForBoundsLimitedToNumberOfLines(all, over).height <=
           room - messageTop) {
      fit = over;
      over *= 2;
    }
    while (over - fit > 1) {
      const int mid = (fit + over) / 2;
      if (messageLabel_->textRectForBoundsLimitedToNumberOfLines(all, mid).height <=
          room - messageTop)
        fit = mid;
      else
        over = mid;
    }
    if (fit > 0)
      shown = messageTop + messageLabel_->textRectForBoundsLimitedToNumberOfLines(all, fit).height;
  }
  textScroll_->setFrame(Rect(0, 0, kWidth, shown));
  textScroll_->setContentSize(Size(kWidth, texts));
  textScroll_->setScrollEnabled(texts > shown);
  // The text fields and buttons keep their place under the whole room.
  y = room;
  for (auto& f : fields_) {
    f->setFrame(Rect(15, y, kWidth - 30, 30));
    y += 34;
  }
  y += 16;
  const int n = numberOfButtons();
  if (buttonsSideBySide()) {
    // Side by side: the cancel button on the left.
    const int left = cancelIndex_ >= 0 ? cancelIndex_ : 0;
    const int right = 1 - left;
    buttons_[static_cast<std::size_t>(left)]->setFrame(Rect(0, y, kWidth / 2, kAlertButtonHeight));
    buttons_[static_cast<std::size_t>(right)]->setFrame(
        Rect(kWidth / 2, y, kWidth / 2, kAlertButtonHeight));
  } else {
    // Stacked: the others in order, the cancel button last.
    for (int i = 0; i < n; ++i) {
      if (i == cancelIndex_) continue;
      buttons_[static_cast<std::size_t>(i)]->setFrame(Rect(0, y, kWidth, kAlertButtonHeight));
      y += kAlertButtonHeight;
    }
    if (cancelIndex_ >= 0 && cancelIndex_ < n) {
      buttons_[static_cast<std::size_t>(cancelIndex_)]->setFrame(
          Rect(0, y, kWidth, kAlertButtonHeight));
    }
  }
  // Hairlines between the buttons.
  for (auto& b : buttons_) {
    b->layer().setBorderWidth(0.5);
    b->layer().setBorderColor(Color::rgb255(219, 219, 223));
  }
}

void AlertView::show() {
  if (visible_) return;
  auto me = self<AlertView>();
  if (!me) {
    base::logError("ui") << "an alert must be owned by a shared pointer to be shown";
    return;
  }
  if (auto d = delegate_.lock()) d->willPresentAlertView(*this);
  Window* window = Application::sharedApplication().keyWindow();
  std::shared_ptr<View> own;
  if (!window) {
    auto ownWindow = std::make_shared<AlertWindow>(Screen::mainScreen().bounds());
    ownWindow->setWindowLevel(2000);
    ownWindow->setHidden(false);
    window = ownWindow.get();
    own = std::move(ownWindow);
  }
  auto host = std::make_shared<AlertHost>(window->bounds());
  host->addSubview(me);
  window->addSubview(host);
  host_ = host;
  shownAlertViews().push_back({me, std::move(own)});
  visible_ = true;
  window->layoutIfNeeded();
  if (!fields_.empty()) fields_.front()->becomeFirstResponder();
  updateFirstOtherEnabled();
  if (auto d = delegate_.lock()) d->didPresentAlertView(*this);
}

void AlertView::removeFromScreen() {
  for (auto& f : fields_) f->resignFirstResponder();
  auto keep = self<AlertView>();
  auto host = host_.lock();
  removeFromSuperview();
  if (host) host->removeFromSuperview();
  host_.reset();
  visible_ = false;
  auto& shown = shownAlertViews();
  const auto entry = std::find_if(shown.begin(), shown.end(), [this](const ShownAlertView& a) {
    return a.alert.lock().get() == this;
  });
  if (entry == shown.end()) return;
  std::shared_ptr<View> own = std::move(entry->ownWindow);
  shown.erase(entry);
  if (own) {
    // Its own window closes with it; the window may be delivering the tap
    // on the alert's button, so it goes once the main loop is back.
    own->setHidden(true);
    base::RunLoop::main().post([window = std::move(own)]() mutable { window.reset(); });
  }
}

void AlertView::dismissWithClickedButtonIndexAnimated(int buttonIndex, bool animated) {
  (void)animated;
  if (!visible_) return;
  auto keep = self<AlertView>();
  if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(*this, buttonIndex);
  removeFromScreen();
  if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
}

void AlertView::userTappedButtonAtIndex(int buttonIndex) {
  if (!visible_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return;
  auto keep = self<AlertView>();
  if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, buttonIndex);
  dismissWithClickedButtonIndexAnimated(buttonIndex, true);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
  std::vector<std::shared_ptr<AlertView>> alerts;
  for (const auto& shown : shownAlertViews()) {
    if (auto alert = shown.alert.lock()) alerts.push_back(std::move(alert));
  }
  return alerts;
}

}  // namespace ui
