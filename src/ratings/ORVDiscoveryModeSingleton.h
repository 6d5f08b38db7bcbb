#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "hub/ORVHubDiscovery.h"
#include "platform/base/Mutex.h"

class ORVMap;
class ORVMapObject;

// The discovery tours of every city map, loaded once from the Hub database
// and replaced map by map by the Hub call. A tour handed out is never
// changed afterwards: a new reply swaps in a new record under the table's
// lock, so readers on any thread keep a consistent tour.
class ORVDiscoveryModeSingleton {
 public:
  using Table = std::map<std::int32_t, std::shared_ptr<ORVHubDiscoveryMap>>;

  // Made on first use, which loads the stored tours (enters the Hub
  // database queue). Any thread, never inside the queue.
  static std::shared_ptr<ORVDiscoveryModeSingleton> sharedInstance();
  static void resetSharedInstanceForTesting();

  // The tour held for that map, or null.
  std::shared_ptr<ORVHubDiscoveryMap> getDiscoveryMapObjectForMap(std::int32_t mapId) const;
  // Holds the tour under its map id, replacing what was there.
  void addDiscoveryMap(std::shared_ptr<ORVHubDiscoveryMap> map);
  // Reads both tables anew and swaps the result in. A tour row whose map
  // has no map row makes a tour without top photo.
  void reloadDiscoveryModeObjects();
  // Appends the tour place to its map's tour in `table`, making an empty
  // tour for a map id that has none.
  static void addInternal(const ORVHubDiscoveryMapObject& place, Table& table);

  ORVDiscoveryModeSingleton() = default;
  ORVDiscoveryModeSingleton(const ORVDiscoveryModeSingleton&) = delete;
  ORVDiscoveryModeSingleton& operator=(const ORVDiscoveryModeSingleton&) = delete;

 private:
  mutable base::Mutex tableMutex_;
  Table discoveryModeForMap_ ORV_GUARDED_BY(tableMutex_);
};

// The Hub's discovery call.
class ORVHubDiscoveryController {
 public:
  ORVHubDiscoveryController() = delete;

  static constexpr double kTimeout = 25.0;

  // Finds a place of a map by its unique id (the map's search index): null
  // when the index does not know it or it cannot be built.
  using PlaceLookup =
      std::function<std::shared_ptr<ORVMapObject>(ORVMap& map, std::int64_t uniqueId)>;
  // Tests replace the search index by a table of places (null: the index).
  static void setPlaceLookupForTesting(PlaceLookup lookup);

  // POST "map/discovery" {"mapId", "userLang"} with kTimeout; blocks the
  // calling thread for the answer. On success the tour (the top photo and
  // the places of "pois" the map's index knows and that carry an image id
  // and an order index, in reply order) replaces the map's stored tour in
  // one transaction and its tour in ORVDiscoveryModeSingleton, and is the
  // answer's map; "images" are stored as place photos, and "return" with
  // "whoami" applied as a sync reply. A failure (transport: kTransportErrorCode
  // and its text; the Hub's: its message and code) changes nothing. Not on
  // the main thread; never inside the Hub database queue.
  static ORVHubDiscoveryResponse getDiscoveryInformation(const ORVMap& map,
                                                         const std::string& userLang);
};

// The discovery data as the data facade reaches it: the tours of
// ORVDiscoveryModeSingleton and ORVHubDiscoveryController's call.
class ORVDiscoveryModeServices final : public ORVHubDiscoveryServices {
 public:
  std::shared_ptr<ORVHubDiscoveryMap> getDiscoveryMapObjectForMap(std::int32_t mapId) override;
  ORVHubDiscoveryResponse getDiscoveryInformation(const ORVMap& map,
                                                  const std::string& userLang) override;
};
