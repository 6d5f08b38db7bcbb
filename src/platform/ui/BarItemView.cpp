/*
 * Shows a bar button item through the Button it derives from. The item's values are copied into
 * the button's normal-state title and image, first in the constructor and again at the start of
 * each layout, and Button then places and colours them. System symbols and the back chevron are
 * not images but lines stroked in drawRect. The item is held weakly: once it is gone, the view
 * keeps its last content and a tap does nothing.
 */
#include "platform/ui/BarItemView.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

namespace {

// Spaces have an empty text too, so they are ruled out by name. The first test also guards the
// dereference of the optional in the last one.
bool isSymbol(const BarButtonItem& item) {
  return item.systemItem() && !item.isFixedSpace() && !item.isFlexibleSpace() &&
         BarButtonItem::systemItemTitle(*item.systemItem()).empty();
}

}  // namespace

BarItemView::BarItemView(const std::shared_ptr<BarButtonItem>& item)
    : Button(Rect(0, 0, 30, 30), ButtonType::System), item_(item) {
  // The handler holds the item weakly, so the view does not keep it alive, and locks it while the
  // action is sent. The action is read at the tap, which is why setAction on the item needs no
  // refresh.
  std::weak_ptr<BarButtonItem> weak = item;
  addTargetActionForControlEvents(makeAction("barItemTapped:",
                                             [weak](Object*) {
                                               if (auto i = weak.lock()) i->action().send(i.get());
                                             }),
                                  kControlEventTouchUpInside);
  // Fills in the title and image at once, so that naturalWidth() can measure them before the first
  // layout.
  refresh();
}

BarItemView::~BarItemView() = default;

// Runs inside layout, so it relies on Button's title, image and inset setters ignoring equal
// values; otherwise each pass could ask for another.
void BarItemView::refresh() {
  auto item = item_.lock();
  if (!item) return;
  setTintColor(item->tintColor());
  setEnabled(item->isEnabled());
  setTag(item->tag());
  setAccessibilityLabel(item->accessibilityLabel().empty() ? item->title()
                                                           : item->accessibilityLabel());
  if (!item->accessibilityIdentifier().empty()) {
    setAccessibilityIdentifier(item->accessibilityIdentifier());
  }
  const bool bold = item->style() == BarButtonItemStyle::Done;
  titleLabel()->setFont(bold ? Font::boldSystem(17) : Font::system(17));
  // An image replaces the title on screen. An item with both, titled "Share", shows only the image
  // but still has "Share" as its accessibility label unless it sets its own.
  if (!item->image().isNull()) {
    setImageForState(item->image(), kControlStateNormal);
    setTitleForState("", kControlStateNormal);
    setImageEdgeInsets(item->imageInsets());
  } else {
    setImageForState({}, kControlStateNormal);
    setTitleForState(item->title(), kControlStateNormal);
  }
}

// A width set on the item wins unchanged, even for a back button. Otherwise a symbol takes 30
// points, and other content its measured width, at least 22, rounded up, plus 18 for a chevron. A
// back title measuring 40.3 gives 41 + 18 = 59, and one measuring 10 gives 22 + 18 = 40.
double BarItemView::naturalWidth() const {
  auto item = item_.lock();
  if (item && item->width() > 0) return item->width();
  if (item && isSymbol(*item)) return 30;
  const Size s = sizeThatFits({0, 0});
  return std::ceil(std::max(s.width, 22.0)) + (back_ ? 18 : 0);
}

void BarItemView::layoutSubviews() {
  // The refresh comes first so that Button places the new content, and the back title is shifted
  // only after Button has set its frame.
  refresh();
  Button::layoutSubviews();
  if (back_) {
    // The chevron takes the left 18 points.
    Rect f = titleLabel()->frame();
    // In a view 60 wide the room is 42: a title of 50 is cut to 42, one of 30 keeps its width.
    // Below 18 the width stops at 0 instead of going negative.
    const double room = bounds().width - 18;
    f.width = std::min(f.width, std::max(0.0, room));
    f.x = 18;
    titleLabel()->setFrame(f);
  }
}

