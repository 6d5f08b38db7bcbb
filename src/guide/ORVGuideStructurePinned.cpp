/*
 * Reads the pinned places of the node's types through the cache, with the engine asked when the
 * cache has nothing. Sorting by distance works on the loaded places, and releasing the caches
 * makes the next read query again.
 */
#include "guide/ORVGuideStructurePinned.h"

#include "places/ORVMapObjectSearchInterface.h"

ORVGuideStructure::Result ORVGuideStructurePinned::mapObjectFactoryObj() {
  return cachedOr(
      [this]() -> Result {
        const auto queries = engine();
        if (!queries) return nullptr;
        return queries->pinnedMapObjectsWithResultObjectObjectTypeIDs(filterToMap(), typeIdList());
      },
      true);
}

void ORVGuideStructurePinned::loadMapObjectsForLocation(const device::Location&) {
  sortCachedPlacesByDistance();
}

void ORVGuideStructurePinned::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
}

std::string ORVGuideStructurePinned::guideStructureScreenDescriptor() const {
  return "smartlist pinned";
}
