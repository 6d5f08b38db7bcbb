/*
 * Paints a flat bar in two passes, the track over the whole bounds and then the filled part on
 * top, so the order of the fills matters.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"

namespace ui {

ProgressView::ProgressView(ProgressViewStyle style) : View(Rect(0, 0, 150, 2)), style_(style) {
  setOpaque(false);
}

ProgressView::~ProgressView() = default;

void ProgressView::setProgressAnimated(double progress, bool animated) {
  (void)animated;
  // Out-of-range input is pinned: 1.4 is stored as 1, so the fill cannot run past the track.
  progress_ = std::clamp(progress, 0.0, 1.0);
  setNeedsDisplay();
}

Size ProgressView::sizeThatFits(const Size& size) const {
  return {size.width > 0 ? size.width : bounds().width, 2};
}

void ProgressView::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Rect b = bounds();
  ctx.setFillColor(trackTint_.value_or(Color::rgb255(183, 183, 183)));
  ctx.fillRect(b);
  ctx.setFillColor(progressTint_.value_or(tintColor()));
  ctx.fillRect(Rect(b.x, b.y, b.width * progress_, b.height));
}

}  // namespace ui
