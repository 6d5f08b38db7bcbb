#pragma once

#include <memory>

class ORVMapViewPresentationDelegate;
namespace ui {
class ViewController;
}

// Makes the screens that other modules open whole: the notification list in
// its navigation controller. Main thread.
class ORVUIViewControllerFactory {
 public:
  ORVUIViewControllerFactory() = delete;

  // The notification list, its activity indicator on when asked, presented
  // by `delegate`, in the program's navigation controller with the toolbar
  // hidden.
  static std::shared_ptr<ui::ViewController> notifcationNavControllerShowActivityIndicatorView(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate, bool showActivityIndicatorView);
};
