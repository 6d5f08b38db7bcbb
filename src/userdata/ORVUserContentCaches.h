#pragma once

#include "places/ORVUserPlaceCaches.h"

// The caches of user content as the place model asks them: the place cache
// (ORVMapObjectSingleton), the membership cache (ORVListMapObjectSingelton)
// and the attribute cache (ORVMapAttributeSingleton). Installed by
// ORVUserDataServices::install(). Any thread; never on the Hub database queue.
class ORVUserContentCaches final : public ORVUserPlaceCaches {
 public:
  // The caches' start sequence, run by the sync thread before its first
  // check: the place cache, the rating cache (without cascade), the attribute
  // cache (reloads allowed from here on, without cascade), the place cache
  // again (now with ratings and attributes). The place cache posts
  // "MapObjectCacheFinishedProcessingObjects" after each of its two loads.
  static void loadAtStart();
  // Drops the four caches and the list service (tests).
  static void resetForTesting();

  std::shared_ptr<ORVMapObject> getMapObject(std::int64_t localMapObjectId) override;
  ORVPlaceList allMapObjectForMap(const ORVMap& map) override;
  ORVPlaceList filterMapObjectsPredicateUsers(const ORVMap* map, const Predicate& predicate,
                                              ORVHubUserList& users) override;
  std::optional<std::vector<std::int64_t>> getListMapObjectForListId(std::int64_t listId) override;
  std::optional<std::vector<std::int64_t>> getAllListMapObjects() override;
  void handleMapObject(const std::shared_ptr<ORVMapObject>& place) override;
  std::shared_ptr<ORVPlaceAttributesRecord> getMapAttributes(const ORVMapObject& place) override;
};
