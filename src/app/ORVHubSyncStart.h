#pragma once

#include <memory>

class ORVHubController;

namespace orvapp {

// Starts the Hub sync thread over the change-set steps and the data facade,
// with the unsent-rows check of the sync policy; it checks 4 s after start
// and every 90 s. Main thread, once the maps are open.
std::shared_ptr<ORVHubController> startHubSync();
// Stops the thread and waits for running syncs; the controller is removed
// from the services it was installed in.
void stopHubSync(const std::shared_ptr<ORVHubController>& controller);

}  // namespace orvapp
