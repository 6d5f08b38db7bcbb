/*
 * Builds places for the active user and writes later edits back after a delay. createOnMap()
 * writes the annotation of a new place at once, while setName() and setCoordinate() end in
 * saveToLocalDB(). Its timer runs storeChangedData(), which refreshes the location texts, hands
 * the place to the record store and starts a second timer for the push. Both timers are cancelled
 * by key before they are set again, so a burst of edits gives one write and one push.
 */
#include "places/ORVPrivateUserMapObject.h"

#include <algorithm>
#include <functional>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVActiveUser.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVHubRecordStore.h"
#include "places/ORVHubSyncPolicy.h"
#include "places/ORVHubSyncRequests.h"
#include "places/ORVMapObjectTypeFactory.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVUserContentRecords.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "shell/ORVLocalization.h"

namespace {

constexpr const char* kPrivateUserMapObjectLog = "places";
constexpr const char* kPinnedChange = "pinnedChange";

}  // namespace

// Name and position go straight to the base constructor, not through setName() and
// setCoordinate(), so they start no store timer. That timer could not work here anyway: no
// shared_ptr owns the object yet.
ORVPrivateUserMapObject::ORVPrivateUserMapObject(std::optional<std::string> name, double latitude,
                                                 double longitude,
                                                 std::optional<std::int64_t> localMapObjectId,
                                                 std::optional<std::int64_t> authorId,
                                                 std::int64_t objType)
    : ORVMapObject(std::move(name), std::nullopt, latitude, longitude),
      authorId_(authorId),
      objType_(objType) {
  setLocalMapObjectId(localMapObjectId);
}

ORVPrivateUserMapObject::~ORVPrivateUserMapObject() = default;

std::shared_ptr<ORVPrivateUserMapObject> ORVPrivateUserMapObject::createOnMap(
    std::optional<std::string> name, double latitude, double longitude, const ORVMap& map) {
  // Without an active user the place is still made, with an empty author id.
  const auto user = ORVPlaceServices::hubFacade()->activeUser();
  auto place = std::make_shared<ORVPrivateUserMapObject>(
      std::move(name), latitude, longitude, std::nullopt, user ? user->id() : std::nullopt,
      kObjTypeCreatedOnMap);
  place->setLocalizedDescriptions(map);
  auto annotation = ORVPlaceServices::userContentRecords()->annotationForMapObjectPinned(
      *place, std::nullopt, true);
  place->setMapObjectAnnotation(annotation);
  place->setCurrentState(ORVHubRecord::kStateNew);
  // The place is returned either way. Without an annotation nothing is written now, but a later
  // rename or move still schedules a store.
  if (annotation) {
    ORVPlaceServices::recordStore()->persist(*annotation);
  } else {
    base::logError(kPrivateUserMapObjectLog)
        << "a new place of the user has no annotation; it is not written";
  }
  ORVPlaceServices::syncRequests()->forcedAsyncPushToHub();
  return place;
}

// --- Storing -------------------------------------------------------------------------

std::string ORVPrivateUserMapObject::timerKey(const char* action) const {
  // With serial 7 and the action "store" the key is "ORVPrivateUserMapObject.store.7", so a
  // place's store and push timers never cancel each other.
  return std::string("ORVPrivateUserMapObject.") + action + "." + std::to_string(serial());
}

void ORVPrivateUserMapObject::saveToLocalDB() {
  if (persisted_) return;
  // lock() yields null when no shared_ptr owns the place, where shared_from_this() would throw.
  auto self = std::static_pointer_cast<ORVPrivateUserMapObject>(weak_from_this().lock());
  if (!self) {
    base::logError(kPrivateUserMapObjectLog)
        << "a place of the user that no one holds cannot store itself";
    return;
  }
  base::RunLoop& loop = base::RunLoop::main();
  const std::string key = timerKey("store");
  // Restarts the delay: edits at 0 s and 1.5 s give a single write at 3.5 s.
  loop.cancelPerforms(key);
  loop.performAfter(key, kStoreDelay, [self] { self->storeChangedData(); });
}

