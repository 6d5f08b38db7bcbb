/*
 * Reads the places with recommendations among the node's types, limited by filterToMap rather than
 * by the node's own map. The result stays cached until it is released; a reload around a location
 * sorts what is loaded instead of querying around that point.
 */
#include "guide/ORVGuideStructureRecommended.h"

#include "places/ORVMapObjectSearchInterface.h"

ORVGuideStructure::Result ORVGuideStructureRecommended::mapObjectFactoryObj() {
  return cachedOr(
      [this]() -> Result {
        const auto queries = engine();
        if (!queries) return nullptr;
        return queries->mapObjectsWithRecommendationsInMapObjectTypeIDs(filterToMap(),
                                                                        typeIdList());
      },
      false);
}

void ORVGuideStructureRecommended::loadMapObjectsForLocation(const device::Location&) {
  sortCachedPlacesByDistance();
}

void ORVGuideStructureRecommended::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
}

std::string ORVGuideStructureRecommended::guideStructureScreenDescriptor() const {
  return "ratings";
}
