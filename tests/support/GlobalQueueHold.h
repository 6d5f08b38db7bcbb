#pragma once

#include <future>

#include "platform/base/SerialQueue.h"

namespace orvtest {

// Keeps the work given to the global queues waiting while it lives: it gives
// the pool as many high-priority tasks as the pool has threads at most, each
// waiting until the hold ends, and work queued after them at a lower
// priority is taken only after them. The destructor lets them end and waits
// until the queues are empty.
class GlobalQueueHold {
 public:
  GlobalQueueHold() {
    const std::shared_future<void> released = release_.get_future().share();
    for (int i = 0; i < kMostPoolThreads; ++i) {
      base::dispatchGlobal(base::QueuePriority::High, [released] { released.wait(); });
    }
  }
  ~GlobalQueueHold() {
    release_.set_value();
    base::drainGlobalQueues();
  }
  GlobalQueueHold(const GlobalQueueHold&) = delete;
  GlobalQueueHold& operator=(const GlobalQueueHold&) = delete;

 private:
  static constexpr int kMostPoolThreads = 4;
  std::promise<void> release_;
};

}  // namespace orvtest
