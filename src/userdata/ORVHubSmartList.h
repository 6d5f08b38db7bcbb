#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "userdata/ORVHubList.h"

// The notes list: a list stored nowhere whose item count is the number of
// places with a note (not deleted). While loadingOfNumbersNeeded is set every
// read of numberOfItems counts afresh in the Hub database (synchronously, in
// its queue); nothing clears it. Any thread but the Hub database queue's.
class ORVHubSmartList final : public ORVHubList {
 public:
  // A new notes list (state 1, delay 0) that counts on its first read.
  static std::shared_ptr<ORVHubSmartList> create();
  std::int64_t numberOfItems() const override;
  bool loadingOfNumbersNeeded() const { return loadingOfNumbersNeeded_.load(); }
  void setLoadingOfNumbersNeeded(bool needed) { loadingOfNumbersNeeded_.store(needed); }

 private:
  std::atomic<bool> loadingOfNumbersNeeded_{false};
  mutable std::atomic<std::int64_t> count_{0};
};
