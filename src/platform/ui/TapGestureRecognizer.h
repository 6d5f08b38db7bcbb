#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A discrete tap: `numberOfTapsRequired` taps of `numberOfTouchesRequired`
// fingers, each finger moving less than 10 points. A tap sequence of the
// wrong number of fingers, or a touch that moves too far, fails it.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int n) { tapsRequired_ = n < 1 ? 1 : n; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

  bool expectsMoreTouches() const override;
  void touchesBegan(const Touches& touches) override;
  void touchesMoved(const Touches& touches) override;
  void touchesEnded(const Touches& touches) override;
  void touchesCancelled(const Touches& touches) override;
  void reset() override;

 private:
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int tapsSoFar_ = 0;
  std::size_t maxTouches_ = 0;
  std::vector<Point> starts_;
};

}  // namespace ui
