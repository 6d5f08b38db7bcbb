/*
 * Counts finger lifts as taps while the state stays Possible, and sets the recognized state once
 * enough have come. Each touch start records positions for the movement check, and the tap count
 * lives on between touches until reset().
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr double kTapSlop = 10;
}  // namespace

// With two taps required this is true after the first lift, and false before it or once the state
// has left Possible.
bool TapGestureRecognizer::expectsMoreTouches() const {
  return state() == GestureRecognizerState::Possible && tapsSoFar_ > 0 &&
         tapsSoFar_ < tapsRequired_;
}

void TapGestureRecognizer::touchesBegan(const Touches& touches) {
  GestureRecognizer::touchesBegan(touches);
  if (state() != GestureRecognizerState::Possible) return;
  starts_.clear();
  for (const Touch* t : touches) starts_.push_back(t->locationInWindow);
  maxTouches_ = std::max(maxTouches_, touches.size());
  if (static_cast<int>(touches.size()) > touchesRequired_) setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesMoved(const Touches& touches) {
  GestureRecognizer::touchesMoved(touches);
  if (state() != GestureRecognizerState::Possible) return;
  for (std::size_t i = 0; i < touches.size() && i < starts_.size(); ++i) {
    const Point p = touches[i]->locationInWindow;
    // The limit itself still passes: a move of (6, 8) is exactly 10 points, while (8, 8) is about
    // 11.3 and fails.
    if (std::hypot(p.x - starts_[i].x, p.y - starts_[i].y) > kTapSlop) {
      setState(GestureRecognizerState::Failed);
      return;
    }
  }
}

void TapGestureRecognizer::touchesEnded(const Touches& touches) {
  GestureRecognizer::touchesEnded(touches);
  if (state() != GestureRecognizerState::Possible || isWaitingForFailure()) return;
  // Too many fingers already failed at the start of the touch; this catches too few, such as one
  // where two are required.
  if (static_cast<int>(maxTouches_) != touchesRequired_) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  // The next tap must count its own fingers, while tapsSoFar_ carries on.
  maxTouches_ = 0;
  if (++tapsSoFar_ >= tapsRequired_) setState(kGestureRecognizerStateRecognized);
}

void TapGestureRecognizer::touchesCancelled(const Touches& touches) {
  GestureRecognizer::touchesCancelled(touches);
}

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  tapsSoFar_ = 0;
  maxTouches_ = 0;
  starts_.clear();
}

}  // namespace ui
