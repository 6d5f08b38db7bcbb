// The user's position and heading on ORVMapTiledScrollView: the location
// marker, following the position and the heading, and turning the map.
#include <cmath>
#include <numbers>
#include <vector>

#include "mapview/view/ORVLocationMarker.h"
#include "mapview/view/ORVMapOverlayView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMapViewDelegateProtocol.h"
#include "platform/base/NotificationCenter.h"
#include "shell/ORVCLLocation.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The compass heading of a reading: the true heading, or the magnetic one
// when the true heading is not known.
double headingDegrees(const device::Heading& heading) {
  // Exactly -1 counts as unknown; a true heading of 0, due north, is used as it is.
  return heading.trueHeading == -1 ? heading.magneticHeading : heading.trueHeading;
}

// The product is worked out in double and narrowed at the end; 180 gives about 3.14159.
float radiansOf(double degrees) {
  return static_cast<float>(degrees * kPi / 180);
}

}  // namespace

// The callbacks hold the view weakly, so a registration does not keep it alive and a notification
// that comes after its end does nothing. The lock also keeps the view alive until the call
// returns.
void ORVMapTiledScrollView::observeLocationService() {
  std::weak_ptr<ORVMapTiledScrollView> weak = self<ORVMapTiledScrollView>();
  auto& centre = base::NotificationCenter::defaultCenter();
  newLocationObserver_ = centre.addObserver("newLocation", nullptr, [weak](const auto& n) {
    if (auto view = weak.lock()) view->setNewLocation(n);
  });
  locationErrorObserver_ = centre.addObserver("locationError", nullptr, [weak](const auto& n) {
    if (auto view = weak.lock()) view->locationErrorOccurred(n);
  });
}

// Nothing is read from the notification: the position comes from the shared location service at
// the time of the call.
void ORVMapTiledScrollView::setNewLocation(const base::Notification& notification) {
  (void)notification;
  drawLocationMarkerMoveMapIfNeeded();
}

// An error takes the same path as a new position. If the service has no position left,
// drawLocationMarker takes the marker away; if it still has one, the marker stays on it.
void ORVMapTiledScrollView::locationErrorOccurred(const base::Notification& notification) {
  (void)notification;
  drawLocationMarkerMoveMapIfNeeded();
}

// Brings the marker in line with the service's position: removes it when there is none, makes it
// at the first one, moves it at later ones. In the two following modes the move is left to
// drawLocationMarkerMoveMapIfNeeded, which moves map and marker in one animation.
void ORVMapTiledScrollView::drawLocationMarker() {
  if (!showsUserLocation_) return;
  const auto service = ORVCLLocation::sharedInstance();
  const std::optional<device::Location> position =
      service ? service->currentLocation() : std::nullopt;
  if (!position) {
    // Dropping the reference as well makes the next position build a new marker, with its scale
    // worked out for the new latitude.
    if (locationMarker_) {
      locationMarker_->removeFromSuperview();
      locationMarker_.reset();
    }
    return;
  }
  auto keep = self<ORVMapTiledScrollView>();
  if (!locationMarker_) {
    // A point covers fewer metres the further the position is from the equator, so the marker
    // needs the latitude to draw distances to scale.
    locationMarker_ = ORVLocationMarker::create(
        mercatorToScreenProjection_.reportedMetersPerPoint(position->coordinate.latitude), nullptr,
        kLocationMarkerReuseIdentifier);
    locationMarker_->updateLocation(*position);
    addORVMarkerAtCoordinateAnimated(locationMarker_, position->coordinate, true);
    // Heading updates start together with a new marker, and only on a device that reports
    // headings.
    if (service->headingAvailable()) {
      service->startUpdatingHeading();
      std::weak_ptr<ORVMapTiledScrollView> weak = keep;
      // The old handle is let go before the new registration is made; assignment alone would
      // register first and drop the old handle afterwards.
      newHeadingObserver_.reset();
      newHeadingObserver_ = base::NotificationCenter::defaultCenter().addObserver(
          "newHeading", nullptr, [weak](const base::Notification& n) {
            if (auto view = weak.lock()) view->setNewHeading(n);
          });
    }
  }
  if (locationMode_ != kLocationModeFollow && locationMode_ != kLocationModeFollowWithHeading) {
    moveORVMarkerToCoordinateAnimated(*locationMarker_, position->coordinate, true);
    locationMarker_->updateLocation(*position);
  }
  locationMarker_->setNeedsDisplay();
}

