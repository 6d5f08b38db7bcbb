/*
 * Covers the window with a see-through layer that holds the bubble and decides where touches go.
 * place works out the bubble's frame and the arrow's side, and drawRect later uses both to paint
 * the shadow and arrow on this layer, outside the bubble, which clips its own contents.
 * hitTestWithEvent claims touches outside the bubble unless a pass-through view lies there, and
 * touchesEnded hands the claimed ones to the tap handler.
 */
#include "platform/ui/PopoverHost.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Path.h"

namespace ui {

namespace {
constexpr double kArrow = 13;
}  // namespace

PopoverHost::PopoverHost(const Rect& windowBounds) : View(windowBounds) {
  setOpaque(false);
  setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  bubble_ = std::make_shared<View>();
  bubble_->setBackgroundColor(Color::white(1));
  bubble_->setClipsToBounds(true);
  bubble_->layer().setCornerRadius(8);
  // Tests find the open popover by it.
  bubble_->setAccessibilityIdentifier("popover");
  addSubview(bubble_);
}

PopoverHost::~PopoverHost() = default;

void PopoverHost::setBubbleColor(std::optional<Color> color) {
  bubble_->setBackgroundColor(color ? color : std::optional<Color>(Color::white(1)));
}

void PopoverHost::place(const Rect& anchor, unsigned arrows, const Size& wanted,
                        const EdgeInsets& margins) {
  anchor_ = anchor;
  const Rect area = insetRect(bounds(), margins);
  const double w = std::min(wanted.width, area.width);
  // Keeps the whole bubble inside the area sideways. In an area from x 10 to 310, a bubble 200
  // wide may start anywhere from 10 to 110.
  auto clampX = [&](double x) { return std::clamp(x, area.x, std::max(area.x, area.maxX() - w)); };
  // The room on each side is what remains after the arrow's 13 points. With the area ending at 460
  // and the anchor at 300, 147 points are left below.
  const double below = area.maxY() - (anchor.maxY() + kArrow);
  const double above = anchor.y - kArrow - area.y;
  Rect f;
  // An arrow pointing up means a bubble below the anchor. A side is good enough if it fits the
  // wanted height or at least 100 points, and the height is then cut to the room: 600 wanted with
  // 147 below gives a bubble 147 high, while 60 wanted needs only 60.
  if ((arrows & kPopoverArrowDirectionUp) && below >= std::min(wanted.height, 100.0)) {
    arrow_ = kPopoverArrowDirectionUp;
    f = Rect(clampX(anchor.midX() - w / 2), anchor.maxY() + kArrow, w,
             std::min(wanted.height, below));
  } else if ((arrows & kPopoverArrowDirectionDown) && above >= std::min(wanted.height, 100.0)) {
    arrow_ = kPopoverArrowDirectionDown;
    const double h = std::min(wanted.height, above);
    f = Rect(clampX(anchor.midX() - w / 2), anchor.y - kArrow - h, w, h);
  } else if (arrows & kPopoverArrowDirectionLeft) {
    arrow_ = kPopoverArrowDirectionLeft;
    const double h = std::min(wanted.height, area.height);
    f = Rect(std::min(anchor.maxX() + kArrow, area.maxX() - w),
             std::clamp(anchor.midY() - h / 2, area.y, area.maxY() - h), w, h);
  } else {
    arrow_ = kPopoverArrowDirectionRight;
    const double h = std::min(wanted.height, area.height);
    f = Rect(std::max(anchor.x - kArrow - w, area.x),
             std::clamp(anchor.midY() - h / 2, area.y, area.maxY() - h), w, h);
  }
  bubble_->setFrame(f);
  if (content_) content_->setFrame(bubble_->bounds());
  setNeedsDisplay();
}

void PopoverHost::setContentView(const std::shared_ptr<View>& content) {
  // Setting the same view again does not detach it first, which happens when a visible popover is
  // presented once more.
  if (content_ && content_ != content) content_->removeFromSuperview();
  content_ = content;
  if (content_) {
    content_->setFrame(bubble_->bounds());
    content_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    bubble_->addSubview(content_);
  }
}

std::shared_ptr<View> PopoverHost::hitTestWithEvent(const Point& point) {
  if (isHidden()) return nullptr;
  if (bubble_->frame().contains(point)) return View::hitTestWithEvent(point);
  // Returning null over a pass-through view means this layer does not claim the touch. Views that
  // are gone or not in a window are skipped, and the others are converted to this layer's
  // coordinates, which the point is in.
  for (const auto& w : passthrough_) {
    auto v = w.lock();
    if (v && v->window() && v->convertRectToView(v->bounds(), this).contains(point)) return nullptr;
  }
  return self<View>();
}

void PopoverHost::touchesEnded(const Touches& touches) {
  (void)touches;
  // The handler may remove this layer and drop its owner's reference. Without this one, the layer
  // and the stored function would be destroyed while that function is still running.
  auto keep = self<View>();
  if (onOutsideTap_) onOutsideTap_();
}

void PopoverHost::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Rect f = bubble_->frame();
  // A soft shadow and the arrow pointing at the anchor.
  ctx.setFillColor(Color::black().withAlpha(0.12));
  gfx::Path shadow;
  // The negative inset grows the frame by 4 points on each side and the offset moves it down by 2,
  // so the shadow shows 2 points above the bubble and 6 below.
  shadow.addRoundedRect(f.insetBy(-4, -4).offsetBy(0, 2), 10);
  ctx.beginPath();
  ctx.addPath(shadow);
  ctx.fillPath();
  ctx.setFillColor(bubble_->backgroundColor().value_or(Color::white(1)));
  ctx.beginPath();
  // The tip follows the anchor's middle but stays 16 points from the bubble's ends. The base
  // reaches 13 points to either side, so it keeps 3 points clear of each end.
  const double ax = std::clamp(anchor_.midX(), f.x + 16, f.maxX() - 16);
  const double ay = std::clamp(anchor_.midY(), f.y + 16, f.maxY() - 16);
  if (arrow_ == kPopoverArrowDirectionUp) {
    ctx.moveTo(ax - kArrow, f.y), ctx.addLineTo(ax, f.y - kArrow), ctx.addLineTo(ax + kArrow, f.y);
  } else if (arrow_ == kPopoverArrowDirectionDown) {
    ctx.moveTo(ax - kArrow, f.maxY()), ctx.addLineTo(ax, f.maxY() + kArrow),
        ctx.addLineTo(ax + kArrow, f.maxY());
  } else if (arrow_ == kPopoverArrowDirectionLeft) {
    ctx.moveTo(f.x, ay - kArrow), ctx.addLineTo(f.x - kArrow, ay), ctx.addLineTo(f.x, ay + kArrow);
  } else {
    ctx.moveTo(f.maxX(), ay - kArrow), ctx.addLineTo(f.maxX() + kArrow, ay),
        ctx.addLineTo(f.maxX(), ay + kArrow);
  }
  ctx.closePath();
  ctx.fillPath();
}

}  // namespace ui
