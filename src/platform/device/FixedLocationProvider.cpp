#include "platform/device/FixedLocationProvider.h"

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

namespace device {

struct FixedLocationProvider::State {
  Coordinate coordinate;
  LocationProviderDelegate* delegate = nullptr;
  // Bumped by every start and stop, so that a fix queued for an earlier start
  // is dropped.
  unsigned generation = 0;
  std::optional<Location> lastDelivered;
};

FixedLocationProvider::FixedLocationProvider(Coordinate coordinate)
    : state_(std::make_shared<State>()) {
  state_->coordinate = coordinate;
}

FixedLocationProvider::~FixedLocationProvider() = default;

void FixedLocationProvider::setDelegate(LocationProviderDelegate* delegate) {
  state_->delegate = delegate;
}

void FixedLocationProvider::startUpdatingLocation() {
  unsigned generation = ++state_->generation;
  std::weak_ptr<State> weak = state_;
  base::RunLoop::main().post([weak, generation] {
    auto state = weak.lock();
    if (!state || state->generation != generation || !state->delegate) return;
    Location fix;
    fix.coordinate = state->coordinate;
    fix.horizontalAccuracy = 10;
    fix.verticalAccuracy = -1;
    fix.timestamp = base::clock().now();
    std::optional<Location> old = state->lastDelivered;
    state->lastDelivered = fix;
    state->delegate->locationManagerDidUpdateToLocationFromLocation(fix, old);
  });
}

void FixedLocationProvider::stopUpdatingLocation() {
  ++state_->generation;
}

}  // namespace device
