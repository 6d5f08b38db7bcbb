/*
 * Follows the average position of the touches in window coordinates and derives gesture states,
 * translation and velocity from it. touchesBegan sets the starting point, touchesMoved updates the
 * current point and speed, and the recognizer begins once the two points are far enough apart.
 * Values are stored for the window and converted to a view's coordinates only when a caller asks.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/View.h"

namespace ui {

namespace {
constexpr double kPanThreshold = 10;
}  // namespace

Point PanGestureRecognizer::centroid(const Touches& touches) {
  Point c;
  // An empty set returns here because the average below divides by the number of touches.
  if (touches.empty()) return c;
  for (const Touch* t : touches) c.x += t->locationInWindow.x, c.y += t->locationInWindow.y;
  c.x /= static_cast<double>(touches.size());
  c.y /= static_cast<double>(touches.size());
  return c;
}

Point PanGestureRecognizer::translationInView(const View* view) const {
  if (!view) return {current_.x - start_.x, current_.y - start_.y};
  // Both ends are converted before subtracting, so the view's own offset in the window cancels out
  // and only the movement is left.
  const Point a = view->convertPointFromView(start_, nullptr);
  const Point b = view->convertPointFromView(current_, nullptr);
  return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::setTranslationInView(const Point& translation, const View* view) {
  Point t = translation;
  if (view) {
    const Point o = view->convertPointToView({0, 0}, nullptr);
    const Point p = view->convertPointToView(translation, nullptr);
    t = {p.x - o.x, p.y - o.y};
  }
  // The translation is not stored; the start is moved so that current less start gives the wanted
  // value. With the current x at 50 and a translation of 0, the start becomes 50, and a move to 58
  // then reads as 8.
  start_ = {current_.x - t.x, current_.y - t.y};
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
  if (!view) return velocity_;
  // A velocity is a direction, not a place, so the converted origin is subtracted to take the
  // view's offset out again.
  const Point o = view->convertPointFromView({0, 0}, nullptr);
  const Point p = view->convertPointFromView(velocity_, nullptr);
  return {p.x - o.x, p.y - o.y};
}

void PanGestureRecognizer::touchesBegan(const Touches& touches) {
  GestureRecognizer::touchesBegan(touches);
  if (state() != GestureRecognizerState::Possible) return;
  if (static_cast<int>(touches.size()) > maxTouches_) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  start_ = current_ = centroid(touches);
  velocity_ = {};
  lastTime_ = touches.empty() ? 0 : touches.front()->timestamp;
}

void PanGestureRecognizer::touchesMoved(const Touches& touches) {
  GestureRecognizer::touchesMoved(touches);
  const Point c = centroid(touches);
  const double t = touches.empty() ? lastTime_ : touches.front()->timestamp;
  const double dt = t - lastTime_;
  // This must run before current_ is overwritten, since it needs the previous point. A move of 6
  // points in 0.02 seconds gives 300 points per second; when no time has passed, the old velocity
  // stays and nothing is divided by zero.
  if (dt > 0) velocity_ = {(c.x - current_.x) / dt, (c.y - current_.y) / dt};
  lastTime_ = t;
  current_ = c;
  if (state() == GestureRecognizerState::Possible) {
    // The distance is measured in a straight line, so 6 points across and 8 down make 10 and are
    // enough. The start is not moved here, so the first translation reported already includes
    // those 10 points.
    if (static_cast<int>(touches.size()) >= minTouches_ &&
        std::hypot(c.x - start_.x, c.y - start_.y) >= kPanThreshold) {
      setState(GestureRecognizerState::Began);
    }
  } else if (state() == GestureRecognizerState::Began ||
             state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const Touches& touches) {
  GestureRecognizer::touchesEnded(touches);
  if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Ended);
  } else if (state() == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

void PanGestureRecognizer::touchesCancelled(const Touches& touches) {
  GestureRecognizer::touchesCancelled(touches);
}

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  start_ = current_ = velocity_ = {};
}

}  // namespace ui