void BarItemView::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  Button::drawRect(ctx, rect);
  auto item = item_.lock();
  // The same colours as Button's default title colour for a system button, so symbols and titles
  // dim alike.
  const Color ink = isEnabled() ? (isHighlighted() ? tintColor().withAlpha(0.2) : tintColor())
                                : Color::white(0.56);
  ctx.setStrokeColor(ink);
  ctx.setFillColor(ink);
  ctx.setLineWidth(2);
  ctx.setLineCap(gfx::LineCap::Round);
  ctx.setLineJoin(gfx::LineJoin::Round);
  const double cx = bounds().midX(), cy = bounds().midY();
  // The chevron spans x from 3 to 10, inside the 18 points that layoutSubviews keeps free. A back
  // button returns here and draws no system symbol.
  if (back_) {
    ctx.beginPath();
    ctx.moveTo(10, cy - 8);
    ctx.addLineTo(3, cy);
    ctx.addLineTo(10, cy + 8);
    ctx.strokePath();
    return;
  }
  // Past this test the system item is known to be set, so the switch may dereference it.
  if (!item || !isSymbol(*item)) return;
  ctx.beginPath();
  switch (*item->systemItem()) {
    case BarButtonSystemItem::Add:
      ctx.moveTo(cx - 8, cy), ctx.addLineTo(cx + 8, cy);
      ctx.moveTo(cx, cy - 8), ctx.addLineTo(cx, cy + 8);
      break;
    case BarButtonSystemItem::Action:
      ctx.addRect(Rect(cx - 7, cy - 3, 14, 12));
      ctx.moveTo(cx, cy + 3), ctx.addLineTo(cx, cy - 11);
      ctx.moveTo(cx - 4, cy - 7), ctx.addLineTo(cx, cy - 11), ctx.addLineTo(cx + 4, cy - 7);
      break;
    case BarButtonSystemItem::Search:
      ctx.addEllipseInRect(Rect(cx - 8, cy - 8, 11, 11));
      ctx.moveTo(cx + 1.5, cy + 1.5), ctx.addLineTo(cx + 8, cy + 8);
      break;
    case BarButtonSystemItem::Stop:
      ctx.moveTo(cx - 7, cy - 7), ctx.addLineTo(cx + 7, cy + 7);
      ctx.moveTo(cx + 7, cy - 7), ctx.addLineTo(cx - 7, cy + 7);
      break;
    case BarButtonSystemItem::Refresh:
      ctx.addArc(cx, cy, 8, -1.2, 4.4, false);
      break;
    case BarButtonSystemItem::Trash:
      ctx.addRect(Rect(cx - 6, cy - 5, 12, 14));
      ctx.moveTo(cx - 9, cy - 8), ctx.addLineTo(cx + 9, cy - 8);
      break;
    case BarButtonSystemItem::Bookmarks:
    case BarButtonSystemItem::Organize:
    case BarButtonSystemItem::Compose:
    case BarButtonSystemItem::Reply:
    case BarButtonSystemItem::Camera:
    case BarButtonSystemItem::PageCurl:
      ctx.addRect(Rect(cx - 8, cy - 8, 16, 16));
      break;
    case BarButtonSystemItem::Play:
      ctx.moveTo(cx - 6, cy - 8), ctx.addLineTo(cx + 8, cy), ctx.addLineTo(cx - 6, cy + 8);
      ctx.closePath();
      break;
    case BarButtonSystemItem::Pause:
      ctx.moveTo(cx - 4, cy - 8), ctx.addLineTo(cx - 4, cy + 8);
      ctx.moveTo(cx + 4, cy - 8), ctx.addLineTo(cx + 4, cy + 8);
      break;
    case BarButtonSystemItem::Rewind:
    case BarButtonSystemItem::FastForward: {
      // The sign mirrors the two arrowheads about cx. With 1 the first runs from cx - 8 to its tip
      // at cx and the second to cx + 8; with -1 they start at cx + 8 and end at cx - 8.
      const double d = *item->systemItem() == BarButtonSystemItem::Rewind ? -1 : 1;
      ctx.moveTo(cx - 8 * d, cy - 7), ctx.addLineTo(cx, cy), ctx.addLineTo(cx - 8 * d, cy + 7);
      ctx.moveTo(cx, cy - 7), ctx.addLineTo(cx + 8 * d, cy), ctx.addLineTo(cx, cy + 7);
      break;
    }
    default:
      break;
  }
  ctx.strokePath();
}

}  // namespace ui
