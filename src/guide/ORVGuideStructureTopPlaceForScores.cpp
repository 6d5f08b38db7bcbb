/*
 * Pages through the places ranked by score. The first read asks for page 0 without a query; later
 * pages take both the query and the page number from the cached result.
 */
#include "guide/ORVGuideStructureTopPlaceForScores.h"

#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectSearchInterface.h"

ORVGuideStructure::Result ORVGuideStructureTopPlaceForScores::mapObjectFactoryObj() {
  return cachedOr([this]() -> Result {
    const auto queries = engine();
    if (!queries) return nullptr;
    return queries->mapObjectsForTopPlacesBasedOnScoreObjectTypeIDsSearchQueryAtPage(
        guideStructureMap(), typeIdList(), nullptr, 0);
  });
}

void ORVGuideStructureTopPlaceForScores::loadMapObjectsAtPage(std::int64_t) {
  const auto queries = engine();
  const Result cache = mapObjectFactoryObj();
  if (!queries || !cache) return;
  const auto query = cache->lastSearchQuery();
  const std::int64_t page = cache->lastPage();
  // The counter moves on before the answer is known: with lastPage 3, page 3 is requested and 4 is
  // stored, even if the request brings nothing.
  cache->setLastPage(page + 1);
  appendToCache(queries->mapObjectsForTopPlacesBasedOnScoreObjectTypeIDsSearchQueryAtPage(
      guideStructureMap(), typeIdList(), query, page));
}

void ORVGuideStructureTopPlaceForScores::releaseCaches() {
  setMapObjectFactoryObj(nullptr);
}
