/*
 * Builds a screen's menu button with its badge and rebuilds it whole when a notification arrives.
 * configureMenuNavigationItem() builds once at once, then registers observers that go through
 * reloadMenuNavigationItem() to the main run loop, where the same builder replaces the left bar
 * items. The class stores nothing itself: the badge count is read from the application's icon
 * number at each build.
 */
#include "menu/navigation/ORVDrawerNavigationItem.h"

#include <utility>

#include "menu/navigation/ORVNotificationBadgeView.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

bool ORVDrawerNavigationItem::hasNewNotifications() {
  return ui::Application::sharedApplication().applicationIconBadgeNumber() != 0;
}

std::vector<base::ObserverToken> ORVDrawerNavigationItem::configureMenuNavigationItem(
    const std::shared_ptr<ui::ViewController>& screen, MenuButtonAction action) {
  std::vector<base::ObserverToken> observers;
  if (ui::isPad()) return observers;
  addBurgerBarButtonItemLoadingNotifications(screen, action);
  // The screen is meant to keep the returned observers, so their blocks hold it weakly; a strong
  // pointer would let the screen keep itself alive.
  std::weak_ptr<ui::ViewController> weak = screen;
  for (const char* name : {"hubULogOut", "userDidLogin", "notifChange"}) {
    observers.push_back(base::NotificationCenter::defaultCenter().addObserver(
        name, nullptr,
        [weak, action](const base::Notification&) { reloadMenuNavigationItem(weak, action); }));
  }
  return observers;
}

void ORVDrawerNavigationItem::toggleDrawer(ui::ViewController& screen) {
  if (auto* drawer = screen.drawerController()) {
    drawer->toggleDrawerSideAnimatedCompletion(ui::DrawerSide::Left, true);
  }
}

void ORVDrawerNavigationItem::addBurgerBarButtonItemLoadingNotifications(
    const std::shared_ptr<ui::ViewController>& screen, MenuButtonAction action) {
  if (!screen) return;
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 30, 30), ui::ButtonType::Custom);
  button->setImageForState(ui::imageNamed("drawer_burger_icon"), ui::kControlStateNormal);
  button->setAccessibilityIdentifier("nav.menu");
  const std::int64_t count = ui::Application::sharedApplication().applicationIconBadgeNumber();
  // hasNewNotifications() only tests for a number other than 0, so the second test keeps a
  // negative one from becoming a badge.
  if (hasNewNotifications() && count > 0) {
    if (auto badge = ORVNotificationBadgeView::badgeWithCount(
            count, ORVNotificationBadgeView::kWhiteBackground)) {
      // On the 30 point button the centre is (26, 1). A one-digit badge of 20 x 20 then spans 16
      // to 36 across and -9 to 11 down, overhanging the top right corner.
      badge->setCenter({button->bounds().width - 4, 1});
      badge->setAccessibilityIdentifier("menu.badge");
      button->addSubview(badge);
    }
  }
  // The button ends up in the screen's own navigation item, so a strong pointer in its action
  // would form a cycle.
  std::weak_ptr<ui::ViewController> weak = screen;
  button->addTargetActionForControlEvents(
      ui::makeAction("menuButtonPressed",
                     [weak, action = std::move(action)](ui::Object*) {
                       auto s = weak.lock();
                       if (!s) return;
                       if (action) {
                         action(*s);
                       } else {
                         toggleDrawer(*s);
                       }
                     }),
      ui::kControlEventTouchUpInside);
  auto menu = ui::BarButtonItem::withCustomView(button);
  menu->setAccessibilityIdentifier("nav.menu");
  screen->navigationItem()->setLeftBarButtonItems({menu, ui::BarButtonItem::fixedSpace(15)});
}

void ORVDrawerNavigationItem::reloadMenuNavigationItem(
    const std::weak_ptr<ui::ViewController>& screen, MenuButtonAction action) {
  base::RunLoop::main().post([screen, action = std::move(action)] {
    // The screen is locked only when the queued block runs; one that has gone by then is skipped.
    if (auto s = screen.lock()) addBurgerBarButtonItemLoadingNotifications(s, action);
  });
}
