#pragma once

#include <memory>

#include "platform/ui/NavigationController.h"

namespace ui {
class BarButtonItem;
}

// A screen that keeps its state when its navigation stack is told to.
class ORVStatePersisting {
 public:
  virtual ~ORVStatePersisting() = default;
  virtual void persistState() = 0;
};

// A navigation stack that can give the screens it covers one common back
// button, and that can go back to a chosen screen in one step: the next pop
// (the back button's too) returns to popBackViewController instead of one
// level. Main thread only.
class ORVFlipModeNavigationController : public ui::NavigationController {
 public:
  using ui::NavigationController::NavigationController;
  ~ORVFlipModeNavigationController() override;

  // The screen the next pop returns to; null when none is set.
  std::shared_ptr<ui::ViewController> popBackViewController() const {
    return popBackViewController_.lock();
  }
  void setPopBackViewController(const std::shared_ptr<ui::ViewController>& controller) {
    popBackViewController_ = controller;
  }
  // The back button that the covered screen shows; null for the usual one.
  const std::shared_ptr<ui::BarButtonItem>& genericBackButton() const { return genericBackButton_; }
  void setGenericBackButton(std::shared_ptr<ui::BarButtonItem> item) {
    genericBackButton_ = std::move(item);
  }

  // With a generic back button the screen on top gets it as its back item,
  // then the push.
  void pushViewControllerAnimated(const std::shared_ptr<ui::ViewController>& controller,
                                  bool animated) override;
  // The stack no longer hides the bottom bar of what it is pushed on. With a
  // pop-back screen: back to it, both settings cleared, and null; otherwise
  // the usual pop and the popped screen.
  std::shared_ptr<ui::ViewController> popViewControllerAnimated(bool animated) override;
  // Asks the root screen to keep its state when it can.
  void persistState();

 private:
  std::weak_ptr<ui::ViewController> popBackViewController_;
  std::shared_ptr<ui::BarButtonItem> genericBackButton_;
};
