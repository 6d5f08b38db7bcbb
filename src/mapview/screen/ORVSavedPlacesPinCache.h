#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mapview/screen/ORVPinnedPlacesCache.h"

// The map screen's pins read from the place cache of the saved-places module
// (ORVMapObjectSingleton), which posts
// ORVPinnedPlacesCache::kFinishedNotification after each load. Any thread.
class ORVSavedPlacesPinCache final : public ORVPinnedPlacesCache {
 public:
  // Installs it as the map screen's pinned-places cache. At start-up, after
  // the saved-places module is installed.
  static void install();

  bool hasLoadedObjects() override;
  std::vector<std::shared_ptr<ORVGenericMapObject>> allPinnedMapObjects() override;
  std::shared_ptr<ORVGenericMapObject> getMapObject(std::int64_t mapObjId) override;
};
