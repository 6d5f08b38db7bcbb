#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guide/ORVGuideStructure.h"

class ORVGenericMapObject;
class ORVMap;

// The places around a location, nearest first (id 100000, set by its
// creator). Without a location it loads nothing. It keeps its places until
// the location moves more than half the distance of the farthest loaded
// place away from where they were loaded, into an installed map; then the
// next read loads around the new location. Narrowed to a type by the filter
// bar, a read gives the places of that type over the whole map and a reload
// around the location those of the type nearby. On index maps the places are
// ordered by relevance and the result offers the level-1 categories (without
// roads and places) to the filter bar.
class ORVGuideStructureNearby : public ORVGuideStructure {
 public:
  // Level-1 categories the nearby list does not offer as filters.
  static constexpr std::int64_t kRoadsCategoryId = 29;
  static constexpr std::int64_t kPlacesCategoryId = 30;

  using ORVGuideStructure::ORVGuideStructure;

  // The places a nearby node lists around a point of a map: a node without
  // name, with id and icon id 100000, that location and map, read once.
  // What the in-map search lists for typed coordinates (the search thread
  // calls it on its own thread; the node is its own).
  static std::vector<std::shared_ptr<ORVGenericMapObject>> placesAroundLocationInMap(
      const device::Location& location, const std::shared_ptr<ORVMap>& map);

  const std::optional<device::Location>& location() const { return location_; }
  // Stores the location; a location equal to the current one changes
  // nothing. Drops the cache when the location lies in an installed map and
  // more than half the farthest loaded distance from the last load.
  void setLocation(std::optional<device::Location> location);
  const std::optional<device::Location>& lastDBLoadLocation() const { return lastDBLoadLocation_; }
  void setLastDBLoadLocation(std::optional<device::Location> location) {
    lastDBLoadLocation_ = std::move(location);
  }
  // Whether the plain load by type ids yields nothing (no cache, and no type
  // ids or an empty answer): the list must be loaded around the location.
  bool needsReload();

  Result mapObjectFactoryObj() override;
  // Reloads around the node's own location (the argument is not used).
  void loadMapObjectsForLocation(const device::Location& location) override;
  void releaseCaches() override;
  std::string guideStructureScreenDescriptor() const override;

 private:
  std::optional<device::Location> location_;
  std::optional<device::Location> lastDBLoadLocation_;
  // Metres from the last load's location to its farthest place.
  double maxDistance_ = 0;
};
