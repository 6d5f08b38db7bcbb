#pragma once

#include <cstdint>
#include <string>

// The web-analytics hook of the analytics facade, as the search threads use
// it: one event in the category-action-label form with a value. The
// analytics module implements it and installs it in the search threads at
// start-up. Called on the main thread.
class ORVWebAnalytics {
 public:
  virtual ~ORVWebAnalytics() = default;
  virtual void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                             const std::string& label, std::int64_t value) = 0;
};
