#pragma once

#include <cstdint>
#include <memory>

#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/view/ORVMercatorToScreenProjection.h"
#include "platform/device/Location.h"
#include "platform/ui/ScrollView.h"

class ORVLocationMarker;
class ORVMapLegendDelegate;
class ORVMapTiledLayerView;
class ORVMapViewDelegateProtocol;
class ORVMarker;
class ORVMarkerAnnotation;
class ORVTapDetectingMapViewDelegate;
class TiledMapScrollViewDataSource;

// The zoomable, scrollable map of every map screen: a scroll view whose one
// zooming subview is the tiled layer view drawing the map from the tile
// source; markers, callouts and the location marker lie on top of it.
//
// Three coordinate spaces, all with y growing southwards:
//  - map points: the tile source's map rectangle at its maximum zoom, 320
//    map points per tile of that zoom (mapSize() of the tile source);
//  - layer points: the tiled layer view's own coordinates, map points x the
//    screen scale;
//  - view points: the scroll view's content, layer points x the zoom scale.
// The mercator mapping lays the tile source's projected bounds onto the map
// points. The zoom (the map's fractional zoom level) is the maximum
// resolution - log2(1 / (zoom scale x screen scale)); the zoom scale runs
// from 0.8 / 2^(max - min) to 1, each divided by the screen scale.
//
// Centring on a point in the outer 30 % of the margin the tile source laid
// around the map re-aims the tile source on the installed map there (keeping
// the zoom) and rebuilds the layer view; a point that no installed map holds
// is ignored.
//
// Main thread only; the drawing threads touch only the layer view's drawing
// and the tile source, and the view never waits for them.
class ORVMapTiledScrollView : public ui::ScrollView, public ui::ScrollViewDelegate {
 public:
  // initWithFrame:iOS7TransparentBars:dataSource:tapDetectingViewDelegate:
  // tileFade:showsUserLocation: `iOS7TransparentBars` is the height (points)
  // of the view that transparent bars cover, which centring leaves out;
  // `tileFade` picks the layer view whose tiles fade in.
  static std::shared_ptr<ORVMapTiledScrollView> create(
      const ui::Rect& frame, double iOS7TransparentBars,
      std::shared_ptr<TiledMapScrollViewDataSource> dataSource,
      std::weak_ptr<ORVTapDetectingMapViewDelegate> tapDetectingViewDelegate, bool tileFade,
      bool showsUserLocation);
  ~ORVMapTiledScrollView() override;

  // Builds the layer view and the geometry for a tile source: every subview
  // goes, a new layer view is made at the maximum zoom scale. Nothing happens
  // when the tile source's map is 320 map points or less in either direction.
  void setupMapLayerViewWithDataSourceTapDetectingViewDelegate(
      const std::shared_ptr<TiledMapScrollViewDataSource>& dataSource,
      const std::weak_ptr<ORVTapDetectingMapViewDelegate>& tapDetectingViewDelegate);

  // Zoom and geometry.
  double zoom() const;
  void setZoom(double zoom);
  // Recomputes resolution(), scaleNormalizedByResolution() and the origin
  // tile from the zoom scale.
  void setResolutionAndScale();
  // The bounds, respectively their centre, divided by the zoom scale.
  ui::Rect mapBounds() const;
  ui::Point mapCenter() const;
  // A coordinate as a point of this view.
  ui::Point pointForCoordinate(const device::Coordinate& coordinate) const;
  // A point in layer points as a coordinate.
  device::Coordinate coordinateForPoint(const ui::Point& point) const;
  // The coordinate at mapCenter(); (1000, 1000) while there is no layer view.
  device::Coordinate centerCoordinate() const;
  void setCenterCoordinateAnimated(const device::Coordinate& coordinate, bool animated);
  void setCenterCoordinate(const device::Coordinate& coordinate);
  void setCenterMercatorAnimated(const ORVMercatorPoint& point, bool animated);
  // Keeps the coordinate in the centre.
  void setFrame(const ui::Rect& frame) override;
  // The layer view's zoom transform changed: the resolution, the overlay
  // views and the legend follow.
  void transformChanged(const ui::AffineTransform& transform);

  // ui::ScrollViewDelegate
  std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
  void scrollViewWillBeginZoomingWithView(ui::ScrollView& scrollView, ui::View* view) override;
  void scrollViewDidEndZoomingWithViewAtScale(ui::ScrollView& scrollView, ui::View* view,
                                              double scale) override;

