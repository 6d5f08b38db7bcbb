#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Types.h"

namespace ui {

class View;
class Window;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// One finger on the screen during a touch sequence. The window owns it;
// responders and gesture recognisers see it only during a delivery.
struct Touch {
  Point locationInWindow;
  Point previousLocationInWindow;
  double timestamp = 0;
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
  // The view the sequence started on (the hit-test result).
  std::shared_ptr<View> view;
  Window* window = nullptr;

  // The location in the coordinates of `inView` (null: the window's).
  Point locationInView(const View* inView) const;
  Point previousLocationInView(const View* inView) const;
};

using Touches = std::vector<const Touch*>;

}  // namespace ui