// Draws the marker first, as that may create or remove it, then centres the map on the position if
// one of the following modes is on. The location notifications and changes of mode both come
// through here.
void ORVMapTiledScrollView::drawLocationMarkerMoveMapIfNeeded() {
  if (!showsUserLocation_) return;
  auto keep = self<ORVMapTiledScrollView>();
  drawLocationMarker();
  const auto service = ORVCLLocation::sharedInstance();
  const std::optional<device::Location> position =
      service ? service->currentLocation() : std::nullopt;
  if (!position || !locationMarker_) return;
  if (locationMode_ != kLocationModeFollow && locationMode_ != kLocationModeFollowWithHeading) {
    return;
  }
  // Map and marker move inside this one block, so they keep together. Both calls below pass false
  // for that reason: with true, the marker's move would open a block of its own with another
  // duration.
  ui::View::beginAnimationsContext(kMoveMapAndMarkerAnimation);
  ui::View::setAnimationCurve(ui::ViewAnimationCurve::EaseInOut);
  ui::View::setAnimationDuration(kMoveAnimationDuration);
  setCenterCoordinateAnimated(position->coordinate, false);
  // Centring may rebuild the layer view (another map), which drops the marker.
  if (locationMarker_)
    moveORVMarkerToCoordinateAnimated(*locationMarker_, position->coordinate, false);
  ui::View::commitAnimations();
  if (locationMarker_) {
    locationMarker_->updateLocation(*position);
    locationMarker_->setNeedsDisplay();
  }
}

// Heading wins over follow: with heading set, follow is not read. With heading off, follow true
// gives kLocationModeFollow and false gives kLocationModeEnded. The animated flag counts only for
// turning the map back; turning it to a heading is animated in any case.
void ORVMapTiledScrollView::setShowsFixedUserLocationAndMapHeadingAnimated(bool follow,
                                                                           bool heading,
                                                                           bool animated) {
  auto keep = self<ORVMapTiledScrollView>();
  const auto service = ORVCLLocation::sharedInstance();
  if (heading) {
    // The mode has to be set before the two calls below, since both read it to decide whether to
    // move or turn the map.
    locationMode_ = kLocationModeFollowWithHeading;
    if (service) service->setShouldShowLocationCalibration(true);
    drawLocationMarkerMoveMapIfNeeded();
    setMapHeading();
  } else {
    locationMode_ = kLocationModeEnded;
    if (service) service->setShouldShowLocationCalibration(false);
    if (follow) locationMode_ = kLocationModeFollow;
    drawLocationMarkerMoveMapIfNeeded();
    resetMapHeadingAnimated(animated);
  }
}

// A drag by the user ends either following mode. The mode is changed and the map turned back
// before the controller is told, so the controller finds the view in its new state. Without a
// controller the mode still ends.
void ORVMapTiledScrollView::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
  (void)scrollView;
  auto keep = self<ORVMapTiledScrollView>();
  auto controller = controllerDelegate();
  if (controller) controller->dismissPOISearchKeyboardOnIPad();
  if (locationMode_ == kLocationModeFollowWithHeading) {
    locationMode_ = kLocationModeEnded;
    resetMapHeadingAnimated(true);
    if (controller) controller->didStopShowingFixedUserLocationAndHeadingForMapView(*this);
  } else if (locationMode_ == kLocationModeFollow) {
    locationMode_ = kLocationModeEnded;
    if (controller) controller->didStopShowingFixedUserLocationForMapView(*this);
  }
}

// Adds the turn of the screen to the heading, in radians. The sum is not brought back below a full
// turn: 350 degrees in orientation 4 gives 6.109 + 4.712 = 10.821. Without a controller the screen
// counts as portrait.
float ORVMapTiledScrollView::calculateHeadingRelativeToInterfaceOrientation(double degrees) const {
  double r = degrees * kPi / 180;
  const auto controller = controllerDelegate();
  switch (controller ? controller->interfaceOrientation() : 1) {
    case 2:  // portrait upside down
      r += kPi;
      break;
    case 3:  // landscape right
      r += kPi / 2;
      break;
    case 4:  // landscape left
      r += 3 * kPi / 2;
      break;
    default:
      break;
  }
  return static_cast<float>(r);
}

