/*
 * Builds the Hub sync controller, publishes it as the shared instance and starts it, and undoes
 * this at the end; the caller keeps the returned pointer to pass to stopHubSync.
 */
#include "app/ORVHubSyncStart.h"

#include "app/ORVProgramServices.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubUnsyncedRows.h"

namespace orvapp {

std::shared_ptr<ORVHubController> startHubSync() {
  ORVHubSyncPolicyController::setUnsyncedData(std::make_shared<ORVHubUnsyncedRows>());
  auto controller = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                       ORVProgramServices::syncNeighbours());
  // Published before the start, so code running on the sync thread can already find it.
  ORVHubController::setSharedInstance(controller);
  controller->start();
  return controller;
}

void stopHubSync(const std::shared_ptr<ORVHubController>& controller) {
  // A null controller means syncing never started; the shared instance is then left alone.
  if (!controller) return;
  controller->stop();
  ORVHubController::setSharedInstance(nullptr);
}

}  // namespace orvapp
