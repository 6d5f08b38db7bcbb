/*
 * Draws a centred row of page dots and turns a lifted touch into a step of one page. The current
 * page is clamped whenever it or the page count changes, so it stays between 0 and the last index,
 * or at 0 when there are no pages. The setters and the touch handler only store numbers and ask
 * for a redraw; drawRect rebuilds the whole row from them.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"

namespace ui {

namespace {
constexpr double kDot = 7;
constexpr double kSpacing = 9;
}  // namespace

PageControl::PageControl() : PageControl(Rect(0, 0, 320, 37)) {}

PageControl::PageControl(const Rect& frame) : Control(frame) {
  setOpaque(false);
}

PageControl::~PageControl() = default;

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(0, pages);
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  updateHidden();
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
  current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool on) {
  hidesForSinglePage_ = on;
  updateHidden();
}

void PageControl::updateHidden() {
  if (hidesForSinglePage_) setHidden(pages_ <= 1);
}

Size PageControl::sizeForNumberOfPages(int pages) {
  // Three pages give 3 * 7 + 2 * 9 = 39 points. Without the test, zero pages would give a width of
  // -9.
  return {pages > 0 ? pages * kDot + (pages - 1) * kSpacing : 0, 37};
}

Size PageControl::sizeThatFits(const Size& size) const {
  (void)size;
  return sizeForNumberOfPages(pages_);
}

void PageControl::endTrackingWithTouch(const Touch& touch) {
  if (pages_ <= 1) return;
  const double x = touch.locationInView(this).x;
  // At either end the clamp gives back the current page, so the next line returns and no event is
  // sent.
  const int next = std::clamp(x >= bounds().midX() ? current_ + 1 : current_ - 1, 0, pages_ - 1);
  if (next == current_) return;
  current_ = next;
  if (!defers_) setNeedsDisplay();
  sendActionsForControlEvents(kControlEventValueChanged);
}

void PageControl::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Rect b = bounds();
  const double total = sizeForNumberOfPages(pages_).width;
  double x = b.midX() - total / 2;
  for (int i = 0; i < pages_; ++i) {
    ctx.setFillColor(i == current_ ? currentTint_.value_or(Color::white(1))
                                   : pageTint_.value_or(Color::white(1, 0.35)));
    ctx.fillEllipseInRect(Rect(x, b.midY() - kDot / 2, kDot, kDot));
    x += kDot + kSpacing;
  }
}

}  // namespace ui
