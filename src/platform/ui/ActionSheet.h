#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class ActionSheet;
class BarButtonItem;
class Button;
class Toolbar;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) {
    (void)sheet, (void)buttonIndex;
  }
  virtual void willPresentActionSheet(ActionSheet& sheet) { (void)sheet; }
  virtual void didPresentActionSheet(ActionSheet& sheet) { (void)sheet; }
  virtual void actionSheetWillDismissWithButtonIndex(ActionSheet& sheet, int buttonIndex) {
    (void)sheet, (void)buttonIndex;
  }
  virtual void actionSheetDidDismissWithButtonIndex(ActionSheet& sheet, int buttonIndex) {
    (void)sheet, (void)buttonIndex;
  }
};

// A list of choices about an action. Button indices follow the platform:
// made with titles, the destructive button (when given) is 0, the other
// buttons follow in order and the cancel button comes last; buttons added
// later follow in the order added, and the cancel and destructive indices can
// be set. The delegate tells sheets apart by their tag.
//
// On a phone the sheet rises from the bottom of the window; on a tablet it
// shows next to what it was shown from, without its cancel button. A tap
// outside the sheet counts as the cancel button. A tap on a button tells the
// delegate the index (clicked), then dismisses the sheet (will and did
// dismiss). Once shown, the window holds the sheet, as it holds its other
// views, so the sheet lives on without its creator until it is dismissed or
// the window goes. The sheet holds neither its layer nor its window: both
// own it. Main thread only.
class ActionSheet : public View {
 public:
  ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
              std::optional<std::string> cancelButtonTitle,
              std::optional<std::string> destructiveButtonTitle,
              std::vector<std::string> otherButtonTitles = {});
  ~ActionSheet() override;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  std::weak_ptr<ActionSheetDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
  ActionSheetStyle actionSheetStyle() const { return style_; }
  void setActionSheetStyle(ActionSheetStyle style) { style_ = style; }

  int addButtonWithTitle(std::string title);
  int numberOfButtons() const { return static_cast<int>(titles_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int index);
  int destructiveButtonIndex() const { return destructiveIndex_; }
  void setDestructiveButtonIndex(int index);
  // The first button that is neither the destructive nor the cancel one, or -1.
  int firstOtherButtonIndex() const;
  std::shared_ptr<Button> buttonAtIndex(int index) const;

  void showInView(View& view);
  void showFromToolbar(Toolbar& toolbar);
  void showFromBarButtonItemAnimated(const BarButtonItem& item, bool animated);
  void showFromRectInViewAnimated(const Rect& rect, View& view, bool animated);
  bool isVisible() const { return visible_; }
  void dismissWithClickedButtonIndexAnimated(int buttonIndex, bool animated);
  // A tap on a button; a tap outside the sheet.
  void userTappedButtonAtIndex(int buttonIndex);
  void userTappedOutside();

  static std::vector<std::shared_ptr<ActionSheet>> visibleActionSheets();

  void layoutSubviews() override;
  Size sizeThatFits(const Size& size) const override;

 private:
  void present(View& anchorView, const Rect& anchorInView);
  void rebuildButtons();
  void removeFromScreen();

  std::string title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  std::vector<std::string> titles_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  ActionSheetStyle style_ = ActionSheetStyle::Automatic;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::shared_ptr<View> titleLabel_;
  // The layer the sheet shows on; it and its window own the sheet.
  std::weak_ptr<View> host_;
  bool visible_ = false;
};

}  // namespace ui
