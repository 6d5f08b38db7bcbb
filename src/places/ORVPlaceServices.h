#pragma once

#include <memory>

class ORVHotelBookingLinks;
class ORVHubDatabaseAccess;
class ORVHubPlaceFacade;
class ORVHubRecordStore;
class ORVHubSyncPolicy;
class ORVHubSyncRequests;
class ORVPersonalListService;
class ORVRatingService;
class ORVUserContentRecords;
class ORVUserPlaceCaches;

// The services of the subsystems above the place model that places call: the
// Hub (its database queue, sync policy, sync requests, record store, data
// facade), saved places
// (user-content records, personal lists, the caches of user places), ratings and hotel booking (the
// partner's links). Each subsystem installs its implementation at start-up;
// until then a stand-in answers that there is nothing: the Hub counts as
// disabled, no work runs on the Hub database, a push request or a write is
// dropped, lookups find nothing, no record is made and no booking link is
// built. A stand-in logs once when it
// is first asked.
//
// Threads: install on the main thread at start-up; any thread may read. A
// getter never returns null.
class ORVPlaceServices {
 public:
  ORVPlaceServices() = delete;

  // The Hub database queue (the Hub installs the same object in ORVMap).
  static std::shared_ptr<ORVHubDatabaseAccess> hubDatabase();
  static void setHubDatabase(std::shared_ptr<ORVHubDatabaseAccess> service);
  static std::shared_ptr<ORVHubSyncPolicy> syncPolicy();
  static void setSyncPolicy(std::shared_ptr<ORVHubSyncPolicy> service);
  static std::shared_ptr<ORVHubSyncRequests> syncRequests();
  static void setSyncRequests(std::shared_ptr<ORVHubSyncRequests> service);
  static std::shared_ptr<ORVHubRecordStore> recordStore();
  static void setRecordStore(std::shared_ptr<ORVHubRecordStore> service);
  static std::shared_ptr<ORVHubPlaceFacade> hubFacade();
  static void setHubFacade(std::shared_ptr<ORVHubPlaceFacade> service);
  static std::shared_ptr<ORVUserContentRecords> userContentRecords();
  static void setUserContentRecords(std::shared_ptr<ORVUserContentRecords> service);
  static std::shared_ptr<ORVRatingService> ratingService();
  static void setRatingService(std::shared_ptr<ORVRatingService> service);
  static std::shared_ptr<ORVPersonalListService> listService();
  static void setListService(std::shared_ptr<ORVPersonalListService> service);
  static std::shared_ptr<ORVUserPlaceCaches> userPlaceCaches();
  static void setUserPlaceCaches(std::shared_ptr<ORVUserPlaceCaches> service);
  static std::shared_ptr<ORVHotelBookingLinks> bookingLinks();
  static void setBookingLinks(std::shared_ptr<ORVHotelBookingLinks> service);

  // Removes every installed service (the stand-ins answer again).
  static void resetForTesting();
};
