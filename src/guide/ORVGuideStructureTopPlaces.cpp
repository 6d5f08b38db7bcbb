/*
 * Reads the top places of the node's types in its own map through the cache, which holds them
 * until it is released.
 */
#include "guide/ORVGuideStructureTopPlaces.h"

#include "places/ORVMapObjectSearchInterface.h"

ORVGuideStructure::Result ORVGuideStructureTopPlaces::mapObjectFactoryObj() {
  return cachedOr(
      [this]() -> Result {
        const auto queries = engine();
        if (!queries) return nullptr;
        return queries->topPlacesObjectTypeIDs(guideStructureMap(), typeIdList());
      },
      false);
}

void ORVGuideStructureTopPlaces::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
}
