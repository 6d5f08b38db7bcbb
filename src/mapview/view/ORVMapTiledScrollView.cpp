#include "mapview/view/ORVMapTiledScrollView.h"

#include <cmath>
#include <utility>
#include <vector>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/tiles/TiledMapScrollViewDataSource.h"
#include "mapview/view/ORVLocationMarker.h"
#include "mapview/view/ORVMapLegendDelegate.h"
#include "mapview/view/ORVMapOverlayView.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledLayerViewNoFade.h"
#include "mapview/view/ORVMapViewDelegateProtocol.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Screen.h"

namespace {

// The map screen's zoom range, with which re-centring re-aims the tile source.
constexpr std::int32_t kRecentredMinResolution = 10;
constexpr std::int32_t kRecentredMaxResolution = 18;
// The single-precision value nearest 0.8: how far below the minimum
// resolution's full size the map may be zoomed out.
constexpr double kMinimumZoomFactor = static_cast<double>(0.8f);

device::Coordinate coordinateOf(const ORVMercatorPoint& point) {
  device::Coordinate c;
  ORVTileGrid::coordinateFromMercator(point, c.latitude, c.longitude);
  return c;
}

ORVMercatorPoint mercatorOf(const device::Coordinate& c) {
  return ORVTileGrid::mercatorFromCoordinate(c.latitude, c.longitude);
}

}  // namespace

std::shared_ptr<ORVMapTiledScrollView> ORVMapTiledScrollView::create(
    const ui::Rect& frame, double iOS7TransparentBars,
    std::shared_ptr<TiledMapScrollViewDataSource> dataSource,
    std::weak_ptr<ORVTapDetectingMapViewDelegate> tapDetectingViewDelegate, bool tileFade,
    bool showsUserLocation) {
  std::shared_ptr<ORVMapTiledScrollView> view(
      new ORVMapTiledScrollView(frame, iOS7TransparentBars, tileFade, showsUserLocation));
  if (dataSource) {
    view->minResolution_ = dataSource->minResolution();
    view->maxResolution_ = dataSource->maxResolution();
  }
  view->setShowsVerticalScrollIndicator(false);
  view->setShowsHorizontalScrollIndicator(false);
  view->setBouncesZoom(true);
  view->setDecelerationRate(ui::kScrollViewDecelerationRateFast);
  view->setScrollsToTop(false);
  view->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(view));
  view->setupMapLayerViewWithDataSourceTapDetectingViewDelegate(dataSource,
                                                                tapDetectingViewDelegate);
  view->setBackgroundColor(ui::Color::white(0.5));
  view->observeLocationService();
  return view;
}

ORVMapTiledScrollView::ORVMapTiledScrollView(const ui::Rect& frame, double iOS7TransparentBars,
                                             bool tileFade, bool showsUserLocation)
    : ui::ScrollView(frame),
      iOS7TransparentBars_(iOS7TransparentBars),
      tileFade_(tileFade),
      showsUserLocation_(showsUserLocation),
      screenScale_(ui::Screen::mainScreen().scale()) {
  setAccessibilityIdentifier("map");
}

ORVMapTiledScrollView::~ORVMapTiledScrollView() {
  base::RunLoop::main().cancelPerforms(dragPerformKey());
}

std::shared_ptr<TiledMapScrollViewDataSource> ORVMapTiledScrollView::dataSource() const {
  return mapView_ ? mapView_->dataSource() : nullptr;
}

