/*
 * Loads the places around the node's location and decides when they are stale. A read first tries
 * the load by type ids and asks for places around the location only when that gives nothing; it
 * then records where it loaded and how far the farthest place lies. Setting a new location
 * compares against that record and drops the cache, so the next read loads again.
 */
#include "guide/ORVGuideStructureNearby.h"

#include <algorithm>
#include <vector>

#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVMapObjectType.h"
#include "places/ORVMapObjectTypeFactory.h"

std::vector<std::shared_ptr<ORVGenericMapObject>>
ORVGuideStructureNearby::placesAroundLocationInMap(const device::Location& location,
                                                   const std::shared_ptr<ORVMap>& map) {
  auto node = std::make_shared<ORVGuideStructureNearby>(std::string());
  node->setLocation(location);
  node->setDatabase_id(kNearbyId);
  node->setGuideStructureImageID(kNearbyId);
  node->setGuideStructureMap(map);
  const Result answer = node->mapObjectFactoryObj();
  if (!answer) return {};
  return {answer->mapObjects().begin(), answer->mapObjects().end()};
}

void ORVGuideStructureNearby::setLocation(std::optional<device::Location> location) {
  if (location == location_) return;
  location_ = std::move(location);
  // Without a location or an earlier load there is no distance to measure, and the cache stays.
  if (!location_ || !lastDBLoadLocation_) return;
  const double moved =
      device::distanceBetween(location_->coordinate, lastDBLoadLocation_->coordinate);
  // With the farthest place 800 m away, a move of 401 m drops the cache and one of 400 m keeps it.
  // The move is measured from the last load, not from the previous location, so small steps add
  // up.
  if (moved > maxDistance_ / 2 &&
      ORVGuideServices::current().isCoordinateInMaps(location_->coordinate)) {
    setMapObjectFactoryObj(nullptr);
  }
}

bool ORVGuideStructureNearby::needsReload() {
  return loadByTypeIds() == nullptr;
}

ORVGuideStructure::Result ORVGuideStructureNearby::mapObjectFactoryObj() {
  if (Result loaded = loadByTypeIds()) return loaded;
  if (!location_) return nullptr;
  const auto queries = engine();
  if (!queries) return nullptr;
  const Result answer = queries->mapObjectsNearLocationActivePOIListOfMapObjectTypes(
      *location_, guideStructureMap(), typeIdList());
  // Stored before the sorting below, since sortByRelevance takes no argument and works on the
  // node's own result.
  setMapObjectFactoryObj(answer);
  // The index engine orders by the device's position, not by this location,
  // so the farthest place is looked for rather than taken from the end.
  maxDistance_ = 0;
  if (answer) {
    // Places without a location are skipped. When none has one, the distance stays 0 and a move of
    // any length into an installed map counts as far enough.
    for (const auto& place : answer->mapObjects()) {
      if (place && place->location()) {
        maxDistance_ =
            std::max(maxDistance_,
                     device::distanceBetween(location_->coordinate, place->location()->coordinate));
      }
    }
  }
  const auto& map = guideStructureMap();
  if (answer && map && map->supportsQuarrix()) {
    sortByRelevance();
    std::vector<std::shared_ptr<ORVMapObjectType>> offered;
    if (const auto factory = ORVMapObjectTypeFactory::sharedInstance()) {
      for (const auto& type : factory->categoryOneTypes()) {
        const std::int64_t id = type->categoryID();
        if (id != kRoadsCategoryId && id != kPlacesCategoryId) offered.push_back(type);
      }
    }
    answer->setTypes(std::move(offered));
  }
  // Set after a null answer too, so a failed load also counts as the last one.
  lastDBLoadLocation_ = location_;
  return answer;
}

void ORVGuideStructureNearby::loadMapObjectsForLocation(const device::Location&) {
  const auto queries = engine();
  if (!queries || !location_) return;
  replaceCachedPlacesWith(queries->mapObjectsNearLocationActivePOIListOfMapObjectTypes(
      *location_, guideStructureMap(), typeIdList()));
}

void ORVGuideStructureNearby::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
}

std::string ORVGuideStructureNearby::guideStructureScreenDescriptor() const {
  return "nearby";
}
