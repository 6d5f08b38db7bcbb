/*
 * Adds a shared back button to the usual push and a one-time jump to the usual pop. Both settings
 * wait in members until a push or pop reads them, while persistState() just passes the request to
 * the root screen if that supports it.
 */
#include "menu/navigation/ORVFlipModeNavigationController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

ORVFlipModeNavigationController::~ORVFlipModeNavigationController() = default;

void ORVFlipModeNavigationController::pushViewControllerAnimated(
    const std::shared_ptr<ui::ViewController>& controller, bool animated) {
  if (genericBackButton_) {
    if (const auto top = topViewController()) {
      top->navigationItem()->setBackBarButtonItem(genericBackButton_);
    }
  }
  ui::NavigationController::pushViewControllerAnimated(controller, animated);
}

std::shared_ptr<ui::ViewController> ORVFlipModeNavigationController::popViewControllerAnimated(
    bool animated) {
  setHidesBottomBarWhenPushed(false);
  // The locked pointer keeps the target alive during the jump. Clearing the member afterwards
  // makes the jump a one-time one: the next pop goes back a single level.
  if (const auto target = popBackViewController_.lock()) {
    popToViewControllerAnimated(target.get(), animated);
    popBackViewController_.reset();
    genericBackButton_.reset();
    return nullptr;
  }
  popBackViewController_.reset();
  return ui::NavigationController::popViewControllerAnimated(animated);
}

void ORVFlipModeNavigationController::persistState() {
  const auto stack = viewControllers();
  if (stack.empty()) return;
  if (auto* persisting = dynamic_cast<ORVStatePersisting*>(stack.front().get())) {
    persisting->persistState();
  }
}