void ORVMapTiledScrollView::setupMapLayerViewWithDataSourceTapDetectingViewDelegate(
    const std::shared_ptr<TiledMapScrollViewDataSource>& dataSource,
    const std::weak_ptr<ORVTapDetectingMapViewDelegate>& tapDetectingViewDelegate) {
  if (!dataSource) return;
  const ui::Size size = dataSource->mapSize();
  if (!(size.width > ORVTileGrid::kTileSide && size.height > ORVTileGrid::kTileSide)) return;
  minResolution_ = dataSource->minResolution();
  maxResolution_ = dataSource->maxResolution();

  for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(subviews())) {
    sub->removeFromSuperview();
  }
  locationMarker_.reset();
  hasMapCorners_ = false;
  // The map shown so far: the main thread does not wait for the tiles being
  // drawn of it.
  ORVMapTiledLayerView::retire(std::move(mapView_));
  const ui::Size layerSize{size.width * screenScale_, size.height * screenScale_};
  if (tileFade_) {
    mapView_ = ORVMapTiledLayerView::create(layerSize, minResolution_, maxResolution_);
  } else {
    mapView_ = ORVMapTiledLayerViewNoFade::create(layerSize, minResolution_, maxResolution_);
  }
  mapView_->setDataSource(dataSource);
  mapView_->setDelegate(tapDetectingViewDelegate);
  mapView_->setTiledScrollView(self<ORVMapTiledScrollView>());
  addSubview(mapView_);
  sendSubviewToBack(mapView_.get());

  // The mapping lays the projected bounds onto the map points (0, 0) to
  // size, the layer view's frame at the maximum zoom scale. It is made before
  // the zoom scale is set, so that the legend hears of a sound scale.
  mercatorToScreenProjection_ = ORVMercatorToScreenProjection(frame());
  mercatorToScreenProjection_.setProjectedBounds(dataSource->getProjectedBounds());
  mercatorToScreenProjection_.setScreenBounds(ui::Rect(0, 0, size.width, size.height));

  setContentSize(size);
  setMaximumZoomScale(1 / screenScale_);
  setMinimumZoomScale(1 / std::ldexp(1.0, maxResolution_ - minResolution_) / screenScale_ *
                      kMinimumZoomFactor);
  setZoomScale(1 / screenScale_);
  applyMapLimits();
  setResolutionAndScale();
  centreLatitude_ = centerCoordinate().latitude;
  drawLocationMarker();
  if (locationMarker_) locationMarker_->setNeedsDisplay();
}

// Zoom and geometry ------------------------------------------------------------

double ORVMapTiledScrollView::zoom() const {
  return maxResolution_ - std::log2(1 / (zoomScale() * screenScale_));
}

void ORVMapTiledScrollView::setZoom(double zoom) {
  setZoomScale(1 / std::exp2(maxResolution_ - zoom) / screenScale_);
}

void ORVMapTiledScrollView::setResolutionAndScale() {
  const double s = zoomScale() * screenScale_;
  resolution_ = maxResolution_ - static_cast<std::int32_t>(std::trunc(std::log2(1 / s)));
  scaleNormalizedByResolution_ = std::ldexp(1.0, maxResolution_ - resolution_) * s;
  if (auto source = dataSource()) {
    const ORVTileCoord origin = source->originTileAtResolution(resolution_);
    colOffset_ = static_cast<std::int32_t>(origin.x);
    rowOffset_ = static_cast<std::int32_t>(origin.y);
  }
}

ui::Rect ORVMapTiledScrollView::mapBounds() const {
  const ui::Rect b = bounds();
  const double z = zoomScale();
  return {b.x / z, b.y / z, b.width / z, b.height / z};
}

ui::Point ORVMapTiledScrollView::mapCenter() const {
  const ui::Rect b = bounds();
  const double z = zoomScale();
  return {b.midX() / z, b.midY() / z};
}

ui::Point ORVMapTiledScrollView::pointForCoordinate(const device::Coordinate& coordinate) const {
  const ui::Point mapPoint = mercatorToScreenProjection_.pointForMercator(mercatorOf(coordinate));
  const ui::Point layerPoint{mapPoint.x * screenScale_, mapPoint.y * screenScale_};
  if (!mapView_) return layerPoint;
  return mapView_->convertPointToView(layerPoint, this);
}

device::Coordinate ORVMapTiledScrollView::coordinateForPoint(const ui::Point& point) const {
  const ui::Point mapPoint{point.x / screenScale_, point.y / screenScale_};
  return coordinateOf(mercatorToScreenProjection_.mercatorForPoint(mapPoint));
}

