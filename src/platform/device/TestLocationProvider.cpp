/*
 * Passes what the test feeds in to the delegate within the same call, whether or not updates were
 * started.
 */
#include "platform/device/TestLocationProvider.h"

namespace device {

void TestLocationProvider::deliverLocation(const Location& location) {
  // Kept before lastDelivered_ is overwritten, which happens even without a delegate.
  std::optional<Location> old = lastDelivered_;
  lastDelivered_ = location;
  if (delegate_) delegate_->locationManagerDidUpdateToLocationFromLocation(location, old);
}

void TestLocationProvider::deliverError(const LocationError& error) {
  if (delegate_) delegate_->locationManagerDidFailWithError(error);
}

void TestLocationProvider::deliverHeading(const Heading& heading) {
  if (delegate_) delegate_->locationManagerDidUpdateHeading(heading);
}

bool TestLocationProvider::askShouldDisplayHeadingCalibration() {
  return delegate_ && delegate_->locationManagerShouldDisplayHeadingCalibration();
}

void TestLocationProvider::startUpdatingLocation() {
  updatingLocation_ = true;
  // Repeated starts count too, and stopping does not lower it.
  ++locationStarts_;
}

}  // namespace device
