// The markers of ORVMapTiledScrollView: which marker each annotation gets,
// placing the markers of the tiles in sight, following a place's changes
// and dragging pins.
#include <cmath>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "mapview/view/ORVAggregatedAnnotationEntry.h"
#include "mapview/view/ORVAnnotationManager.h"
#include "mapview/view/ORVCalloutView.h"
#include "mapview/view/ORVCombinedPin.h"
#include "mapview/view/ORVInfoMarker.h"
#include "mapview/view/ORVMapAnnotationUtil.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMapViewDelegateProtocol.h"
#include "mapview/view/ORVPin.h"
#include "mapview/view/ORVTapDetectingMapViewDelegate.h"
#include "mapview/view/ORVUserMarker.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVPrivateUserMapObject.h"
#include "platform/base/RunLoop.h"

namespace {

// Markers of these three types share currentFoundMapEntryMarker_, so a new one takes the place of
// the one before.
bool isFoundType(const std::string& type) {
  return type == ORVMapTiledScrollView::kTypeFoundWikiArticle ||
         type == ORVMapTiledScrollView::kTypeFoundMapEntry ||
         type == ORVMapTiledScrollView::kTypeFoundStation;
}

ORVMercatorPoint markerMercatorOf(const device::Coordinate& c) {
  return ORVTileGrid::mercatorFromCoordinate(c.latitude, c.longitude);
}

// The platform divides in double and narrows each quotient to single
// precision before rounding it down.
std::int32_t floorOfFloat(double value) {
  // Narrowing can lift a value over a whole number: 2.99999999 becomes 3 in single precision and
  // gives 3, where rounding down in double would give 2. The tile ranges below depend on this.
  return static_cast<std::int32_t>(std::floor(static_cast<float>(value)));
}

}  // namespace

// Making and placing markers ----------------------------------------------------

ui::Rect ORVMapTiledScrollView::addMarkerWithAnnotationTypeShowLabel(
    const std::shared_ptr<ORVAnnotation>& annotation, const std::string& type, bool showLabel) {
  // Picks the marker class by type, places the marker without a fade and, if asked, opens its
  // callout. The result is a rectangle of no size in degrees, with the longitude as x and the
  // latitude as y: latitude 52, longitude 13 gives {13, 52, 0, 0}.
  auto keep = self<ORVMapTiledScrollView>();
  std::shared_ptr<ORVMarker> marker;
  if (isFoundType(type)) {
    marker = ORVInfoMarker::create(annotation, type, "p1");
    marker->setTag(kFoundMarkerTag);
    // The previous found marker has to leave the map before its reference is overwritten, or
    // removeCurrentFoundMapEntryMarker could no longer reach it.
    if (currentFoundMapEntryMarker_) currentFoundMapEntryMarker_->removeFromSuperview();
    currentFoundMapEntryMarker_ = marker;
  } else if (type == kTypeUserDroppedPinned || type == kTypeUserDropped) {
    auto user = ORVUserMarker::create(annotation, "p2");
    user->setPinned(type == kTypeUserDroppedPinned);
    // An annotation without a colour of its own leaves the marker's colour as it was created.
    if (auto color = ORVMapAnnotationUtil::pinColor(*annotation)) user->setPinColor(*color);
    marker = user;
  } else if (type == kTypeAggregate) {
    marker = ORVCombinedPin::create(annotation, "p3");
  } else {
    auto pin = ORVPin::create(annotation, "p4");
    // A prefix is enough here, so longer types that begin with kTypeMapEntryPinned count as pinned
    // too, whereas the user types above must match in full.
    pin->setPinned(type.starts_with(kTypeMapEntryPinned));
    if (auto color = ORVMapAnnotationUtil::pinColor(*annotation)) pin->setPinColor(*color);
    marker = pin;
  }
  // Needed before the selection below: setSelectedAnimated adds the callout to this map view, and
  // without one the callout would not be put on the screen.
  marker->setMapView(keep);
  addORVMarkerAtMercatorAnimated(marker, annotation->mercatorCoord(), false);
  if (showLabel) {
    // Closes the callouts of the other markers, so that one label is open at a time. The copy is
    // needed because closing a callout takes a subview out of the list being walked.
    for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(subviews())) {
      auto* other = dynamic_cast<ORVMarker*>(sub.get());
      if (other && other != marker.get()) other->setSelectedAnimated(false, false);
    }
    marker->setSelectedAnimated(true, false);
  }
  const device::Coordinate c = annotation->coordinate();
  return {c.longitude, c.latitude, 0, 0};
}

