// The map screen's location button and the ways in and out of following the
// user's position.
#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/screen/ORVLocationButton.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Dates.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"

// Drives the location button and keeps three things in step: the location mode, the button's look
// and the map view's following of the user. A tap goes through an optional data traffic warning to
// locationButtonAction(), which either moves the mode on or starts the location service and leaves
// a waiting flag. New positions arrive in setNewLocation(), which clears that flag and ends
// following when there is no position. The map view reports through the two didStopShowing
// callbacks when it has stopped following by itself. didShowLocationErrorMessage_ is shared by the
// tap and the position updates, so that the out-of-bounds alert isn't repeated between taps.
std::string ORVMapViewController::locationModeName(std::uint64_t mode) {
  switch (mode) {
    case kLocationModeFixed:
      return "Fixed location";
    case kLocationModeFixedDirection:
      return "Fixed direction";
    case kLocationModeNotFixed:
      return "Not fixed direction";
    // kLocationModeNone lands here, as does any value without a case above.
    default:
      return "No location";
  }
}

// The warning appears when syncing is not allowed and more than kLocationAlertInterval has passed
// since the user last chose to proceed. Otherwise the tap acts at once.
void ORVMapViewController::tappedLocationButton(ui::Object*) {
  const double now = base::dates::toReferenceDate(base::dates::now());
  const double confirmed = base::UserDefaults::standard().doubleForKey(kLastLocationAlertKey);
  if (!ORVHubSyncPolicyController::sharedInstance()->syncAllowed() &&
      now - confirmed > kLocationAlertInterval) {
    // Asking for the position costs data traffic while the user keeps it low.
    locationAlertSheet_ = std::make_shared<ui::ActionSheet>(
        ORVLocalization::localizedString(
            "Requesting your location causes data traffic if you are online."),
        self<ORVMapViewController>(), ORVLocalization::localizedString("Cancel"),
        ORVLocalization::localizedString("Proceed"));
    // The sheet points at the button when the button is in a window; without that it has no place
    // to point at and is shown in the whole view.
    auto button = locationButton() ? locationButton()->customView() : nullptr;
    if (button && button->window()) {
      locationAlertSheet_->showFromRectInViewAnimated(button->bounds(), *button, true);
    } else {
      locationAlertSheet_->showInView(*view());
    }
    // The tap ends here; actionSheetClickedButtonAtIndex() carries on once the user has answered.
    return;
  }
  locationButtonAction();
}

void ORVMapViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet,
                                                           int buttonIndex) {
  // The screen may be the delegate of other sheets, so only the location sheet is handled here.
  if (&sheet != locationAlertSheet_.get()) return;
  locationAlertSheet_.reset();
  if (buttonIndex != sheet.destructiveButtonIndex()) return;
  locationButtonAction();
  // The time is stored only after the user proceeds. A cancelled sheet leaves the old time, so the
  // next tap asks again.
  base::UserDefaults::standard().setDouble(kLastLocationAlertKey,
                                           base::dates::toReferenceDate(base::dates::now()));
}

// With a position inside the map, taps step through the modes. From not fixed and with a compass
// heading available, three taps give fixed, fixed direction and not fixed again; without a
// heading, the second tap already returns to not fixed.
void ORVMapViewController::locationButtonAction() {
  // A new tap may show the out-of-bounds alert again, even if an earlier one was already answered
  // by it.
  didShowLocationErrorMessage_ = false;
  auto location = ORVCLLocation::sharedInstance()->currentLocation();
  // Read before any change, because both the analytics event and the switch need the mode the user
  // tapped in.
  const std::uint64_t before = locationMode();
  if (auto a = analytics()) {
    nlohmann::json properties = {{"Current location button mode", locationModeName(before)}};
    a->trackEventAtLocationProperties("tap: location button", std::nullopt, &properties);
  }
  if (location && checkIfInMapBounds(location->coordinate)) {
    const bool heading = ORVCLLocation::sharedInstance()->headingAvailable();
    switch (before) {
      case kLocationModeNone:
      case kLocationModeNotFixed:
        setLocationMode(kLocationModeFixed);
        if (mapView_) mapView_->setShowsFixedUserLocationAndMapHeadingAnimated(true, false, true);
        break;
      case kLocationModeFixed:
        setLocationMode(heading ? kLocationModeFixedDirection : kLocationModeNotFixed);
        // Both flags follow the heading: with one the map follows position and direction, without
        // one following ends, matching the mode just set.
        if (mapView_)
          mapView_->setShowsFixedUserLocationAndMapHeadingAnimated(heading, heading, true);
        break;
      default:
        setLocationMode(kLocationModeNotFixed);
        if (mapView_) mapView_->setShowsFixedUserLocationAndMapHeadingAnimated(false, false, true);
        break;
    }
    updateLocationButtonAppeareanceAnimated(true);
  } else if (location) {
    createDownloadErrorAlertWithMessage(
        ORVLocalization::localizedString("Your location is not within the bounds of this map."));
    // Stops setNewLocation() from raising the same alert again at the next position update.
    didShowLocationErrorMessage_ = true;
    setLocationMode(kLocationModeNotFixed);
    if (mapView_) mapView_->setShowsFixedUserLocationAndMapHeadingAnimated(false, false, true);
  } else {
    // There is no position yet, so the mode and the map are set to following in advance. The
    // waiting flag is set before the service starts, so that an early answer already finds it in
    // setNewLocation().
    setLocationMode(kLocationModeFixed);
    tappedOnLocationAndWaiting_ = true;
    startUpdatingLocation();
    if (mapView_) mapView_->setShowsFixedUserLocationAndMapHeadingAnimated(true, false, true);
  }
  checkIfTurnOffLocate();
  // The map looked at becomes the active one, and the search starts afresh.
  auto underCentre = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(centerCoordinate());
  if (replaceActiveMapWithCurrentMapIfRequired(underCentre)) resetMapSearch();
}

