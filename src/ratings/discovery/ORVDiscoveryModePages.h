#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hub/ORVHubDiscovery.h"

class ORVGenericMapObject;

// One page of the discovery pager: a tour place and its entry of the map's
// stored tour (photo, rating text, author).
struct ORVDiscoveryModePage {
  std::shared_ptr<ORVGenericMapObject> place;
  ORVHubDiscoveryMapObject entry;
};

// Pairs the places the Top Places screen hands on with their tour entries.
class ORVDiscoveryModePages {
 public:
  ORVDiscoveryModePages() = delete;

  // The pages of `places`, in their order: each place with the entry of the
  // map's stored tour (ORVHubDiscoveryServices) that has its unique id; an
  // entry with only the unique id when the tour no longer lists it.
  static std::vector<ORVDiscoveryModePage> pagesForPlaces(
      const std::vector<std::shared_ptr<ORVGenericMapObject>>& places, std::int32_t mapId);
};
