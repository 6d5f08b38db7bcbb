#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ui {

// A notification the program schedules with the system, to be shown at a
// date (or at once) with an alert text, a sound and a badge number.
struct LocalNotification {
  std::optional<double> fireDate;  // seconds since 1970; none: now
  std::string alertBody;
  std::string alertAction;
  std::string soundName;
  std::optional<long> applicationIconBadgeNumber;
  nlohmann::json userInfo;  // null when none
};

// The kinds of notification the user allowed (badge, sound, alert bits) and
// the action categories registered with them.
struct UserNotificationSettings {
  unsigned types = 0;
  std::vector<std::string> categories;
  friend bool operator==(const UserNotificationSettings&,
                         const UserNotificationSettings&) = default;
};

}  // namespace ui
