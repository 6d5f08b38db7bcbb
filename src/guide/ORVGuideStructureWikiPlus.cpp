/*
 * Lists the places with an article, read once for the whole map and cached. A reload around a
 * location runs a different query, by tags and radius, and puts its filtered answer in place of
 * the cached places.
 */
#include "guide/ORVGuideStructureWikiPlus.h"

#include <algorithm>

#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectSearchInterface.h"

ORVGuideStructure::Result ORVGuideStructureWikiPlus::mapObjectFactoryObj() {
  return cachedOr([this]() -> Result {
    const auto queries = engine();
    if (!queries) return nullptr;
    return queries->mapObjectsWithWikiPlusInMapObjectTypeIDs(guideStructureMap(), typeIdList());
  });
}

void ORVGuideStructureWikiPlus::loadMapObjectsForLocation(const device::Location& location) {
  const auto queries = engine();
  if (!queries) return;
  // "s2" is the index tag of places with an article.
  auto tags = typeIdTexts();
  tags.push_back("s2");
  // Asks for page 0 only, so a reload brings at most one page.
  const Result answer = queries->mapObjectsWithObjTypesInMapLocationRadiusPage(
      tags, guideStructureMap(), location, kReloadRadius, 0);
  if (answer) {
    auto& found = answer->mapObjects();
    // Filters by the place itself, so one without an article is removed even if the tag query
    // returned it.
    found.erase(
        std::remove_if(found.begin(), found.end(),
                       [](const auto& place) { return !place || !place->hasWikipediaPage(); }),
        found.end());
  }
  replaceCachedPlacesWith(answer);
}

void ORVGuideStructureWikiPlus::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
}
