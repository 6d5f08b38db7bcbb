/*
 * Answers an availability search with the hotels whose ids the node holds, asked of the engine
 * within the map of the booking manager's search node. A plain read goes through the cache; a
 * reload asks again, sorts by distance and refills the cached result object in place, so whoever
 * holds that object sees the new list.
 */
#include "guide/ORVGuideStructureHotelBooking.h"

#include <algorithm>

#include "guide/ORVGuideServices.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectSearchInterface.h"

ORVGuideStructureHotelBooking::ORVGuideStructureHotelBooking(std::vector<std::int64_t> ids)
    : orvaneIDsOfHotels_(std::move(ids)) {}

ORVGuideStructure::Result ORVGuideStructureHotelBooking::queryHotels() {
  const auto manager = ORVGuideServices::current().hotelBookingManager;
  const auto search = manager ? manager->guideStructure() : nullptr;
  const auto queries = engine();
  if (!search || !queries) return nullptr;
  return queries->mapObjectInAddOnDBWithOrvaneIdsInMap(orvaneIDsOfHotels_,
                                                       search->guideStructureMap());
}

ORVGuideStructure::Result ORVGuideStructureHotelBooking::mapObjectFactoryObj() {
  return cachedOr([this] { return queryHotels(); });
}

void ORVGuideStructureHotelBooking::loadMapObjectsForLocation(const device::Location&) {
  const Result answer = queryHotels();
  const Result cache = mapObjectFactoryObj();
  if (!cache) return;
  // Emptied before the answer is checked: when the new query gives nothing, the old hotels go as
  // well.
  cache->mapObjects().clear();
  if (!answer) return;
  auto hotels = answer->mapObjects();
  // Stable, so hotels at equal distances keep the engine's order.
  std::stable_sort(hotels.begin(), hotels.end(), [](const auto& a, const auto& b) {
    return a->distanceFromCurrentLocation() < b->distanceFromCurrentLocation();
  });
  cache->mapObjects() = std::move(hotels);
  cache->setLastPage(answer->lastPage());
  cache->setLastSearchQuery(answer->lastSearchQuery());
}
