/*
 * Runs the base launch, then hands the tutorial a completion that builds the drawer and puts it in
 * the window. When the tutorial call returns false, the same completion is called here instead, so
 * both paths share one guard. makeDrawer is static and touches no delegate state;
 * buildRootInterface stores its result.
 */
#include "app/AppDelegate_iPhone.h"

#include <nlohmann/json.hpp>

#include "app/ORVCommonAppDelegate.h"
#include "app/ORVProgramRoot.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "shell/ui/ORVUINavigationController.h"

bool AppDelegate_iPhone::applicationDidFinishLaunchingWithOptions(ui::Application& app,
                                                                  const nlohmann::json& options) {
  const bool result = GenericAppDelegate::applicationDidFinishLaunchingWithOptions(app, options);
  // The tutorial may report its end more than once: the root is built once.
  auto built = std::make_shared<bool>(false);
  // The flag is held through a shared pointer because copies of the lambda must see one value: the
  // first call sets it and builds, a second finds it true and returns before replacing the root.
  auto completion = [this, &app, options, built] {
    if (*built) return;
    *built = true;
    buildRootInterface(app, options);
  };
  if (!ORVProgramRoot::installed()->runGeneralTutorialInWindowWithCompletionReplayAgain(
          window_, completion, false)) {
    completion();
  }
  return result;
}

std::shared_ptr<ui::DrawerController> AppDelegate_iPhone::makeDrawer(
    ORVProgramRoot& root, const std::shared_ptr<ORVSearchThread>& searchThread) {
  // Stays null when there is no side menu; the drawer is still made, around the centre screen
  // alone.
  std::shared_ptr<ui::ViewController> left;
  if (const auto sideMenu = root.leftDrawerViewController()) {
    auto menuStack = std::make_shared<ORVUINavigationController>(sideMenu);
    menuStack->navigationBar()->setBarTintColor(ui::Color::rgb255(101, 112, 120));
    menuStack->navigationBar()->setTranslucent(false);
    sideMenu->navigationItem()->setTitleView(
        std::make_shared<ui::ImageView>(ui::imageNamed("drawer_orvane_logo")));
    left = menuStack;
  }
  const auto center = root.initialCenterViewController(searchThread);
  return std::make_shared<ui::DrawerController>(center, left);
}

void AppDelegate_iPhone::buildRootInterface(ui::Application& app, const nlohmann::json& options) {
  drawerController_ = makeDrawer(*ORVProgramRoot::installed(), controller_->inMapSearchThread());
  if (window_) window_->setRootViewController(drawerController_);
  checkLaunchOptionForRemoteNotification(app, options);
  if (window_) window_->makeKeyAndVisible();
}
