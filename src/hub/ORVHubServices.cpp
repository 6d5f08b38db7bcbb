#include "hub/ORVHubServices.h"

#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "places/ORVPlaceServices.h"

void ORVHubServices::install() {
  const auto store = ORVHubPersistController::sharedInstance();
  ORVPlaceServices::setHubDatabase(store);
  ORVPlaceServices::setRecordStore(store);
  ORVPlaceServices::setSyncPolicy(ORVHubSyncPolicyController::sharedInstance());
  ORVMap::setHubDatabaseAccess(store);
}
