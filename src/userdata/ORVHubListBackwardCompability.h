#pragma once

#include <atomic>
#include <memory>

#include "platform/base/NotificationCenter.h"

// Turns list memberships into pins once, when the next sync finishes after a
// login: the account controller makes one and holds it. The conversion runs
// on a background queue.
class ORVHubListBackwardCompability {
 public:
  static std::shared_ptr<ORVHubListBackwardCompability> create();
  // Queues the conversion once (later calls do nothing).
  void convertBookmarksToPin();

 private:
  base::ObserverToken observer_;
  std::atomic<bool> converted_{false};
};
