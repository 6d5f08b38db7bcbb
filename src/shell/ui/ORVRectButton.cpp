/*
 * Draws a rectangular button in normal or pressed colours and derives the pressed state from
 * touches. The touch handlers change one flag and ask for a redraw, and drawRect() picks its
 * colours by that flag. After the finger lifts, a delayed call on the main run loop clears the
 * flag; the destructor cancels that call by the button's own key.
 */
#include "shell/ui/ORVRectButton.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Touch.h"

namespace {

// A one-pixel-wide column of white from alpha `top` down to alpha `bottom`,
// drawn stretched over a rectangle: the button's linear gloss.
ui::Image glossColumn(int rows, double top, double bottom) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rows) * 4);
  for (int r = 0; r < rows; ++r) {
    // Alpha falls evenly from the first row to the last: with 3 rows from 0.3 to 0, the middle row
    // gets 0.15, stored as 38. A single row takes the top alpha, which avoids a division by zero.
    const double t = rows > 1 ? static_cast<double>(r) / (rows - 1) : 0;
    const double alpha = top + (bottom - top) * t;
    std::uint8_t* p = &pixels[static_cast<std::size_t>(r) * 4];
    p[0] = p[1] = p[2] = 255;
    p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
  }
  return ui::Image::fromPixels(1, rows, 4, gfx::PixelLayout::RGBA, pixels.data());
}

}  // namespace

ORVRectButton::ORVRectButton(const ui::Rect& frame) : ui::Button(frame) {
  // The object's address makes the key differ between live buttons, so cancelling one button's
  // delayed call leaves the others' alone.
  performKey_ =
      "ORVRectButton.touchesEnded." + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

ORVRectButton::~ORVRectButton() {
  base::RunLoop::main().cancelPerforms(performKey_);
}

void ORVRectButton::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  ui::Button::drawRect(context, rect);
  const ui::Rect b = bounds();
  const float limit = static_cast<float>(std::min(b.width, b.height) / 2);
  // Defaults and limits are written back into the properties, so the getters return them after the
  // first draw. A button of 100 by 12 has the limit 6, which cuts the default radius of 10 to 6.
  radius_ = std::min(radius_.value_or(10.0f), limit);
  lineWidth_ = std::min(lineWidth_.value_or(0.3f), limit);
  if (!fillColor_) fillColor_ = ui::Color::white(1);
  if (!strokeColor_) strokeColor_ = ui::Color::white(0.8);
  // Must follow the stroke default, since it copies that colour.
  if (!tapStrokeColor_) tapStrokeColor_ = strokeColor_;
  if (!tapColor_) tapColor_ = ui::Color::white(0.8);

  const ui::Color fill = tap_ ? *tapColor_ : *fillColor_;
  const ui::Color stroke = tap_ ? *tapStrokeColor_ : *strokeColor_;
  // Both sides are always rectangular, so the outline is the bounds inset by
  // half the line and half a point, with square corners.
  const double inset = *lineWidth_ / 2.0 + 0.5;
  const ui::Rect outline = b.insetBy(inset, inset);

  context.setFillColor(fill);
  context.fillRect(outline);
  if (!noGradient_) {
    const double top = inset;
    const double bottom = b.height - 2 * inset;
    if (bottom > top) {
      context.saveGState();
      context.clipToRect(outline);
      // Two rows per point, and at least two. At height 44 and line width 0.3 the inset is 0.65,
      // so the gloss spans 0.65 to 42.7 and gets 85 rows.
      const int rows = std::max(2, static_cast<int>(std::ceil((bottom - top) * 2)));
      context.drawImage(glossColumn(rows, 0.3, 0), ui::Rect(b.x, top, b.width, bottom - top));
      context.restoreGState();
    }
  }
  // The outline is stroked last, so the gloss does not tint it.
  context.setStrokeColor(stroke);
  context.setLineWidth(*lineWidth_);
  context.strokeRect(outline);
}

void ORVRectButton::setTap(bool tap) {
  tap_ = tap;
  setNeedsDisplay();
}

void ORVRectButton::touchesBegan(const ui::Touches& touches) {
  setTap(true);
  ui::Button::touchesBegan(touches);
}

void ORVRectButton::touchesMoved(const ui::Touches& touches) {
  if (!touches.empty()) {
    const ui::Point p = touches.front()->locationInView(this);
    // A negative inset enlarges the area: a button 100 points wide accepts x from -70 to about
    // 170. Sliding back inside restores the pressed look.
    setTap(bounds().insetBy(-kTapSlop, -kTapSlop).contains(p));
  }
  ui::Button::touchesMoved(touches);
}

void ORVRectButton::touchesEnded(const ui::Touches& touches) {
  std::weak_ptr<ORVRectButton> weak = self<ORVRectButton>();
  // The weak pointer lets the button be destroyed during the delay without the call reaching it.
  base::RunLoop::main().performAfter(performKey_, kTouchesEndedRedrawDelay, [weak] {
    if (auto button = weak.lock()) button->delayTouchesEndedRedraw();
  });
  ui::Button::touchesEnded(touches);
}

void ORVRectButton::touchesCancelled(const ui::Touches& touches) {
  (void)touches;
  tap_ = false;
  setHighlighted(false);
  setNeedsDisplay();
}

void ORVRectButton::delayTouchesEndedRedraw() {
  setTap(false);
}
