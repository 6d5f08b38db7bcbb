// The data facade's discovery call: a city map's tour from memory when it is
// held, else from the Hub.
#include <utility>

#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubDiscovery.h"
#include "hub/ORVHubObjectController.h"
#include "platform/base/SerialQueue.h"
#include "shell/ORVDeviceInformationSingleton.h"

void ORVHubObjectController::getDiscoveryMapObjectForMap(
    const std::shared_ptr<ORVMap>& map,
    std::function<void(std::shared_ptr<ORVHubDiscoveryMap>)> completion) {
  if (!map) {
    completion(nullptr);
    return;
  }
  const auto services = ORVHubDiscoveryServices::shared();
  if (auto stored =
          services->getDiscoveryMapObjectForMap(static_cast<std::int32_t>(map->mapId()))) {
    completion(std::move(stored));
    return;
  }
  // The call blocks for the Hub's answer.
  base::dispatchGlobal(base::QueuePriority::Default,
                       [services, map, completion = std::move(completion)] {
                         auto answer = services->getDiscoveryInformation(
                             *map, ORVDeviceInformationSingleton::currentUserLanguageString());
                         completion(answer.response.success() ? answer.map : nullptr);
                       });
}
