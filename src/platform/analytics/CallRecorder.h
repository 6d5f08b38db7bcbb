#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace analytics {

// The call log of the recording fakes: each call as one text, in order.
// Any thread.
class CallRecorder {
 public:
  std::vector<std::string> calls() const {
    std::lock_guard lock(callsMutex_);
    return calls_;
  }
  // How often `call` was made.
  int count(const std::string& call) const {
    std::lock_guard lock(callsMutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
  }

 protected:
  void record(std::string call) {
    std::lock_guard lock(callsMutex_);
    calls_.push_back(std::move(call));
  }

 private:
  mutable std::mutex callsMutex_;
  std::vector<std::string> calls_;  // guarded by callsMutex_
};

}  // namespace analytics
