/*
 * Start-up wiring of the Hub: the index records and the photo index go to the persist controller
 * first, then its shared store is fetched and handed to the place and map models together with the
 * sync policy.
 */
#include "hub/ORVHubServices.h"

#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubDataIndexable.h"
#include "hub/ORVHubIndexRecords.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVImageSingleton.h"
#include "places/ORVMapObjectCategoriesIndexable.h"
#include "places/ORVPlaceServices.h"

void ORVHubServices::install() {
  // The category index's records are the place model's; "hub.idx" holds the
  // Hub's own entries.
  ORVHubIndexRecords records;
  records.categoryRecordClass = ORVMapObjectCategoriesIndexable::factory();
  records.hubDataRecordClass = ORVHubDataIndexable::factory();
  records.pinEntry = ORVHubDataIndexable::pinEntry;
  ORVHubPersistController::setIndexRecords(records);
  ORVHubPersistController::setPhotoIndex(ORVImageSingleton::sharedIndexReload());
  const auto store = ORVHubPersistController::sharedInstance();
  ORVPlaceServices::setHubDatabase(store);
  ORVPlaceServices::setRecordStore(store);
  // The policy's first use loads its model through the store when the Hub is enabled, so it
  // follows the store.
  ORVPlaceServices::setSyncPolicy(ORVHubSyncPolicyController::sharedInstance());
  ORVMap::setHubDatabaseAccess(store);
}
