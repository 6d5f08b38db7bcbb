#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Mutex.h"
#include "platform/base/ServiceSlot.h"
#include "platform/device/InterfaceOrientation.h"
#include "platform/device/LocationProvider.h"

namespace base {
struct Notification;
}

// A coordinate as text.
struct ORVLocationAsString {
  std::string lat;
  std::string lon;
};

// The program's one source of the device's position and compass heading: it
// wraps a location provider, keeps the last position and heading, holds a
// fixed position that stands in for the real one, and broadcasts every change
// on the default notification centre (the sender is this object):
//
//   "newLocation"   userInfo: the position (device::Location::toJson()), or
//                   no userInfo when location updates stop;
//   "newHeading"    userInfo: the heading (device::Heading::toJson());
//   "locationError" userInfo: an array holding one message string.
//
// Main thread only (but currentLocationCopy()): it is created and used there,
// and the provider calls it back there, so the notifications arrive on the
// main thread.
class ORVCLLocation final : public device::LocationProviderDelegate {
 public:
  // The shared instance, created on first use with the provider chosen at
  // start-up (ORVShellSetup::makeLocationProvider()).
  static std::shared_ptr<ORVCLLocation> sharedInstance();
  // Drops the shared instance (ORVShellSetup does, for tests).
  static void resetSharedInstanceForTesting();

  // An instance on its own provider (the shared one, or a test's).
  explicit ORVCLLocation(std::shared_ptr<device::LocationProvider> provider);
  ~ORVCLLocation() override;
  ORVCLLocation(const ORVCLLocation&) = delete;
  ORVCLLocation& operator=(const ORVCLLocation&) = delete;

  const std::shared_ptr<device::LocationProvider>& locationManager() const { return provider_; }

  bool shouldShowLocationCalibration() const { return shouldShowLocationCalibration_; }
  void setShouldShowLocationCalibration(bool value) { shouldShowLocationCalibration_ = value; }

  // The last accepted position, or the fixed position while one is set;
  // nothing before the first position, after an error without a fixed
  // position, and after stopUpdatingLocation().
  const std::optional<device::Location>& currentLocation() const { return currentLocation_; }
  // A copy of currentLocation() for other threads (the search thread orders
  // places by their distance from the device). Any thread.
  std::optional<device::Location> currentLocationCopy() const;
  const std::optional<device::Heading>& currentHeading() const { return currentHeading_; }
  const std::optional<device::Location>& currentFixedLocation() const {
    return currentFixedLocation_;
  }

  // Asks for the "when in use" permission where the provider offers it,
  // remembers that updates were requested (errors are reported only then) and
  // starts location updates.
  void startUpdatingLocation();
  // Stops heading and location updates, forgets the position, the fixed
  // position and the heading, and posts "newLocation" without a position.
  void stopUpdatingLocation();
  bool headingAvailable() const;
  // Heading filter 1.5 degrees, then heading updates.
  void startUpdatingHeading();
  void stopUpdatingHeading();
  // A position at the coordinate (altitude 100 m, horizontal accuracy 100 m,
  // vertical accuracy 0, now) that stands in for the real one until
  // stopUpdatingLocation(); posts "newLocation" with it.
  void setFixedLocation(device::Coordinate coordinate);

  // Latitude and longitude of the current position, each formatted with the
  // printf format (a literal such as "%.1f"); nothing without a position.
  std::optional<ORVLocationAsString> currentLocationWithCertainFormatAsString(
      const char* format) const;
  std::optional<ORVLocationAsString> currentLocationAsString() const;             // "%.1f"
  std::optional<ORVLocationAsString> currentLocationWith2DigitsAsString() const;  // "%.2f"

  // Radians: -1 without a heading; else the true heading (the magnetic one
  // when the true heading is -1) turned by the interface orientation.
  float calcHeading() const;
  // degrees * pi / 180, plus pi upside down, pi/2 in landscape left, 3pi/2 in
  // landscape right.
  float calculateHeadingRelativeToInterfaceOrientation(double degrees) const;
  // Where the interface orientation comes from (the view kit installs it);
  // portrait while none is set.
  void setInterfaceOrientationSource(std::function<device::InterfaceOrientation()> source);

  // The initial great-circle bearing in radians, in single precision; 0 is
  // north, pi/2 east.
  static float getHeadingForDirectionFromCoordinateToCoordinate(device::Coordinate from,
                                                                device::Coordinate to);
  // The localised help text on locating for this kind of device.
  static std::string getLocationHelpMessage();
  // floor(lat * 100000) and floor(lon * 100000) equal and the horizontal
  // accuracies exactly equal.
  static bool locationEqualToLocation(const device::Location& a, const device::Location& b);
  // The one-line (two lines for a foreign domain) text of a location error.
  static std::string errorMessageForError(const device::LocationError& error);

  // Readers of the notifications' userInfo.
  static std::optional<device::Location> locationFromNotification(const base::Notification& n);
  static std::optional<device::Heading> headingFromNotification(const base::Notification& n);
  static std::optional<std::string> errorMessageFromNotification(const base::Notification& n);

  // device::LocationProviderDelegate
  void locationManagerDidUpdateToLocationFromLocation(
      const device::Location& newLocation,
      const std::optional<device::Location>& oldLocation) override;
  void locationManagerDidFailWithError(const device::LocationError& error) override;
  void locationManagerDidUpdateHeading(const device::Heading& heading) override;
  bool locationManagerShouldDisplayHeadingCalibration() override;

 private:
  void postLocation(const std::optional<device::Location>& location);
  // Sets currentLocation_ and its copy for other threads.
  void storeCurrentLocation(std::optional<device::Location> location);

  std::shared_ptr<device::LocationProvider> provider_;
  base::ServiceSlot<std::function<device::InterfaceOrientation()>> orientationSource_;
  bool shouldShowLocationCalibration_ = false;
  bool updatesRequested_ = false;
  std::optional<device::Location> currentLocation_;
  mutable base::Mutex copyMutex_;  // guards currentLocationCopy_
  std::optional<device::Location> currentLocationCopy_;
  std::optional<device::Heading> currentHeading_;
  std::optional<device::Location> currentFixedLocation_;
};
