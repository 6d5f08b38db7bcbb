/*
 * Scrolls by moving the bounds' origin and zooms by transforming the delegate's zooming view.
 * Drags, wheel turns and programmatic scrolls all end in setContentOffsetAnimated, which runs the
 * subclass hook before telling the delegate; zooms go through applyZoom, which sets the offset the
 * same way. The pan recogniser drives beginDragging, dragBy and endDragging, and the pinch
 * recogniser drives pinchZoom. The delegate is held weakly and locked again for each callback,
 * since an earlier callback may have replaced or released it.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"

namespace ui {

ScrollView::ScrollView() {
  setClipsToBounds(true);
  installTouchRecognizers();
}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  installTouchRecognizers();
}

void ScrollView::installTouchRecognizers() {
  // The recognisers belong to this view and only act while it holds them.
  pan_ = std::make_shared<PanGestureRecognizer>(
      makeAction("handlePan:", [this](Object*) { handlePan(); }));
  pinch_ = std::make_shared<PinchGestureRecognizer>(
      makeAction("handlePinch:", [this](Object*) { handlePinch(); }));
  // Both zoom limits start at 1, so there is nothing to pinch until a limit setter opens the
  // range.
  pinch_->setEnabled(false);
  addGestureRecognizer(pan_);
  addGestureRecognizer(pinch_);
}

void ScrollView::setScrollEnabled(bool on) {
  scrollEnabled_ = on;
  pan_->setEnabled(on);
}

void ScrollView::setMinimumZoomScale(double scale) {
  minimumZoomScale_ = scale;
  // The current zoom scale is not clamped here; a new limit takes effect at the next zoom.
  pinch_->setEnabled(maximumZoomScale_ > minimumZoomScale_);
}

void ScrollView::setMaximumZoomScale(double scale) {
  maximumZoomScale_ = scale;
  pinch_->setEnabled(maximumZoomScale_ > minimumZoomScale_);
}

// Turns the recogniser's running translation into steps: totals of 10 and then 25 become drags of
// 10 and 15.
void ScrollView::handlePan() {
  auto keep = self<ScrollView>();
  switch (pan_->state()) {
    case GestureRecognizerState::Began:
      if (!beginDragging()) return;
      panTranslation_ = {};
      // The movement already made when the pan is recognised is applied at once.
      [[fallthrough]];
    case GestureRecognizerState::Changed: {
      // The drag may have been ended by a direct call to endDragging while the finger is still
      // moving.
      if (!dragging_) return;
      const Point t = pan_->translationInView(nullptr);
      dragBy({t.x - panTranslation_.x, t.y - panTranslation_.y});
      panTranslation_ = t;
      break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled:
      // Passing false does not rule out settling: endDragging still moves an offset that is out of
      // range or between pages.
      endDragging(false);
      break;
    default:
      break;
  }
}

void ScrollView::handlePinch() {
  auto keep = self<ScrollView>();
  switch (pinch_->state()) {
    case GestureRecognizerState::Began:
      pinchScale_ = 1;
      [[fallthrough]];
    case GestureRecognizerState::Changed: {
      const double scale = pinch_->scale();
      if (scale <= 0 || pinchScale_ <= 0) return;
      // The recogniser's scale is cumulative, so the factor is the ratio to the last one: 1.2
      // followed by 1.5 gives factors of 1.2 and 1.25.
      pinchZoom(scale / pinchScale_, pinch_->locationInView(this));
      pinchScale_ = scale;
      break;
    }
    default:
      break;
  }
}

ScrollView::~ScrollView() = default;

void ScrollView::setContentSize(const Size& size) {
  contentSize_ = size;
}

void ScrollView::setContentOffsetAnimated(const Point& offset, bool animated) {
  auto keep = self<ScrollView>();
  const Rect b = bounds();
  // An unchanged offset triggers neither the hook nor the scroll callback, but an animated call
  // still reports its end below.
  if (offset != b.origin()) {
    setBounds(Rect(offset.x, offset.y, b.width, b.height));
    contentOffsetDidChange();
    if (auto d = scrollDelegate_.lock()) d->scrollViewDidScroll(*this);
  }
  if (animated) {
    if (auto d = scrollDelegate_.lock()) d->scrollViewDidEndScrollingAnimation(*this);
  }
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
  contentInset_ = insets;
}

Point ScrollView::minimumContentOffset() const {
  return {-contentInset_.left, -contentInset_.top};
}

Point ScrollView::maximumContentOffset() const {
  const Point lo = minimumContentOffset();
  const Rect b = bounds();
  // When the content is smaller than the view, the maximum falls back to the minimum: content 100
  // high in a view 400 high without insets gives 0, not -300. This also keeps the bounds valid for
  // std::clamp.
  return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
          std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

Point ScrollView::clampOffset(const Point& p) const {
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::scrollRectToVisibleAnimated(const Rect& rect, bool animated) {
  const Rect b = bounds();
  Point o = b.origin();
  // The far edge is handled before the near one, so a rectangle larger than the view ends up
  // showing its start. In a view 100 wide at offset 0, a rectangle from 150 to 350 first gives
  // 250, then 150.
  if (rect.maxX() > b.maxX()) o.x = rect.maxX() - b.width;
  if (rect.x < o.x) o.x = rect.x;
  if (rect.maxY() > b.maxY()) o.y = rect.maxY() - b.height;
  if (rect.y < o.y) o.y = rect.y;
  setContentOffsetAnimated(clampOffset(o), animated);
}

std::shared_ptr<View> ScrollView::zoomingView() {
  if (auto d = scrollDelegate_.lock()) return d->viewForZoomingInScrollView(*this);
  return nullptr;
}

void ScrollView::applyZoom(double scale, const Point& anchorInView) {
  auto zv = zoomingView();
  const double old = zoomScale_;
  // Stored even when there is no zooming view to scale.
  zoomScale_ = scale;
  if (!zv) return;
  // With offset 100, anchor 50 and a zoom from 1 to 2, the content point is 150 and the new offset
  // is 150 * 2 - 50 = 250.
  const Rect b = bounds();
  // The content point under the anchor stays under it.
  const Point anchorContent{(b.x + anchorInView.x) / old, (b.y + anchorInView.y) / old};
  // The bounds do not include the transform, so repeated zooms start from the unscaled size and do
  // not compound.
  const Size base = zv->bounds().size();
  zv->setTransform(AffineTransform::scaling(scale, scale));
  zv->setCenter({base.width * scale / 2, base.height * scale / 2});
  // Must be set before the offset is clamped, because the range depends on it. Writing the field
  // directly means an overridden setContentSize does not run.
  contentSize_ = {base.width * scale, base.height * scale};
  const Point offset{anchorContent.x * scale - anchorInView.x,
                     anchorContent.y * scale - anchorInView.y};
  setContentOffset(clampOffset(offset));
  // The content changed scale: the scroll view lays its subviews out again.
  setNeedsLayout();
  if (auto d = scrollDelegate_.lock()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScaleAnimated(double scale, bool animated) {
  auto keep = self<ScrollView>();
  // The inner maximum keeps the range valid for std::clamp; a maximum below the minimum acts as
  // the minimum.
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  // With a zooming view, even an unchanged scale is applied again, which refreshes its centre and
  // the content size.
  if (scale == zoomScale_ && !zoomingView()) return;
  const Rect b = bounds();
  applyZoom(scale, {b.width / 2, b.height / 2});
  if (animated) {
    if (auto d = scrollDelegate_.lock()) {
      d->scrollViewDidEndZoomingWithViewAtScale(*this, zoomingView().get(), zoomScale_);
    }
  }
}

void ScrollView::zoomToRectAnimated(const Rect& rect, bool animated) {
  auto keep = self<ScrollView>();
  if (rect.width <= 0 || rect.height <= 0) return;
  const Rect b = bounds();
  // The smaller ratio lets the whole rectangle fit: 100 x 200 in a view of 300 x 400 gives 2, not
  // 3.
  double scale = std::min(b.width / rect.width, b.height / rect.height);
  scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  applyZoom(scale, {b.width / 2, b.height / 2});
  // applyZoom kept the old centre in place; this second move centres the rectangle, as far as the
  // range allows.
  const Point offset{rect.midX() * scale - b.width / 2, rect.midY() * scale - b.height / 2};
  setContentOffset(clampOffset(offset));
  if (animated) {
    if (auto d = scrollDelegate_.lock()) {
      d->scrollViewDidEndZoomingWithViewAtScale(*this, zoomingView().get(), zoomScale_);
    }
  }
}

bool ScrollView::beginDragging() {
  // A second begin during a drag returns true without telling the delegate again.
  if (!scrollEnabled_ || dragging_) return scrollEnabled_;
  auto keep = self<ScrollView>();
  tracking_ = true;
  dragging_ = true;
  dragVelocity_ = {};
  if (auto d = scrollDelegate_.lock()) d->scrollViewWillBeginDragging(*this);
  return true;
}

void ScrollView::dragBy(const Point& t) {
  if (!dragging_) return;
  const Rect b = bounds();
  const bool canH = contentSize_.width + contentInset_.left + contentInset_.right > b.width ||
                    alwaysBounceHorizontal_;
  const bool canV = contentSize_.height + contentInset_.top + contentInset_.bottom > b.height ||
                    alwaysBounceVertical_;
  Point o = b.origin();
  // The offset moves against the finger: dragging right by 10 lowers x by 10 and reveals content
  // on the left.
  if (canH) o.x -= t.x;
  if (canV) o.y -= t.y;
  if (!bounces_) o = clampOffset(o);
  // Holds only the last step; endDragging uses its sign to choose the paging direction.
  dragVelocity_ = {-t.x, -t.y};
  setContentOffset(o);
}

void ScrollView::endDragging(bool decelerate) {
  if (!dragging_) return;
  auto keep = self<ScrollView>();
  // Cleared before the callbacks, so the delegate already sees the drag as over.
  dragging_ = false;
  tracking_ = false;
  auto target = [&] {
    Point p = clampOffset(contentOffset());
    if (pagingEnabled_) {
      const Rect b = bounds();
      const Point lo = minimumContentOffset(), hi = maximumContentOffset();
      // With pages of 320 and an offset of 400, the position is 1.25 pages: a positive velocity
      // goes to 640, a negative or zero one to 320. The 0.001 tolerance stops an offset resting on
      // a page from jumping to the next through rounding error. The final clamp can leave a last,
      // partial page off the page grid.
      auto snap = [](double v, double page, double vel, double min, double max) {
        if (page <= 0) return v;
        double n = v / page;
        n = vel > 0 ? std::ceil(n - 0.001) : vel < 0 ? std::floor(n + 0.001) : std::round(n);
        return std::clamp(n * page, min, max);
      };
      p = {snap(contentOffset().x, b.width, dragVelocity_.x, lo.x, hi.x),
           snap(contentOffset().y, b.height, dragVelocity_.y, lo.y, hi.y)};
    }
    return p;
  };
  // An offset that needs settling counts as deceleration even if the caller passed false.
  const bool willDecelerate = decelerate || target() != contentOffset();
  if (auto d = scrollDelegate_.lock())
    d->scrollViewDidEndDraggingWillDecelerate(*this, willDecelerate);
  if (!willDecelerate) return;
  decelerating_ = true;
  if (auto d = scrollDelegate_.lock()) d->scrollViewWillBeginDecelerating(*this);
  // The delegate may have changed the insets: settle against the range now.
  setContentOffset(target());
  decelerating_ = false;
  if (auto d = scrollDelegate_.lock()) d->scrollViewDidEndDecelerating(*this);
}

bool ScrollView::scrollByWheel(const Point& distance) {
  if (!scrollEnabled_ || dragging_) return false;
  const Rect b = bounds();
  // Unlike a drag, the wheel ignores the always-bounce flags: an axis needs content larger than
  // the view.
  const bool canH =
      distance.x != 0 && contentSize_.width + contentInset_.left + contentInset_.right > b.width;
  const bool canV =
      distance.y != 0 && contentSize_.height + contentInset_.top + contentInset_.bottom > b.height;
  if (!canH && !canV) return false;
  Point o = b.origin();
  if (canH) o.x += distance.x;
  if (canV) o.y += distance.y;
  o = clampOffset(o);
  // At the end of the range the wheel is spent here: an outer view does not
  // start moving instead.
  if (o == b.origin()) return true;
  auto keep = self<ScrollView>();
  decelerating_ = true;
  if (auto d = scrollDelegate_.lock()) d->scrollViewWillBeginDecelerating(*this);
  setContentOffset(o);
  decelerating_ = false;
  if (auto d = scrollDelegate_.lock()) d->scrollViewDidEndDecelerating(*this);
  return true;
}

void ScrollView::pinchZoom(double factor, const Point& center) {
  auto zv = zoomingView();
  if (!zv || factor <= 0) return;
  auto keep = self<ScrollView>();
  // Each call reports a complete zoom, from begin to end, so one continuous pinch produces many
  // such pairs.
  if (auto d = scrollDelegate_.lock()) d->scrollViewWillBeginZoomingWithView(*this, zv.get());
  zooming_ = true;
  const double scale = std::clamp(zoomScale_ * factor, minimumZoomScale_,
                                  std::max(minimumZoomScale_, maximumZoomScale_));
  const Rect b = bounds();
  // The centre arrives in bounds coordinates, which include the scroll offset, while applyZoom
  // expects a distance from the visible corner: 250 at offset 200 becomes 50.
  applyZoom(scale, {center.x - b.x, center.y - b.y});
  zooming_ = false;
  if (auto d = scrollDelegate_.lock()) {
    d->scrollViewDidEndZoomingWithViewAtScale(*this, zv.get(), zoomScale_);
  }
}

void ScrollView::scrollToTopFromStatusBar() {
  if (!scrollsToTop_) return;
  auto keep = self<ScrollView>();
  // Without a delegate the scroll is allowed.
  if (auto d = scrollDelegate_.lock(); d && !d->scrollViewShouldScrollToTop(*this)) return;
  // Keeps the horizontal position; the top is minus the top inset, so an inset of 64 scrolls to
  // -64.
  setContentOffsetAnimated({contentOffset().x, minimumContentOffset().y}, true);
  if (auto d = scrollDelegate_.lock()) d->scrollViewDidScrollToTop(*this);
}

}  // namespace ui
