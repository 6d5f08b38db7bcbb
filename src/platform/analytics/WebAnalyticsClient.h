#pragma once

#include <optional>
#include <string>

namespace analytics {

// A screen view (a page view) of the web-analytics service.
struct ScreenView {
  std::string screenName;
  std::string appVersion;
  std::optional<std::string> appName;
};

// A web-analytics service's client, as far as the program uses it: a
// default tracker made with the service's property id, screen views queued
// as hits, and a dispatch that sends them.
//
// Threads: any thread; an implementation is safe for calls from several.
class WebAnalyticsClient {
 public:
  enum class LogLevel { None, Error, Warning, Info, Verbose };

  virtual ~WebAnalyticsClient() = default;

  // While opted out, queued hits are dropped and new ones are not queued.
  virtual void setOptOut(bool optOut) = 0;
  virtual bool optOut() const = 0;
  // Whether uncaught exceptions are reported as hits.
  virtual void setTrackUncaughtExceptions(bool track) = 0;
  // Seconds between two dispatches the client makes by itself; 0: it never
  // dispatches by itself.
  virtual void setDispatchInterval(double seconds) = 0;
  virtual void setLogLevel(LogLevel level) = 0;
  // Makes the tracker of `propertyId` the default tracker.
  virtual void createDefaultTracker(const std::string& propertyId) = 0;
  // Queues a screen-view hit on the default tracker (dropped without one).
  virtual void sendScreenView(const ScreenView& view) = 0;
  // Sends the queued hits and waits for the answer; accepted hits leave the
  // queue, anything else stays.
  virtual void dispatch() = 0;
};

}  // namespace analytics
