#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/base/Mutex.h"

// Tells the log, once per feature, that the program answers a request with
// the least answer because what would serve it is not there (a phone's push
// that finds no side menu to open the notification list). Keeps a log that
// a screen or the sync asks every few seconds down to one line. Any thread.
class ORVMissingFeatureLog {
 public:
  // `component`: the log component of the lines.
  explicit ORVMissingFeatureLog(std::string component);

  // Logs "<feature> is not part of this program" the first time `feature`
  // is noted; later calls for the same feature log nothing.
  void note(std::string_view feature);

 private:
  const std::string component_;
  base::Mutex mutex_;
  std::set<std::string, std::less<>> noted_ ORV_GUARDED_BY(mutex_);
};
