// The screens an opened push leads to, in the program, over the Hub store:
// on a phone the notification list opens through the side menu at the
// drawer's left (directly or at the top of its stack), and without one the
// push shows nothing, logged each time; on a tablet the map screen at the window's
// root opens the list from its notification button, kept for the next tap,
// and every opening stores the funnel step of the opened tray; the opt-in
// page goes to the opt-in programme's rules.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "app/LoggedLines.h"
#include "app/ORVProgramNotificationScreens.h"
#include "app/ORVProgramRoot.h"
#include "app/ORVProgramScreens.h"
#include "app/ORVProgramServices.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubIndexRecords.h"
#include "hub/ORVHubNotificationFunnelStep.h"
#include "hub/ORVHubPersistController.h"
#include "mapview/screen/ORVMapViewController.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVWikiViewController.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "social/notifications/ORVArventoWebBrowserViewController.h"
#include "social/notifications/ORVNotificationListOpener.h"
#include "social/screens/ORVNotificationTableViewController.h"
#include "userdata/ORVUserDataServices.h"

namespace {

using apptest::LoggedLines;

// The side menu as the drawer shows it: records every opening of the list.
class NotifScreensFakeSideMenu : public ui::ViewController, public ORVNotificationListOpener {
 public:
  void showNotificationListWithActivityIndicator(bool showActivityIndicator) override {
    opened.push_back(showActivityIndicator);
  }
  std::vector<bool> opened;
};

class ProgramNotificationScreensTest : public shelluitest::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImages());
    ASSERT_NO_FATAL_FAILURE(linkEnglishStrings());
    ORVProgramServices::installHubStore();
  }
  void TearDown() override {
    ui::testing::resetForTesting();
    ui::testing::pump();
    window_.reset();
    ORVMapViewController::setScreens(nullptr);
    ORVMapEntryServices::reset();
    ORVWikiViewController::setScreens(nullptr);
    base::drainGlobalQueues();
    hubtest::HubTest::resetHubSingletons();
    ORVHubPersistController::setIndexRecords({});
    ORVUserDataServices::resetForTesting();
    ORVPlaceServices::resetForTesting();
    ShellUiTest::TearDown();
  }

  // The stored steps of an opened notification list (step 6, no
  // notification).
  static std::int64_t trayOpenSteps() {
    std::int64_t count = -1;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      count = db.queryInt64("select count(*) from Notification_step where notifstep_step_id=" +
                            std::to_string(ORVHubNotificationFunnelStep::kTrayOpen) +
                            " and notifstep_id is null")
                  .value_or(-1);
    });
    return count;
  }

  ORVProgramNotificationScreens screens_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(ProgramNotificationScreensTest, OnAPhoneThePushOpensTheListThroughTheSideMenu) {
  struct Case {
    const char* name;
    // The drawer's left controller, given the side menu.
    std::function<std::shared_ptr<ui::ViewController>(std::shared_ptr<ui::ViewController>)> left;
    bool reached;
  };
  const std::vector<Case> cases = {
      {"the side menu at the drawer's left", [](auto menu) { return menu; }, true},
      {"the side menu on top of the left stack",
       [](auto menu) { return std::make_shared<ui::NavigationController>(menu); }, true},
      {"a left screen that cannot open the list",
       [](auto) { return std::make_shared<ui::ViewController>(); }, false},
      {"no left drawer", [](auto) { return nullptr; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto menu = std::make_shared<NotifScreensFakeSideMenu>();
    auto drawer = std::make_shared<ui::DrawerController>(std::make_shared<ui::ViewController>(),
                                                         c.left(menu));
    window_ = showInWindow(drawer);
    ORVProgramNotificationScreens screens;
    LoggedLines logged;
    screens.showNotificationListWithActivityIndicator(true);
    screens.showNotificationListWithActivityIndicator(false);
    ui::testing::pump();
    EXPECT_EQ(menu->opened, c.reached ? (std::vector<bool>{true, false}) : std::vector<bool>{});
    EXPECT_EQ(logged.containing("no side menu opens the notification list").size(),
              c.reached ? 0u : 2u)
        << ::testing::PrintToString(logged.lines());
    EXPECT_FALSE(drawer->presentedViewController()) << "nothing shown over the drawer";
    window_.reset();
    ui::testing::resetForTesting();
  }
  EXPECT_EQ(trayOpenSteps(), 0) << "the side menu stores its own steps";
}

TEST_F(ProgramNotificationScreensTest, OnATabletThePushOpensTheListFromTheMapScreensButton) {
  useTablet();
  ORVMapViewController::setScreens(std::make_shared<ORVProgramScreens>());
  const auto map = std::dynamic_pointer_cast<ORVMapViewController>(
      ORVProgramRoot::installed()->tabletRootViewController(nullptr));
  ASSERT_TRUE(map);
  window_ = showInWindow(map);
  ui::testing::pump();

  LoggedLines logged;
  screens_.showNotificationListWithActivityIndicator(false);
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return map->presentedScreen() != nullptr; }));
  const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(map->presentedScreen());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
  EXPECT_TRUE(shown->isToolbarHidden());
  ASSERT_FALSE(shown->viewControllers().empty());
  const auto list =
      std::dynamic_pointer_cast<ORVNotificationTableViewController>(shown->viewControllers()[0]);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->mapViewPresentationDelegate(),
            std::dynamic_pointer_cast<ORVMapViewPresentationDelegate>(map));
  EXPECT_EQ(trayOpenSteps(), 1);

  // Closed and opened again from the button: the same list, another step.
  map->dismissViewControllerAnimatedCompletion(false, nullptr);
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return map->presentedScreen() == nullptr; }));
  std::shared_ptr<ui::BarButtonItem> button;
  for (const auto& item : map->toolbar()->items()) {
    if (item->actionSelector() == "tappedNotificationsButton:") button = item;
  }
  ASSERT_TRUE(button);
  ASSERT_TRUE(ui::testing::tapBarItem(*button));
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return map->presentedScreen() != nullptr; }));
  EXPECT_EQ(map->presentedScreen(), shown);
  EXPECT_EQ(trayOpenSteps(), 2);
  EXPECT_TRUE(logged.containing("is not part of this program").empty())
      << ::testing::PrintToString(logged.lines());
}

TEST_F(ProgramNotificationScreensTest, TheOptInPageFollowsTheOptInProgrammesRules) {
  // A phone: the page of a Hub notification opens over the window's root
  // when its address may carry the token (the Hub's own host), and not
  // otherwise.
  auto root = std::make_shared<ui::ViewController>();
  window_ = showInWindow(root);
  screens_.showOptInScreenIfRequiredFromSource(ORVNotificationScreens::kSourceNotification,
                                               "https://elsewhere.example.com/optin");
  ui::testing::pump();
  EXPECT_FALSE(root->presentedViewController());

  screens_.showOptInScreenIfRequiredFromSource(ORVNotificationScreens::kSourceNotification,
                                               "http://127.0.0.1:1/optin");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return root->presentedViewController() != nullptr; }));
  const auto nav =
      std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
  ASSERT_TRUE(nav);
  ASSERT_FALSE(nav->viewControllers().empty());
  EXPECT_TRUE(
      std::dynamic_pointer_cast<ORVArventoWebBrowserViewController>(nav->viewControllers()[0]));
}

}  // namespace
