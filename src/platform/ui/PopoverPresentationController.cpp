/*
 * Puts a presented view controller's view in a popover layer over the key window. show finds the
 * anchor, lets the delegate prepare, then builds and fills the host; hide takes it down again. A
 * tap outside asks the delegate first and then dismisses through the presenting controller if
 * there is one. host_ is set by show and cleared by hide, and marks whether a popover is up.
 */
#include "platform/ui/PopoverPresentationController.h"

#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/PopoverHost.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

PopoverPresentationController::PopoverPresentationController(ViewController& presented)
    : presented_(presented) {}

PopoverPresentationController::~PopoverPresentationController() {
  // The window also holds the layer as a subview, so dropping host_ alone would leave it on
  // screen.
  if (host_) host_->removeFromSuperview();
}

ViewController* PopoverPresentationController::presentingViewController() const {
  return presented_.presentingViewController();
}

unsigned PopoverPresentationController::arrowDirection() const {
  return host_ ? host_->arrowDirection() : 0;
}

// Returns false, with the reason logged, if there is no key window or usable anchor. These checks
// come before the delegate is called and the host is made, so a failure changes nothing.
bool PopoverPresentationController::show() {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    base::logError("ui") << "a popover needs a key window";
    return false;
  }
  Rect anchor;
  // A live bar button item takes precedence over the source view, even if both are set; if it is
  // not on a bar, the source view is not tried.
  if (auto item = barButtonItem_.lock()) {
    auto v = item->displayView();
    if (!v || !v->window()) {
      base::logError("ui") << "a popover's bar button item must be shown on a bar";
      return false;
    }
    anchor = v->convertRectToView(v->bounds(), nullptr);
  } else if (auto source = sourceView_.lock()) {
    if (!source->window()) {
      base::logError("ui") << "a popover's source view must be in a window";
      return false;
    }
    anchor = source->convertRectToView(sourceRect_, nullptr);
  } else {
    base::logError("ui") << "a popover presentation needs a bar button item or a source view";
    return false;
  }
  // The delegate runs before the colour, pass-through views, permitted arrows and content size are
  // read, so changes it makes to them count. The anchor has already been worked out by then.
  if (auto d = delegate_.lock()) d->prepareForPopoverPresentation(*this);
  host_ = std::make_shared<PopoverHost>(window->bounds());
  // The handler is stored in a host this object owns, so it holds only a weak pointer to avoid a
  // cycle.
  std::weak_ptr<PopoverPresentationController> weak = self<PopoverPresentationController>();
  host_->setOutsideTapHandler([weak] {
    if (auto p = weak.lock()) p->userTappedOutside();
  });
  host_->setBubbleColor(backgroundColor_);
  host_->setPassthroughViews(passthrough_);
  host_->setContentView(presented_.view());
  Size size = presented_.preferredContentSize();
  if (size.width <= 0 || size.height <= 0) size = {320, 600};
  host_->place(anchor, permitted_, size, PopoverHost::kDefaultMargins);
  window->addSubview(host_);
  return true;
}

void PopoverPresentationController::hide() {
  if (!host_) return;
  host_->removeFromSuperview();
  if (presented_.isViewLoaded() && presented_.view()->superview()) {
    presented_.view()->removeFromSuperview();
  }
  host_.reset();
}

void PopoverPresentationController::userTappedOutside() {
  auto keep = self<PopoverPresentationController>();
  // Dismissing may release both this object and the presented controller, which is held only by
  // reference, yet both are used until the end.
  auto keepPresented = presented_.self<ViewController>();
  if (!host_) return;
  auto d = delegate_.lock();
  if (d && !d->popoverPresentationControllerShouldDismissPopover(*this)) return;
  // With a presenter, the dismissal goes through it instead of taking the layer down directly;
  // hide is called here only when there is none.
  if (auto* presenter = presented_.presentingViewController()) {
    presenter->dismissViewControllerAnimatedCompletion(true);
  } else {
    hide();
  }
  if (d) d->popoverPresentationControllerDidDismissPopover(*this);
}

}  // namespace ui
