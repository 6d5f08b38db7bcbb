#pragma once

class ORVMapTiledScrollView;
class ORVMarker;

// The map screen as the map view's controller delegate. Called on the main
// thread.
class ORVMapViewDelegateProtocol {
 public:
  virtual ~ORVMapViewDelegateProtocol() = default;

  // The screen's interface orientation: 1 portrait, 2 portrait upside down,
  // 3 landscape right, 4 landscape left.
  virtual int interfaceOrientation() const = 0;
  // Ends an active search display on the tablet.
  virtual void dismissPOISearchKeyboardOnIPad() = 0;
  // The user moved the map while it followed the position, respectively the
  // position and the heading.
  virtual void didStopShowingFixedUserLocationForMapView(ORVMapTiledScrollView& mapView) = 0;
  virtual void didStopShowingFixedUserLocationAndHeadingForMapView(
      ORVMapTiledScrollView& mapView) = 0;
  // The callout of a marker was tapped: opens what the marker stands for.
  virtual void mapViewDidTapAnnotationView(ORVMapTiledScrollView& mapView,
                                           ORVMarker& annotationView) = 0;
};
