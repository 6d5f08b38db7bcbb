/*
 * Fetches the discovery tour of a map from the Hub and keeps the known tours in a table by map id.
 * A fetch parses the answer, resolves each place to a map object, replaces the tour in the
 * database and then puts it in the table, which serves later lookups without a request. The table
 * is filled from the database when the shared instance is made. One mutex guards the table,
 * another the place lookup that tests can install; neither is held while the database or a lookup
 * runs.
 */
#include "ratings/ORVDiscoveryModeSingleton.h"

#include <cmath>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubImageController.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "places/ORVMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "platform/base/Database.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/net/HttpClient.h"
#include "ratings/ORVHubDiscoveryRecords.h"
#include "userdata/ORVMapObjectSingleton.h"

namespace {

constexpr const char* kDiscoveryLog = "ratings.discovery";

base::InstalledService<ORVDiscoveryModeSingleton>& installedDiscoveryData() {
  static base::InstalledService<ORVDiscoveryModeSingleton> installed;
  return installed;
}

base::Mutex tourLookupMutex;
ORVHubDiscoveryController::PlaceLookup tourTestLookup ORV_GUARDED_BY(tourLookupMutex);

std::shared_ptr<ORVMapObject> lookUpTourPlace(ORVMap& map, std::int64_t uniqueId) {
  ORVHubDiscoveryController::PlaceLookup lookup;
  {
    // Copied under the lock and called after its release, so a slow lookup does not hold the mutex
    // and may itself replace the hook.
    base::MutexLock lock(tourLookupMutex);
    lookup = tourTestLookup;
  }
  if (lookup) return lookup(map, uniqueId);
  return ORVQuarrixCreationObjectFactory::mapObjectWithUniqueIdMap(uniqueId, map);
}

std::optional<std::string> discoveryTextOf(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? std::nullopt : ORVHubObject::cStr(*found);
}

std::optional<std::int64_t> discoveryNumberOf(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? std::nullopt : ORVHubObject::cNumber(*found);
}

// The order index: any number, rounded to whole steps.
std::optional<std::int64_t> discoveryOrderOf(const nlohmann::json& object) {
  const auto found = object.find("orderIndex");
  if (found == object.end() || !found->is_number()) return std::nullopt;
  const double order = found->get<double>();
  // Doubles hold whole numbers exactly up to 2^53, about 9.007e15; the limit stays below that, so
  // llround cannot overflow. Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  if (!std::isfinite(order) || std::fabs(order) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(order));
}

// The tour place of one "pois" entry, with its place found (and cached), or
// nothing when it is left out of the tour.
std::optional<ORVHubDiscoveryMapObject> tourPlace(const nlohmann::json& entry, ORVMap& map) {
  if (!entry.is_object()) {
    base::logInfo(kDiscoveryLog) << "a tour place of map " << map.mapId()
                                 << " is not an object: left out";
    return std::nullopt;
  }
  const auto uniqueId = discoveryNumberOf(entry, "uniqueId");
  if (!uniqueId) {
    base::logInfo(kDiscoveryLog) << "a tour place of map " << map.mapId()
                                 << " has no unique id: left out";
    return std::nullopt;
  }
  ORVHubDiscoveryMapObject place;
  place.mapId = map.mapId();
  place.uniqueId = static_cast<std::uint64_t>(*uniqueId);
  place.imageId = discoveryNumberOf(entry, "imageId");
  place.orderIndex = discoveryOrderOf(entry);
  // The table needs both; a place without them would vanish at the next
  // start.
  if (!place.imageId || !place.orderIndex) {
    base::logInfo(kDiscoveryLog) << "tour place " << place.uniqueId << " of map " << map.mapId()
                                 << " has no " << (place.imageId ? "order index" : "image id")
                                 << ": left out";
    return std::nullopt;
  }
  // Searched for after the field checks, so an entry lacking a required field costs no lookup. A
  // place that is not found drops the entry without a log line here.
  const auto found = lookUpTourPlace(map, *uniqueId);
  if (!found) return std::nullopt;
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  // A place already in the cache is left as it is; a new one goes to the persist controller first
  // and then into the cache.
  if (!cache->getMapObjectByUniqueID(*uniqueId)) {
    ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelStoreInBackupDB(
        *found, false, true);
    cache->addMapObject(found);
  }
  place.recommendationId = discoveryNumberOf(entry, "recommendationId");
  place.recommendationMessage = discoveryTextOf(entry, "recMessage");
  place.username = discoveryTextOf(entry, "userName");
  return place;
}

}  // namespace

