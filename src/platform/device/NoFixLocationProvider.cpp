/*
 * Answers a start of location updates with one queued error instead of a position. The provider
 * and its queued reports share a state object, whose generation number tells a report whether it
 * is still wanted.
 */
#include "platform/device/NoFixLocationProvider.h"

#include "platform/base/RunLoop.h"

namespace device {

struct NoFixLocationProvider::State {
  LocationProviderDelegate* delegate = nullptr;
  // Bumped by every start and stop, so that a report queued for an earlier
  // start is dropped.
  unsigned generation = 0;
};

NoFixLocationProvider::NoFixLocationProvider() : state_(std::make_shared<State>()) {}
NoFixLocationProvider::~NoFixLocationProvider() = default;

void NoFixLocationProvider::setDelegate(LocationProviderDelegate* delegate) {
  state_->delegate = delegate;
}

void NoFixLocationProvider::startUpdatingLocation() {
  unsigned generation = ++state_->generation;
  // Weak, so a queued report does nothing once the provider is gone.
  std::weak_ptr<State> weak = state_;
  base::RunLoop::main().post([weak, generation] {
    auto state = weak.lock();
    // Start, stop, start counts to 3: the report holding 1 is dropped.
    if (!state || state->generation != generation || !state->delegate) return;
    LocationError error;
    error.code = kLocationErrorLocationUnknown;
    error.localizedDescription = "The location is unknown.";
    state->delegate->locationManagerDidFailWithError(error);
  });
}

void NoFixLocationProvider::stopUpdatingLocation() {
  ++state_->generation;
}

}  // namespace device
