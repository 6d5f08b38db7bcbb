#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/view/ORVMercatorToScreenProjection.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/Location.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"

class ORVAnnotation;
class ORVAnnotationManager;
class ORVLocationMarker;
class ORVMapLegendDelegate;
class ORVMapTiledLayerView;
class ORVMapViewDelegateProtocol;
class ORVMarker;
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
// Markers: the annotation manager holds what the map shows; each layout pass
// places the markers of the tiles that came into sight and removes those of
// the tiles that left it (the placed range is the range of tiles, counted
// from the origin tile of the current resolution, whose markers are placed).
// The marker of the last found place is kept apart from the manager. A
// draggable pin held for 0.3 s follows the finger and moves its annotation
// where it is dropped.
//
// The user's position: with showsUserLocation the location marker follows
// the location service ("newLocation", "locationError", "newHeading"). In
// location mode 1 the map follows the position, in mode 2 also the compass
// heading (the map turns, every overlay view is turned back so it stays
// upright); dragging the map ends either (mode 3). Mode 0 is the start.
//
// Main thread only; the drawing threads touch only the layer view's drawing
// and the tile source, and the view never waits for them.
class ORVMapTiledScrollView : public ui::ScrollView, public ui::ScrollViewDelegate {
 public:
  // initWithFrame:iOS7TransparentBars:dataSource:tapDetectingViewDelegate:
  // tileFade:showsUserLocation: `iOS7TransparentBars` is the height (points)
  // that transparent bars cover at the top of the view, which centring
  // leaves out; `tileFade` picks the layer view whose tiles fade in.
  static std::shared_ptr<ORVMapTiledScrollView> create(
      const ui::Rect& frame, double iOS7TransparentBars,
      std::shared_ptr<TiledMapScrollViewDataSource> dataSource,
      std::weak_ptr<ORVTapDetectingMapViewDelegate> tapDetectingViewDelegate, bool tileFade,
      bool showsUserLocation);
  ~ORVMapTiledScrollView() override;

  // Builds the layer view and the geometry for a tile source: every subview
  // goes, a new layer view is made at the maximum zoom scale. Nothing happens
  // when the tile source's map is 320 map points or less in either direction.
  // The old layer view is retired (ORVMapTiledLayerView::retire()): the call
  // does not wait for the tiles being drawn of the old map.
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
  // The middle of the map that the bars leave visible, in this view's
  // points: the bounds' centre, lowered by half the transparent bars.
  ui::Point visibleCenter() const;
  // The coordinate at visibleCenter(), where the centring puts a coordinate,
  // so that a centre read and set again does not move the map; (1000, 1000)
  // while there is no layer view.
  device::Coordinate centerCoordinate() const;
  // Scrolls the coordinate to visibleCenter() (within the map's rectangle;
  // a point in its outer margin re-aims the view on the installed map that
  // holds it, or is ignored).
  void setCenterCoordinateAnimated(const device::Coordinate& coordinate, bool animated);
  void setCenterCoordinate(const device::Coordinate& coordinate);
  void setCenterMercatorAnimated(const ORVMercatorPoint& point, bool animated);
  // Scrolls the rectangle into view as the program (not the user's finger)
  // does: like centring, it is not held to the map's corners, so that a
  // view centred partly beyond them is not pulled back onto the map.
  void scrollRectToVisibleByProgramAnimated(const ui::Rect& rect, bool animated);
  // Brings an opened callout's rectangle into view: the view settles onto
  // the map first, as after a drag, then leaves it only as far as the
  // rectangle needs, so that a callout near the map's edge shows whole with
  // the least of the grey beyond the map.
  void scrollCalloutRectToVisibleAnimated(const ui::Rect& rect, bool animated);
  // Settles the view onto the map as the end of a drag does, for a position
  // opened again: one a program scroll left partly beyond the map's edges
  // comes back within them; one inside stays where it is.
  void settleOntoMap();
  // Keeps the coordinate in the centre, and the map within the limits of
  // setMapCorners() for the new size.
  void setFrame(const ui::Rect& frame) override;
  // The corners of the map the view shows. From then on the view zooms out
  // no further than the map filling the view, and a drag stops at the map's
  // edges (kEdgeMargin inside them); centring on a point of another installed map re-aims the view
  // on that map. A new layer view forgets the corners until they are set again.
  void setMapCorners(const device::Coordinate& topLeft, const device::Coordinate& bottomRight);
  // The map of setMapCorners() in map points; empty while none is set.
  ui::Rect mapArea() const;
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
  void selectAnnotationAnimated(const std::shared_ptr<ORVAnnotation>& annotation, bool animated) {
    (void)annotation, (void)animated;
  }
  void showAnnotationViewLabelAnimated(const std::shared_ptr<ORVAnnotation>& annotation,
                                       bool animated) {
    (void)annotation, (void)animated;
  }
  bool userHeadingVisible() const { return false; }

