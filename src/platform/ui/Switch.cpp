/*
 * Draws a fixed-size on/off switch and flips it when a touch is lifted near it. Both the setter
 * and the touch path store the state and redraw, but the touch path alone sends the event.
 */
#include "platform/ui/Switch.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace ui {

Switch::Switch() : Switch(Rect(0, 0, 51, 31)) {}

// The frame's origin is used and its size replaced, since drawRect works with fixed coordinates.
Switch::Switch(const Rect& frame) : Control(Rect(frame.x, frame.y, 51, 31)) {
  setOpaque(false);
}

Switch::~Switch() = default;

void Switch::setOnAnimated(bool on, bool animated) {
  (void)animated;
  on_ = on;
  setNeedsDisplay();
}

void Switch::setOnTintColor(std::optional<Color> color) {
  onTintColor_ = color;
  setNeedsDisplay();
}

void Switch::endTrackingWithTouch(const Touch& touch) {
  // The negative inset widens the bounds, so a lift up to about 70 points outside still toggles.
  if (!bounds().insetBy(-70, -70).contains(touch.locationInView(this))) return;
  on_ = !on_;
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventValueChanged);
}

Size Switch::sizeThatFits(const Size& size) const {
  (void)size;
  return {51, 31};
}

void Switch::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Rect b(0, 0, 51, 31);
  gfx::Path track;
  track.addRoundedRect(b.insetBy(0.5, 0.5), 15);
  ctx.beginPath();
  ctx.addPath(track);
  ctx.setFillColor(on_ ? onTintColor_.value_or(Color::rgb255(76, 217, 100)) : Color::white(1));
  ctx.fillPath();
  ctx.beginPath();
  ctx.addPath(track);
  ctx.setStrokeColor(on_ ? Color::clear() : Color::rgb255(229, 229, 229));
  ctx.setLineWidth(1.5);
  ctx.strokePath();
  // The knob leaves 2 points at its end of the track: 21 + 28 = 49 of 51.
  const Rect knob = on_ ? Rect(21, 1.5, 28, 28) : Rect(2, 1.5, 28, 28);
  ctx.setFillColor(Color::black().withAlpha(0.15));
  ctx.fillEllipseInRect(knob.offsetBy(0, 1));
  ctx.setFillColor(Color::white(1));
  ctx.fillEllipseInRect(knob);
  if (!isEnabled()) {
    ctx.setFillColor(Color::white(1, 0.5));
    ctx.fillRect(b);
  }
}

}  // namespace ui