ui::Point ORVMapTiledScrollView::visibleCenter() const {
  const ui::Rect b = bounds();
  return {b.midX(), b.midY() + iOS7TransparentBars_ / 2};
}

device::Coordinate ORVMapTiledScrollView::centerCoordinate() const {
  if (!mapView_) return {kNoCentre, kNoCentre};
  const ui::Point centre = visibleCenter();
  const double z = zoomScale();
  return coordinateForPoint({centre.x / z, centre.y / z});
}

void ORVMapTiledScrollView::setIOS7TransparentBars(double height) {
  if (height == iOS7TransparentBars_) return;
  const device::Coordinate centre = centerCoordinate();
  const bool onMap = isOnMap();
  iOS7TransparentBars_ = height;
  if (centre.latitude != kNoCentre || centre.longitude != kNoCentre) {
    setCenterCoordinateAnimated(centre, false);
    // A view on the map stays on it when the centre moves by half the bars.
    if (onMap) settleOntoMap();
  }
}

void ORVMapTiledScrollView::setCenterCoordinateAnimated(const device::Coordinate& coordinate,
                                                        bool animated) {
  setCenterMercatorAnimated(mercatorOf(coordinate), animated);
}

void ORVMapTiledScrollView::setCenterCoordinate(const device::Coordinate& coordinate) {
  setCenterCoordinateAnimated(coordinate, false);
}

ui::Point ORVMapTiledScrollView::viewPointForMercator(const ORVMercatorPoint& point) const {
  const ui::Point q = mercatorToScreenProjection_.pointForMercator(point);
  const double v = zoomScale() * screenScale_;
  return {q.x * v, q.y * v};
}

void ORVMapTiledScrollView::setCenterMercatorAnimated(const ORVMercatorPoint& point,
                                                      bool animated) {
  auto source = dataSource();
  if (!mapView_ || !source) return;
  auto keep = self<ORVMapTiledScrollView>();
  ui::Point f = viewPointForMercator(point);
  const double v = zoomScale() * screenScale_;
  const ui::Rect r = mapView_->frame();
  const bool inOuterMargin =
      f.x < r.minX() + v * source->boundaryLeft() || f.x > r.maxX() - v * source->boundaryRight() ||
      f.y < r.minY() + v * source->boundaryTop() || f.y > r.maxY() - v * source->boundaryBottom();
  // Outside the map the view is held to, only another map can be shown.
  const ui::Point q = mercatorToScreenProjection_.pointForMercator(point);
  const ui::Rect area = mapArea();
  const bool outsideMap = hasMapCorners_ && (q.x < area.minX() || q.x > area.maxX() ||
                                             q.y < area.minY() || q.y > area.maxY());
  if (inOuterMargin || outsideMap) {
    const double z = zoom();
    const device::Coordinate c = coordinateOf(point);
    const std::shared_ptr<ORVMap> map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(c);
    const bool another = map && map->coordinateInMap(c) &&
                         (inOuterMargin || map->coordinateTL() != mapTopLeft_ ||
                          map->coordinateBR() != mapBottomRight_);
    if (another) {
      const bool held = hasMapCorners_;
      source->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
          map->coordinateTL(), map->coordinateBR(), kRecentredMinResolution,
          kRecentredMaxResolution);
      setupMapLayerViewWithDataSourceTapDetectingViewDelegate(source, mapView_->delegate());
      if (held) setMapCorners(map->coordinateTL(), map->coordinateBR());
      setZoom(z);
      f = viewPointForMercator(point);
      resetDisplayedAnnotations();
    } else if (inOuterMargin) {
      return;
    }
  }
  // The point goes exactly to the middle of the part the bars leave
  // visible, where centerCoordinate() reads the centre: scrolling merely
  // until the bars leave it visible would put it anywhere within half the
  // bars' height of that middle, and every centre stored and set again
  // would move the map.
  const ui::Size size = bounds().size();
  const ui::Point middle = visibleCenter();
  const ui::Rect target(std::round(f.x - (middle.x - bounds().x)),
                        std::round(f.y - (middle.y - bounds().y)), size.width, size.height);
  if (animated) {
    ui::View::beginAnimationsContext(kMoveAnimationName);
    ui::View::setAnimationCurve(ui::ViewAnimationCurve::EaseInOut);
    ui::View::setAnimationDuration(kMoveAnimationDuration);
  }
  scrollRectToVisibleByProgramAnimated(target, false);
  if (animated) ui::View::commitAnimations();
}

