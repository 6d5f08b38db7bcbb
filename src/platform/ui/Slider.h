#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace ui {

// A value between a minimum and a maximum, chosen by dragging the thumb.
// Dragging sends value-changed events (at every move when continuous, else
// at the end); setValue from code sends nothing.
class Slider : public Control {
 public:
  Slider();
  explicit Slider(const Rect& frame);
  ~Slider() override;

  double value() const { return value_; }
  void setValue(double value) { setValueAnimated(value, false); }
  void setValueAnimated(double value, bool animated);
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double v);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double v);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool on) { continuous_ = on; }
  std::optional<Color> minimumTrackTintColor() const { return minTint_; }
  void setMinimumTrackTintColor(std::optional<Color> c) { minTint_ = c, setNeedsDisplay(); }

  // The value at an x position (this control's coordinates).
  double valueForX(double x) const;
  double xForValue(double value) const;

  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

 protected:
  bool beginTrackingWithTouch(const Touch& touch) override;
  bool continueTrackingWithTouch(const Touch& touch) override;
  void endTrackingWithTouch(const Touch& touch) override;

 private:
  double value_ = 0;
  double minimum_ = 0;
  double maximum_ = 1;
  bool continuous_ = true;
  bool moved_ = false;
  std::optional<Color> minTint_;
};

}  // namespace ui
