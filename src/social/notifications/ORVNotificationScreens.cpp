#include "social/notifications/ORVNotificationScreens.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& screensMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ORVNotificationScreens>& screensSlot() {
  static std::shared_ptr<ORVNotificationScreens> screens;
  return screens;
}

}  // namespace

void ORVNotificationScreens::install(std::shared_ptr<ORVNotificationScreens> screens) {
  std::lock_guard<std::mutex> lock(screensMutex());
  screensSlot() = std::move(screens);
}

std::shared_ptr<ORVNotificationScreens> ORVNotificationScreens::installed() {
  std::lock_guard<std::mutex> lock(screensMutex());
  return screensSlot();
}