// --- ORVDiscoveryModeSingleton --------------------------------------------------

std::shared_ptr<ORVDiscoveryModeSingleton> ORVDiscoveryModeSingleton::sharedInstance() {
  return installedDiscoveryData().getOrInstall([] {
    auto made = std::make_shared<ORVDiscoveryModeSingleton>();
    made->reloadDiscoveryModeObjects();
    return made;
  });
}

void ORVDiscoveryModeSingleton::resetSharedInstanceForTesting() {
  installedDiscoveryData().reset();
}

std::shared_ptr<ORVHubDiscoveryMap> ORVDiscoveryModeSingleton::getDiscoveryMapObjectForMap(
    std::int32_t mapId) const {
  // The lock covers the table, not the tour: the caller shares the record with the table, and it
  // stays alive even if addDiscoveryMap replaces the entry meanwhile.
  base::MutexLock lock(tableMutex_);
  const auto found = discoveryModeForMap_.find(mapId);
  return found == discoveryModeForMap_.end() ? nullptr : found->second;
}

void ORVDiscoveryModeSingleton::addDiscoveryMap(std::shared_ptr<ORVHubDiscoveryMap> map) {
  if (!map) return;
  // Read before the pointer is moved from below.
  const auto mapId = static_cast<std::int32_t>(map->mapId);
  base::MutexLock lock(tableMutex_);
  discoveryModeForMap_[mapId] = std::move(map);
}

void ORVDiscoveryModeSingleton::addInternal(const ORVHubDiscoveryMapObject& place, Table& table) {
  // A new id starts with a null pointer, so a place whose map has no row of its own gets a bare
  // tour holding just the map id.
  auto& map = table[static_cast<std::int32_t>(place.mapId)];
  if (!map) {
    map = std::make_shared<ORVHubDiscoveryMap>();
    map->mapId = place.mapId;
  }
  map->mapObjects.push_back(place);
}

void ORVDiscoveryModeSingleton::reloadDiscoveryModeObjects() {
  // Built aside and swapped in at the end, so readers see the old table or the finished new one.
  // The old contents end up in this variable, which is destroyed after the lock is released.
  Table loaded;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto maps = db.query("select * from DiscoveryMap");
    while (maps.next()) {
      auto map = std::make_shared<ORVHubDiscoveryMap>();
      ORVHubDiscoveryRecords::setValuesFromResultSet(*map, maps);
      loaded[static_cast<std::int32_t>(map->mapId)] = std::move(map);
    }
    // Places come second: a map row assigns its entry outright and would discard places already
    // filed there.
    auto places = db.query("select * from DiscoveryMapObject");
    while (places.next()) {
      ORVHubDiscoveryMapObject place;
      ORVHubDiscoveryRecords::setValuesFromResultSet(place, places);
      addInternal(place, loaded);
    }
  });
  base::MutexLock lock(tableMutex_);
  discoveryModeForMap_.swap(loaded);
}

// --- ORVHubDiscoveryController ---------------------------------------------------

void ORVHubDiscoveryController::setPlaceLookupForTesting(PlaceLookup lookup) {
  base::MutexLock lock(tourLookupMutex);
  tourTestLookup = std::move(lookup);
}

