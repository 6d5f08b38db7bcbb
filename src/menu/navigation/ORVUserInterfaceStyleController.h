#pragma once

#include "platform/ui/Types.h"

// The application-wide look of bars and controls, set once at start-up
// before any screen is built, one look for the phone and one for the
// tablet, and the light status bar. Screens that colour their own bars (the
// article viewer, the side menu) override it for those bars. Main thread.
class ORVUserInterfaceStyleController {
 public:
  ORVUserInterfaceStyleController() = delete;

  // The light status bar, then the phone's look (also where the device
  // cannot tell its idiom) or the tablet's.
  static void setAppStyle();
  // Red navigation bars with white buttons and a dark red title, light
  // toolbars with blue buttons.
  static void setAppStyleIPhone();
  // Red toolbars with white buttons, the kit's own navigation bars with
  // black titles; blue buttons in popovers and presented screens.
  static void setAppStyleIPad();
  static void setStatusBarStyle();

  // The phone's toolbar colour: 248/248/248, see-through (alpha 0.65) from
  // system version 7.0.3 on a device that is not of an older type.
  static ui::Color toolBarColor();
  // RGB 0/122/255.
  static ui::Color toolBarTintColor();
  static ui::BarStyle navigationBarStyle() { return ui::BarStyle::Default; }
  static ui::BarStyle toolbarStyle() { return ui::BarStyle::Default; }
};
