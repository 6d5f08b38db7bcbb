#pragma once

#include "platform/ui/Types.h"

// The red of the bars, and the ink of what is written on it (titles and the
// texts of its buttons): a dark red with a contrast of 4.8:1 on the bar, so
// that they read (WCAG AA asks for 4.5:1 of text; white reads at 3.6:1). The
// blue of the buttons on the light bars (above the keyboard, a popover's
// navigation bar): the kit's blue (0, 122, 255) reads at 3.7:1 on that bar's
// grey, this one at 5:1. Where those buttons are red (a guide's note editor,
// the tablet's photo library), a darker red than the bars': theirs reads at
// 3.3-3.6:1 on the light grey, this one at 5.4:1.
struct ORVBarColors {
  static ui::Color barRed() { return ui::Color::rgb255(247, 70, 61); }
  static ui::Color inkOnRedBar() { return ui::Color::rgb255(64, 0, 6); }
  static ui::Color inkOnLightBar() { return ui::Color::rgb255(0, 102, 214); }
  static ui::Color redInkOnLightBar() { return ui::Color::rgb255(196, 38, 30); }
};
