#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Labels pin and list events by the distance from the user's position to the
// active map's centre. Main thread (it reads the location service).
class ORVAnalyticsUtil {
 public:
  ORVAnalyticsUtil() = delete;

  // The label and value handed to the web-event hook.
  struct LocationLabel {
    std::string label;   // "unknown", "local" or "remote" (beyond 200000 m)
    std::int64_t value;  // the distance in whole metres, -1 when unknown
  };

  // With consent: the label and value of the active map's distance, reported
  // through the facade's web-event hook with `category` and the pin name
  // (`addEvent`) or the unpin name; returns them. Without consent nothing.
  static std::optional<LocationLabel> logAnalyticsLocationEventPinEventNameUnpinEventNameAddEvent(
      const std::string& category, const std::string& pinEventName,
      const std::string& unpinEventName, bool addEvent);
  // The active map's distance from the position in whole metres; -1 without
  // an active map or a position.
  static std::int64_t distance();
};
