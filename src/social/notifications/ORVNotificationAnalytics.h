#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What the promotion alert reports to the analytics facade: web events in
// the category-action-label form with a value. The program installs the
// facade's hook at start-up; without one nothing is reported. Main thread.
class ORVNotificationAnalytics {
 public:
  virtual ~ORVNotificationAnalytics() = default;
  virtual void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                             const std::optional<std::string>& label,
                                             std::int64_t value) = 0;

  // The installed hook (null: none). Any thread.
  static void install(std::shared_ptr<ORVNotificationAnalytics> analytics);
  static std::shared_ptr<ORVNotificationAnalytics> installed();
};
