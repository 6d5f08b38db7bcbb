#include "places/ORVPlaceServices.h"

#include <atomic>
#include <mutex>

#include "catalogue/model/ORVHubDatabaseAccess.h"
#include "places/ORVActiveUser.h"
#include "places/ORVHotelBookingLinks.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVHubRecordStore.h"
#include "places/ORVHubSyncPolicy.h"
#include "places/ORVHubSyncRequests.h"
#include "places/ORVPersonalListService.h"
#include "places/ORVRatingService.h"
#include "places/ORVUserContentRecords.h"
#include "places/ORVUserPlaceCaches.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kPlaceServicesLog = "places";

// Logs the first time a stand-in is asked.
class Missing {
 public:
  explicit Missing(const char* what) : what_(what) {}
  void note() {
    if (!logged_.exchange(true)) base::logWarning(kPlaceServicesLog) << what_;
  }
  void reset() { logged_ = false; }

 private:
  const char* what_;
  std::atomic<bool> logged_{false};
};

class NoHubDatabase final : public ORVHubDatabaseAccess {
 public:
  // The function is not run, so whatever the caller wanted it to fill keeps its initial value.
  void inHubDatabase(const std::function<void(base::Database&)>&) override { missing.note(); }
  Missing missing{"no Hub database: user data is not read"};
};

class NoSyncPolicy final : public ORVHubSyncPolicy {
 public:
  bool hubEnabled() override {
    missing.note();
    return false;
  }
  // The flag is not remembered: a policy installed later does not learn of changes reported here.
  void setHasChangedData(bool) override { missing.note(); }
  Missing missing{"no Hub: the Hub counts as disabled"};
};

class NoSyncRequests final : public ORVHubSyncRequests {
 public:
  void forcedAsyncPushToHub() override { missing.note(); }
  Missing missing{"no Hub sync: push requests are dropped"};
};

class NoRecordStore final : public ORVHubRecordStore {
 public:
  // The record is left untouched, its persist state included, so the call gives no sign that
  // nothing was written.
  void persist(ORVHubRecord&) override { missing.note(); }
  void persistMapObjectInCacheDeleteModelStoreInBackupDB(ORVGenericMapObject&, bool,
                                                         bool) override {
    missing.note();
  }
  Missing missing{"no Hub database: records are not written"};
};

class NoHubFacade final : public ORVHubPlaceFacade {
 public:
  std::shared_ptr<ORVActiveUser> activeUser() override {
    missing.note();
    return nullptr;
  }
  std::optional<std::int64_t> getLocalMapIDFromUniqueID(std::optional<std::int64_t>) override {
    missing.note();
    return std::nullopt;
  }
  std::optional<std::int64_t> getLocalMapIDFromOrvaneID(std::optional<std::int64_t>) override {
    missing.note();
    return std::nullopt;
  }
  ORVRatingList recommendationsForLocalMapObject(const ORVMapObject&) override {
    missing.note();
    return {};
  }
  ORVPersonalListsById listsForMapObject(const ORVMapObject&) override {
    missing.note();
    return {};
  }
  // Shows no rating, and takes the condition's seven parameters.
  std::string sqlStringForRatings() override {
    missing.note();
    // The text starts with "and", so it goes after an existing condition. The 0 makes the term
    // false for each row whatever is bound. coalesce() is there only to hold seven placeholders: a
    // caller binds seven values for the condition, and with fewer marks those bindings would fail
    // or land on later parameters.
    return " and 0 and coalesce(?, ?, ?, ?, ?, ?, ?) is null ";
  }
  std::shared_ptr<ORVMapObject> getMapObjectByResultSet(const base::ResultSet&) override {
    missing.note();
    return nullptr;
  }
  std::optional<std::vector<std::shared_ptr<ORVMapObject>>> getMapObjectsFromCacheByResultSet(
      base::ResultSet&) override {
    missing.note();
    return std::nullopt;
  }
  std::shared_ptr<ORVHubUserRecord> userWithResultSet(const base::ResultSet&) override {
    missing.note();
    return nullptr;
  }
  Missing missing{"no Hub data: no user, no stored ratings, no lists"};
};

