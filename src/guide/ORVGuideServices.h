#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/device/Location.h"

class ORVGuideStructure;
class ORVGuideUser;
class ORVHubSyncController;
class ORVHubUserRecord;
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

// What guide nodes and list screens use of the modules around them: the
// query engine of a map, the SQL engine whatever the map, whether a
// coordinate lies in an installed map, the hotel booking manager, the
// analytics events, the Hub sync controller and the sync policy. By default
// the places model's engine factory and SQL engine, the map pool and the
// places model's sync policy; tests install fakes. Any thread: the search
// thread loads a nearby node on its own.
struct ORVGuideServices {
  std::function<std::shared_ptr<ORVMapObjectSearchInterface>(const std::shared_ptr<ORVMap>&)>
      engineForMap;
  std::function<std::shared_ptr<ORVMapObjectSearchInterface>()> sqlEngine;
  std::function<bool(const device::Coordinate&)> isCoordinateInMaps;
  std::shared_ptr<ORVHotelBookingManager> hotelBookingManager;
  // Sends an event (a name and its properties) to the event-analytics
  // service; installed by the program, nothing is sent without it.
  std::function<void(const std::string&, const nlohmann::json&)> trackEvent;
  // The same at a location: the service adds the distance from the user's
  // position to it.
  std::function<void(const std::string&, const std::optional<device::Location>&,
                     const nlohmann::json&)>
      trackEventAtLocation;
  // A web event (category, action, label, value; -1 for none) and a page
  // view; nothing is sent without them.
  std::function<void(const std::string&, const std::string&, const std::string&, std::int64_t)>
      trackWebEvent;
  std::function<void(const std::string&)> trackPageView;
  // The sync controller; without one no sync runs.
  std::shared_ptr<ORVHubSyncController> syncController;
  // The sync policy: the Hub is enabled (default: the places model's policy,
  // false without one); a sync may run now (default: false).
  std::function<bool()> hubEnabled;
  std::function<bool()> syncAllowed;
  // The guide user of a Hub user record (an author of ratings), the same
  // object for the same record; null when the record shows no user. The
  // program installs the Hub's users; by default only a record that is a
  // guide user itself counts.
  std::function<std::shared_ptr<ORVGuideUser>(const std::shared_ptr<ORVHubUserRecord>&)> guideUser;

  // The services in force (a copy).
  static ORVGuideServices current();
  // Replaces the services; a member left empty keeps its default (the hotel
  // booking manager, the analytics and the sync controller: none; the guide
  // user: the record itself when it is one).
  static void install(ORVGuideServices services);
  // Back to the defaults.
  static void reset();
};