// Works out the type from the annotation's class and its pinned state. Gives nullopt and adds
// nothing for a null annotation, for a coordinate outside the pool's maps, and for an annotation
// that is neither a place nor an aggregate.
std::optional<ui::Rect> ORVMapTiledScrollView::addMarkerWithAnnotationShowLabel(
    const std::shared_ptr<ORVAnnotation>& annotation, bool showLabel) {
  if (!annotation) return std::nullopt;
  if (!ORVMapDatabasePool::sharedInstance()->isCoordinateInMaps(annotation->coordinate())) {
    return std::nullopt;
  }
  if (auto* place = dynamic_cast<ORVGenericMapObject*>(annotation.get())) {
    const bool pinned = ORVMapAnnotationUtil::isPinned(*annotation);
    std::string type;
    // Compares the exact class: an object of a class derived from ORVPrivateUserMapObject would be
    // treated as a map entry.
    if (typeid(*place) == typeid(ORVPrivateUserMapObject)) {
      type = pinned ? kTypeUserDroppedPinned : kTypeUserDropped;
    } else {
      type = pinned ? kTypeMapEntryPinned : kTypeMapEntry;
    }
    return addMarkerWithAnnotationTypeShowLabel(annotation, type, showLabel);
  }
  if (dynamic_cast<ORVAggregatedAnnotationEntry*>(annotation.get())) {
    // An aggregate is added without an open callout, whatever showLabel says.
    return addMarkerWithAnnotationTypeShowLabel(annotation, kTypeAggregate, false);
  }
  return std::nullopt;
}

// Gives the marker its place and scale before it joins the view, so that it first shows where it
// belongs.
void ORVMapTiledScrollView::addORVMarkerAtMercatorAnimated(const std::shared_ptr<ORVMarker>& marker,
                                                           const ORVMercatorPoint& point,
                                                           bool animated) {
  // Transparent before it is added; otherwise it would show at full strength before the fade
  // begins.
  if (animated) marker->setAlpha(0);
  marker->setProjectedPoint(mercatorToScreenProjection_.pointForMercator(point));
  marker->setNewScale(zoomScale() * screenScale_);
  addSubview(marker);
  // rotateMapToAnimated reaches only the overlays present when it runs, so a marker added to a
  // turned map gets its counter-turn here.
  if (currentMapRotation_ != 0) {
    marker->setTransform(ui::AffineTransform::rotation(-currentMapRotation_));
  }
  marker->setNeedsDisplay();
  if (animated) {
    ui::View::beginAnimationsContext(kFadeInMarkerAnimation);
    marker->setAlpha(1);
    ui::View::commitAnimations();
  }
}

void ORVMapTiledScrollView::addORVMarkerAtCoordinateAnimated(
    const std::shared_ptr<ORVMarker>& marker, const device::Coordinate& coordinate, bool animated) {
  addORVMarkerAtMercatorAnimated(marker, markerMercatorOf(coordinate), animated);
}

// With animated false no block is opened, so the change takes effect at once or joins a block the
// caller has open, as in drawLocationMarkerMoveMapIfNeeded.
void ORVMapTiledScrollView::moveORVMarkerToMercatorAnimated(ORVMarker& marker,
                                                            const ORVMercatorPoint& point,
                                                            bool animated) {
  if (animated) {
    ui::View::beginAnimationsContext(kMoveMarkerAnimation);
    ui::View::setAnimationCurve(ui::ViewAnimationCurve::EaseInOut);
    ui::View::setAnimationDuration(kMarkerMoveDuration);
  }
  marker.setProjectedPoint(mercatorToScreenProjection_.pointForMercator(point));
  marker.setNewScale(zoomScale() * screenScale_);
  if (animated) ui::View::commitAnimations();
}

void ORVMapTiledScrollView::moveORVMarkerToCoordinateAnimated(ORVMarker& marker,
                                                              const device::Coordinate& coordinate,
                                                              bool animated) {
  moveORVMarkerToMercatorAnimated(marker, markerMercatorOf(coordinate), animated);
}

