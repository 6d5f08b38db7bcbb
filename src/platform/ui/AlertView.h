#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class AlertView;
class Button;
class Label;
class ScrollView;
class TextField;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex) {
    (void)alert, (void)buttonIndex;
  }
  virtual void willPresentAlertView(AlertView& alert) { (void)alert; }
  virtual void didPresentAlertView(AlertView& alert) { (void)alert; }
  virtual void alertViewWillDismissWithButtonIndex(AlertView& alert, int buttonIndex) {
    (void)alert, (void)buttonIndex;
  }
  virtual void alertViewDidDismissWithButtonIndex(AlertView& alert, int buttonIndex) {
    (void)alert, (void)buttonIndex;
  }
  // Asked when a text-input alert shows and while its text changes.
  virtual bool alertViewShouldEnableFirstOtherButton(AlertView& alert) {
    (void)alert;
    return true;
  }
};

// A modal alert with a title, a message, buttons and, in the text-input
// styles, one or two text fields. Button indices follow the platform: the
// cancel button (when given) is 0, the other buttons follow in the order
// added. The delegate tells alerts apart by their tag.
//
// show() puts the alert over the key window (dimming it); the window holds it
// from then on, as it holds its other views, so the alert lives on without
// its creator until it is dismissed or the window goes. Without a key window
// the alert shows in a window of its own, kept until the alert is dismissed.
// The alert holds neither its dimmed layer nor its window: both own it. A
// tap on a button tells the delegate the
// index (clicked), then dismisses (will and did dismiss); dismissing from
// code tells only will and did dismiss. Main thread only.
class AlertView : public View {
 public:
  AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
            std::optional<std::string> cancelButtonTitle,
            std::vector<std::string> otherButtonTitles = {});
  ~AlertView() override;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::string& message() const { return message_; }
  void setMessage(std::string message);
  std::weak_ptr<AlertViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
  AlertViewStyle alertViewStyle() const { return style_; }
  void setAlertViewStyle(AlertViewStyle style);
  // The text fields of the input styles (0: text or login, 1: password); null otherwise.
  std::shared_ptr<TextField> textFieldAtIndex(int index) const;

  int addButtonWithTitle(std::string title);
  int numberOfButtons() const { return static_cast<int>(titles_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int index) { cancelIndex_ = index; }
  // The first button after the cancel button; -1 when there is none.
  int firstOtherButtonIndex() const;
  // The button view of an index (while shown).
  std::shared_ptr<Button> buttonAtIndex(int index) const;

  void show();
  bool isVisible() const { return visible_; }
  void dismissWithClickedButtonIndexAnimated(int buttonIndex, bool animated);
  // A tap on a button.
  void userTappedButtonAtIndex(int buttonIndex);

  // The alerts on screen, oldest first.
  static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

  // Within a window the alert keeps below the status bar and inside the
  // window; when its texts need more room than that, it is as tall as the
  // room and its title and message scroll between the top and the buttons.
  void layoutSubviews() override;
  // The height the alert needs, or the height offered when that is less
  // (though never less than its buttons and a few lines of text).
  Size sizeThatFits(const Size& size) const override;
  // The view that holds the title and the message.
  std::shared_ptr<ScrollView> textScrollView() const { return textScroll_; }

 private:
  // The heights of the title and message area and of the fields and buttons.
  double textsHeight() const;
  double controlsHeight() const;
  // Two buttons whose titles fit their halves stand side by side; others
  // are stacked.
  bool buttonsSideBySide() const;
  void rebuildButtons();
  void removeFromScreen();
  void updateFirstOtherEnabled();

  std::string title_;
  std::string message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  std::vector<std::string> titles_;
  int cancelIndex_ = -1;
  AlertViewStyle style_ = AlertViewStyle::Default;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> messageLabel_;
  std::shared_ptr<ScrollView> textScroll_;
  std::vector<std::shared_ptr<TextField>> fields_;
  std::vector<std::shared_ptr<Button>> buttons_;
  // The dimmed layer the alert shows on; it and its window own the alert.
  std::weak_ptr<View> host_;
  bool visible_ = false;
};

}  // namespace ui
