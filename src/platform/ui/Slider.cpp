/*
 * Maps a horizontal touch position to a value in a range and draws the track and thumb. valueForX
 * and xForValue are inverses within the range, so the thumb is drawn where a touch would give the
 * same value. The tracking methods write the value and send events, while the setters clamp and
 * redraw without sending.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"

namespace ui {

namespace {
// The thumb's diameter. Half of it is kept free at either end of the track, so the thumb's centre
// runs from 14 to width - 14.
constexpr double kThumb = 28;
}  // namespace

Slider::Slider() : Slider(Rect(0, 0, 200, 31)) {}

Slider::Slider(const Rect& frame) : Control(frame) {
  setOpaque(false);
}

Slider::~Slider() = default;

void Slider::setValueAnimated(double value, bool animated) {
  (void)animated;
  // std::clamp requires an upper bound not below the lower one, which the inner max guarantees.
  value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
  setNeedsDisplay();
}

void Slider::setMinimumValue(double v) {
  minimum_ = v;
  // The newest limit wins and pushes the other along: with a range of 0 to 1, a minimum of 5 makes
  // both limits, and then the value, 5.
  if (maximum_ < minimum_) maximum_ = minimum_;
  setValue(value_);
}

void Slider::setMaximumValue(double v) {
  maximum_ = v;
  if (minimum_ > maximum_) minimum_ = maximum_;
  setValue(value_);
}

double Slider::valueForX(double x) const {
  const double w = bounds().width - kThumb;
  if (w <= 0 || maximum_ <= minimum_) return minimum_;
  // With a width of 200 the thumb travels 172 points, so x = 100 gives (100 - 14) / 172 = 0.5, the
  // middle of the range.
  const double t = std::clamp((x - kThumb / 2) / w, 0.0, 1.0);
  return minimum_ + t * (maximum_ - minimum_);
}

double Slider::xForValue(double value) const {
  const double w = bounds().width - kThumb;
  if (maximum_ <= minimum_) return kThumb / 2;
  return kThumb / 2 + w * (value - minimum_) / (maximum_ - minimum_);
}

bool Slider::beginTrackingWithTouch(const Touch& touch) {
  (void)touch;
  moved_ = false;
  return true;
}

bool Slider::continueTrackingWithTouch(const Touch& touch) {
  const double v = valueForX(touch.locationInView(this).x);
  if (v != value_) {
    value_ = v;
    moved_ = true;
    setNeedsDisplay();
    if (continuous_) sendActionsForControlEvents(kControlEventValueChanged);
  }
  return true;
}

void Slider::endTrackingWithTouch(const Touch& touch) {
  const double v = valueForX(touch.locationInView(this).x);
  const bool changed = v != value_;
  value_ = v;
  setNeedsDisplay();
  if (changed && continuous_) sendActionsForControlEvents(kControlEventValueChanged);
  // moved_ covers a drag whose last move already stored the final value, where changed is false at
  // the lift.
  if (!continuous_ && (changed || moved_)) sendActionsForControlEvents(kControlEventValueChanged);
}

void Slider::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Rect b = bounds();
  const double x = xForValue(value_);
  ctx.setFillColor(minTint_.value_or(tintColor()));
  ctx.fillRect(Rect(kThumb / 2, b.midY() - 1, x - kThumb / 2, 2));
  ctx.setFillColor(Color::rgb255(183, 183, 183));
  ctx.fillRect(Rect(x, b.midY() - 1, b.width - kThumb / 2 - x, 2));
  ctx.setFillColor(Color::black().withAlpha(0.15));
  ctx.fillEllipseInRect(Rect(x - kThumb / 2, b.midY() - kThumb / 2 + 1, kThumb, kThumb));
  ctx.setFillColor(Color::white(1));
  ctx.fillEllipseInRect(Rect(x - kThumb / 2, b.midY() - kThumb / 2, kThumb, kThumb));
}

}  // namespace ui