// Searches the subviews in order and returns the first match, or null. Annotations are compared
// with isEqual and not by address, so a marker is found even if it holds another object for the
// same place. Markers without an annotation are passed over.
std::shared_ptr<ORVMarker> ORVMapTiledScrollView::markerForAnnotation(
    const ORVAnnotation& annotation) const {
  for (const auto& sub : subviews()) {
    auto* marker = dynamic_cast<ORVMarker*>(sub.get());
    if (marker && marker->annotation() &&
        ORVMapAnnotationUtil::isEqual(*marker->annotation(), annotation)) {
      return std::static_pointer_cast<ORVMarker>(sub);
    }
  }
  return nullptr;
}

// The annotation manager's side ------------------------------------------------

std::optional<ui::Rect> ORVMapTiledScrollView::addAnnotations(
    const std::vector<std::shared_ptr<ORVAnnotation>>& all) {
  // No marker is made here: the annotations go to the manager, and the reset has the next layout
  // place those in sight. Without a manager the result stays nullopt.
  std::optional<ui::Rect> bounds;
  if (annotationManager_) bounds = annotationManager_->addAnnotations(all);
  resetDisplayedAnnotations();
  return bounds;
}

// Works on manager and map separately, so a marker that the manager does not know of, such as a
// found one, goes too.
void ORVMapTiledScrollView::removeAnnotation(const std::shared_ptr<ORVAnnotation>& annotation) {
  if (!annotation) return;
  if (annotationManager_) annotationManager_->removeAnnotation(*annotation);
  if (auto marker = markerForAnnotation(*annotation)) marker->removeFromSuperview();
}

// Takes away pins and combined pins; other overlays, among them the location marker, stay. The
// loop needs a copy because each removal changes the list.
void ORVMapTiledScrollView::removeAllAnnotations() {
  if (annotationManager_) annotationManager_->removeAllAnnotations();
  for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(subviews())) {
    if (dynamic_cast<ORVPin*>(sub.get()) || dynamic_cast<ORVCombinedPin*>(sub.get())) {
      sub->removeFromSuperview();
    }
  }
}

// The member is cleared as well, since it would otherwise keep the removed marker alive.
void ORVMapTiledScrollView::removeCurrentFoundMapEntryMarker() {
  if (currentFoundMapEntryMarker_) currentFoundMapEntryMarker_->removeFromSuperview();
  currentFoundMapEntryMarker_.reset();
}

std::vector<std::shared_ptr<ORVAnnotation>> ORVMapTiledScrollView::annotations() const {
  return annotationManager_ ? annotationManager_->annotations()
                            : std::vector<std::shared_ptr<ORVAnnotation>>{};
}

// Follows a changed place according to the marker it has now. A pin is updated where it stands, a
// found marker is replaced by one of the fitting type, and a pinned place without a marker gets
// one.
void ORVMapTiledScrollView::updateAnnotation(const std::shared_ptr<ORVAnnotation>& annotation) {
  if (!annotation) return;
  auto keep = self<ORVMapTiledScrollView>();
  const std::shared_ptr<ORVMarker> marker = markerForAnnotation(*annotation);
  const bool pinned = ORVMapAnnotationUtil::isPinned(*annotation);
  if (auto pin = std::dynamic_pointer_cast<ORVPin>(marker)) {
    pin->setPinned(pinned);
    moveORVMarkerToCoordinateAnimated(*pin, annotation->coordinate(), false);
    if (auto color = ORVMapAnnotationUtil::pinColor(*annotation)) pin->setPinColor(*color);
    // The marker was found by equality, so it may hold an older object for the place; the new one
    // has to replace it here and in the callout.
    pin->setAnnotation(annotation);
    if (const auto& callout = pin->calloutView()) {
      callout->setAnnotation(annotation);
      // The callout is positioned after the pin has moved, and takes over the pin's new projected
      // point.
      callout->setPosition();
      callout->setProjectedPoint(pin->projectedPoint());
      callout->setNeedsDisplay();
    }
    // The next layout goes through all tiles in sight again. The pin is not doubled, because
    // markerForAnnotation finds it there.
    resetDisplayedAnnotations();
    pin->setNeedsDisplay();
  } else if (std::dynamic_pointer_cast<ORVInfoMarker>(marker)) {
    // Read before the marker is removed, since leaving the map closes the callout. The new marker
    // then opens its label only if the old one had it open.
    const bool labelled = marker->calloutView() != nullptr;
    marker->removeFromSuperview();
    if (pinned) {
      // A place that is now pinned becomes an ordinary marker and goes to the manager, which from
      // then on supplies it for its tile.
      addMarkerWithAnnotationShowLabel(annotation, labelled);
      if (annotationManager_) annotationManager_->addAnnotations({annotation});
    } else {
      auto* place = dynamic_cast<ORVGenericMapObject*>(annotation.get());
      const bool article = place && place->hasWikipediaAbstract();
      addMarkerWithAnnotationTypeShowLabel(
          annotation, article ? kTypeFoundWikiArticle : kTypeFoundMapEntry, labelled);
      // An unpinned place is shown as a found marker alone, so the manager gives it up.
      if (annotationManager_) annotationManager_->removeAnnotation(*annotation);
    }
  } else if (pinned) {
    if (annotationManager_) annotationManager_->addAnnotations({annotation});
    addMarkerWithAnnotationShowLabel(annotation, false);
  }
}