ORVHubDiscoveryResponse ORVHubDiscoveryController::getDiscoveryInformation(
    const ORVMap& requested, const std::string& userLang) {
  // The map's search index opens on first use, which changes the map record.
  auto& map = const_cast<ORVMap&>(requested);
  const nlohmann::json body = {{"mapId", map.mapId()}, {"userLang", userLang}};
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath("map/discovery"));
  request.timeoutSeconds = kTimeout;
  request.body = body.dump();

  ORVHubDiscoveryResponse answer;
  answer.response = ORVHubObjectController::sendRequest(request);
  // On failure answer.map stays empty, and the tour already stored is left alone.
  if (!answer.response.success()) {
    base::logInfo(kDiscoveryLog) << "no tour of map " << map.mapId() << ": "
                                 << answer.response.description();
    return answer;
  }
  static const nlohmann::json kNone = nlohmann::json::object();
  // A successful answer that is not an object is read as an empty one: the tour then has no photo
  // and no places, and still goes through the steps below.
  const nlohmann::json& payload =
      answer.response.hubResponseObject().is_object() ? answer.response.hubResponseObject() : kNone;

  auto tour = std::make_shared<ORVHubDiscoveryMap>();
  tour->mapId = map.mapId();
  if (const auto top = payload.find("topImage"); top != payload.end() && top->is_object()) {
    tour->urlPreview = discoveryTextOf(*top, "urlPreview");
    tour->urlLarge = discoveryTextOf(*top, "urlLarge");
  }
  if (const auto pois = payload.find("pois"); pois != payload.end() && pois->is_array()) {
    for (const auto& entry : *pois) {
      if (auto place = tourPlace(entry, map)) tour->mapObjects.push_back(std::move(*place));
    }
  }

  const auto singleton = ORVDiscoveryModeSingleton::sharedInstance();
  // Must come before replaceMap and addDiscoveryMap. The singleton's first use loads the database,
  // which after replaceMap could already hold the new tour, and addDiscoveryMap overwrites the
  // entry; either way the old URL would be lost to the comparison below.
  const auto before =
      singleton->getDiscoveryMapObjectForMap(static_cast<std::int32_t>(map.mapId()));
  bool stored = false;
  ORVHubPersistController::sharedInstance()->inDatabase(
      [&](base::Database& db) { stored = ORVHubDiscoveryRecords::replaceMap(db, *tour); });
  // The top photo's file is kept under the map's name: another photo needs
  // the old file gone.
  if (stored && before && before->urlLarge && before->urlLarge != tour->urlLarge) {
    // Reached when the new URL differs or is missing: going from a.jpg to b.jpg, or to none,
    // removes the files, while an earlier tour without a URL leaves them.
    ORVHubDiscoveryRecords::removeTopPhotoFiles(tour->mapId);
  }
  // From here the table and the returned answer share one record, so a change through either shows
  // in both.
  singleton->addDiscoveryMap(tour);

  if (const auto images = payload.find("images"); images != payload.end() && images->is_array()) {
    ORVHubImageController::createPOIImageFromResult(*images, nullptr);
  }
  ORVHubChangeSet::getSynResult(payload, answer.response.whoAmI(), false);
  answer.map = std::move(tour);
  return answer;
}

// --- ORVDiscoveryModeServices ------------------------------------------------------

std::shared_ptr<ORVHubDiscoveryMap> ORVDiscoveryModeServices::getDiscoveryMapObjectForMap(
    std::int32_t mapId) {
  // Sends no request for the tour; null means that none is known here, not that the Hub has none.
  return ORVDiscoveryModeSingleton::sharedInstance()->getDiscoveryMapObjectForMap(mapId);
}

ORVHubDiscoveryResponse ORVDiscoveryModeServices::getDiscoveryInformation(
    const ORVMap& map, const std::string& userLang) {
  // Goes to the Hub on each call, and returns once the answer has been processed.
  return ORVHubDiscoveryController::getDiscoveryInformation(map, userLang);
}
