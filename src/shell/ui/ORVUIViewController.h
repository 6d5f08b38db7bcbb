#pragma once

#include <string>

#include "menu/ORVScreenAppearanceTracking.h"
#include "platform/ui/ViewController.h"

// Base of the plain screens. After the platform's did-appear and
// did-disappear handling it sends the screen-appearance events of its
// tracking name (see ORVScreenAppearanceTracking). A subclass that overrides
// viewDidAppear or viewDidDisappear calls this class's version, or it is not
// tracked. Main thread only.
class ORVUIViewController : public ui::ViewController, public ORVScreenAppearanceTracking {
 public:
  explicit ORVUIViewController(std::string nibName = {});
  ~ORVUIViewController() override;

  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
};
