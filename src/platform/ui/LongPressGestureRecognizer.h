#pragma once

#include <string>

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A continuous press: it begins when the fingers have stayed down for
// `minimumPressDuration` seconds (timed on the main run loop) without moving
// more than `allowableMovement` points, changes as they move and ends when
// they lift. Lifting or moving too far before the time fails it.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  explicit LongPressGestureRecognizer(Action action = {});
  ~LongPressGestureRecognizer() override;

  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

  bool isContinuous() const override { return true; }
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;
  void reset() override;

 private:
  void pressHeld();

  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
  int touchesRequired_ = 1;
  std::vector<Point> starts_;
  std::string timerKey_;
  bool timing_ = false;
};

}  // namespace ui
