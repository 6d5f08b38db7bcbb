#pragma once

#include <functional>
#include <memory>

#include "platform/device/Location.h"

class ORVGuideStructure;
class ORVMap;
class ORVMapObjectSearchInterface;

// The hotel booking manager as the guide's hotel list sees it: the node of
// the last hotel availability search, whose map the hotel list queries.
// Installed by the hotel booking module; without one the hotel list loads
// nothing. Main thread.
class ORVHotelBookingManager {
 public:
  virtual ~ORVHotelBookingManager() = default;
  // The node of the last hotel search (its guideStructureMap is the map of
  // that search), or null.
  virtual std::shared_ptr<ORVGuideStructure> guideStructure() = 0;
};

// What guide nodes use of the modules around them: the query engine of a
// map, the SQL engine whatever the map, whether a coordinate lies in an
// installed map, and the hotel booking manager. By default the places
// model's engine factory and SQL engine and the map pool; tests install
// fakes. Any thread: the search thread loads a nearby node on its own.
struct ORVGuideServices {
  std::function<std::shared_ptr<ORVMapObjectSearchInterface>(const std::shared_ptr<ORVMap>&)>
      engineForMap;
  std::function<std::shared_ptr<ORVMapObjectSearchInterface>()> sqlEngine;
  std::function<bool(const device::Coordinate&)> isCoordinateInMaps;
  std::shared_ptr<ORVHotelBookingManager> hotelBookingManager;

  // The services in force (a copy).
  static ORVGuideServices current();
  // Replaces the services; a member left empty keeps its default (the hotel
  // booking manager: none).
  static void install(ORVGuideServices services);
  // Back to the defaults.
  static void reset();
};