// Each method answers null, emptyAnnotationForMapObject() too, so callers must check the record
// before they set a pin, note or colour on it.
class NoUserContentRecords final : public ORVUserContentRecords {
 public:
  std::shared_ptr<ORVPlaceAnnotationRecord> annotationForMapObject(
      ORVMapObject&, std::optional<ORVColor>) override {
    missing.note();
    return nullptr;
  }
  std::shared_ptr<ORVPlaceAnnotationRecord> annotationForMapObjectPinned(ORVMapObject&,
                                                                         std::optional<ORVColor>,
                                                                         bool) override {
    missing.note();
    return nullptr;
  }
  std::shared_ptr<ORVPlaceAnnotationRecord> emptyAnnotationForMapObject(ORVMapObject&) override {
    missing.note();
    return nullptr;
  }
  std::shared_ptr<ORVPlaceAnnotationRecord> annotationWithJoinedResultSet(
      ORVMapObject&, const base::ResultSet&) override {
    missing.note();
    return nullptr;
  }
  std::shared_ptr<ORVPlaceAttributesRecord> attributesForMapObject(
      ORVMapObject&, std::optional<ORVColor>) override {
    missing.note();
    return nullptr;
  }
  std::shared_ptr<ORVPlaceAttributesRecord> attributesWithoutLoadingForMapObject(
      ORVMapObject&, std::optional<ORVColor>) override {
    missing.note();
    return nullptr;
  }
  std::shared_ptr<ORVPlaceAttributesRecord> attributesWithResultSet(
      ORVMapObject&, const base::ResultSet&) override {
    missing.note();
    return nullptr;
  }
  Missing missing{"no saved places: places carry no pin, note or colour"};
};

class NoRatingService final : public ORVRatingService {
 public:
  std::shared_ptr<ORVRatingRecord> recommendationWithResultSetAuthor(
      const base::ResultSet&, std::shared_ptr<ORVHubUserRecord>) override {
    missing.note();
    return nullptr;
  }
  std::shared_ptr<ORVRatingRecord> recommendationForMapObject(
      ORVMapObject&, const std::optional<std::string>&, std::int64_t,
      const std::optional<std::vector<std::string>>&) override {
    missing.note();
    return nullptr;
  }
  // Nothing rather than an empty list, which leaves a caller able to tell "no answer" from "no
  // ratings".
  std::optional<ORVRatingList> getRecommendationsForMapObject(const ORVMapObject&) override {
    missing.note();
    return std::nullopt;
  }
  std::optional<ORVRatingList> getRecommendationsFromFeatureableUser(const ORVMapObject&) override {
    missing.note();
    return std::nullopt;
  }
  // No reference to the record is kept, so a rating service installed later does not see it.
  void addRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>&,
                               const ORVMapObject&) override {
    missing.note();
  }
  void removeRecommendationMapobj(const std::shared_ptr<ORVRatingRecord>&,
                                  const ORVMapObject&) override {
    missing.note();
  }
  Missing missing{"no ratings: places can be neither rated nor show cached ratings"};
};

class NoListService final : public ORVPersonalListService {
 public:
  void removeFromAllList(ORVMapObject&) override { missing.note(); }
  Missing missing{"no personal lists: list changes are dropped"};
};

class NoUserPlaceCaches final : public ORVUserPlaceCaches {
 public:
  std::shared_ptr<ORVMapObject> getMapObject(std::int64_t) override {
    missing.note();
    return nullptr;
  }
  ORVPlaceList allMapObjectForMap(const ORVMap&) override {
    missing.note();
    return {};
  }
  // The predicate is never called, and the user list is left as the caller passed it, not cleared.
  ORVPlaceList filterMapObjectsPredicateUsers(const ORVMap*, const Predicate&,
                                              ORVHubUserList&) override {
    missing.note();
    return {};
  }
  // Nothing here, while the two place queries above answer an empty list.
  std::optional<std::vector<std::int64_t>> getListMapObjectForListId(std::int64_t) override {
    missing.note();
    return std::nullopt;
  }
  std::optional<std::vector<std::int64_t>> getAllListMapObjects() override {
    missing.note();
    return std::nullopt;
  }
  void handleMapObject(const std::shared_ptr<ORVMapObject>&) override { missing.note(); }
  std::shared_ptr<ORVPlaceAttributesRecord> getMapAttributes(const ORVMapObject&) override {
    missing.note();
    return nullptr;
  }
  Missing missing{"no cache of user places: index maps list no pinned, noted or listed places"};
};

class NoBookingLinks final : public ORVHotelBookingLinks {
 public:
  std::optional<std::string> buildBookingUrlWithDataFromDBWithHotelIDIsUniqueID(
      const std::optional<std::string>&, std::optional<std::int64_t>, bool) override {
    missing.note();
    return std::nullopt;
  }
  Missing missing{"no hotel booking: hotels carry no booking link"};
};

