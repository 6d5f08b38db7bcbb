#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A continuous two-finger pinch: it begins once the distance between the
// fingers has changed by 8 points; `scale` is the distance now over the
// distance when they went down.
class PinchGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }
  // Scale change per second at the last move.
  double velocity() const { return velocity_; }

  bool isContinuous() const override { return true; }
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;
  void reset() override;

 private:
  double startDistance_ = 0;
  double scale_ = 1;
  double velocity_ = 0;
  double lastTime_ = 0;
  bool twoDown_ = false;
};

}  // namespace ui
