/*
 * Sits between a location provider and the notification centre: provider callbacks update the
 * stored position or heading first and are then broadcast. A fixed position, while set, overrides
 * the provider's positions and silences its errors until stopUpdatingLocation() clears it.
 * Positions are written through storeCurrentLocation(), which also refreshes the locked copy that
 * other threads read; the other state belongs to the main thread and has no lock. The remaining
 * functions turn headings, coordinates and errors into angles and text, or read the notifications
 * back.
 */
#include "shell/ORVCLLocation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/DeviceFacts.h"
#include "shell/ORVLocalization.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr float kPi = static_cast<float>(M_PI);

base::InstalledService<ORVCLLocation> sharedLocation;

// The help texts are keys of the main string table.
constexpr const char* kHelpIPod =
    "The iPod Touch locates you using WiFi.\n\nEven if you did not set up a WiFi connection and "
    "there are open WiFi Hotspots nearby the iPod will use them in the background for obtaining "
    "your location.\n";
constexpr const char* kHelpIPad =
    "The iPad uses 2 the iPad 3G uses 3 methods to locate you:\n\n 1. Cell towers (if available in "
    "your model)\n 2. Nearby WiFi networks\n 3. GPS via satellites (only available on the iPad "
    "3G)\n\nOption 1 and 2 require a connection to the Internet.\nIf available the iPad uses open "
    "WiFi Hotspots in the background for obtaining your location.\n\nOnly the iPad 3G is able to "
    "locate you if options 1 and 2 are not available. When data roaming is disabled in most cases "
    "only option 3 is available.\nOption 3 does not require Internet but needs free view to the "
    "sky, may depend on weather conditions, and is quite slow, especially for the first time in a "
    "new place.\n\nDO NOT use 'Airplane Mode' since GPS is turned off during airplane mode.\n";
constexpr const char* kHelpOther =
    "Tip: If you visit a new city and have problems determining your location be patient and keep "
    "trying with free view to the sky.\nDO NOT use 'Airplane Mode' since GPS is turned off during "
    "airplane mode.\n\nThe iPhone uses 3 methods to locate you:\n\n 1. Cell towers\n 2. Nearby "
    "WiFi networks\n 3. GPS via satellites (not available on first generation iPhones)\n\nOption 1 "
    "and 2 require a connection to the Internet.\nIf available the iPhone uses open WiFi Hotspots "
    "in the background for obtaining your location.\n\nWhen data roaming is disabled in most cases "
    "only option 3 is available.\nOption 3 does not require Internet but needs free view to the "
    "sky, may depend on weather conditions, and is quite slow, especially for the first time in a "
    "new place.\n\nFirst generation iPhones have no GPS and therefor normally cannot determine "
    "your location in roaming environments.";

// fmt must consume exactly one double. snprintf() returns the length the full text would have had,
// so the result is capped at the 63 characters that fit beside the terminator, and a negative
// return gives an empty string.
std::string format(const char* fmt, double value) {
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, fmt, value);
  if (n < 0) return std::string();
  return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

}  // namespace

std::shared_ptr<ORVCLLocation> ORVCLLocation::sharedInstance() {
  return sharedLocation.getOrInstall(
      [] { return std::make_shared<ORVCLLocation>(ORVShellSetup::makeLocationProvider()); });
}

void ORVCLLocation::resetSharedInstanceForTesting() {
  sharedLocation.reset();
}

// The provider is handed a plain pointer to this object, so the object must stay at one address
// while attached; that is why copying is deleted in the class.
ORVCLLocation::ORVCLLocation(std::shared_ptr<device::LocationProvider> provider)
    : provider_(std::move(provider)) {
  if (provider_) provider_->setDelegate(this);
}

ORVCLLocation::~ORVCLLocation() {
  // The provider is shared and may outlive this object, so it must be detached here or it would
  // call back into a destroyed delegate.
  if (provider_) provider_->setDelegate(nullptr);
}

void ORVCLLocation::startUpdatingLocation() {
  if (provider_->offersWhenInUseAuthorization()) provider_->requestWhenInUseAuthorization();
  // Set before the provider starts, so that an error delivered during the start call is already
  // reported.
  updatesRequested_ = true;
  provider_->startUpdatingLocation();
}

void ORVCLLocation::stopUpdatingLocation() {
  provider_->stopUpdatingHeading();
  provider_->stopUpdatingLocation();
  // All state is cleared before the notification goes out, so an observer that calls
  // currentLocation() or calcHeading() while handling it finds no position and no heading.
  storeCurrentLocation(std::nullopt);
  currentFixedLocation_.reset();
  currentHeading_.reset();
  postLocation(std::nullopt);
}

bool ORVCLLocation::headingAvailable() const {
  return provider_->headingAvailable();
}

