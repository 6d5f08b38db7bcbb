/*
 * Keeps the installed notification screens in one slot that is built on first use, so that
 * install() may run as early as another file's static initialisation.
 */
#include "social/notifications/ORVNotificationScreens.h"

#include <memory>
#include <utility>

#include "platform/base/InstalledService.h"

namespace {

base::InstalledService<ORVNotificationScreens>& screensSlot() {
  static base::InstalledService<ORVNotificationScreens> screens;
  return screens;
}

}  // namespace

void ORVNotificationScreens::install(std::shared_ptr<ORVNotificationScreens> screens) {
  screensSlot().install(std::move(screens));
}

std::shared_ptr<ORVNotificationScreens> ORVNotificationScreens::installed() {
  return screensSlot().get();
}
