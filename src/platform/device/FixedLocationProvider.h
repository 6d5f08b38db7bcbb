#pragma once

#include <memory>

#include "platform/device/LocationProvider.h"

namespace device {

// A provider that stands at one coordinate (the program's "--location LAT,LON"):
// each start of location updates delivers, later on the main run loop, a fix
// at that coordinate (accuracy 10 m, the time of delivery), like a received
// position. No compass. Main thread only.
class FixedLocationProvider final : public LocationProvider {
 public:
  explicit FixedLocationProvider(Coordinate coordinate);
  ~FixedLocationProvider() override;

  void setDelegate(LocationProviderDelegate* delegate) override;
  void startUpdatingLocation() override;
  void stopUpdatingLocation() override;
  bool headingAvailable() const override { return false; }
  void setHeadingFilter(double) override {}
  void startUpdatingHeading() override {}
  void stopUpdatingHeading() override {}

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace device
