#pragma once

#include <optional>

#include "platform/device/LocationProvider.h"

namespace device {

// A provider for tests: the test feeds positions, headings and errors, which
// reach the delegate at once (call on the main thread), and reads back what
// the provider was asked to do.
class TestLocationProvider final : public LocationProvider {
 public:
  // Delivers a position; the old position is the one delivered before (if any).
  void deliverLocation(const Location& location);
  void deliverError(const LocationError& error);
  void deliverHeading(const Heading& heading);
  // What the delegate answers to "may the calibration panel be shown".
  bool askShouldDisplayHeadingCalibration();

  void setHeadingAvailable(bool available) { headingAvailable_ = available; }
  void setOffersWhenInUseAuthorization(bool offers) { offersAuthorization_ = offers; }

  bool updatingLocation() const { return updatingLocation_; }
  bool updatingHeading() const { return updatingHeading_; }
  int locationStarts() const { return locationStarts_; }
  int authorizationRequests() const { return authorizationRequests_; }
  std::optional<double> headingFilter() const { return headingFilter_; }
  LocationProviderDelegate* delegate() const { return delegate_; }

  void setDelegate(LocationProviderDelegate* delegate) override { delegate_ = delegate; }
  bool offersWhenInUseAuthorization() const override { return offersAuthorization_; }
  void requestWhenInUseAuthorization() override { ++authorizationRequests_; }
  void startUpdatingLocation() override;
  void stopUpdatingLocation() override { updatingLocation_ = false; }
  bool headingAvailable() const override { return headingAvailable_; }
  void setHeadingFilter(double degrees) override { headingFilter_ = degrees; }
  void startUpdatingHeading() override { updatingHeading_ = true; }
  void stopUpdatingHeading() override { updatingHeading_ = false; }

 private:
  LocationProviderDelegate* delegate_ = nullptr;
  std::optional<Location> lastDelivered_;
  bool headingAvailable_ = true;
  bool offersAuthorization_ = true;
  bool updatingLocation_ = false;
  bool updatingHeading_ = false;
  int locationStarts_ = 0;
  int authorizationRequests_ = 0;
  std::optional<double> headingFilter_;
};

}  // namespace device
