/*
 * Finds the screen that can open the notification list by inspecting the key window's root
 * controller. The map screen is tried first, then a drawer's left side through sideMenuOf, and a
 * root that matches neither leaves just a log line. The opt-in request takes no part in this
 * search and goes straight to ORVArventoUtil.
 */
#include "app/ORVProgramNotificationScreens.h"

#include "mapview/screen/ORVMapViewController.h"
#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "social/notifications/ORVArventoUtil.h"
#include "social/notifications/ORVNotificationListOpener.h"

std::shared_ptr<ORVNotificationListOpener> ORVProgramNotificationScreens::sideMenuOf(
    const std::shared_ptr<ui::ViewController>& root) {
  const auto drawer = std::dynamic_pointer_cast<ui::DrawerController>(root);
  auto left = drawer ? drawer->leftDrawerViewController() : nullptr;
  // A navigation stack is replaced by its visible screen, since the stack itself is not the
  // opener. Null passes through both casts, so a missing root, drawer or left controller ends as
  // null.
  if (const auto stack = std::dynamic_pointer_cast<ui::NavigationController>(left)) {
    left = stack->visibleViewController();
  }
  return std::dynamic_pointer_cast<ORVNotificationListOpener>(left);
}

void ORVProgramNotificationScreens::showNotificationListWithActivityIndicator(
    bool showActivityIndicator) {
  ui::Window* window = ui::Application::sharedApplication().keyWindow();
  const auto root = window ? window->rootViewController() : nullptr;
  // The tablet's layout: the map screen is the root and opens the list
  // from its notification button.
  if (const auto map = std::dynamic_pointer_cast<ORVMapViewController>(root)) {
    // The activity indicator flag is not passed on this path.
    map->openNotificationScreen();
    return;
  }
  if (const auto menu = sideMenuOf(root)) {
    menu->showNotificationListWithActivityIndicator(showActivityIndicator);
    return;
  }
  base::logInfo("ORVHubNotificationPushController")
      << "no side menu opens the notification list; the push shows nothing";
}

void ORVProgramNotificationScreens::showOptInScreenIfRequiredFromSource(
    int source, const std::string& customURL) {
  ORVArventoUtil::showOptInScreenIfRequiredFromSourceWithCustomURLString(source, customURL);
}
