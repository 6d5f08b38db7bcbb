#pragma once

#include <memory>
#include <vector>

#include "platform/base/NotificationCenter.h"

namespace ui {
class ViewController;
}

// The side-menu button of the phone's screens: the burger button at the
// left of the navigation bar, with the count of unread Hub notifications as
// a badge, that opens the drawer holding the screen. Main thread only.
class ORVDrawerNavigationItem {
 public:
  ORVDrawerNavigationItem() = delete;

  // The badge: the application's icon badge number, "%li", in this colour.
  static constexpr int kBadgeTextRed = 247, kBadgeTextGreen = 70, kBadgeTextBlue = 61;

  // Whether the user has unread Hub notifications: the application's icon
  // badge number is not 0.
  static bool hasNewNotifications();

  // On a phone: puts the menu button into the screen's navigation item and
  // rebuilds it whenever "hubULogOut", "userDidLogin" or "notifChange" is
  // posted, for as long as the screen keeps the returned observers. On a
  // tablet: nothing (no observers).
  [[nodiscard]] static std::vector<base::ObserverToken> configureMenuNavigationItem(
      const std::shared_ptr<ui::ViewController>& screen);
  // The screen's left bar button items become the menu button (30 x 30,
  // "drawer_burger_icon", with the badge while there are new notifications)
  // and a fixed space of 15 points; a tap toggles the left side of the
  // drawer that holds the screen.
  static void addBurgerBarButtonItemLoadingNotifications(
      const std::shared_ptr<ui::ViewController>& screen);
  // The same, queued to the main run loop.
  static void reloadMenuNavigationItem(const std::weak_ptr<ui::ViewController>& screen);
};