  // A marker's callout was tapped: the controller delegate opens it.
  void didTapMapAnnotationViewCallout(ORVMarker& annotationView);

  // --- Annotations and markers ----------------------------------------------

  // The marker kinds, by the type string of addMarkerWithAnnotationTypeShowLabel().
  static constexpr const char* kTypeFoundWikiArticle = "MapMarkerFoundWikiArticle";
  static constexpr const char* kTypeFoundMapEntry = "MapMarkerFoundMapEntry";
  static constexpr const char* kTypeFoundStation = "MapMarkerFoundStation";
  static constexpr const char* kTypeUserDroppedPinned = "MapMarkerUserDroppedPinned.png";
  static constexpr const char* kTypeUserDropped = "MapMarkerUserDropped.png";
  static constexpr const char* kTypeAggregate = "a";
  static constexpr const char* kTypeMapEntryPinned = "MapMarkerMapEntryPinned";
  static constexpr const char* kTypeMapEntry = "MapMarkerMapEntry.png";
  // The tag of the found place's marker.
  static constexpr int kFoundMarkerTag = 13;
  // How long a finger rests on a draggable pin before the pin follows it.
  static constexpr double kDragDelay = 0.3;
  // The view points by which a view held to the map stays inside the part
  // its tiles draw: the tiles' last pixel there is partly covered by the
  // map, and scaled to the screen it blends with the grey beyond it over
  // about two screen pixels.
  static constexpr double kEdgeMargin = 3;
  static constexpr double kMarkerMoveDuration = 0.5;
  static constexpr const char* kFadeInMarkerAnimation = "fade in marker";
  static constexpr const char* kMoveMarkerAnimation = "move marker";

  const std::shared_ptr<ORVAnnotationManager>& annotationManager() const {
    return annotationManager_;
  }
  void setAnnotationManager(std::shared_ptr<ORVAnnotationManager> manager) {
    annotationManager_ = std::move(manager);
  }
  // Makes the marker of `type` for the annotation and places it: a found
  // place, article or station gets the info marker (which replaces the
  // previous one), "MapMarkerUserDropped[Pinned].png" the user's marker,
  // "a" the combined pin, anything else a pin, pinned when the type begins
  // with "MapMarkerMapEntryPinned". With `showLabel` it becomes the only
  // selected marker. Answers the zero-size rectangle at (longitude, latitude).
  ui::Rect addMarkerWithAnnotationTypeShowLabel(const std::shared_ptr<ORVAnnotation>& annotation,
                                                const std::string& type, bool showLabel);
  // The type from the annotation: the user's own place, another place
  // (pinned or not) or an aggregate (never labelled). Nothing, and no
  // marker, for a null annotation, one outside every installed map, or one
  // that is neither a place nor an aggregate.
  std::optional<ui::Rect> addMarkerWithAnnotationShowLabel(
      const std::shared_ptr<ORVAnnotation>& annotation, bool showLabel);
  // Places a marker at the point (fading in when animated), upright on a
  // turned map.
  void addORVMarkerAtMercatorAnimated(const std::shared_ptr<ORVMarker>& marker,
                                      const ORVMercatorPoint& point, bool animated);
  void addORVMarkerAtCoordinateAnimated(const std::shared_ptr<ORVMarker>& marker,
                                        const device::Coordinate& coordinate, bool animated);
  // Moves a marker (in 0.5 s when animated).
  void moveORVMarkerToMercatorAnimated(ORVMarker& marker, const ORVMercatorPoint& point,
                                       bool animated);
  void moveORVMarkerToCoordinateAnimated(ORVMarker& marker, const device::Coordinate& coordinate,
                                         bool animated);
  // The first marker on the map that shows an annotation equal to this one
  // (ORVMapAnnotationUtil::isEqual), or null.
  std::shared_ptr<ORVMarker> markerForAnnotation(const ORVAnnotation& annotation) const;
  // Hands them to the annotation manager and places the markers of every
  // tile in sight again; the manager's bounding box of their coordinates.
  std::optional<ui::Rect> addAnnotations(const std::vector<std::shared_ptr<ORVAnnotation>>& all);
  // Out of the manager and off the map.
  void removeAnnotation(const std::shared_ptr<ORVAnnotation>& annotation);
  // Empties the manager and removes every pin and combined pin (the found
  // place's marker and the location marker stay).
  void removeAllAnnotations();
  std::vector<std::shared_ptr<ORVAnnotation>> annotations() const;
  // Brings the annotation's marker up to date: a pin takes its pinned
  // state, position and colour; an info marker is made again (as a pin, and
  // the annotation joins the manager, when it is now pinned; else it leaves
  // the manager); without a marker a pinned annotation joins the manager
  // and gets one.
  void updateAnnotation(const std::shared_ptr<ORVAnnotation>& annotation);
  // Forgets which tiles have their markers placed, so that the next layout
  // places those of every tile in sight.
  void resetDisplayedAnnotations();
  // The platform's layout, then the markers of the tiles in sight (skipped
  // once after a zoom by tap).
  void layoutSubviews() override;

