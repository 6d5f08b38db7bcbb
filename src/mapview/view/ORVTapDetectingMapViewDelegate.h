#pragma once

#include "platform/ui/Types.h"

class ORVMapTiledLayerView;

// Who hears of the taps on the map (the map screen): single, double,
// two-finger and long taps, each with the view that saw it and the point in
// that view's coordinates (layer points). Every operation is optional: the
// defaults do nothing. Called on the main thread.
class ORVTapDetectingMapViewDelegate {
 public:
  virtual ~ORVTapDetectingMapViewDelegate() = default;

  virtual void tapDetectingViewGotSingleTapAtPoint(ORVMapTiledLayerView& view,
                                                   const ui::Point& point) {
    (void)view, (void)point;
  }
  virtual void tapDetectingViewGotDoubleTapAtPoint(ORVMapTiledLayerView& view,
                                                   const ui::Point& point) {
    (void)view, (void)point;
  }
  virtual void tapDetectingViewGotTwoFingerTapAtPoint(ORVMapTiledLayerView& view,
                                                      const ui::Point& point) {
    (void)view, (void)point;
  }
  virtual void tapDetectingViewGotSingleLongTapAtPoint(ORVMapTiledLayerView& view,
                                                       const ui::Point& point) {
    (void)view, (void)point;
  }
};
