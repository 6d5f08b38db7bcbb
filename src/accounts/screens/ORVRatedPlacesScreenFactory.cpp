#include "accounts/screens/ORVRatedPlacesScreenFactory.h"

#include "platform/base/Mutex.h"

namespace {

base::Mutex ratedPlacesFactoryMutex;
std::shared_ptr<ORVRatedPlacesScreenFactory> installedRatedPlacesFactory
    ORV_GUARDED_BY(ratedPlacesFactoryMutex);

}  // namespace

std::shared_ptr<ORVRatedPlacesScreenFactory> ORVRatedPlacesScreenFactory::shared() {
  base::LockGuard lock(ratedPlacesFactoryMutex);
  return installedRatedPlacesFactory;
}

void ORVRatedPlacesScreenFactory::install(std::shared_ptr<ORVRatedPlacesScreenFactory> factory) {
  base::LockGuard lock(ratedPlacesFactoryMutex);
  installedRatedPlacesFactory = std::move(factory);
}
