#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Object.h"
#include "platform/ui/Types.h"

namespace ui {

class BarButtonItem;
class PopoverController;
class PopoverHost;
class View;
class ViewController;

class PopoverControllerDelegate {
 public:
  virtual ~PopoverControllerDelegate() = default;
  // Asked when the user taps outside the popover.
  virtual bool popoverControllerShouldDismissPopover(PopoverController& popover) {
    (void)popover;
    return true;
  }
  // Told after the user dismissed it (not after dismissPopoverAnimated).
  virtual void popoverControllerDidDismissPopover(PopoverController& popover) { (void)popover; }
};

// A controller shown in a bubble next to a rectangle or a bar button item,
// on tablets only (on a phone presenting logs an error and shows nothing).
// The content gets the appearance callbacks when the popover shows and goes.
// A visible popover keeps itself alive until it is dismissed. A tap outside
// asks the delegate and dismisses the popover. Main thread only.
class PopoverController : public Object {
 public:
  explicit PopoverController(std::shared_ptr<ViewController> content);
  ~PopoverController() override;

  std::shared_ptr<ViewController> contentViewController() const { return content_; }
  void setContentViewController(std::shared_ptr<ViewController> content) {
    setContentViewControllerAnimated(std::move(content), false);
  }
  void setContentViewControllerAnimated(std::shared_ptr<ViewController> content, bool animated);
  // The content's size; by default its preferred content size, else 320 x 600.
  Size popoverContentSize() const;
  void setPopoverContentSize(const Size& size) { setPopoverContentSizeAnimated(size, false); }
  void setPopoverContentSizeAnimated(const Size& size, bool animated);
  bool isPopoverVisible() const { return host_ != nullptr; }
  unsigned popoverArrowDirection() const;
  std::weak_ptr<PopoverControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<PopoverControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);
  void setPassthroughViews(std::vector<std::weak_ptr<View>> views);
  // What the popover keeps clear of at the window's edges (window points):
  // a screen whose bars along the top stay in use keeps it below them.
  EdgeInsets popoverLayoutMargins() const { return layoutMargins_; }
  void setPopoverLayoutMargins(const EdgeInsets& margins);

  // `rect` is in the coordinates of `view`, which must be in a window.
  void presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(const Rect& rect, View& view,
                                                                    unsigned arrowDirections,
                                                                    bool animated);
  // The item must be shown on a bar in a window.
  void presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(const BarButtonItem& item,
                                                                       unsigned arrowDirections,
                                                                       bool animated);
  void dismissPopoverAnimated(bool animated);
  // What a tap outside the popover does.
  void userTappedOutside();

  // The popovers visible now, oldest first.
  static std::vector<std::shared_ptr<PopoverController>> visiblePopovers();

 private:
  void present(const Rect& anchorInWindow, unsigned arrows);
  void removeHost();

  std::shared_ptr<ViewController> content_;
  std::optional<Size> contentSize_;
  std::shared_ptr<PopoverHost> host_;
  std::weak_ptr<PopoverControllerDelegate> delegate_;
  std::optional<Color> backgroundColor_;
  std::vector<std::weak_ptr<View>> passthrough_;
  Rect anchor_;
  unsigned arrows_ = kPopoverArrowDirectionAny;
  EdgeInsets layoutMargins_;
};

}  // namespace ui
