#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndDraggingWillDecelerate(ScrollView& scrollView, bool decelerate) {
    (void)scrollView, (void)decelerate;
  }
  virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView& scrollView) {
    (void)scrollView;
    return nullptr;
  }
  virtual void scrollViewWillBeginZoomingWithView(ScrollView& scrollView, View* view) {
    (void)scrollView, (void)view;
  }
  virtual void scrollViewDidZoom(ScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndZoomingWithViewAtScale(ScrollView& scrollView, View* view,
                                                      double scale) {
    (void)scrollView, (void)view, (void)scale;
  }
  virtual bool scrollViewShouldScrollToTop(ScrollView& scrollView) {
    (void)scrollView;
    return true;
  }
  virtual void scrollViewDidScrollToTop(ScrollView& scrollView) { (void)scrollView; }
};

// A view whose content is larger than itself. The content offset is the
// bounds' origin; insets add room around the content; the zooming view
// given by the delegate is scaled by the zoom scale (within the minimum and
// maximum) through its transform and sets the content size. A new offset or
// zoom scale asks for a layout of the scroll view.
//
// Programmatic offsets are taken as given. A finger drag (beginDragging,
// dragBy, endDragging, as the platform's pan does and ui::testing drives)
// moves the offset with the finger (beyond the edges only when bouncing),
// then settles within the range, on a page boundary when paging, telling the
// delegate as the platform does. Real touches drive the same through the
// view's own pan recogniser (on while scrolling is enabled) and, when the
// zoom range is not a single scale, its pinch recogniser, which zooms about
// the fingers. A mouse wheel scrolls the content (scrollByWheel). Animations
// complete at once. Main thread.
class ScrollView : public View {
 public:
  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  std::weak_ptr<ScrollViewDelegate> delegate() const { return scrollDelegate_; }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) {
    scrollDelegate_ = std::move(delegate);
  }

  Size contentSize() const { return contentSize_; }
  virtual void setContentSize(const Size& size);
  Point contentOffset() const { return bounds().origin(); }
  void setContentOffset(const Point& offset) { setContentOffsetAnimated(offset, false); }
  void setContentOffsetAnimated(const Point& offset, bool animated);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& insets);
  EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(const EdgeInsets& insets) { indicatorInsets_ = insets; }
  // The offsets a settled scroll view can rest at.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // Scrolls the least so that the rectangle (content coordinates) shows.
  void scrollRectToVisibleAnimated(const Rect& rect, bool animated);

  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale) { setZoomScaleAnimated(scale, false); }
  void setZoomScaleAnimated(double scale, bool animated);
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale);
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale);
  // Zooms so that the rectangle (zooming view coordinates) fills the view.
  void zoomToRectAnimated(const Rect& rect, bool animated);
  bool isZooming() const { return zooming_; }

  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool on) { pagingEnabled_ = on; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on);
  bool bounces() const { return bounces_; }
  void setBounces(bool on) { bounces_ = on; }
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool on) { bouncesZoom_ = on; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
  void setShowsHorizontalScrollIndicator(bool on) { showsHorizontalIndicator_ = on; }
  bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
  void setShowsVerticalScrollIndicator(bool on) { showsVerticalIndicator_ = on; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool on) { scrollsToTop_ = on; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool on) { directionalLock_ = on; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool on) { canCancelContentTouches_ = on; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool on) { delaysContentTouches_ = on; }

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isTracking() const { return tracking_; }

  // A finger drag: false when scrolling is off.
  bool beginDragging();
  // Moves the content with the finger by `translation` (the finger's move).
  void dragBy(const Point& translation);
  // Lifts the finger; with `decelerate` the content glides (settling at once).
  void endDragging(bool decelerate);
  // A wheel moves the content along each axis it can scroll, within the
  // range, and glides to rest at once (the delegate hears the scroll and the
  // deceleration end, as after a flick).
  bool scrollByWheel(const Point& distance) override;
  // A pinch about `center` (this view's coordinates) by `factor`.
  void pinchZoom(double factor, const Point& center);
  // A tap on the status bar: scrolls to the top when allowed.
  void scrollToTopFromStatusBar();

  // The recognisers that turn touches into drags and pinches.
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
  const std::shared_ptr<PinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

 protected:
  // Called after the content offset changed, before the delegate hears of it.
  virtual void contentOffsetDidChange() {}
  std::shared_ptr<View> zoomingView();

 private:
  Point clampOffset(const Point& p) const;
  void installTouchRecognizers();
  void handlePan();
  void handlePinch();
  void applyZoom(double scale, const Point& anchorInView);

  std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets indicatorInsets_;
  double zoomScale_ = 1;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  bool zooming_ = false;
  bool pagingEnabled_ = false;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool bouncesZoom_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsHorizontalIndicator_ = true;
  bool showsVerticalIndicator_ = true;
  bool scrollsToTop_ = true;
  double decelerationRate_ = kScrollViewDecelerationRateNormal;
  bool directionalLock_ = false;
  bool canCancelContentTouches_ = true;
  bool delaysContentTouches_ = true;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool tracking_ = false;
  Point dragVelocity_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<PinchGestureRecognizer> pinch_;
  Point panTranslation_;  // window points
  double pinchScale_ = 1;
};

}  // namespace ui