// Passes heading and accuracy to the marker, both in radians. Without a marker or a reading the
// marker keeps what it had.
void ORVMapTiledScrollView::setMarkerHeading() {
  if (!showsUserLocation_ || !locationMarker_) return;
  const auto service = ORVCLLocation::sharedInstance();
  const std::optional<device::Heading> heading = service ? service->currentHeading() : std::nullopt;
  if (!heading) return;
  locationMarker_->updateHeadingAndAccuracy(
      calculateHeadingRelativeToInterfaceOrientation(headingDegrees(*heading)),
      radiansOf(heading->headingAccuracy));
}

// Decides what a new heading turns: the marker alone while the mode is Follow or Ended, the map as
// well in FollowWithHeading.
void ORVMapTiledScrollView::setNewHeading(const base::Notification& notification) {
  (void)notification;
  if (locationMode_ == kLocationModeFollow || locationMode_ == kLocationModeEnded) {
    setMarkerHeading();
  } else if (locationMode_ == kLocationModeFollowWithHeading) {
    const auto service = ORVCLLocation::sharedInstance();
    const std::optional<device::Heading> heading =
        service ? service->currentHeading() : std::nullopt;
    if (locationMarker_ && heading) {
      locationMarker_->setHeadingAccuracy(radiansOf(heading->headingAccuracy));
    }
    setMapHeading();
  }
}

void ORVMapTiledScrollView::setMapHeading() {
  if (locationMode_ != kLocationModeFollowWithHeading) return;
  const auto service = ORVCLLocation::sharedInstance();
  const std::optional<device::Heading> heading = service ? service->currentHeading() : std::nullopt;
  if (!heading) return;
  // The marker is updated before the map turns, because rotateMapToAnimated may read the marker's
  // heading.
  setMarkerHeading();
  const float x = calculateHeadingRelativeToInterfaceOrientation(headingDegrees(*heading));
  // The map turns against the heading, so that the direction faced points up: 90 degrees in
  // portrait gives 6.283 - 1.571 = 4.712, the same as a quarter turn back. A heading of 0 gives a
  // full turn and not 0, the value that stands for a reset in rotateMapToAnimated.
  rotateMapToAnimated(static_cast<float>(2 * kPi - x), true);
}

// Turns the whole scroll view and turns each overlay on it the other way, so that pins and
// callouts stay upright. The angle is kept because markers added later need the same counter-turn.
void ORVMapTiledScrollView::rotateMapToAnimated(double radians, bool animated) {
  currentMapRotation_ = radians;
  if (animated) {
    ui::View::beginAnimationsContext(kRotationAnimation);
    ui::View::setAnimationDuration(kRotationDuration);
    ui::View::setAnimationCurve(ui::ViewAnimationCurve::Linear);
  }
  setTransform(ui::AffineTransform::rotation(radians));
  // The loop runs over a copy of the list, which also keeps the views alive meanwhile.
  for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(subviews())) {
    if (!dynamic_cast<ORVMapOverlayView*>(sub.get())) continue;
    if (sub == locationMarker_) {
      // Angle 0 comes from resetMapHeadingAnimated. Clearing the flag here makes the next turn
      // start again with the branch that sets it.
      if (radians == 0) {
        sub->setTransform(ui::AffineTransform::identity());
        locationMarker_->setBlockHeadingUpdate(false);
      } else if (locationMarker_->blockHeadingUpdate()) {
        sub->setTransform(ui::AffineTransform::rotation(-radians - locationMarker_->heading()));
      } else {
        locationMarker_->setBlockHeadingUpdate(true);
      }
    } else {
      // With the map at 4.712 the overlay gets -4.712, which adds up to no turn on the screen.
      sub->setTransform(ui::AffineTransform::rotation(-radians));
    }
  }
  if (animated) ui::View::commitAnimations();
}

// The exact 0 matters: rotateMapToAnimated compares with it to give the location marker its plain
// state back.
void ORVMapTiledScrollView::resetMapHeadingAnimated(bool animated) {
  rotateMapToAnimated(0, animated);
}
