#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace analytics {

// An event-analytics service's client, as far as the program uses it: named
// events with a property object, queued with their time and sent in batches
// when asked. Made with the service's project token.
//
// Threads: any thread; an implementation is safe for calls from several.
class EventAnalyticsClient {
 public:
  virtual ~EventAnalyticsClient() = default;

  // Seconds between two flushes the client makes by itself; 0: it never
  // flushes by itself.
  virtual void setFlushInterval(double seconds) = 0;
  // Whether the client flushes when the program goes to the background.
  virtual void setFlushOnBackground(bool flush) = 0;
  // Whether a transfer shows the network activity indicator.
  virtual void setShowNetworkActivityIndicator(bool show) = 0;

  // Properties attached to every event tracked from now on (merged into the
  // ones already registered).
  virtual void registerSuperProperties(const nlohmann::json& properties) = 0;
  // A tag naming the user, attached to every event tracked from now on.
  virtual void setNameTag(const std::string& nameTag) = 0;
  // Queues the event with the current time and `properties` (an object, or
  // null for none). Never waits for the network.
  virtual void track(const std::string& event, const nlohmann::json& properties) = 0;
  // Writes the queue to local storage, from where the next start reads it.
  virtual void archive() = 0;
  // Sends the queue to the service and waits for the answer; what was
  // accepted leaves the queue, anything else stays.
  virtual void flush() = 0;
};

}  // namespace analytics
