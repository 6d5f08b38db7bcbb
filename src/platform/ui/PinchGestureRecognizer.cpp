/*
 * Compares the distance between the first two touches with their distance at the start to get a
 * scale. touchesBegan records the starting distance, and touchesMoved does nothing unless two
 * touches were down then and are still there. Later states follow the same course as other
 * continuous gestures: began, changed, ended, or failed if the touches lift too early.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include <cmath>

namespace ui {

namespace {

constexpr double kPinchThreshold = 8;

double spread(const Touches& touches) {
  // Zero stands for no usable distance; touchesMoved rejects a starting distance of 0 before
  // dividing by it.
  if (touches.size() < 2) return 0;
  const Point a = touches[0]->locationInWindow;
  const Point b = touches[1]->locationInWindow;
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

void PinchGestureRecognizer::touchesBegan(const Touches& touches) {
  GestureRecognizer::touchesBegan(touches);
  if (state() != GestureRecognizerState::Possible) return;
  twoDown_ = touches.size() >= 2;
  startDistance_ = spread(touches);
  scale_ = 1;
  velocity_ = 0;
  lastTime_ = touches.empty() ? 0 : touches.front()->timestamp;
}

void PinchGestureRecognizer::touchesMoved(const Touches& touches) {
  GestureRecognizer::touchesMoved(touches);
  if (!twoDown_ || startDistance_ <= 0 || touches.size() < 2) return;
  const double d = spread(touches);
  const double newScale = d / startDistance_;
  const double t = touches.front()->timestamp;
  if (t > lastTime_) velocity_ = (newScale - scale_) / (t - lastTime_);
  lastTime_ = t;
  if (state() == GestureRecognizerState::Possible) {
    // Starting 100 points apart, the pinch begins at 108 with a scale of 1.08 or at 92 with 0.92.
    // Until then scale_ is left alone.
    if (std::fabs(d - startDistance_) >= kPinchThreshold) {
      scale_ = newScale;
      setState(GestureRecognizerState::Began);
    }
  } else if (state() == GestureRecognizerState::Began ||
             state() == GestureRecognizerState::Changed) {
    scale_ = newScale;
    setState(GestureRecognizerState::Changed);
  }
}

void PinchGestureRecognizer::touchesEnded(const Touches& touches) {
  GestureRecognizer::touchesEnded(touches);
  if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Ended);
  } else if (state() == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

void PinchGestureRecognizer::touchesCancelled(const Touches& touches) {
  GestureRecognizer::touchesCancelled(touches);
}

void PinchGestureRecognizer::reset() {
  GestureRecognizer::reset();
  startDistance_ = 0;
  scale_ = 1;
  velocity_ = 0;
  twoDown_ = false;
}

}  // namespace ui
