#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "places/ORVMapObjectFactoryReturnObject.h"

class ORVMap;
class ORVMapObject;
class ORVPlaceAttributesRecord;

// The in-memory caches of the user's content that the index engine reads
// instead of the Hub database: the user's stored places (with their ratings
// and notes attached), the members of personal lists and the attributes
// (note, pin colour) of places. The saved-places subsystem implements it
// (ORVMapObjectSingleton, ORVListMapObjectSingelton, ORVMapAttributeSingleton).
// Any thread.
class ORVUserPlaceCaches {
 public:
  using Predicate = std::function<bool(ORVMapObject&)>;

  virtual ~ORVUserPlaceCaches() = default;

  // The cached place with this local id, else the one read from the Hub
  // database; null when there is none.
  virtual std::shared_ptr<ORVMapObject> getMapObject(std::int64_t localMapObjectId) = 0;
  // The cached user places whose position lies in the map's rectangle.
  virtual ORVPlaceList allMapObjectForMap(const ORVMap& map) = 0;
  // The cached places in the map's rectangle (all without a map) that satisfy
  // the predicate (all without one), with ratings and notes attached; the
  // authors of their ratings are added to `users` (each once).
  virtual ORVPlaceList filterMapObjectsPredicateUsers(const ORVMap* map, const Predicate& predicate,
                                                      ORVHubUserList& users) = 0;
  // The local place ids of a list's members; nothing when the cache holds no
  // entry for the list.
  virtual std::optional<std::vector<std::int64_t>> getListMapObjectForListId(
      std::int64_t listId) = 0;
  // The local place ids of the members of every list; nothing when none.
  virtual std::optional<std::vector<std::int64_t>> getAllListMapObjects() = 0;
  // Puts a place just written to the Hub database into the cache (replacing
  // the cached one), or takes it out when it is deleted (state 2).
  virtual void handleMapObject(const std::shared_ptr<ORVMapObject>& place) = 0;
  // The cached attributes record of the place (by local id, else unique id,
  // else map-database id); null when none is cached.
  virtual std::shared_ptr<ORVPlaceAttributesRecord> getMapAttributes(const ORVMapObject& place) = 0;
};

// A record of the user-content index "hub.idx" as places read it: the local id
// of the user's place it describes. The Hub's record class implements it.
class ORVHubDataIndexRecord {
 public:
  virtual ~ORVHubDataIndexRecord() = default;
  virtual std::optional<std::int64_t> localMapObjID() const = 0;
  // The record's ranking score.
  virtual double customScore() const = 0;
};
