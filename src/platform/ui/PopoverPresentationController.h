#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Object.h"
#include "platform/ui/Types.h"

namespace ui {

class BarButtonItem;
class PopoverHost;
class PopoverPresentationController;
class View;
class ViewController;

class PopoverPresentationControllerDelegate {
 public:
  virtual ~PopoverPresentationControllerDelegate() = default;
  virtual void prepareForPopoverPresentation(PopoverPresentationController& popover) {
    (void)popover;
  }
  virtual bool popoverPresentationControllerShouldDismissPopover(
      PopoverPresentationController& popover) {
    (void)popover;
    return true;
  }
  virtual void popoverPresentationControllerDidDismissPopover(
      PopoverPresentationController& popover) {
    (void)popover;
  }
};

// The popover form of a modal presentation (a controller whose presentation
// style is popover): where it points (a bar button item, or a rectangle of a
// source view) and its permitted arrow directions, set before presenting. On
// a tablet the presented controller shows in a bubble and the presenter
// stays on screen; a tap outside asks the delegate and dismisses it through
// the presenter. On a phone the presentation covers the screen.
class PopoverPresentationController : public Object {
 public:
  explicit PopoverPresentationController(ViewController& presented);
  ~PopoverPresentationController() override;

  std::shared_ptr<BarButtonItem> barButtonItem() const { return barButtonItem_.lock(); }
  void setBarButtonItem(const std::shared_ptr<BarButtonItem>& item) { barButtonItem_ = item; }
  std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
  void setSourceView(const std::shared_ptr<View>& view) { sourceView_ = view; }
  Rect sourceRect() const { return sourceRect_; }
  void setSourceRect(const Rect& rect) { sourceRect_ = rect; }
  unsigned permittedArrowDirections() const { return permitted_; }
  void setPermittedArrowDirections(unsigned directions) { permitted_ = directions; }
  unsigned arrowDirection() const;
  std::weak_ptr<PopoverPresentationControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<PopoverPresentationControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
  void setPassthroughViews(std::vector<std::weak_ptr<View>> views) {
    passthrough_ = std::move(views);
  }

  ViewController& presentedViewController() const { return presented_; }
  ViewController* presentingViewController() const;
  bool isShown() const { return host_ != nullptr; }

  // Used by the presentation: shows the presented view in the key window;
  // false (logged) when there is nothing to point at.
  bool show();
  void hide();
  // What a tap outside does.
  void userTappedOutside();

 private:
  ViewController& presented_;
  std::weak_ptr<BarButtonItem> barButtonItem_;
  std::weak_ptr<View> sourceView_;
  Rect sourceRect_;
  unsigned permitted_ = kPopoverArrowDirectionAny;
  std::weak_ptr<PopoverPresentationControllerDelegate> delegate_;
  std::optional<Color> backgroundColor_;
  std::vector<std::weak_ptr<View>> passthrough_;
  std::shared_ptr<PopoverHost> host_;
};

}  // namespace ui
