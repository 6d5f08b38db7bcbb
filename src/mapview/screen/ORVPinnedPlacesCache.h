#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ORVGenericMapObject;

// What the map screen reads of the cache of the user's stored places: the
// pinned places it shows as markers, and one place by its local id when a
// pin changed. The saved-places module implements it over the Hub database
// and posts kFinishedNotification once it has loaded its places. Any thread.
class ORVPinnedPlacesCache {
 public:
  static constexpr const char* kFinishedNotification = "MapObjectCacheFinishedProcessingObjects";

  virtual ~ORVPinnedPlacesCache() = default;
  virtual bool hasLoadedObjects() = 0;
  virtual std::vector<std::shared_ptr<ORVGenericMapObject>> allPinnedMapObjects() = 0;
  // The cached place with this local id; null when there is none.
  virtual std::shared_ptr<ORVGenericMapObject> getMapObject(std::int64_t mapObjId) = 0;
};
