#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Mutex.h"

namespace analytics {

// The call log of the recording fakes: each call as one text, in order.
// Any thread.
class CallRecorder {
 public:
  std::vector<std::string> calls() const {
    base::LockGuard lock(callsMutex_);
    return calls_;
  }
  // How often `call` was made.
  int count(const std::string& call) const {
    base::LockGuard lock(callsMutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
  }

 protected:
  void record(std::string call) {
    base::LockGuard lock(callsMutex_);
    calls_.push_back(std::move(call));
  }

 private:
  mutable base::Mutex callsMutex_;
  std::vector<std::string> calls_ ORV_GUARDED_BY(callsMutex_);
};

}  // namespace analytics