// Markers of the tiles in sight ----------------------------------------------------

void ORVMapTiledScrollView::resetDisplayedAnnotations() {
  // A range from 0 to -1 is empty: the next layout removes nothing and treats every tile in sight
  // as new. Markers on the map stay where they are until then.
  firstVisibleRow_ = 0;
  firstVisibleColumn_ = 0;
  lastVisibleRow_ = -1;
  lastVisibleColumn_ = -1;
  setNeedsLayout();
}

void ORVMapTiledScrollView::layoutSubviews() {
  ui::ScrollView::layoutSubviews();
  // The flag holds for one layout: that pass leaves the markers alone, and the next one places
  // them again.
  if (userTapZoomEvent_) {
    userTapZoomEvent_ = false;
    return;
  }
  placeMarkersForTilesInSight();
}

std::vector<std::shared_ptr<ORVAnnotation>> ORVMapTiledScrollView::annotationsForTile(
    std::int32_t row, std::int32_t column) {
  if (!annotationManager_) return {};
  // Rows and columns count from the corner of the map shown; the offsets turn them into tiles of
  // the whole grid. With colOffset_ 100, column 3 is tile column 103. The column comes first here,
  // unlike in the parameters.
  const ORVTileCoord tile{static_cast<std::uint32_t>(colOffset_ + column),
                          static_cast<std::uint32_t>(rowOffset_ + row),
                          static_cast<std::int16_t>(resolution_)};
  return annotationManager_->annotationsForTileCoordMapView(tile, *this);
}

// Compares the tiles placed last time with those in sight now and touches only the difference.
// With columns 0 to 3 placed and 1 to 4 in sight, column 0 is cleared, column 4 is filled, and 1
// to 3 are left alone.
void ORVMapTiledScrollView::placeMarkersForTilesInSight() {
  if (!mapView_) return;
  auto keep = self<ORVMapTiledScrollView>();
  // Resolution 0 means that none has been chosen yet; it must be set before the scale is read in
  // the next step.
  if (resolution_ == 0) setResolutionAndScale();
  const double t = static_cast<float>(scaleNormalizedByResolution_ * ORVTileGrid::kTileSide);
  // Written this way round so that NaN is refused too; the divisions below need a positive side.
  if (!(t > 0)) return;
  const ui::Rect b = bounds();
  const ui::Rect layer = mapView_->frame();
  // The last tile counts if at least about half of it lies on the layer: 4.3 tiles give 3.8 and so
  // index 3, 4.6 tiles give 4.1 and index 4. An empty layer gives -1 and thus no tiles.
  const std::int32_t maxRow = floorOfFloat(layer.height / t - 0.5);
  const std::int32_t maxColumn = floorOfFloat(layer.width / t - 0.5);
  // Scrolled past the top edge, minY is negative: -30 with a side of 256 rounds down to -1 and is
  // raised to 0.
  const std::int32_t firstRow = std::max(0, floorOfFloat(b.minY() / t));
  const std::int32_t firstColumn = std::max(0, floorOfFloat(b.minX() / t));
  const std::int32_t lastRow = std::min(maxRow, floorOfFloat(b.maxY() / t));
  const std::int32_t lastColumn = std::min(maxColumn, floorOfFloat(b.maxX() / t));

  auto inSight = [&](std::int32_t row, std::int32_t column) {
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
  };
  auto placed = [&](std::int32_t row, std::int32_t column) {
    return row >= firstVisibleRow_ && row <= lastVisibleRow_ && column >= firstVisibleColumn_ &&
           column <= lastVisibleColumn_;
  };

  // Removal comes before adding. An annotation reported for both a leaving and an entering tile is
  // then put back by the second loop; the other way round it would be lost.
  for (std::int32_t row = firstVisibleRow_; row <= lastVisibleRow_; ++row) {
    for (std::int32_t column = firstVisibleColumn_; column <= lastVisibleColumn_; ++column) {
      if (inSight(row, column)) continue;
      for (const auto& annotation : annotationsForTile(row, column)) {
        if (auto marker = markerForAnnotation(*annotation)) marker->removeFromSuperview();
      }
    }
  }
  for (std::int32_t row = firstRow; row <= lastRow; ++row) {
    for (std::int32_t column = firstColumn; column <= lastColumn; ++column) {
      if (placed(row, column)) continue;
      for (const auto& annotation : annotationsForTile(row, column)) {
        // The check keeps a marker from being added twice, for instance after
        // resetDisplayedAnnotations, when tiles count as new though their markers are still there.
        if (!markerForAnnotation(*annotation)) addMarkerWithAnnotationShowLabel(annotation, false);
      }
    }
  }
  // Stored only now, because the placed test reads these members while the loops run.
  firstVisibleRow_ = firstRow;
  firstVisibleColumn_ = firstColumn;
  lastVisibleRow_ = lastRow;
  lastVisibleColumn_ = lastColumn;
}

