/*
 * Shows a view controller's view in a PopoverHost layer over the key window. host_ is set exactly
 * while the popover is visible, so the setters store their value and pass it on only if there is a
 * host. Both public ways of presenting turn their anchor into window coordinates and meet in
 * present; dismissal from code and by an outside tap meet in removeHost. A shared list of strong
 * references keeps visible popovers alive in between.
 */
#include "platform/ui/PopoverController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/PopoverHost.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// present adds an entry when it creates a host and removeHost erases it. The list has no lock, so
// it relies on being used from one thread.
std::vector<std::shared_ptr<PopoverController>>& shownPopovers() {
  static std::vector<std::shared_ptr<PopoverController>> list;
  return list;
}

}  // namespace

PopoverController::PopoverController(std::shared_ptr<ViewController> content)
    : content_(std::move(content)), layoutMargins_(PopoverHost::kDefaultMargins) {}

PopoverController::~PopoverController() = default;

std::vector<std::shared_ptr<PopoverController>> PopoverController::visiblePopovers() {
  return shownPopovers();
}

Size PopoverController::popoverContentSize() const {
  // A size set explicitly wins over the content's preference. The preference counts only if both
  // sides are positive: 200 x 0 falls through to 320 x 600.
  if (contentSize_) return *contentSize_;
  if (content_) {
    const Size preferred = content_->preferredContentSize();
    if (preferred.width > 0 && preferred.height > 0) return preferred;
  }
  return {320, 600};
}

void PopoverController::setPopoverContentSizeAnimated(const Size& size, bool animated) {
  (void)animated;
  contentSize_ = size;
  // The anchor and arrows saved by the last present are reused, so a new size also chooses the
  // side afresh.
  if (host_) host_->place(anchor_, arrows_, popoverContentSize(), layoutMargins_);
}

unsigned PopoverController::popoverArrowDirection() const {
  return host_ ? host_->arrowDirection() : 0;
}

void PopoverController::setBackgroundColor(std::optional<Color> color) {
  backgroundColor_ = color;
  if (host_) host_->setBubbleColor(color);
}

void PopoverController::setPassthroughViews(std::vector<std::weak_ptr<View>> views) {
  passthrough_ = std::move(views);
  if (host_) host_->setPassthroughViews(passthrough_);
}

void PopoverController::setPopoverLayoutMargins(const EdgeInsets& margins) {
  layoutMargins_ = margins;
  if (host_) host_->place(anchor_, arrows_, popoverContentSize(), layoutMargins_);
}

void PopoverController::setContentViewControllerAnimated(std::shared_ptr<ViewController> content,
                                                         bool animated) {
  if (content == content_) return;
  // content_ is overwritten next, but the old controller must still get its disappearance
  // callbacks, so it is held here.
  auto old = content_;
  content_ = std::move(content);
  if (!host_) return;
  if (old) old->beginAppearanceTransitionAnimated(false, animated);
  if (content_) {
    host_->setContentView(content_->view());
    content_->beginAppearanceTransitionAnimated(true, animated);
  }
  if (old) {
    // The host takes the old view out itself when it is given a new one. This covers null content,
    // where the host is not called.
    if (old->isViewLoaded() && old->view()->superview()) old->view()->removeFromSuperview();
    old->endAppearanceTransition();
  }
  if (content_) content_->endAppearanceTransition();
}

void PopoverController::present(const Rect& anchorInWindow, unsigned arrows) {
  if (!isPad()) {
    base::logError("ui") << "popover controllers exist only on tablets";
    return;
  }
  Window* window = Application::sharedApplication().keyWindow();
  if (!window || !content_) {
    base::logError("ui") << "a popover needs a key window and content";
    return;
  }
  anchor_ = anchorInWindow;
  arrows_ = arrows;
  // Presenting again while visible reuses the host and moves the bubble, without a second list
  // entry or another round of appearance callbacks.
  const bool wasVisible = host_ != nullptr;
  if (!host_) {
    host_ = std::make_shared<PopoverHost>(window->bounds());
    // The controller owns the host and the host owns this handler, so a strong pointer in the
    // capture would form a cycle and neither would be freed.
    std::weak_ptr<PopoverController> weak = self<PopoverController>();
    host_->setOutsideTapHandler([weak] {
      if (auto p = weak.lock()) p->userTappedOutside();
    });
    host_->setBubbleColor(backgroundColor_);
    host_->setPassthroughViews(passthrough_);
    window->addSubview(host_);
    if (auto me = self<PopoverController>()) shownPopovers().push_back(me);
  }
  host_->setContentView(content_->view());
  host_->place(anchor_, arrows_, popoverContentSize(), layoutMargins_);
  if (!wasVisible) {
    content_->beginAppearanceTransitionAnimated(true, true);
    content_->endAppearanceTransition();
  }
  window->layoutIfNeeded();
}

void PopoverController::presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
    const Rect& rect, View& view, unsigned arrows, bool animated) {
  (void)animated;
  if (!view.window()) {
    base::logError("ui") << "a popover's anchor view must be in a window";
    return;
  }
  // A null target view stands for the window, which is the coordinate space present expects.
  present(view.convertRectToView(rect, nullptr), arrows);
}

void PopoverController::presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(
    const BarButtonItem& item, unsigned arrows, bool animated) {
  (void)animated;
  auto v = item.displayView();
  if (!v || !v->window()) {
    base::logError("ui") << "a popover's bar button item must be shown on a bar";
    return;
  }
  present(v->convertRectToView(v->bounds(), nullptr), arrows);
}

void PopoverController::removeHost() {
  if (!host_) return;
  // The list may hold the last reference to this popover, and the erase at the end drops it; this
  // copy keeps the object alive until the method returns.
  auto keep = self<PopoverController>();
  if (content_) content_->beginAppearanceTransitionAnimated(false, true);
  host_->removeFromSuperview();
  if (content_ && content_->isViewLoaded() && content_->view()->superview()) {
    content_->view()->removeFromSuperview();
  }
  // The host is cleared before the closing callback, so code run from there sees the popover as
  // not visible, and a further dismissal returns at once.
  host_.reset();
  if (content_) content_->endAppearanceTransition();
  std::erase_if(shownPopovers(), [this](const auto& p) { return p.get() == this; });
}

void PopoverController::dismissPopoverAnimated(bool animated) {
  (void)animated;
  removeHost();
}

void PopoverController::userTappedOutside() {
  // The delegate may let go of the popover while answering, and members are still used after that.
  auto keep = self<PopoverController>();
  if (!host_) return;
  auto d = delegate_.lock();
  if (d && !d->popoverControllerShouldDismissPopover(*this)) return;
  removeHost();
  // The locked delegate is held across the removal, so the one that was asked is also the one
  // told. dismissPopoverAnimated skips both calls.
  if (d) d->popoverControllerDidDismissPopover(*this);
}

}  // namespace ui