  const std::shared_ptr<ORVMarker>& currentFoundMapEntryMarker() const {
    return currentFoundMapEntryMarker_;
  }
  // The found place's marker leaves the map and is forgotten.
  void removeCurrentFoundMapEntryMarker();
  const std::shared_ptr<ORVMarker>& draggingMarker() const { return draggingMarker_; }
  const ui::Size& draggingMarkerOffset() const { return draggingMarkerOffset_; }
  bool userTapZoomEvent() const { return userTapZoomEvent_; }
  void setUserTapZoomEvent(bool event) { userTapZoomEvent_ = event; }
  std::int32_t firstVisibleRow() const { return firstVisibleRow_; }
  std::int32_t firstVisibleColumn() const { return firstVisibleColumn_; }
  std::int32_t lastVisibleRow() const { return lastVisibleRow_; }
  std::int32_t lastVisibleColumn() const { return lastVisibleColumn_; }

  // Pin dragging: a touch on a draggable pin.
  void touchesBegan(const ui::Touches& touches) override;
  void touchesMoved(const ui::Touches& touches) override;
  void touchesEnded(const ui::Touches& touches) override;
  // A cancelled drag puts the pin back where it was.
  void touchesCancelled(const ui::Touches& touches) override;
  // 0.3 s after the finger came down on a draggable pin: the drag starts.
  void touchesBeganHelper();

  // --- The user's position and heading --------------------------------------

  static constexpr int kLocationModeNone = 0;
  static constexpr int kLocationModeFollow = 1;
  static constexpr int kLocationModeFollowWithHeading = 2;
  static constexpr int kLocationModeEnded = 3;
  static constexpr const char* kLocationMarkerReuseIdentifier = "test1";
  static constexpr const char* kMoveMapAndMarkerAnimation = "move map and marker";
  static constexpr const char* kRotationAnimation = "rotation animation";
  static constexpr double kRotationDuration = 0.5;