void ORVMapTiledScrollView::scrollCalloutRectToVisibleAnimated(const ui::Rect& rect,
                                                               bool animated) {
  auto keep = self<ORVMapTiledScrollView>();
  scrollRectToVisibleAnimated(bounds(), false);
  scrollRectToVisibleByProgramAnimated(rect, animated);
}

void ORVMapTiledScrollView::scrollRectToVisibleByProgramAnimated(const ui::Rect& rect,
                                                                 bool animated) {
  // Code may scroll anywhere on the rectangle; only the user's drags and
  // pinches are held to the map (the next one settles back onto it).
  auto keep = self<ORVMapTiledScrollView>();
  const ui::EdgeInsets held = contentInset();
  setContentInset({});
  scrollRectToVisibleAnimated(rect, animated);
  setContentInset(held);
}

void ORVMapTiledScrollView::setFrame(const ui::Rect& frame) {
  const device::Coordinate centre = centerCoordinate();
  const bool onMap = isOnMap();
  ui::ScrollView::setFrame(frame);
  applyMapLimits();
  if (centre.latitude != kNoCentre || centre.longitude != kNoCentre) {
    setCenterCoordinateAnimated(centre, false);
    // A larger view around the same centre can reach past the map's edges:
    // a view that was on the map stays on it.
    if (onMap) settleOntoMap();
  }
}

void ORVMapTiledScrollView::settleOntoMap() {
  if (!mapView_) return;
  auto keep = self<ORVMapTiledScrollView>();
  // With the held insets in place, the view's own rectangle is clamped to
  // the map's range and left alone inside it.
  scrollRectToVisibleAnimated(bounds(), false);
}

bool ORVMapTiledScrollView::isOnMap() const {
  if (!mapView_) return false;
  // Half a point for the rounding of a centred position.
  const ui::Point o = bounds().origin();
  const ui::Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return o.x >= lo.x - 0.5 && o.x <= hi.x + 0.5 && o.y >= lo.y - 0.5 && o.y <= hi.y + 0.5;
}

void ORVMapTiledScrollView::setMapCorners(const device::Coordinate& topLeft,
                                          const device::Coordinate& bottomRight) {
  mapTopLeft_ = topLeft;
  mapBottomRight_ = bottomRight;
  hasMapCorners_ = topLeft != bottomRight;
  applyMapLimits();
}

