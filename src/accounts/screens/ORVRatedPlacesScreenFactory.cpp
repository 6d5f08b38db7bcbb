/*
 * Keeps one factory for the whole program in a function-local static, built on the first call of
 * install or shared, so the initialization order of other files' statics does not matter.
 */
#include "accounts/screens/ORVRatedPlacesScreenFactory.h"

#include <memory>
#include <utility>

#include "platform/base/InstalledService.h"

namespace {

base::InstalledService<ORVRatedPlacesScreenFactory>& ratedPlacesFactorySlot() {
  static base::InstalledService<ORVRatedPlacesScreenFactory> installed;
  return installed;
}

}  // namespace

std::shared_ptr<ORVRatedPlacesScreenFactory> ORVRatedPlacesScreenFactory::shared() {
  return ratedPlacesFactorySlot().get();
}

void ORVRatedPlacesScreenFactory::install(std::shared_ptr<ORVRatedPlacesScreenFactory> factory) {
  ratedPlacesFactorySlot().install(std::move(factory));
}
