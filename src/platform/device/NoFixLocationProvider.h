#pragma once

#include <memory>

#include "platform/device/LocationProvider.h"

namespace device {

// The provider of a machine without a location source: it never has a fix and
// no compass. Each start of location updates reports, later on the main run
// loop, the error "location unknown" (code 0 of kLocationErrorDomain), as the
// platform does when it cannot find the position. Main thread only.
class NoFixLocationProvider final : public LocationProvider {
 public:
  NoFixLocationProvider();
  ~NoFixLocationProvider() override;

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
