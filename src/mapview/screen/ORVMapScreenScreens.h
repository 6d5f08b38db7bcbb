#pragma once

#include <memory>

class ORVMapViewPresentationDelegate;
namespace ui {
class ViewController;
}

// Makes the screens that the map screen opens from its toolbar; the
// subsystems that own those screens install their operations. An operation
// answers the screen (or its navigation stack) built as asked, or null while
// that screen is not built, which the map screen logs and does not present.
// Main thread.
class ORVMapScreenScreens {
 public:
  virtual ~ORVMapScreenScreens() = default;
  // The list of installed maps ("My Maps"), handing the map back through
  // `delegate`.
  virtual std::shared_ptr<ui::ViewController> myMapsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate> delegate) = 0;
};