  int locationMode() const { return locationMode_; }
  // Follow the position (mode 1), the position and the heading (mode 2),
  // or neither (mode 3); the heading's mode lets the location service show
  // its calibration panel, the others turn the map back.
  void setShowsFixedUserLocationAndMapHeadingAnimated(bool follow, bool heading, bool animated);
  // Makes, moves or removes the location marker from the service's position.
  void drawLocationMarker();
  // drawLocationMarker(), then in modes 1 and 2 centres the map on the position.
  void drawLocationMarkerMoveMapIfNeeded();
  // "newLocation", "locationError" and "newHeading".
  void setNewLocation(const base::Notification& notification);
  void locationErrorOccurred(const base::Notification& notification);
  void setNewHeading(const base::Notification& notification);
  // Radians on screen of a compass heading in degrees, by the controller
  // delegate's interface orientation; single precision.
  float calculateHeadingRelativeToInterfaceOrientation(double degrees) const;
  // The location marker takes the current heading and its accuracy.
  void setMarkerHeading();
  // In mode 2, turns the map so that the current heading points up.
  void setMapHeading();
  // Turns the whole map by `radians` (in 0.5 s when animated); every overlay
  // view is turned back so that it stays upright, the location marker by its
  // heading too once heading updates to it are blocked.
  void rotateMapToAnimated(double radians, bool animated);
  void resetMapHeadingAnimated(bool animated);
  // Dragging the map ends following.
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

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
  // The bars over the view changed (their translucency is known only once
  // the navigation stack has loaded): the centre stays where it is.
  void setIOS7TransparentBars(double height);
  bool tileFade() const { return tileFade_; }
  bool showsUserLocation() const { return showsUserLocation_; }
  void setShowsUserLocation(bool shows) { showsUserLocation_ = shows; }
  double screenScale() const { return screenScale_; }
  // The ground metres per view point at the latitude of the view's centre,
  // as the legend is told.
  double legendMetersPerPixel() const;

  // The user's position on the map; null while no position is known.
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
  // Places the markers of the tiles that came into sight, removes those of
  // the tiles that left it.
  void placeMarkersForTilesInSight();
  std::vector<std::shared_ptr<ORVAnnotation>> annotationsForTile(std::int32_t row,
                                                                 std::int32_t column);
  // The key of this view's pending touchesBeganHelper().
  std::string dragPerformKey() const;
  void observeLocationService();
  // The zoom range and the scroll range for the map of setMapCorners(),
  // respectively the full rectangle when no map is set.
  void applyMapLimits();
  void updateMapInsets();
  // Whether the view lies within the scroll range the map holds it to.
  bool isOnMap() const;

  std::shared_ptr<ORVMapTiledLayerView> mapView_;
  ORVMercatorToScreenProjection mercatorToScreenProjection_;
  std::int32_t resolution_ = 0;
  std::int32_t maxResolution_ = 0;
  std::int32_t minResolution_ = 0;
  double scaleNormalizedByResolution_ = 0;
  std::int32_t colOffset_ = 0;
  std::int32_t rowOffset_ = 0;
  double iOS7TransparentBars_;
  const bool tileFade_;
  bool showsUserLocation_;
  double screenScale_ = 1;
  // The latitude at the view's centre as of the last scroll. A zoom keeps
  // the centre, and while it runs the bounds still belong to the old scale.
  double centreLatitude_ = 0;
  bool hasMapCorners_ = false;
  device::Coordinate mapTopLeft_;
  device::Coordinate mapBottomRight_;
  std::shared_ptr<ORVLocationMarker> locationMarker_;
  double currentMapRotation_ = 0;
  std::weak_ptr<ORVMapLegendDelegate> mapLegendDelegate_;
  std::weak_ptr<ORVMapViewDelegateProtocol> controllerDelegate_;

  std::shared_ptr<ORVAnnotationManager> annotationManager_;
  // The placed range; empty (first above last) at first and after a reset.
  std::int32_t firstVisibleRow_ = 0;
  std::int32_t firstVisibleColumn_ = 0;
  std::int32_t lastVisibleRow_ = -1;
  std::int32_t lastVisibleColumn_ = -1;
  std::shared_ptr<ORVMarker> currentFoundMapEntryMarker_;
  std::shared_ptr<ORVMarker> draggingMarker_;
  ui::Size draggingMarkerOffset_;
  // The finger that may start a drag, as it was last seen.
  std::optional<ui::Touch> lastTouch_;
  bool userTapZoomEvent_ = false;

  int locationMode_ = kLocationModeNone;
  base::ObserverToken newLocationObserver_;
  base::ObserverToken locationErrorObserver_;
  base::ObserverToken newHeadingObserver_;
};
