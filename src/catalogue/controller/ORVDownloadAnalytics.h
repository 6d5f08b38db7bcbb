#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/device/Location.h"

// What the download controller reports to the analytics facade: an event
// with a location and properties for the event-analytics service, and the
// web-analytics events (category, action, label, value). The analytics
// module installs it with ORVDownloadController::setAnalytics(); without one
// nothing is reported. Main thread.
class ORVDownloadAnalytics {
 public:
  virtual ~ORVDownloadAnalytics() = default;
  virtual void trackEventAtLocationProperties(const std::string& name,
                                              const std::optional<device::Location>& location,
                                              const nlohmann::json& properties) = 0;
  virtual void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                             const std::optional<std::string>& label,
                                             std::int64_t value) = 0;
};
