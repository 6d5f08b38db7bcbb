#pragma once

#include <cstdint>
#include <vector>

#include "hub/ORVHubResponse.h"

// The Hub requests of the notifications that the data facade sends itself.
// Requests run synchronously on the calling thread.
class ORVHubNotificationController {
 public:
  // Tells the Hub that the notifications of those Hub ids were read: a POST
  // to "user/notification/red" whose JSON body holds "notifIds", the ids
  // joined with ",".
  static ORVHubResponse markNotificationAsRed(const std::vector<std::int64_t>& hubIds);
};
