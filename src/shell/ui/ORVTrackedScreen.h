#pragma once

#include <utility>

#include "shell/ui/ORVScreenAppearanceTracking.h"

// A platform screen class with screen-appearance tracking: after the
// platform's did-appear and did-disappear handling it sends the events of its
// tracking name (see ORVScreenAppearanceTracking). The tracking bases
// ORVUIViewController, ORVUITableViewController and
// ORVUICollectionViewController are made with it. A subclass that overrides
// viewDidAppear or viewDidDisappear calls the base's version, or it is not
// tracked. Main thread only.
template <class PlatformScreen>
class ORVTrackedScreen : public PlatformScreen, public ORVScreenAppearanceTracking {
 public:
  template <class... Args>
  explicit ORVTrackedScreen(Args&&... args) : PlatformScreen(std::forward<Args>(args)...) {}

  void viewDidAppear(bool animated) override {
    PlatformScreen::viewDidAppear(animated);
    orv_trackViewDidAppearEvent();
  }
  void viewDidDisappear(bool animated) override {
    PlatformScreen::viewDidDisappear(animated);
    orv_trackViewDidDisAppearEvent();
  }
};
