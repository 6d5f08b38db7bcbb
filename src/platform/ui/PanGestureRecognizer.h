#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A continuous drag: it begins once the fingers have moved 10 points from
// where they went down, changes with every move and ends when they lift.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  int minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(int n) { minTouches_ = n; }
  int maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(int n) { maxTouches_ = n; }

  // The movement since the gesture started (or since the last
  // setTranslationInView), in the coordinates of `view`.
  Point translationInView(const View* view) const;
  void setTranslationInView(const Point& translation, const View* view);
  // Points per second in the coordinates of `view`, from the last move.
  Point velocityInView(const View* view) const;

  bool isContinuous() const override { return true; }
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;
  void reset() override;

 private:
  static Point centroid(const Touches& touches);

  int minTouches_ = 1;
  int maxTouches_ = 1000;
  Point start_;     // window coordinates
  Point current_;   // window coordinates
  Point velocity_;  // window points per second
  double lastTime_ = 0;
};

}  // namespace ui
