#pragma once

#include <memory>
#include <vector>

#include "shell/ui/ORVUINavigationController.h"

namespace ui {
class View;
}

// The phone's navigation stack of the map screen, with three optional views
// laid over its toolbar. Nothing creates the overlays yet; the operations on
// them stay because the map screen, the location button and the web browser
// call them, and they do nothing while the slots are empty. Main thread only.
class ORVNavigationControllerWithSpecialToolbar : public ORVUINavigationController {
 public:
  using ORVUINavigationController::ORVUINavigationController;
  ~ORVNavigationControllerWithSpecialToolbar() override;

  const std::shared_ptr<ui::View>& toolbarNearbyOverlayView() const {
    return toolbarNearbyOverlayView_;
  }
  void setToolbarNearbyOverlayView(std::shared_ptr<ui::View> view) {
    toolbarNearbyOverlayView_ = std::move(view);
  }
  const std::shared_ptr<ui::View>& toolbarLocationOverlayView() const {
    return toolbarLocationOverlayView_;
  }
  void setToolbarLocationOverlayView(std::shared_ptr<ui::View> view) {
    toolbarLocationOverlayView_ = std::move(view);
  }
  const std::shared_ptr<ui::View>& toolbarUserActionOverlay() const {
    return toolbarUserActionOverlay_;
  }
  void setToolbarUserActionOverlay(std::shared_ptr<ui::View> view) {
    toolbarUserActionOverlay_ = std::move(view);
  }

  // The three pops run handlePop() first, then the platform's pop, and
  // return what it popped.
  std::shared_ptr<ui::ViewController> popViewControllerAnimated(bool animated) override;
  std::vector<std::shared_ptr<ui::ViewController>> popToViewControllerAnimated(
      const ui::ViewController* controller, bool animated) override;
  std::vector<std::shared_ptr<ui::ViewController>> popToRootViewControllerAnimated(
      bool animated) override;

  // When a pop starts on the map screen (the visible screen is an
  // ORVMapScreen): removes the nearby and location overlays from their
  // superviews and drops them. Otherwise nothing.
  void handlePop();
  // Hides or shows the nearby and user-action overlays.
  void hideToolbarOverlay(bool hidden);
  // Shows or hides the location overlay (the program hides it only).
  void showToolbarLocationBlueOverlay(bool show);

 private:
  std::shared_ptr<ui::View> toolbarNearbyOverlayView_;
  std::shared_ptr<ui::View> toolbarLocationOverlayView_;
  std::shared_ptr<ui::View> toolbarUserActionOverlay_;
};
