#pragma once

#include <memory>

#include "mapview/screen/ORVMapViewController.h"
#include "platform/ui/Toolbar.h"

// The tablet's root screen: the map screen with a "My Maps" button as the
// first item of its top toolbar, which opens the list of installed maps in a
// popover (by itself when no map is installed, except in a guide edition).
// When its view first loads, before the screen has ever appeared, it makes
// the stored active map the pool's and opens it at its last position. Make
// it with create<ORVMapViewControllerWithMapChooser>(). Main thread only.
class ORVMapViewControllerWithMapChooser : public ORVMapViewController, public ui::ToolbarDelegate {
 public:
  static constexpr const char* kMyMapsSelector = "tappedMyMapsButton:";

  // Back to a process in which no such screen has appeared.
  static void resetAppearedForTesting();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  // The toolbar is attached to the top of the screen.
  ui::BarPosition positionForBar(ui::View& bar) override;
  void tappedMyMapsButton(ui::Object* sender);
  void dismissPopover();
};
