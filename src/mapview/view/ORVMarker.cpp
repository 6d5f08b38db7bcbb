/*
 * Keeps a marker's image, drag state and callout in step with the map it lies on. Selecting builds
 * a callout, ties it to marker and map view and scrolls it into sight; deselecting, leaving the
 * map and destruction take it away. A change of drag state calls loadMarkerImage, and setImage
 * fits the frame to the image. The map view is held weakly and has to be set before selecting, or
 * the callout is not added to it.
 */
#include "mapview/view/ORVMarker.h"

#include "mapview/view/ORVCalloutView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "places/ORVAnnotation.h"
#include "platform/gfx/GraphicsContext.h"
#include "shell/ORVCLLocation.h"

std::shared_ptr<ORVMarker> ORVMarker::create(std::shared_ptr<ORVAnnotation> annotation,
                                             const std::string& reuseIdentifier) {
  (void)reuseIdentifier;
  return std::shared_ptr<ORVMarker>(new ORVMarker(std::move(annotation)));
}

ORVMarker::ORVMarker(std::shared_ptr<ORVAnnotation> annotation)
    : annotation_(std::move(annotation)) {
  setOpaque(false);
  setUserInteractionEnabled(false);
}

ORVMarker::~ORVMarker() {
  // The map view also holds the callout as a subview, so it would outlive the marker.
  if (calloutView_) {
    calloutView_->setParentAnnotationView({});
    calloutView_->removeFromSuperview();
  }
}

void ORVMarker::setDragStateAnimated(int dragState, bool animated) {
  (void)animated;
  dragState_ = dragState;
  loadMarkerImage();
  setNeedsDisplay();
}

void ORVMarker::setImage(ui::Image image) {
  image_ = std::move(image);
  const ui::Rect f = frame();
  const ui::Size size = image_.isNull() ? ui::Size{} : image_.size();
  setFrame({f.x, f.y, size.width, size.height});
  setNeedsDisplay();
}

ui::Rect ORVMarker::calloutVisibleRect(const ui::Rect& mapBounds, const ui::Rect& calloutFrame,
                                       bool deviceHasCompass) {
  const double f = deviceHasCompass ? kCompassMargin : 0;
  // For bounds of 320 x 480 with a compass, dx is 70.4 - 13 = 57.4 and dy is 52.8 + 10 = 62.8.
  const double dx = mapBounds.width * f - 13;
  const double dy = mapBounds.height * f * 0.5 + 10;
  return {calloutFrame.x - dx, calloutFrame.y - dy, calloutFrame.width + 2 * dx,
          calloutFrame.height + 2 * dy};
}

void ORVMarker::setSelectedAnimated(bool selected, bool animated) {
  (void)animated;
  auto keep = self<ORVMarker>();
  if (!canShowCallout_ || selected_) {
    closeCallout();
  } else if (selected) {
    // Raised before the callout is added, so the callout ends up on top.
    if (ui::View* parent = superview()) parent->bringSubviewToFront(this);
    calloutView_ = ORVCalloutView::create(annotation_, kCalloutReuseIdentifier);
    calloutView_->setMapView(mapView_);
    calloutView_->setParentAnnotationView(keep);
    calloutView_->setAnnotation(annotation_);
    calloutView_->setPosition();
    calloutView_->setProjectedPoint(projectedPoint());
    if (auto map = mapView()) {
      map->addSubview(calloutView_);
      const auto location = ORVCLLocation::sharedInstance();
      const bool compass = location && location->headingAvailable();
      map->scrollCalloutRectToVisibleAnimated(
          calloutVisibleRect(map->bounds(), calloutView_->frame(), compass), true);
    }
  }
  selected_ = selected;
}

void ORVMarker::closeCallout() {
  if (!calloutView_) return;
  // The member is emptied before the removal, so a nested call finds nothing to close.
  auto callout = std::move(calloutView_);
  calloutView_.reset();
  callout->removeFromSuperview();
  callout->setParentAnnotationView({});
}

void ORVMarker::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  context.drawImage(image_, rect);
}

void ORVMarker::willMoveToSuperview(ui::View* newSuperview) {
  if (newSuperview) return;
  closeCallout();
  mapView_.reset();
}
