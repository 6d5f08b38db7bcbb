/*
 * Holds the discovery services shared by the process, making the default ones when none are
 * installed; those answer with no tour and a message.
 */
#include "hub/ORVHubDiscovery.h"

#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kDiscoveryLog = "hub.discovery";

// The function-local static is built at the first call, so static initialisers elsewhere can
// already use it.
base::InstalledService<ORVHubDiscoveryServices>& installedDiscovery() {
  static base::InstalledService<ORVHubDiscoveryServices> installed;
  return installed;
}

}  // namespace

std::shared_ptr<ORVHubDiscoveryServices> ORVHubDiscoveryServices::shared() {
  return installedDiscovery().getOrInstall(
      [] { return std::make_shared<ORVHubDiscoveryServices>(); });
}

void ORVHubDiscoveryServices::install(std::shared_ptr<ORVHubDiscoveryServices> services) {
  installedDiscovery().install(std::move(services));
}

std::shared_ptr<ORVHubDiscoveryMap> ORVHubDiscoveryServices::getDiscoveryMapObjectForMap(
    std::int32_t) {
  return nullptr;
}

ORVHubDiscoveryResponse ORVHubDiscoveryServices::getDiscoveryInformation(const ORVMap&,
                                                                         const std::string&) {
  base::logInfo(kDiscoveryLog) << "the discovery call is not available in this build";
  // The map pointer stays null here, so a caller has to test it before reading the tour.
  ORVHubDiscoveryResponse answer;
  answer.response.setMsg("the discovery call is not available");
  return answer;
}
