/*
 * Joins a list of places to one map's stored tour by unique id, through a temporary hash index.
 */
#include "ratings/discovery/ORVDiscoveryModePages.h"

#include <unordered_map>

#include "places/ORVGenericMapObject.h"

std::vector<ORVDiscoveryModePage> ORVDiscoveryModePages::pagesForPlaces(
    const std::vector<std::shared_ptr<ORVGenericMapObject>>& places, std::int32_t mapId) {
  // The pointers lead into the tour's own entries, so `tour` has to stay in scope until the last
  // page is made; where entries share an id, emplace keeps the first.
  std::unordered_map<std::uint64_t, const ORVHubDiscoveryMapObject*> entries;
  const auto tour = ORVHubDiscoveryServices::shared()->getDiscoveryMapObjectForMap(mapId);
  if (tour) {
    for (const auto& entry : tour->mapObjects) entries.emplace(entry.uniqueId, &entry);
  }
  std::vector<ORVDiscoveryModePage> pages;
  pages.reserve(places.size());
  for (const auto& place : places) {
    if (!place) continue;
    ORVDiscoveryModePage page;
    page.place = place;
    // A place without an id is looked up as 0.
    const auto uniqueId = static_cast<std::uint64_t>(place->uniqueId().value_or(0));
    if (const auto found = entries.find(uniqueId); found != entries.end()) {
      page.entry = *found->second;
    } else {
      page.entry.uniqueId = uniqueId;
      page.entry.mapId = mapId;
    }
    pages.push_back(std::move(page));
  }
  return pages;
}
