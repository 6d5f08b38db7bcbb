/*
 * Keeps the replaceable functions through which guide code reaches search engines, the map pool
 * and the hub. An installed set may be partial: each read takes the set by value and fills its
 * empty members with defaults, leaving what was installed as it is. After a reset, reads go
 * through the same filling.
 */
#include "guide/ORVGuideServices.h"

#include <utility>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "guide/ORVGuideUser.h"
#include "places/ORVHubSyncPolicy.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVSearchEngineFactory.h"
#include "platform/base/ServiceSlot.h"

namespace {

// The singletons are looked up inside the lambdas, at each call, so building the defaults touches
// none of them.
ORVGuideServices defaults() {
  ORVGuideServices services;
  services.engineForMap = [](const std::shared_ptr<ORVMap>& map) {
    return ORVSearchEngineFactory::getSearchEngine(map);
  };
  services.sqlEngine = []() -> std::shared_ptr<ORVMapObjectSearchInterface> {
    return ORVMapObjectFactory::sharedInstance();
  };
  services.isCoordinateInMaps = [](const device::Coordinate& coordinate) {
    return ORVMapDatabasePool::sharedInstance()->isCoordinateInMaps(coordinate);
  };
  services.hubEnabled = [] {
    const auto policy = ORVPlaceServices::syncPolicy();
    // No policy counts as a disabled hub.
    return policy && policy->hubEnabled();
  };
  // Syncing stays refused until a set that allows it is installed.
  services.syncAllowed = [] { return false; };
  services.guideUser = [](const std::shared_ptr<ORVHubUserRecord>& user) {
    return std::dynamic_pointer_cast<ORVGuideUser>(user);
  };
  return services;
}

// The installed services with the defaults of the members left empty.
ORVGuideServices withDefaults(ORVGuideServices services) {
  // Spares building the defaults when nothing is lacking. A new default has to be added to this
  // test and to the lines below as well, or it would never reach a partial set.
  if (services.engineForMap && services.sqlEngine && services.isCoordinateInMaps &&
      services.hubEnabled && services.syncAllowed && services.guideUser) {
    return services;
  }
  ORVGuideServices base = defaults();
  if (!services.engineForMap) services.engineForMap = std::move(base.engineForMap);
  if (!services.sqlEngine) services.sqlEngine = std::move(base.sqlEngine);
  if (!services.isCoordinateInMaps) {
    services.isCoordinateInMaps = std::move(base.isCoordinateInMaps);
  }
  if (!services.hubEnabled) services.hubEnabled = std::move(base.hubEnabled);
  if (!services.syncAllowed) services.syncAllowed = std::move(base.syncAllowed);
  if (!services.guideUser) services.guideUser = std::move(base.guideUser);
  return services;
}

// A function-local static is made on first use, so installing works even during static
// initialisation.
base::ServiceSlot<ORVGuideServices>& installed() {
  static base::ServiceSlot<ORVGuideServices> services;
  return services;
}

}  // namespace

ORVGuideServices ORVGuideServices::current() {
  return withDefaults(installed().get());
}

void ORVGuideServices::install(ORVGuideServices services) {
  installed().install(std::move(services));
}

void ORVGuideServices::reset() {
  installed().reset();
}
