/*
 * Keeps overlay views on the toolbar in step with the navigation stack. The three pop methods run
 * handlePop() before the base pops, and it discards two of the overlays when the map screen is the
 * one being left. The hide and show methods only toggle visibility, and do nothing for an overlay
 * that is not set.
 */
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

#include "platform/ui/View.h"
#include "shell/ui/ORVMapScreen.h"

ORVNavigationControllerWithSpecialToolbar::~ORVNavigationControllerWithSpecialToolbar() = default;

std::shared_ptr<ui::ViewController>
ORVNavigationControllerWithSpecialToolbar::popViewControllerAnimated(bool animated) {
  handlePop();
  return ORVUINavigationController::popViewControllerAnimated(animated);
}

std::vector<std::shared_ptr<ui::ViewController>>
ORVNavigationControllerWithSpecialToolbar::popToViewControllerAnimated(
    const ui::ViewController* controller, bool animated) {
  handlePop();
  return ORVUINavigationController::popToViewControllerAnimated(controller, animated);
}

std::vector<std::shared_ptr<ui::ViewController>>
ORVNavigationControllerWithSpecialToolbar::popToRootViewControllerAnimated(bool animated) {
  handlePop();
  return ORVUINavigationController::popToRootViewControllerAnimated(animated);
}

void ORVNavigationControllerWithSpecialToolbar::handlePop() {
  // Must be read before the base pops, since afterwards another screen may be visible. With no
  // visible screen the cast gives null and nothing is removed.
  const auto visible = visibleViewController();
  if (!dynamic_cast<ORVMapScreen*>(visible.get())) return;
  // Goes through the members' addresses so that reset() clears the members themselves, not copies.
  // The user action overlay is left in place.
  for (auto* overlay : {&toolbarNearbyOverlayView_, &toolbarLocationOverlayView_}) {
    if (*overlay) (*overlay)->removeFromSuperview();
    overlay->reset();
  }
}

void ORVNavigationControllerWithSpecialToolbar::hideToolbarOverlay(bool hidden) {
  if (toolbarNearbyOverlayView_) toolbarNearbyOverlayView_->setHidden(hidden);
  if (toolbarUserActionOverlay_) toolbarUserActionOverlay_->setHidden(hidden);
}

void ORVNavigationControllerWithSpecialToolbar::showToolbarLocationBlueOverlay(bool show) {
  if (toolbarLocationOverlayView_) toolbarLocationOverlayView_->setHidden(!show);
}
