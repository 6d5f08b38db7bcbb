#include "hub/ORVHubDiscovery.h"

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"

namespace {

constexpr const char* kDiscoveryLog = "hub.discovery";

struct InstalledDiscovery {
  base::Mutex mutex;
  std::shared_ptr<ORVHubDiscoveryServices> services ORV_GUARDED_BY(mutex);
};

InstalledDiscovery& installedDiscovery() {
  static InstalledDiscovery installed;
  return installed;
}

}  // namespace

std::shared_ptr<ORVHubDiscoveryServices> ORVHubDiscoveryServices::shared() {
  auto& installed = installedDiscovery();
  base::LockGuard lock(installed.mutex);
  if (!installed.services) installed.services = std::make_shared<ORVHubDiscoveryServices>();
  return installed.services;
}

void ORVHubDiscoveryServices::install(std::shared_ptr<ORVHubDiscoveryServices> services) {
  auto& installed = installedDiscovery();
  base::LockGuard lock(installed.mutex);
  installed.services = std::move(services);
}

std::shared_ptr<ORVHubDiscoveryMap> ORVHubDiscoveryServices::getDiscoveryMapObjectForMap(
    std::int32_t) {
  return nullptr;
}

ORVHubDiscoveryResponse ORVHubDiscoveryServices::getDiscoveryInformation(const ORVMap&,
                                                                         const std::string&) {
  base::logInfo(kDiscoveryLog) << "the discovery call is not available in this build";
  ORVHubDiscoveryResponse answer;
  answer.response.setMsg("the discovery call is not available");
  return answer;
}