ui::Rect ORVMapTiledScrollView::mapArea() const {
  if (!hasMapCorners_ || !mapView_) return {};
  // The part the map's tiles draw, inside its corners: beyond it a tile at
  // the map's edge is grey.
  const ORVMercatorPoint topLeft = mercatorOf(mapTopLeft_);
  const ORVMercatorPoint bottomRight = mercatorOf(mapBottomRight_);
  const double inset = ORVMap::kMercatorInset;
  const ui::Point a = mercatorToScreenProjection_.pointForMercator(
      {topLeft.easting + inset, topLeft.northing - inset});
  const ui::Point b = mercatorToScreenProjection_.pointForMercator(
      {bottomRight.easting - inset, bottomRight.northing + inset});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void ORVMapTiledScrollView::applyMapLimits() {
  if (!mapView_) return;
  auto keep = self<ORVMapTiledScrollView>();
  // The widest the zoom range allows: a tile of the minimum resolution at
  // 0.8 of its size.
  double minimum =
      1 / std::ldexp(1.0, maxResolution_ - minResolution_) / screenScale_ * kMinimumZoomFactor;
  const ui::Rect area = mapArea();
  if (area.width > 0 && area.height > 0) {
    // No further out than the map filling the view and its margins: beyond
    // it only grey would show around a shrinking map.
    const ui::Size size = bounds().size();
    const double fill = std::max((size.width + 2 * kEdgeMargin) / (area.width * screenScale_),
                                 (size.height + 2 * kEdgeMargin) / (area.height * screenScale_));
    minimum = std::min(std::max(minimum, fill), maximumZoomScale());
  }
  setMinimumZoomScale(minimum);
  if (zoomScale() < minimum) setZoomScale(minimum);
  updateMapInsets();
  // Settle the offset within the (new) range.
  scrollRectToVisibleAnimated(bounds(), false);
}

void ORVMapTiledScrollView::updateMapInsets() {
  const ui::Rect area = mapArea();
  if (!mapView_ || area.width <= 0 || area.height <= 0) {
    setContentInset({});
    return;
  }
  // Negative insets take the margin around the map out of the scroll range,
  // so that a drag stops (and settles) just inside the map's edges.
  const double v = zoomScale() * screenScale_;
  const ui::Size layer = mapView_->bounds().size();
  const double width = layer.width / screenScale_, height = layer.height / screenScale_;
  const double m = kEdgeMargin;
  setContentInset({-area.minY() * v - m, -area.minX() * v - m, -(height - area.maxY()) * v - m,
                   -(width - area.maxX()) * v - m});
}

void ORVMapTiledScrollView::contentOffsetDidChange() {
  if (!mapView_) return;
  const double latitude = centerCoordinate().latitude;
  if (latitude == centreLatitude_) return;
  centreLatitude_ = latitude;
  // The ground metres per point change with the latitude: the legend takes
  // the new scale without being shown again (only a zoom shows it).
  if (auto legend = mapLegendDelegate()) legend->setMetersPerPixel(legendMetersPerPixel());
}

double ORVMapTiledScrollView::legendMetersPerPixel() const {
  const float reported = mercatorToScreenProjection_.reportedMetersPerPoint(centreLatitude_);
  return reported / zoomScale() / screenScale_;
}

void ORVMapTiledScrollView::transformChanged(const ui::AffineTransform& transform) {
  (void)transform;
  setResolutionAndScale();
  updateMapInsets();
  const double scale = zoomScale() * screenScale_;
  for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(subviews())) {
    if (auto* overlay = dynamic_cast<ORVMapOverlayView*>(sub.get())) overlay->setNewScale(scale);
  }
  if (auto legend = mapLegendDelegate()) {
    legend->setMetersPerPixel(legendMetersPerPixel());
    legend->redraw();
  }
  if (locationMarker_) locationMarker_->setNeedsDisplay();
}

// Scroll view delegate -----------------------------------------------------------

std::shared_ptr<ui::View> ORVMapTiledScrollView::viewForZoomingInScrollView(
    ui::ScrollView& scrollView) {
  (void)scrollView;
  return mapView_;
}

void ORVMapTiledScrollView::scrollViewWillBeginZoomingWithView(ui::ScrollView& scrollView,
                                                               ui::View* view) {
  (void)scrollView, (void)view;
  // A pin drag may have switched scrolling off.
  setScrollEnabled(true);
}

void ORVMapTiledScrollView::scrollViewDidEndZoomingWithViewAtScale(ui::ScrollView& scrollView,
                                                                   ui::View* view, double scale) {
  (void)view, (void)scale;
  if (&scrollView == this) setNeedsLayout();
}

// Redrawing ----------------------------------------------------------------------

void ORVMapTiledScrollView::resetTileLayerCache() {
  if (mapView_) mapView_->resetTileLayerCache();
}

void ORVMapTiledScrollView::iOS7ForceRedraw() {
  if (mapView_) mapView_->iOS7ForceRedraw();
}

void ORVMapTiledScrollView::memoryWarning() {
  if (mapView_) mapView_->memoryWarning();
}

void ORVMapTiledScrollView::didTapMapAnnotationViewCallout(ORVMarker& annotationView) {
  if (auto controller = controllerDelegate()) {
    controller->mapViewDidTapAnnotationView(*this, annotationView);
  }
}
