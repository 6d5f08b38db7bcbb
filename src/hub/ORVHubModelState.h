#pragma once

#include <cstdint>

// A record with a persist state (0 in sync, 1 new, 2 deleted locally, 3
// changed locally; see ORVHubRecord for the constants). Every table column
// named "persistState" or ending in "_persistState" holds these values.
class ORVHubModelState {
 public:
  virtual ~ORVHubModelState() = default;
  virtual std::int32_t currentState() const = 0;
  virtual void setCurrentState(std::int32_t state) = 0;
};
