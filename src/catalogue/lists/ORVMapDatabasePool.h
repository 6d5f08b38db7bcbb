#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVTileGeometry.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/Location.h"

class ORVActiveMapFollower;

// The process-wide set of installed maps of version 30 and above, loaded once
// from the local maps list; the active map (the map the user is looking at,
// which the search thread and the ratings follow); the lookups of which
// installed map holds a coordinate; and, for the tile source, which maps
// cover a tile and whether one map covers it whole. In a guide edition it
// builds the edition's packaged map as the active map on first request.
//
// The pool does not persist the active map; the map screen does, through
// ORVMapsList::setActive(), and ORVMapsList::getActiveMap() reads it back.
//
// Threads and locks:
//  - The map set is guarded by the catalogue lock
//    (ORVMapCatalogue::catalogueLock()): loading, addMap(), removeMapWithID()
//    and every lookup that enumerates the set take it. The tile source calls
//    the tile lookup while it already holds that lock (it is recursive); the
//    lookup may bring a map's bounds in (reading its MAP_CONFIG and writing
//    its row of the maps list) on the drawing thread.
//  - The other fields (active map, short list, maps list path, map view) are
//    guarded by stateMutex_, a leaf lock. The followers of the active map are
//    called with no lock held.
//  - sleeping() is an atomic flag read by the drawing threads; a lookup that
//    has already passed it completes against the maps as they are.
//  - Lock order: the catalogue lock, then the ORVMap class-wide lock (the
//    guide edition's packaged map is built holding both, in that order), then
//    the connections' locks; see ORVMapCatalogue.h.
//  - activeMap(), setActiveMap(), maps(), addMap(), removeMapWithID(), the
//    coordinate lookups and setSleeping() are meant for the main thread; they
//    are safe from any thread.
class ORVMapDatabasePool {
 public:
  // The low-memory notification of the platform; the pool empties its short
  // list when it arrives.
  static constexpr const char* kMemoryWarningNotification =
      "UIApplicationDidReceiveMemoryWarningNotification";
  // The map model reads maps of this version and above only through the pool.
  static constexpr std::int64_t kMinimumVersion = 30;

  // The one pool, made on first use and kept for the process.
  static std::shared_ptr<ORVMapDatabasePool> sharedInstance();

  ORVMapDatabasePool(const ORVMapDatabasePool&) = delete;
  ORVMapDatabasePool& operator=(const ORVMapDatabasePool&) = delete;
  ~ORVMapDatabasePool();

  // Every map of the short list gets inShortList false; the list empties.
  void memoryLow();

  // The path of the local maps list, set once at start-up.
  std::optional<std::string> mapsFileDBPath() const;
  void setMapsFileDBPath(const std::string& path);

  // The installed maps, loaded on the first request once the maps list path
  // is set (later requests return the set as it stands); nothing while no path
  // is set. A list that cannot be read gives an empty set.
  std::optional<ORVMapSet> maps();
  // Adds a map of version 30 or above (loading the set first); a member with
  // the same mapId stays in place. Lower versions are not added.
  void addMap(const std::shared_ptr<ORVMap>& map);
  // The member with that id drops its map database connection and leaves the
  // set and the short list; then, found or not, the active map becomes nothing
  // when it has that id. Another active map stays.
  void removeMapWithID(std::int64_t mapId);

  // The active map. In a guide edition an empty field is first filled with
  // the packaged map: registered in the local maps list and read back.
  std::shared_ptr<ORVMap> activeMap();
  // Makes `map` (or nothing) the active map, puts it into the short list and
  // lets the search thread, then the ratings cache, follow it. Nothing
  // happens when it is the very object activeMap() returns.
  void setActiveMap(const std::shared_ptr<ORVMap>& map);
  // The maps made active since the last memory warning.
  ORVMapSet shortList() const;

  // The active map when it holds the coordinate, else the first member of the
  // set that does, else nothing.
  std::shared_ptr<ORVMap> mapForCoordinate(const device::Coordinate& coordinate);
  // Whether the active map or any member holds the coordinate.
  bool isCoordinateInMaps(const device::Coordinate& coordinate);
  // The members that wholly contain a rectangle whose origin is its top-left
  // corner; the zoom is not used.
  ORVMapSet mapForMerkatorZoom(const ORVMercatorRect& topLeftRect, double zoom);
  // The tile lookup of the tile source: the maps that cover the tile whose
  // rectangle (origin at its top-left corner, metres) is `tileRect`, found by
  // nine samples, and in `mapCoverWholeTile` whether one map covers the tile
  // whole (then the set holds only that map). When no sample falls in a map,
  // the maps whose rectangle meets the tile (a map smaller than a tile), not
  // covering it. While sleeping: nothing, and the
  // flag is not touched. Below zoom 12 the flag is always false.
  std::optional<ORVMapSet> mapsForTileGoogleCoordsRectMapCoverWholeTile(
      const ORVTileCoord& tile, const ORVMercatorRect& tileRect, bool& mapCoverWholeTile);

  // Set by the screens that switch the active map, around the switch.
  bool sleeping() const;
  void setSleeping(bool sleeping);

  // The services that follow the active map; installed by their modules at
  // start-up (either may be absent).
  void setSearchThread(std::shared_ptr<ORVActiveMapFollower> searchThread);
  void setRatingsCache(std::shared_ptr<ORVActiveMapFollower> ratingsCache);

  // Forgets every map, the path, the followers and the flags.
  void resetForTesting();

 private:
  ORVMapDatabasePool();
  // Loads the set when needed.
  ORVMapSet* loadedMaps() ORV_REQUIRES(ORVMapCatalogue::catalogueLock());
  std::shared_ptr<ORVMap> buildPackagedMap();
  void notifyFollowers(const std::shared_ptr<ORVMap>& map);

  std::optional<ORVMapSet> maps_ ORV_GUARDED_BY(ORVMapCatalogue::catalogueLock());

  mutable base::Mutex stateMutex_;
  ORVMapSet shortList_ ORV_GUARDED_BY(stateMutex_);
  std::shared_ptr<ORVMap> activeMap_ ORV_GUARDED_BY(stateMutex_);
  std::optional<std::string> mapsFileDBPath_ ORV_GUARDED_BY(stateMutex_);
  std::shared_ptr<ORVActiveMapFollower> searchThread_ ORV_GUARDED_BY(stateMutex_);
  base::InstalledService<ORVActiveMapFollower> ratingsCache_;
  base::ObserverToken logOutToken_ ORV_GUARDED_BY(stateMutex_);

  std::atomic<bool> sleeping_{false};
  base::ObserverToken memoryWarningToken_;
};