void ORVCLLocation::startUpdatingHeading() {
  // Set ahead of the start so the threshold is in force from the first heading update.
  provider_->setHeadingFilter(1.5);
  provider_->startUpdatingHeading();
}

void ORVCLLocation::stopUpdatingHeading() {
  provider_->stopUpdatingHeading();
}

void ORVCLLocation::setFixedLocation(device::Coordinate coordinate) {
  device::Location fixed;
  fixed.coordinate = coordinate;
  fixed.altitude = 100;
  fixed.horizontalAccuracy = 100;
  fixed.verticalAccuracy = 0;
  fixed.timestamp = base::clock().now();
  // This member is the switch for the override: while it holds a value, provider positions are
  // answered by posting this one again.
  currentFixedLocation_ = fixed;
  storeCurrentLocation(fixed);
  postLocation(fixed);
}

std::optional<device::Location> ORVCLLocation::currentLocationCopy() const {
  // Other threads must use this copy, because currentLocation_ is read and written without a lock.
  base::LockGuard lock(copyMutex_);
  return currentLocationCopy_;
}

void ORVCLLocation::storeCurrentLocation(std::optional<device::Location> location) {
  // This copy has to come first, since the last line moves out of location.
  currentLocation_ = location;
  base::LockGuard lock(copyMutex_);
  currentLocationCopy_ = std::move(location);
}

// Both numbers go through the same format: latitude 48.2082 and longitude 16.3738 give "48.2" and
// "16.4" with "%.1f", and "48.21" and "16.37" with "%.2f".
std::optional<ORVLocationAsString> ORVCLLocation::currentLocationWithCertainFormatAsString(
    const char* fmt) const {
  if (!currentLocation_) return std::nullopt;
  return ORVLocationAsString{format(fmt, currentLocation_->coordinate.latitude),
                             format(fmt, currentLocation_->coordinate.longitude)};
}

std::optional<ORVLocationAsString> ORVCLLocation::currentLocationAsString() const {
  return currentLocationWithCertainFormatAsString("%.1f");
}

std::optional<ORVLocationAsString> ORVCLLocation::currentLocationWith2DigitsAsString() const {
  return currentLocationWithCertainFormatAsString("%.2f");
}

float ORVCLLocation::calcHeading() const {
  // For headings of 0 degrees and up the computed angle is not negative, so -1 stays recognisable
  // as "no heading".
  if (!currentHeading_) return -1.0f;
  double degrees = currentHeading_->trueHeading;
  // A true heading of exactly -1 is taken as a marker for "not known", not as an angle.
  if (degrees == -1) degrees = currentHeading_->magneticHeading;
  return calculateHeadingRelativeToInterfaceOrientation(degrees);
}

// The sum is not brought back into one turn: 350 degrees in landscape right gives about 6.11 +
// 4.71 = 10.82, beyond 2 pi. Callers that compare angles have to reduce it themselves.
float ORVCLLocation::calculateHeadingRelativeToInterfaceOrientation(double degrees) const {
  float heading = static_cast<float>(degrees * M_PI / 180.0);
  const auto source = orientationSource_.get();
  // Without an installed source the view is taken as portrait, which adds no turn.
  const auto orientation = source ? source() : device::InterfaceOrientation::Portrait;
  switch (orientation) {
    case device::InterfaceOrientation::PortraitUpsideDown:
      heading += kPi;
      break;
    case device::InterfaceOrientation::LandscapeLeft:
      heading += kPi / 2;
      break;
    case device::InterfaceOrientation::LandscapeRight:
      heading += 3 * kPi / 2;
      break;
    case device::InterfaceOrientation::Portrait:
      break;
  }
  return heading;
}

void ORVCLLocation::setInterfaceOrientationSource(
    std::function<device::InterfaceOrientation()> source) {
  orientationSource_.install(std::move(source));
}

// The result comes from atan2(), so it lies between -pi and pi and westward bearings are negative.
// From (0, 0) to (0, 90), y is 1 and x is 0, giving pi/2; to (0, -90) it gives -pi/2. For two
// equal points both terms vanish and the result is 0.
float ORVCLLocation::getHeadingForDirectionFromCoordinateToCoordinate(device::Coordinate from,
                                                                      device::Coordinate to) {
  auto radians = [](double degrees) { return static_cast<float>(degrees / 180.0 * M_PI); };
  float lat1 = radians(from.latitude);
  float lon1 = radians(from.longitude);
  float lat2 = radians(to.latitude);
  float lon2 = radians(to.longitude);
  float dLon = lon2 - lon1;
  // The trigonometry runs in double precision on the single-precision angles.
  double phi1 = lat1, phi2 = lat2, dLambda = dLon;
  double y = std::sin(dLambda) * std::cos(phi2);
  double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
  return static_cast<float>(std::atan2(y, x));
}

