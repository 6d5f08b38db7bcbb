#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Mutex.h"

namespace device {

// A notification the program leaves with the system, to be shown at a date.
struct ScheduledNotification {
  double fireDate = 0;  // seconds since 1970
  std::string alertBody;
  std::string soundName;  // "default": the system's sound
  std::optional<long> badgeNumber;
  nlohmann::json userInfo;  // null when none
};

// The application's scheduled local notifications and its icon badge
// number. This platform has no system to show them, so they are kept here
// for the process (and for tests to read).
//
// Threads: any thread.
class LocalNotifications {
 public:
  static LocalNotifications& shared();

  long badgeNumber() const;
  void setBadgeNumber(long number);
  void schedule(ScheduledNotification notification);
  void cancelAll();
  std::vector<ScheduledNotification> scheduled() const;
  // Badge 0 and no notifications (tests).
  void reset();

 private:
  mutable base::Mutex mutex_;
  long badgeNumber_ ORV_GUARDED_BY(mutex_) = 0;
  std::vector<ScheduledNotification> scheduled_ ORV_GUARDED_BY(mutex_);
};

}  // namespace device