void ORVMapViewController::startUpdatingLocation() {
  if (locationButton()) locationButton()->showActivityIndicator();
  auto service = ORVCLLocation::sharedInstance();
  service->startUpdatingHeading();
  service->startUpdatingLocation();
}

// Handles each position update after the base class has done so. A missing position ends
// following, one outside the map may raise the alert, and one inside it completes a waiting tap.
void ORVMapViewController::setNewLocation(const base::Notification& notification) {
  ORVViewControllerWithSearchBar::setNewLocation(notification);
  auto location = ORVCLLocation::sharedInstance()->currentLocation();
  if (!location) {
    setLocationMode(kLocationModeNotFixed);
    updateLocationButtonAppeareanceAnimated(true);
    if (mapView_) mapView_->setShowsFixedUserLocationAndMapHeadingAnimated(false, false, false);
  } else if (!checkIfInMapBounds(location->coordinate)) {
    // The alert needs a visible screen and a mode other than none. While the screen is hidden the
    // flag stays unset, so a later update can still show it.
    if (!didShowLocationErrorMessage_ && isViewLoaded() && view()->window() &&
        locationMode() != kLocationModeNone) {
      createDownloadErrorAlertWithMessage(
          ORVLocalization::localizedString("Your location is not within the bounds of this map."));
      didShowLocationErrorMessage_ = true;
      setLocationMode(kLocationModeNotFixed);
      if (mapView_) mapView_->setShowsFixedUserLocationAndMapHeadingAnimated(false, false, false);
    }
  } else if (locationMode() == kLocationModeFixed && tappedOnLocationAndWaiting_) {
    // locationButtonAction() has already set the mode and told the map to follow, so just the
    // button is left to update.
    updateLocationButtonAppeareanceAnimated(true);
  }
  // The wait ends with the first update, whatever its outcome.
  tappedOnLocationAndWaiting_ = false;
}

void ORVMapViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
  if (alert.tag() != kLocationErrorAlertTag || buttonIndex != 1) return;
  // The help alert gets an empty delegate, so closing it doesn't come back into this method.
  auto help = std::make_shared<ui::AlertView>(
      ORVLocalization::localizedString("Help"), ORVCLLocation::getLocationHelpMessage(),
      std::weak_ptr<ui::AlertViewDelegate>{}, ORVLocalization::localizedString("Ok"),
      std::vector<std::string>{});
  help->show();
}

// Acts only when the map also turns with the user's direction; plain following of the position
// goes on undisturbed.
void ORVMapViewController::leaveLockedDirectionModeIfNeededWithAnimation(bool animated) {
  if (locationMode() != kLocationModeFixedDirection) return;
  stopFollowing(animated, true);
}

// The map view has already stopped following, so the mode and the button are brought into line
// without calling back into it.
void ORVMapViewController::didStopShowingFixedUserLocationForMapView(ORVMapTiledScrollView&) {
  setLocationMode(kLocationModeNotFixed);
  updateLocationButtonAppeareanceAnimated(true);
}

void ORVMapViewController::didStopShowingFixedUserLocationAndHeadingForMapView(
    ORVMapTiledScrollView&) {
  setLocationMode(kLocationModeNotFixed);
  updateLocationButtonAppeareanceAnimated(true);
}
