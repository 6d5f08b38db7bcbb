/*
 * Reads the user's notes of the node's types, limited by filterToMap, and keeps them until the
 * caches are released. A reload around a location only reorders the loaded places and asks the
 * engine for nothing itself.
 */
#include "guide/ORVGuideStructureNotes.h"

#include "places/ORVMapObjectSearchInterface.h"

ORVGuideStructure::Result ORVGuideStructureNotes::mapObjectFactoryObj() {
  return cachedOr(
      [this]() -> Result {
        const auto queries = engine();
        if (!queries) return nullptr;
        return queries->notesMapObjectsInMapObjectTypeIDs(filterToMap(), typeIdList());
      },
      true);
}

void ORVGuideStructureNotes::loadMapObjectsForLocation(const device::Location&) {
  sortCachedPlacesByDistance();
}

void ORVGuideStructureNotes::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
}

std::string ORVGuideStructureNotes::guideStructureScreenDescriptor() const {
  return "smartlist notes";
}
