/*
 * Gives the place screen tests a network state, a ready place and a way to wait for work that
 * moves between background queues and the main loop.
 */
#include "placedetail/PlaceScreenTestSupport.h"

#include "hub/ORVHubSyncPolicyController.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/testing/UITesting.h"

namespace placedetailtest {

void setOnline(bool online) {
  ORVHubSyncPolicyController::sharedInstance()->setNetStatus(
      online ? ORVHubSyncPolicyController::kNetWifi : ORVHubSyncPolicyController::kNetNotReachable);
}

std::shared_ptr<ORVPublicMapObject> cathedral(std::int64_t uniqueId) {
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setName("Sé do Porto");
  place->setLatLon(ORVCLLatLon{41.1429, -8.6110});
  place->setDownloadeddetaildata(true);
  place->setUniqueId(uniqueId);
  return place;
}

void settle() {
  // A drained queue may post to the main loop, whose handler may queue more work, so a single
  // round could stop halfway through such a chain.
  for (int i = 0; i < 3; ++i) {
    base::drainGlobalQueues();
    ui::testing::pump();
  }
}

}  // namespace placedetailtest
