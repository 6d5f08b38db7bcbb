/*
 * Draws a spinner of twelve spokes and keeps track of whether it is animating. Starting and
 * stopping set a flag, adjust the visibility and ask for a redraw; the picture itself depends on
 * the bounds, the style and the colour.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>

#include "platform/gfx/GraphicsContext.h"

namespace ui {

namespace {
double sideFor(ActivityIndicatorViewStyle s) {
  return s == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
}
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect(0, 0, sideFor(style), sideFor(style))), style_(style) {
  setOpaque(false);
  setUserInteractionEnabled(false);
  // Matches the initial fields: stopped, with hidesWhenStopped_ on.
  setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
  style_ = style;
  const Rect f = frame();
  const double side = sideFor(style);
  // The centre stays in place: a 20 point spinner at 10 is centred on 20, so the large one starts
  // at 20 - 18.5 = 1.5.
  setFrame(Rect(f.midX() - side / 2, f.midY() - side / 2, side, side));
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool on) {
  hidesWhenStopped_ = on;
  // While it spins, the new setting waits for stopAnimating.
  if (!animating_) setHidden(on);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
  setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
  setNeedsDisplay();
}

Size ActivityIndicatorView::sizeThatFits(const Size& size) const {
  (void)size;
  return {sideFor(style_), sideFor(style_)};
}

void ActivityIndicatorView::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Rect b = bounds();
  const Color ink = color_.value_or(style_ == ActivityIndicatorViewStyle::Gray ? Color::white(0.45)
                                                                               : Color::white(1));
  const double r = std::min(b.width, b.height) / 2;
  ctx.setLineWidth(r / 5);
  ctx.setLineCap(gfx::LineCap::Round);
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6;
    // The opacity rises from a quarter at spoke 0 to the full ink at spoke 11.
    ctx.setStrokeColor(ink.withAlpha(ink.alpha * (0.25 + 0.75 * i / 11.0)));
    ctx.beginPath();
    ctx.moveTo(b.midX() + std::cos(a) * r * 0.5, b.midY() + std::sin(a) * r * 0.5);
    // The round cap adds half the line width, r / 10, so a spoke ends exactly at r.
    ctx.addLineTo(b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9);
    ctx.strokePath();
  }
}

}  // namespace ui
