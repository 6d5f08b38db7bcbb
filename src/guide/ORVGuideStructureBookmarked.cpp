/*
 * Lists the places of a personal list through the base node's cache, which later reads and the
 * distance sort reuse until it is released.
 */
#include "guide/ORVGuideStructureBookmarked.h"

#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVPersonalList.h"

ORVGuideStructure::Result ORVGuideStructureBookmarked::mapObjectFactoryObj() {
  return cachedOr(
      [this]() -> Result {
        const auto queries = engine();
        if (!queries || !list_) return nullptr;
        return queries->bookmarkedMapObjectsInMapListObjectTypeIDs(filterToMap(), *list_,
                                                                   typeIdList());
      },
      true);
}

void ORVGuideStructureBookmarked::loadMapObjectsForLocation(const device::Location&) {
  sortCachedPlacesByDistance();
}

void ORVGuideStructureBookmarked::releaseCaches() {
  // Drops the result even without type ids, since the personal list can fill it again.
  setMapObjectFactoryObj(nullptr);
}

std::string ORVGuideStructureBookmarked::guideStructureScreenDescriptor() const {
  return "bookmarks";
}