void ORVPrivateUserMapObject::storeChangedData() {
  // Looked up when the timer fires, so a place dragged into another city gets the texts of its
  // final position.
  if (const auto map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(coordinate())) {
    setLocalizedDescriptions(*map);
  }
  storeChangedDataInBackground();
}

void ORVPrivateUserMapObject::storeChangedDataInBackground() {
  // The state is settled before the store call below, so that the place is handed over with its
  // new state.
  const std::int32_t state = currentState();
  if (state == ORVHubRecord::kStateNew) {
    if (hubMapObjectId()) setCurrentState(ORVHubRecord::kStateChanged);
  } else if (state != ORVHubRecord::kStateDeleted) {
    setCurrentState(ORVHubRecord::kStateChanged);
  }
  const auto store = ORVPlaceServices::recordStore();
  store->persistMapObjectInCacheDeleteModelStoreInBackupDB(*this, false, true);
  if (const auto annotation = mapObjectAnnotation()) {
    annotation->setCurrentState(ORVHubRecord::kStateChanged);
    store->persist(*annotation);
    base::NotificationCenter::defaultCenter().post(kPinnedChange, annotation.get());
  }
  base::RunLoop& loop = base::RunLoop::main();
  const std::string key = timerKey("push");
  // Each write moves the push back: writes at 2 s and 20 s lead to one push at 50 s.
  loop.cancelPerforms(key);
  // The push concerns all changed data, so it needs nothing of the place.
  loop.performAfter(key, kPushDelay,
                    [] { ORVPlaceServices::syncRequests()->forcedAsyncPushToHub(); });
  ORVPlaceServices::syncPolicy()->setHasChangedData(true);
}

// --- Changes that store ----------------------------------------------------------------

void ORVPrivateUserMapObject::setName(std::optional<std::string> name) {
  ORVMapObject::setName(std::move(name));
  // Localized names cached earlier belong to the old name and must not outlive it.
  setCachedLocalizedNames({});
  saveToLocalDB();
}

void ORVPrivateUserMapObject::setCoordinate(const device::Coordinate& coordinate) {
  resetMercatorCoord();
  // Starts from a fresh Location, so nothing but the coordinate is carried into the new position.
  device::Location location;
  location.coordinate = coordinate;
  setLocation(location);
  saveToLocalDB();
}

// --- As shown -------------------------------------------------------------------------------

std::optional<std::string> ORVPrivateUserMapObject::subtitle() const {
  return ORVLocalization::localizedString("drag to move");
}

std::int64_t ORVPrivateUserMapObject::mapObjectTypeId() const {
  return ORVMapObjectTypeFactory::kSavedPlaceCategoryId;
}

std::optional<ORVColor> ORVPrivateUserMapObject::defaultColor() const {
  return ORVColor::redColor();
}

double ORVPrivateUserMapObject::sortScore() const {
  // A base score of 2.1 becomes 9, and one of 12 stays 12.
  return std::max(ORVMapObject::sortScore(), kMinimumSortScore);
}

bool ORVPrivateUserMapObject::isEqual(const ORVGenericMapObject& other) const {
  if (this == &other) return true;
  const auto* place = dynamic_cast<const ORVPrivateUserMapObject*>(&other);
  // The test for a present id matters: two empty optionals compare equal, so without it all places
  // lacking a local id would be the same place.
  return place && localMapObjectId() && place->localMapObjectId() == localMapObjectId();
}

std::size_t ORVPrivateUserMapObject::hash() const {
  // Follows isEqual(): equal ids give equal hashes. The hash changes when a place receives its
  // local id, so a place held in a hash container must be inserted again then.
  if (localMapObjectId()) return std::hash<std::int64_t>()(*localMapObjectId());
  return std::hash<const void*>()(this);
}
