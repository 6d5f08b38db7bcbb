#pragma once

#include <optional>

#include "platform/device/Location.h"

namespace device {

// Receives what a location provider delivers. Providers call it on the main
// thread, never from inside one of their own start or stop calls.
class LocationProviderDelegate {
 public:
  virtual ~LocationProviderDelegate() = default;
  virtual void locationManagerDidUpdateToLocationFromLocation(
      const Location& newLocation, const std::optional<Location>& oldLocation) = 0;
  virtual void locationManagerDidFailWithError(const LocationError& error) = 0;
  virtual void locationManagerDidUpdateHeading(const Heading& heading) = 0;
  // Whether the provider may show its compass calibration panel.
  virtual bool locationManagerShouldDisplayHeadingCalibration() = 0;
};

// The source of position and heading (the platform's location manager).
// Main thread only. The delegate is not owned and must outlive the provider's
// use of it (clear it with setDelegate(nullptr)).
class LocationProvider {
 public:
  virtual ~LocationProvider() = default;

  virtual void setDelegate(LocationProviderDelegate* delegate) = 0;
  // Whether the provider offers the "when in use" permission request.
  virtual bool offersWhenInUseAuthorization() const { return false; }
  virtual void requestWhenInUseAuthorization() {}
  virtual void startUpdatingLocation() = 0;
  virtual void stopUpdatingLocation() = 0;
  virtual bool headingAvailable() const = 0;
  // Heading updates are delivered when the heading moved by at least this many degrees.
  virtual void setHeadingFilter(double degrees) = 0;
  virtual void startUpdatingHeading() = 0;
  virtual void stopUpdatingHeading() = 0;
};

}  // namespace device
