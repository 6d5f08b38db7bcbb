#include "menu/navigation/ORVDrawerNavigationItem.h"

#include <string>

#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace {

// The badge: the white pill stretched behind the red count.
std::shared_ptr<ui::View> makeBadge(std::int64_t count) {
  const std::string text = std::to_string(count);
  const double width = std::max(20.0, 12.0 + 7.0 * static_cast<double>(text.size()));
  auto badge = std::make_shared<ui::View>(ui::Rect(0, 0, width, 20));
  badge->setUserInteractionEnabled(false);
  auto background = std::make_shared<ui::ImageView>(ui::imageNamed("Notification_badge_white"));
  background->setImageCapInsets({0, 10, 0, 10});
  background->setFrame(badge->bounds());
  badge->addSubview(background);
  auto label = std::make_shared<ui::Label>(badge->bounds());
  label->setText(text);
  label->setFont(ui::Font::boldSystem(12));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(ui::Color::rgb255(ORVDrawerNavigationItem::kBadgeTextRed,
                                        ORVDrawerNavigationItem::kBadgeTextGreen,
                                        ORVDrawerNavigationItem::kBadgeTextBlue));
  badge->addSubview(label);
  return badge;
}

}  // namespace

bool ORVDrawerNavigationItem::hasNewNotifications() {
  return ui::Application::sharedApplication().applicationIconBadgeNumber() != 0;
}

std::vector<base::ObserverToken> ORVDrawerNavigationItem::configureMenuNavigationItem(
    const std::shared_ptr<ui::ViewController>& screen) {
  std::vector<base::ObserverToken> observers;
  if (ui::isPad()) return observers;
  addBurgerBarButtonItemLoadingNotifications(screen);
  std::weak_ptr<ui::ViewController> weak = screen;
  for (const char* name : {"hubULogOut", "userDidLogin", "notifChange"}) {
    observers.push_back(base::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [weak](const base::Notification&) { reloadMenuNavigationItem(weak); }));
  }
  return observers;
}

void ORVDrawerNavigationItem::addBurgerBarButtonItemLoadingNotifications(
    const std::shared_ptr<ui::ViewController>& screen) {
  if (!screen) return;
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 30, 30), ui::ButtonType::Custom);
  button->setImageForState(ui::imageNamed("drawer_burger_icon"), ui::kControlStateNormal);
  const std::int64_t count = ui::Application::sharedApplication().applicationIconBadgeNumber();
  if (hasNewNotifications() && count > 0) {
    auto badge = makeBadge(count);
    badge->setCenter({button->bounds().width - 4, 1});
    button->addSubview(badge);
  }
  std::weak_ptr<ui::ViewController> weak = screen;
  button->addTargetActionForControlEvents(
      ui::makeAction("menuButtonPressed",
                     [weak](ui::Object*) {
                       auto s = weak.lock();
                       if (!s) return;
                       if (auto* drawer = s->drawerController()) {
                         drawer->toggleDrawerSideAnimatedCompletion(ui::DrawerSide::Left, true);
                       }
                     }),
      ui::kControlEventTouchUpInside);
  screen->navigationItem()->setLeftBarButtonItems(
      {ui::BarButtonItem::withCustomView(button), ui::BarButtonItem::fixedSpace(15)});
}

void ORVDrawerNavigationItem::reloadMenuNavigationItem(
    const std::weak_ptr<ui::ViewController>& screen) {
  base::RunLoop::main().post([screen] {
    if (auto s = screen.lock()) addBurgerBarButtonItemLoadingNotifications(s);
  });
}
