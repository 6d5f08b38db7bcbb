/*
 * Forwards sync requests and state questions to whichever controller is connected at that moment.
 * connect and disconnect swap one shared pointer under a mutex; the forwarding methods first take
 * a copy through controller() and make their call with the mutex released.
 */
#include "app/ORVProgramHubSync.h"

#include <utility>

#include "hub/sync/ORVHubController.h"

void ORVProgramHubSync::connect(std::shared_ptr<ORVHubController> controller) {
  base::LockGuard lock(controllerMutex_);
  controller_ = std::move(controller);
}

void ORVProgramHubSync::disconnect() {
  base::LockGuard lock(controllerMutex_);
  controller_.reset();
}

std::shared_ptr<ORVHubController> ORVProgramHubSync::controller() const {
  base::LockGuard lock(controllerMutex_);
  return controller_;
}

bool ORVProgramHubSync::syncIsRunning() {
  // The copy keeps the controller alive for this call, even if disconnect runs on another thread
  // in between.
  const auto running = controller();
  return running && running->syncIsRunning();
}

bool ORVProgramHubSync::majorSyncIsRunning() {
  const auto running = controller();
  return running && running->majorSyncIsRunning();
}

void ORVProgramHubSync::manualAsyncWithHubImmediate() {
  if (const auto running = controller()) running->manualAsyncWithHubImmediate();
}

bool ORVProgramHubSync::syncAllowed() {
  const auto running = controller();
  return running && running->syncAllowed();
}

void ORVProgramHubSync::manualAsyncWithHub() {
  if (const auto running = controller()) running->manualAsyncWithHub();
}

void ORVProgramHubSync::forcedAsyncPushToHub() {
  if (const auto running = controller()) running->forcedAsyncPushToHub();
}
