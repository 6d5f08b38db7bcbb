#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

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
// installed map, the hotel booking manager and the analytics events. By default the places
// model's engine factory and SQL engine and the map pool; tests install
// fakes. Any thread: the search thread loads a nearby node on its own.
struct ORVGuideServices {
  std::function<std::shared_ptr<ORVMapObjectSearchInterface>(const std::shared_ptr<ORVMap>&)>
      engineForMap;
  std::function<std::shared_ptr<ORVMapObjectSearchInterface>()> sqlEngine;
  std::function<bool(const device::Coordinate&)> isCoordinateInMaps;
  std::shared_ptr<ORVHotelBookingManager> hotelBookingManager;
  // Sends an event (a name and its properties) to the event-analytics
  // service; installed by the program, nothing is sent without it.
  std::function<void(const std::string&, const nlohmann::json&)> trackEvent;

  // The services in force (a copy).
  static ORVGuideServices current();
  // Replaces the services; a member left empty keeps its default (the hotel
  // booking manager and the analytics: none).
  static void install(ORVGuideServices services);
  // Back to the defaults.
  static void reset();
};
