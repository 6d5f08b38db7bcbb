#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "places/ORVMapObjectFactoryReturnObject.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"

class ORVMap;
class ORVMapObject;

// The place cache: every place stored in the Hub database's table MapObject
// (not deleted), with its annotation, by local id, unique id and catalogue
// id, with its ratings and attributes attached; it answers the pinned places,
// the places inside a map and filtered selections from memory.
//
// A reload builds complete new tables from the Hub database and swaps them
// in, so readers see the old set or the new one; single-entry changes
// (handleMapObject) change the tables in place. Both happen under tablesMutex_.
// A change made while a reload reads the database may be missing from what it
// read, so it is also kept until the reloads under way end, and applied again
// to their new tables when they are swapped in.
// Attaching ratings and attributes to cached places, and reading the places a
// selection returns, happen under placesMutex_, so that no two threads touch
// one cached place at once. Lock order: placesMutex_ before tablesMutex_;
// neither is held while entering the Hub database queue.
//
// It observes "recChangeBackend" and "syncFinished" (attribute pass) and
// "pinnedChange" (one place added, replaced or removed), on the posting
// thread. Any thread; never on the Hub database queue.
class ORVMapObjectSingleton {
 public:
  static constexpr const char* kFinishedNotification = "MapObjectCacheFinishedProcessingObjects";
  using Predicate = std::function<bool(ORVMapObject&)>;

  // Made once; loads nothing.
  static std::shared_ptr<ORVMapObjectSingleton> sharedInstance();
  static void resetSharedInstanceForTesting();

  // Clears hasLoadedObjects, reads every place not deleted (with its joined
  // annotation, and the metro-station columns in a guide edition whose active
  // map has stations) into new tables, swaps them in, then runs the attribute
  // pass. A failed query is logged and gives an empty cache.
  void reloadMapObjectList();
  // Attaches ratings and attributes to every cached place, sets
  // hasLoadedObjects and posts kFinishedNotification on the calling thread.
  void loadAttributes();
  // The same without the notification (the attribute cache's cascade).
  void reloadMapObjectAttributes();
  // "pinnedChange": the annotation's place is handled; an annotation that
  // holds no place (one a sync wrote) has its place read anew by local id,
  // so that the cache does not keep the copy with the annotation it had.
  // Any other sender is ignored.
  void refreshMapObjectFromEvent(const base::Notification& notification);
  // A place in state 2 leaves the cache; any other is added or replaced.
  void handleMapObject(const std::shared_ptr<ORVMapObject>& place);
  // Enters the place under each identity it has / removes those entries.
  void addMapObject(const std::shared_ptr<ORVMapObject>& place);
  void removeMapObject(const ORVMapObject& place);

  // The cached place with its ratings and attributes attached; on a miss the
  // place read from the Hub database (not cached). Null when there is none.
  std::shared_ptr<ORVMapObject> getMapObject(std::int64_t localId);
  // The cached place with ratings and attributes attached; never reads the
  // database. Null when it is not cached.
  std::shared_ptr<ORVMapObject> getMapObjectByUniqueID(std::int64_t uniqueId);
  // Every cached place (each once), in no particular order.
  ORVPlaceList allMapObjects();
  // The cached places whose annotation is pinned.
  ORVPlaceList allPinnedMapObjects();
  // The cached places inside the map's rectangle, borders included.
  ORVPlaceList allMapObjectForMap(const ORVMap& map);
  // Whether the place lies inside the map's rectangle, borders included.
  static bool isInMap(const ORVMapObject& place, const ORVMap& map);
  // The cached places inside the map (when given) that satisfy the predicate
  // (when given), with ratings and attributes attached; the authors of their
  // ratings are added to `users` (each once) when it is given.
  ORVPlaceList filterMapObjectsPredicateUsers(const ORVMap* map, const Predicate& predicate,
                                              ORVHubUserList* users);

  // False from the start of a reload to the end of its attribute pass.
  bool hasLoadedObjects() const { return hasLoadedObjects_.load(); }
  // Sizes of the three tables (local, catalogue, unique id).
  struct Counts {
    std::size_t byLocalId = 0;
    std::size_t byObjId = 0;
    std::size_t byUniqueId = 0;
  };
  Counts counts() const;
  // Whether a table holds the key (tests and tools).
  bool hasLocalId(std::int64_t id) const;
  bool hasObjId(std::int64_t id) const;
  bool hasUniqueId(std::int64_t id) const;

  ORVMapObjectSingleton();
  ORVMapObjectSingleton(const ORVMapObjectSingleton&) = delete;
  ORVMapObjectSingleton& operator=(const ORVMapObjectSingleton&) = delete;

 private:
  using Table = std::unordered_map<std::int64_t, std::shared_ptr<ORVMapObject>>;
  struct Tables {
    Table byLocalId;
    Table byObjId;
    Table byUniqueId;
  };
  // One single-entry change: the place entered under its identities, or
  // (place null) the entries of those identities removed.
  struct Change {
    std::optional<std::int64_t> localId;
    std::optional<std::int64_t> uniqueId;
    std::optional<std::int64_t> objId;
    std::shared_ptr<ORVMapObject> place;
  };
  void observe(const std::shared_ptr<ORVMapObjectSingleton>& self);
  // Applies the change to the tables and keeps it while reloads are under way.
  void change(Change made);
  void apply(const Change& made) ORV_REQUIRES(tablesMutex_);
  // Every place of the tables, each once.
  ORVPlaceList snapshot() const;
  std::shared_ptr<ORVMapObject> cached(const Table Tables::*table, std::int64_t key) const;
  // The place of that local id as the Hub database holds it, a new object
  // with its ratings and attributes attached; null when there is none.
  std::shared_ptr<ORVMapObject> readMapObject(std::int64_t localId);
  void attachAll() ORV_REQUIRES(placesMutex_);

  std::atomic<bool> hasLoadedObjects_{false};
  base::Mutex placesMutex_;
  mutable base::Mutex tablesMutex_;
  Tables tables_ ORV_GUARDED_BY(tablesMutex_);
  // Reloads between their start and their swap, and the changes made meanwhile.
  int reloadsUnderWay_ ORV_GUARDED_BY(tablesMutex_) = 0;
  std::vector<Change> changesDuringReloads_ ORV_GUARDED_BY(tablesMutex_);
  std::vector<base::ObserverToken> observers_;
};
