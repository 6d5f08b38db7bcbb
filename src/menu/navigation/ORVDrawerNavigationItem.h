#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "menu/navigation/ORVNotificationBadgeView.h"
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

  // The badge (ORVNotificationBadgeView on its white pill): the
  // application's icon badge number, "%li", in this colour.
  static constexpr int kBadgeTextRed = ORVNotificationBadgeView::kTextRed;
  static constexpr int kBadgeTextGreen = ORVNotificationBadgeView::kTextGreen;
  static constexpr int kBadgeTextBlue = ORVNotificationBadgeView::kTextBlue;
  // What a tap on the menu button does instead of toggling the drawer (a
  // screen that has work to do first, then calls toggleDrawer()).
  using MenuButtonAction = std::function<void(ui::ViewController& screen)>;

  // Whether the user has unread Hub notifications: the application's icon
  // badge number is not 0.
  static bool hasNewNotifications();

  // On a phone: puts the menu button into the screen's navigation item and
  // rebuilds it whenever "hubULogOut", "userDidLogin" or "notifChange" is
  // posted, for as long as the screen keeps the returned observers. On a
  // tablet: nothing (no observers).
  [[nodiscard]] static std::vector<base::ObserverToken> configureMenuNavigationItem(
      const std::shared_ptr<ui::ViewController>& screen, MenuButtonAction action = nullptr);
  // The screen's left bar button items become the menu button (30 x 30,
  // "drawer_burger_icon", with the badge while there are new notifications)
  // and a fixed space of 15 points; a tap toggles the left side of the
  // drawer that holds the screen (or runs `action` when given).
  static void addBurgerBarButtonItemLoadingNotifications(
      const std::shared_ptr<ui::ViewController>& screen, MenuButtonAction action = nullptr);
  // The same, queued to the main run loop.
  static void reloadMenuNavigationItem(const std::weak_ptr<ui::ViewController>& screen,
                                       MenuButtonAction action = nullptr);
  // Toggles the left side of the drawer that holds the screen, animated.
  static void toggleDrawer(ui::ViewController& screen);
};