struct Registry {
  // Installed services; empty while a stand-in answers.
  base::InstalledService<ORVHubDatabaseAccess> hubDatabase;
  base::InstalledService<ORVHubSyncPolicy> syncPolicy;
  base::InstalledService<ORVHubSyncRequests> syncRequests;
  base::InstalledService<ORVHubRecordStore> recordStore;
  base::InstalledService<ORVHubPlaceFacade> hubFacade;
  base::InstalledService<ORVUserContentRecords> userContentRecords;
  base::InstalledService<ORVRatingService> ratingService;
  base::InstalledService<ORVPersonalListService> listService;
  base::InstalledService<ORVUserPlaceCaches> userPlaceCaches;
  base::InstalledService<ORVHotelBookingLinks> bookingLinks;
  // The stand-ins, made once.
  const std::shared_ptr<NoHubDatabase> noHubDatabase = std::make_shared<NoHubDatabase>();
  const std::shared_ptr<NoSyncPolicy> noSyncPolicy = std::make_shared<NoSyncPolicy>();
  const std::shared_ptr<NoSyncRequests> noSyncRequests = std::make_shared<NoSyncRequests>();
  const std::shared_ptr<NoRecordStore> noRecordStore = std::make_shared<NoRecordStore>();
  const std::shared_ptr<NoHubFacade> noHubFacade = std::make_shared<NoHubFacade>();
  const std::shared_ptr<NoUserContentRecords> noUserContentRecords =
      std::make_shared<NoUserContentRecords>();
  const std::shared_ptr<NoRatingService> noRatingService = std::make_shared<NoRatingService>();
  const std::shared_ptr<NoListService> noListService = std::make_shared<NoListService>();
  const std::shared_ptr<NoUserPlaceCaches> noUserPlaceCaches =
      std::make_shared<NoUserPlaceCaches>();
  const std::shared_ptr<NoBookingLinks> noBookingLinks = std::make_shared<NoBookingLinks>();
};

Registry& registry() {
  // Built on the first call, so other static objects may use the services during start-up whatever
  // the initialization order; concurrent first calls wait for one construction.
  static Registry instance;
  return instance;
}

template <typename Service, typename StandIn>
std::shared_ptr<Service> installedOr(const base::InstalledService<Service>& installed,
                                     const std::shared_ptr<StandIn>& standIn) {
  // get() is read once and the result kept: asking twice could return null if the service were
  // removed in between.
  if (auto service = installed.get()) return service;
  return standIn;
}

}  // namespace

#define ORV_PLACE_SERVICE(Type, getter, setter, field, standIn)  \
  std::shared_ptr<Type> ORVPlaceServices::getter() {             \
    auto& r = registry();                                        \
    return installedOr<Type>(r.field, r.standIn);                \
  }                                                              \
  void ORVPlaceServices::setter(std::shared_ptr<Type> service) { \
    registry().field.install(std::move(service));                \
  }

ORV_PLACE_SERVICE(ORVHubDatabaseAccess, hubDatabase, setHubDatabase, hubDatabase, noHubDatabase)
ORV_PLACE_SERVICE(ORVHubSyncPolicy, syncPolicy, setSyncPolicy, syncPolicy, noSyncPolicy)
ORV_PLACE_SERVICE(ORVHubSyncRequests, syncRequests, setSyncRequests, syncRequests, noSyncRequests)
ORV_PLACE_SERVICE(ORVHubRecordStore, recordStore, setRecordStore, recordStore, noRecordStore)
ORV_PLACE_SERVICE(ORVHubPlaceFacade, hubFacade, setHubFacade, hubFacade, noHubFacade)
ORV_PLACE_SERVICE(ORVUserContentRecords, userContentRecords, setUserContentRecords,
                  userContentRecords, noUserContentRecords)
ORV_PLACE_SERVICE(ORVRatingService, ratingService, setRatingService, ratingService, noRatingService)
ORV_PLACE_SERVICE(ORVPersonalListService, listService, setListService, listService, noListService)
ORV_PLACE_SERVICE(ORVUserPlaceCaches, userPlaceCaches, setUserPlaceCaches, userPlaceCaches,
                  noUserPlaceCaches)
ORV_PLACE_SERVICE(ORVHotelBookingLinks, bookingLinks, setBookingLinks, bookingLinks, noBookingLinks)

#undef ORV_PLACE_SERVICE

void ORVPlaceServices::resetForTesting() {
  auto& r = registry();
  r.hubDatabase.reset();
  r.syncPolicy.reset();
  r.syncRequests.reset();
  r.recordStore.reset();
  r.hubFacade.reset();
  r.userContentRecords.reset();
  r.ratingService.reset();
  r.listService.reset();
  r.userPlaceCaches.reset();
  r.bookingLinks.reset();
  r.noHubDatabase->missing.reset();
  r.noSyncPolicy->missing.reset();
  r.noSyncRequests->missing.reset();
  r.noRecordStore->missing.reset();
  r.noHubFacade->missing.reset();
  r.noUserContentRecords->missing.reset();
  r.noRatingService->missing.reset();
  r.noListService->missing.reset();
  r.noUserPlaceCaches->missing.reset();
  r.noBookingLinks->missing.reset();
}
