#include "accounts/screens/ORVHelpScreenFactory.h"

#include "platform/base/Mutex.h"

namespace {

base::Mutex factoryMutex;
std::shared_ptr<ORVHelpScreenFactory> installedFactory ORV_GUARDED_BY(factoryMutex);

}  // namespace

std::shared_ptr<ORVHelpScreenFactory> ORVHelpScreenFactory::shared() {
  base::LockGuard lock(factoryMutex);
  return installedFactory;
}

void ORVHelpScreenFactory::install(std::shared_ptr<ORVHelpScreenFactory> factory) {
  base::LockGuard lock(factoryMutex);
  installedFactory = std::move(factory);
}
