#pragma once

#include <memory>

namespace ui {
class Toolbar;
}

// What the shared interface helpers need of the map screen
// (ORVMapViewController implements it): its toolbar and the flag that keeps
// its popover open while a screen in the popover loads. A navigation stack
// whose visible screen is an ORVMapScreen is on the map screen. Main thread.
class ORVMapScreen {
 public:
  virtual ~ORVMapScreen() = default;
  // The toolbar of the tablet layout, or null.
  virtual std::shared_ptr<ui::Toolbar> toolbar() const = 0;
  virtual bool ignorePopoverDismissal() const = 0;
  // While set, a tap outside the map screen's popover does not close it.
  virtual void setIgnorePopoverDismissal(bool ignore) = 0;
};
