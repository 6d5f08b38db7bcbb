#pragma once

#include "platform/ui/Types.h"

// The red of the bars, and the colour of a title drawn on it: a dark red with
// a contrast of 4.8:1 on the bar, so that the title reads (WCAG AA asks for
// 4.5:1). The blue of the buttons on the light bar above the keyboard: the
// kit's blue (0, 122, 255) reads at 3.7:1 on that bar's grey, this one at
// 5:1.
struct ORVBarColors {
  static ui::Color barRed() { return ui::Color::rgb255(247, 70, 61); }
  static ui::Color titleOnRedBar() { return ui::Color::rgb255(64, 0, 6); }
  static ui::Color inkOnLightBar() { return ui::Color::rgb255(0, 102, 214); }
};
