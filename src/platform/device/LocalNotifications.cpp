#include "platform/device/LocalNotifications.h"

namespace device {

LocalNotifications& LocalNotifications::shared() {
  static auto* notifications = new LocalNotifications();
  return *notifications;
}

long LocalNotifications::badgeNumber() const {
  base::LockGuard lock(mutex_);
  return badgeNumber_;
}

void LocalNotifications::setBadgeNumber(long number) {
  base::LockGuard lock(mutex_);
  badgeNumber_ = number;
}

void LocalNotifications::schedule(ScheduledNotification notification) {
  base::LockGuard lock(mutex_);
  scheduled_.push_back(std::move(notification));
}

void LocalNotifications::cancelAll() {
  base::LockGuard lock(mutex_);
  scheduled_.clear();
}

std::vector<ScheduledNotification> LocalNotifications::scheduled() const {
  base::LockGuard lock(mutex_);
  return scheduled_;
}

void LocalNotifications::reset() {
  base::LockGuard lock(mutex_);
  badgeNumber_ = 0;
  scheduled_.clear();
}

}  // namespace device