// Dragging a pin ---------------------------------------------------------------------

std::string ORVMapTiledScrollView::dragPerformKey() const {
  // The address makes the key differ between views, so cancelling for one view leaves the pending
  // drag of another alone.
  return "ORVMapTiledScrollView.touchesBeganHelper." +
         std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

// A touch on anything but a draggable pin goes to the scroll view. On such a pin a single tap
// starts a delayed drag, which touchesBeganHelper carries out if the finger is still down.
void ORVMapTiledScrollView::touchesBegan(const ui::Touches& touches) {
  const ui::Touch* touch = touches.empty() ? nullptr : touches.front();
  auto* pin = touch ? dynamic_cast<ORVPin*>(touch->view.get()) : nullptr;
  if (!pin || !pin->draggable()) {
    ui::ScrollView::touchesBegan(touches);
    return;
  }
  auto keep = self<ORVMapTiledScrollView>();
  // While the map turns with the heading, the touch just ends that mode; a drag needs another
  // touch.
  if (locationMode_ == kLocationModeFollowWithHeading) {
    locationMode_ = kLocationModeEnded;
    resetMapHeadingAnimated(true);
    if (auto controller = controllerDelegate()) {
      controller->didStopShowingFixedUserLocationAndHeadingForMapView(*this);
    }
    return;
  }
  // A second tap must not be followed by the drag that the first one scheduled.
  base::RunLoop::main().cancelPerforms(dragPerformKey());
  if (touch->tapCount == 1) {
    // Kept for the helper, which runs later. touchesMoved refreshes it, so the drag starts from
    // where the finger is by then.
    lastTouch_ = *touch;
    std::weak_ptr<ORVMapTiledScrollView> weak = keep;
    base::RunLoop::main().performAfter(dragPerformKey(), kDragDelay, [weak] {
      if (auto view = weak.lock()) view->touchesBeganHelper();
    });
  } else {
    // Repeated taps are handed on as a double tap, and clearing the touch keeps a drag from
    // starting.
    lastTouch_.reset();
    if (mapView_) {
      if (auto tapDelegate = mapView_->delegate()) {
        tapDelegate->tapDetectingViewGotDoubleTapAtPoint(*mapView_,
                                                         touch->locationInView(mapView_.get()));
      }
    }
  }
}

void ORVMapTiledScrollView::touchesBeganHelper() {
  // Empty when the finger was lifted before the delay ran out: touchesEnded clears the touch but
  // does not cancel the call. The pin may also have left the map meanwhile, which the next check
  // covers.
  if (!lastTouch_) return;
  auto pin = std::dynamic_pointer_cast<ORVPin>(lastTouch_->view);
  if (!pin || pin->superview() != this) return;
  // Otherwise the map would scroll under the finger along with the pin. touchesEnded and
  // touchesCancelled switch scrolling on again.
  setScrollEnabled(false);
  const ui::Point finger = lastTouch_->locationInView(this);
  const ui::Point centre = pin->center();
  // Keeps the pin from jumping to the finger. Finger at (110, 205) and centre at (100, 200) give
  // (10, 5); with the finger at (150, 225) the centre goes to (140, 220).
  draggingMarkerOffset_ = {finger.x - centre.x, finger.y - centre.y};
  pin->setDragStateAnimated(ORVMarker::kDragStateDragging, true);
  draggingMarker_ = pin;
}

void ORVMapTiledScrollView::touchesMoved(const ui::Touches& touches) {
  const ui::Touch* touch = touches.empty() ? nullptr : touches.front();
  if (!touch) return;
  if (lastTouch_ && lastTouch_->view == touch->view) lastTouch_ = *touch;
  // Until the drag has begun, and for touches on other views, the scroll view handles the
  // movement.
  if (!draggingMarker_ || touch->view != draggingMarker_) {
    ui::ScrollView::touchesMoved(touches);
    return;
  }
  setScrollEnabled(false);
  const ui::Point finger = touch->locationInView(this);
  draggingMarker_->setCenter(
      {finger.x - draggingMarkerOffset_.width, finger.y - draggingMarkerOffset_.height});
  if (const auto& callout = draggingMarker_->calloutView()) callout->setPosition();
}

// Ends a drag by turning the marker's final place back into a coordinate and storing it in the
// annotation and the marker.
void ORVMapTiledScrollView::touchesEnded(const ui::Touches& touches) {
  const ui::Touch* touch = touches.empty() ? nullptr : touches.front();
  if (draggingMarker_ && touch) {
    auto keep = self<ORVMapTiledScrollView>();
    // The member is emptied first, so that the calls below find no drag in progress.
    const std::shared_ptr<ORVMarker> marker = std::move(draggingMarker_);
    draggingMarker_.reset();
    const ui::Point finger = touch->locationInView(this);
    marker->setCenter(
        {finger.x - draggingMarkerOffset_.width, finger.y - draggingMarkerOffset_.height});
    setScrollEnabled(true);
    marker->setDragStateAnimated(ORVMarker::kDragStateNone, true);
    ui::Size offset;
    if (auto* pin = dynamic_cast<ORVPin*>(marker.get())) offset = pin->pinnedOffset();
    const ui::Point anchor = marker->anchorPoint();
    const double z = zoomScale();
    // The anchor is in zoomed points and has to be divided by the zoom: 300 with an offset of 20
    // at zoom 2 gives 140.
    const device::Coordinate c =
        coordinateForPoint({(anchor.x - offset.width) / z, (anchor.y - offset.height) / z});
    if (const auto& annotation = marker->annotation()) {
      if (annotation->respondsToSetCoordinate()) annotation->setCoordinate(c);
    }
    // Done even if the annotation takes no coordinate, so the marker stays where it was dropped.
    marker->setProjectedPoint(mercatorToScreenProjection_.pointForMercator(markerMercatorOf(c)));
    if (const auto& callout = marker->calloutView()) callout->setPosition();
  } else if (!lastTouch_) {
    // A short press on a draggable pin does not get here: the scroll view was not told of its
    // beginning, so it is not told of its end.
    ui::ScrollView::touchesEnded(touches);
  }
  lastTouch_.reset();
}

// Nothing is written to the annotation: a drag moves the centre alone, so coordinate and projected
// point are still those from before. The pending start is cancelled as well.
void ORVMapTiledScrollView::touchesCancelled(const ui::Touches& touches) {
  base::RunLoop::main().cancelPerforms(dragPerformKey());
  lastTouch_.reset();
  if (!draggingMarker_) {
    ui::ScrollView::touchesCancelled(touches);
    return;
  }
  const std::shared_ptr<ORVMarker> marker = std::move(draggingMarker_);
  draggingMarker_.reset();
  setScrollEnabled(true);
  marker->setDragStateAnimated(ORVMarker::kDragStateNone, true);
  marker->setNewScale(zoomScale() * screenScale_);
  if (const auto& callout = marker->calloutView()) callout->setPosition();
}