  // Redrawing, passed on to the layer view (and from there to the tile source).
  void resetTileLayerCache();
  void iOS7ForceRedraw();
  void memoryWarning();

  // Operations of the map views' protocol that do nothing here.
  void selectAnnotationAnimated(const std::shared_ptr<ORVMarkerAnnotation>& annotation,
                                bool animated) {
    (void)annotation, (void)animated;
  }
  void showAnnotationViewLabelAnimated(const std::shared_ptr<ORVMarkerAnnotation>& annotation,
                                       bool animated) {
    (void)annotation, (void)animated;
  }
  bool userHeadingVisible() const { return false; }

  // A marker's callout was tapped: the controller delegate opens it.
  void didTapMapAnnotationViewCallout(ORVMarker& annotationView);

  const std::shared_ptr<ORVMapTiledLayerView>& mapView() const { return mapView_; }
  const ORVMercatorToScreenProjection& mercatorToScreenProjection() const {
    return mercatorToScreenProjection_;
  }
  std::int32_t resolution() const { return resolution_; }
  std::int32_t minResolution() const { return minResolution_; }
  std::int32_t maxResolution() const { return maxResolution_; }
  double scaleNormalizedByResolution() const { return scaleNormalizedByResolution_; }
  std::int32_t colOffset() const { return colOffset_; }
  std::int32_t rowOffset() const { return rowOffset_; }
  double iOS7TransparentBars() const { return iOS7TransparentBars_; }
  bool tileFade() const { return tileFade_; }
  bool showsUserLocation() const { return showsUserLocation_; }
  double screenScale() const { return screenScale_; }
  // The ground metres per view point at the latitude of the view's centre,
  // as the legend is told.
  double legendMetersPerPixel() const;

  // The user's position on the map (made and moved by the following of the
  // position); null while no position is known.
  const std::shared_ptr<ORVLocationMarker>& locationMarker() const { return locationMarker_; }
  void setLocationMarker(std::shared_ptr<ORVLocationMarker> marker) {
    locationMarker_ = std::move(marker);
  }
  // The map's rotation in radians (0 when the map is not turned).
  double currentMapRotation() const { return currentMapRotation_; }
  void setCurrentMapRotation(double radians) { currentMapRotation_ = radians; }

  std::shared_ptr<ORVMapLegendDelegate> mapLegendDelegate() const {
    return mapLegendDelegate_.lock();
  }
  void setMapLegendDelegate(std::weak_ptr<ORVMapLegendDelegate> legend) {
    mapLegendDelegate_ = std::move(legend);
  }
  std::shared_ptr<ORVMapViewDelegateProtocol> controllerDelegate() const {
    return controllerDelegate_.lock();
  }
  void setControllerDelegate(std::weak_ptr<ORVMapViewDelegateProtocol> delegate) {
    controllerDelegate_ = std::move(delegate);
  }

  // The centre that no layer view answers.
  static constexpr double kNoCentre = 1000;
  static constexpr double kMoveAnimationDuration = 0.75;
  static constexpr const char* kMoveAnimationName = "animateMapMove";

 protected:
  void contentOffsetDidChange() override;

 private:
  ORVMapTiledScrollView(const ui::Rect& frame, double iOS7TransparentBars, bool tileFade,
                        bool showsUserLocation);
  std::shared_ptr<TiledMapScrollViewDataSource> dataSource() const;
  // The point in view points at the current zoom scale.
  ui::Point viewPointForMercator(const ORVMercatorPoint& point) const;

  std::shared_ptr<ORVMapTiledLayerView> mapView_;
  ORVMercatorToScreenProjection mercatorToScreenProjection_;
  std::int32_t resolution_ = 0;
  std::int32_t maxResolution_ = 0;
  std::int32_t minResolution_ = 0;
  double scaleNormalizedByResolution_ = 0;
  std::int32_t colOffset_ = 0;
  std::int32_t rowOffset_ = 0;
  const double iOS7TransparentBars_;
  const bool tileFade_;
  const bool showsUserLocation_;
  double screenScale_ = 1;
  // The latitude at the view's centre as of the last scroll. A zoom keeps
  // the centre, and while it runs the bounds still belong to the old scale.
  double centreLatitude_ = 0;
  std::shared_ptr<ORVLocationMarker> locationMarker_;
  double currentMapRotation_ = 0;
  std::weak_ptr<ORVMapLegendDelegate> mapLegendDelegate_;
  std::weak_ptr<ORVMapViewDelegateProtocol> controllerDelegate_;
};