std::string ORVCLLocation::getLocationHelpMessage() {
  std::string model = device::facts().modelName();
  // Only these two exact model names have their own text; every other name gets the phone text.
  const char* key = model == "iPod touch" ? kHelpIPod : model == "iPad" ? kHelpIPad : kHelpOther;
  return ORVLocalization::localizedString(key);
}

// Scaling by 100000 compares cells of five decimals, not distances. Latitudes 48.208201 and
// 48.208209 both floor to 4820820 and count as equal, while 48.208199 floors to 4820819 and
// differs from 48.208201 although it is closer. Timestamp and altitude play no part.
bool ORVCLLocation::locationEqualToLocation(const device::Location& a, const device::Location& b) {
  return std::floor(a.coordinate.latitude * 100000) == std::floor(b.coordinate.latitude * 100000) &&
         std::floor(a.coordinate.longitude * 100000) ==
             std::floor(b.coordinate.longitude * 100000) &&
         a.horizontalAccuracy == b.horizontalAccuracy;
}

// Errors of the location domain become localised sentences, with the number added only for codes
// that have no wording of their own. Errors of another domain are spelled out with domain, code
// and description.
std::string ORVCLLocation::errorMessageForError(const device::LocationError& error) {
  const std::string cannot =
      ORVLocalization::localizedString("Your device cannot determine your location");
  if (error.domain == device::kLocationErrorDomain) {
    if (error.code == device::kLocationErrorLocationUnknown) return cannot + "\n";
    if (error.code == device::kLocationErrorDenied) {
      return ORVLocalization::localizedString(
                 "This app was denied use of your location. You can turn on location services "
                 "for this App in the Apple Settings App of your device.") +
             "\n";
    }
    return cannot + " " + std::to_string(error.code) + "\n";
  }
  return "Error domain: \"" + error.domain + "\"  Error code: " + std::to_string(error.code) +
         "\n" + "Description: \"" + error.localizedDescription + "\"\n";
}

std::optional<device::Location> ORVCLLocation::locationFromNotification(
    const base::Notification& n) {
  // A missing userInfo is the normal form of the "newLocation" sent on stopping, so it yields
  // nothing and is not treated as an error.
  if (!n.userInfo) return std::nullopt;
  return device::Location::fromJson(*n.userInfo);
}

std::optional<device::Heading> ORVCLLocation::headingFromNotification(const base::Notification& n) {
  if (!n.userInfo) return std::nullopt;
  return device::Heading::fromJson(*n.userInfo);
}

std::optional<std::string> ORVCLLocation::errorMessageFromNotification(
    const base::Notification& n) {
  // The order of the tests matters: front() may be called only on a non-empty array, and the
  // short-circuit guarantees that.
  if (!n.userInfo || !n.userInfo->is_array() || n.userInfo->empty() ||
      !n.userInfo->front().is_string()) {
    return std::nullopt;
  }
  return n.userInfo->front().get<std::string>();
}

void ORVCLLocation::locationManagerDidUpdateToLocationFromLocation(
    const device::Location& newLocation, const std::optional<device::Location>&) {
  // The incoming position is dropped, not stored, but observers still get a notification at the
  // provider's pace, carrying the fixed position.
  if (currentFixedLocation_) {
    postLocation(currentFixedLocation_);
    return;
  }
  // The comparison uses the position stored here, not the old one the provider passes. A repeat is
  // neither stored nor posted, so the stored timestamp stays that of the first report.
  if (currentLocation_ && locationEqualToLocation(newLocation, *currentLocation_)) return;
  storeCurrentLocation(newLocation);
  postLocation(newLocation);
}

void ORVCLLocation::locationManagerDidFailWithError(const device::LocationError& error) {
  if (currentFixedLocation_) return;
  // The position is forgotten even when no updates were requested; only the notification depends
  // on that flag.
  storeCurrentLocation(std::nullopt);
  if (!updatesRequested_) return;
  // The message is wrapped in a one-element array because errorMessageFromNotification() reads the
  // first element.
  nlohmann::json info = nlohmann::json::array({errorMessageForError(error)});
  base::NotificationCenter::defaultCenter().post("locationError", this, info);
}

void ORVCLLocation::locationManagerDidUpdateHeading(const device::Heading& heading) {
  currentHeading_ = heading;
  // Unlike positions, headings are not checked for repeats: each one the provider delivers is
  // posted.
  base::NotificationCenter::defaultCenter().post("newHeading", this, heading.toJson());
}

bool ORVCLLocation::locationManagerShouldDisplayHeadingCalibration() {
  return shouldShowLocationCalibration_;
}

void ORVCLLocation::postLocation(const std::optional<device::Location>& location) {
  auto& center = base::NotificationCenter::defaultCenter();
  if (location) {
    center.post("newLocation", this, location->toJson());
  } else {
    // Posting without userInfo is what makes locationFromNotification() return nothing for the
    // receiver.
    center.post("newLocation", this);
  }
}
