#pragma once

#include "platform/ui/Types.h"

// The red of the bars, and the colour of a title drawn on it: a dark red with
// a contrast of 4.8:1 on the bar, so that the title reads (WCAG AA asks for
// 4.5:1).
struct ORVBarColors {
  static ui::Color barRed() { return ui::Color::rgb255(247, 70, 61); }
  static ui::Color titleOnRedBar() { return ui::Color::rgb255(64, 0, 6); }
};
