#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/device/Location.h"
#include "shell/ui/ORVScreenEventSink.h"

class ORVHubEventStore;

// The analytics facade: the one object through which the program reports
// usage. This is its event-recording entry for Hub-only events (the screen
// appearance events among them): each event is counted per name in the user
// defaults, enriched with the location keys and stored as a Hub event, which
// travels to the server with the usage statistics.
//
// Property keys it adds:
//   "Orvane location available"  whether the location service has a position;
//   "Orvane distance"            metres from that position to the event's
//                                location, when both are known;
//   "Orvane distance 200km"      whether that distance exceeds 200000 m;
//   "Orvane event count new"     the event name's counter after this event.
//
// Main thread: the location service it reads lives there.
class ORVAnalytics : public ORVScreenEventSink {
 public:
  // The one facade, created on first use.
  static std::shared_ptr<ORVAnalytics> sharedInstance();

  ORVAnalytics();
  ~ORVAnalytics() override;
  ORVAnalytics(const ORVAnalytics&) = delete;
  ORVAnalytics& operator=(const ORVAnalytics&) = delete;

  // The Hub store that receives the Hub events: by default each becomes an
  // ORVHubEvent written through the Hub database queue. Tests install their
  // own; with none, events are counted but not stored, with one logged line.
  void setHubEventStore(std::shared_ptr<ORVHubEventStore> store);

  // Stores a Hub-only event: adds the location keys and the counter to the
  // properties (to *properties when given, else to a new object), hands the
  // event to the Hub store and returns the properties as stored. Nothing goes
  // to the analytics services.
  nlohmann::json trackEventOnlyOnHubAtLocationProperties(
      const std::string& eventName, const std::optional<device::Location>& location,
      nlohmann::json* properties);

  // A screen's appearance event: a Hub-only event without location or
  // properties of its own. The program installs the shared facade as the
  // screens' event sink at start-up.
  void trackScreenEvent(const std::string& eventName) override;

  // Sets "Orvane location available" and, when the location service has a
  // position and `location` is given, "Orvane distance" and "Orvane distance
  // 200km" in *properties (or in a new object) and returns the result.
  nlohmann::json addLocationToProperties(const std::optional<device::Location>& location,
                                         nlohmann::json* properties);

  // Adds one to the integer user default named by the event (0 when absent)
  // and returns the new value. Atomic within the process.
  static std::int64_t incrementEventCounter(const std::string& eventName);

  // Great-circle distance in metres between two coordinates, on a sphere of
  // the Earth's mean radius.
  static double distanceBetween(const device::Coordinate& a, const device::Coordinate& b);

  // Forgets the shared facade (tests).
  static void resetSharedInstanceForTesting();

 private:
  std::shared_ptr<ORVHubEventStore> hubEventStore() const;

  mutable std::mutex storeMutex_;
  std::shared_ptr<ORVHubEventStore> hubEventStore_;  // guarded by storeMutex_
  bool warnedNoStore_ = false;                       // guarded by storeMutex_
};
