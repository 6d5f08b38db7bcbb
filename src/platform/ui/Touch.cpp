/*
 * Turns a touch's stored window points into a view's coordinates at each call, so the result
 * follows the view's present geometry.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

Point Touch::locationInView(const View* inView) const {
  return inView ? inView->convertPointFromView(locationInWindow, nullptr) : locationInWindow;
}

Point Touch::previousLocationInView(const View* inView) const {
  return inView ? inView->convertPointFromView(previousLocationInWindow, nullptr)
                : previousLocationInWindow;
}

}  // namespace ui
