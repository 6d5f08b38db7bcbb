#include "hub/ORVHubSyncPolicyController.h"

#include <mutex>

#include "platform/base/UserDefaults.h"

namespace {

std::mutex& instanceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ORVHubSyncPolicyController>& instanceSlot() {
  static std::shared_ptr<ORVHubSyncPolicyController> instance;  // guarded by instanceMutex()
  return instance;
}

}  // namespace

std::shared_ptr<ORVHubSyncPolicyController> ORVHubSyncPolicyController::sharedInstance() {
  std::lock_guard lock(instanceMutex());
  auto& instance = instanceSlot();
  if (!instance) instance.reset(new ORVHubSyncPolicyController());
  return instance;
}

void ORVHubSyncPolicyController::resetSharedInstanceForTesting() {
  std::shared_ptr<ORVHubSyncPolicyController> old;
  std::lock_guard lock(instanceMutex());
  old.swap(instanceSlot());
}

bool ORVHubSyncPolicyController::hubEnabled() {
  auto& defaults = base::UserDefaults::standard();
  return !defaults.has(kHubSyncEnabledKey) || defaults.boolForKey(kHubSyncEnabledKey);
}
