// The map screen's prompts: a sync that ends (on the sync's own thread)
// hands a loaded screen in a window to the prompts and lets them run on the
// main thread afterwards, not while the end is delivered (the usage question
// of a second start comes, once); a screen not shown, or one with a popover
// open, starts none. The push pre-ask as each idiom asks for it.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MapViewControllerTestSupport.h"
#include "RecordingMapScreenScreens.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "mapview/screen/ORVMapViewController.h"
#include "menu/prompts/ORVPushNotification.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/PushService.h"
#include "platform/device/TestPushService.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/UITesting.h"

namespace mapscreentest {
namespace {

class MapScreenPromptsTest : public MapViewControllerTest {
 protected:
  void SetUp() override {
    MapViewControllerTest::SetUp();
    screens_ = std::make_shared<RecordingMapScreenScreens>();
    ORVMapViewController::setScreens(screens_);
    prompts()->setMapViewControllerDelegate({});
    // The usage question is due: the second start, not asked yet.
    auto& defaults = base::UserDefaults::standard();
    defaults.setInteger("noappstarts", 2);
    defaults.removeObjectForKey("usagetrmsgnew");
    defaults.removeObjectForKey("usagetrnew");
  }
  void TearDown() override {
    device::PushService::install(nullptr);
    prompts()->setMapViewControllerDelegate({});
    ORVMapViewController::setScreens(nullptr);
    MapViewControllerTest::TearDown();
  }

  static std::shared_ptr<ORVPushNotification> prompts() {
    return ORVPushNotification::sharedInstance();
  }
  // The sync thread's end, posted where the sync runs.
  static void syncEndsOnItsThread() {
    std::thread([] { base::NotificationCenter::defaultCenter().post("syncFinished"); }).join();
  }
  std::shared_ptr<ui::ViewController> promptsScreen() const {
    return prompts()->mapViewControllerDelegate();
  }
  // The usage question on screen.
  static bool usageQuestionShown() {
    for (const auto& alert : ui::testing::visibleAlerts()) {
      if (alert->title().rfind("Contribute and help improve this app", 0) == 0) return true;
    }
    return false;
  }

  std::shared_ptr<RecordingMapScreenScreens> screens_;
};

TEST_F(MapScreenPromptsTest, ASyncEndHandsAShownScreenWithoutAPopoverToThePrompts) {
  // Made but never shown: its view is not loaded.
  auto hidden = makeScreen();
  syncEndsOnItsThread();
  ui::testing::pump();
  EXPECT_FALSE(promptsScreen());

  EXPECT_FALSE(usageQuestionShown());

  // On a phone in its window: on the main thread, after the end; the
  // prompts run after that, and the usage question comes once.
  show(makeScreen());
  syncEndsOnItsThread();
  EXPECT_FALSE(promptsScreen()) << "the screen is the main thread's";
  ui::testing::pump();
  EXPECT_EQ(promptsScreen(), screen_);
  ASSERT_TRUE(ui::testing::pumpUntil(usageQuestionShown));
  auto question = ui::testing::topAlert();
  ASSERT_TRUE(ui::testing::pressAlertButton(*question, "No"));
  ui::testing::pump();
  syncEndsOnItsThread();
  ui::testing::pump();
  EXPECT_TRUE(ui::testing::visibleAlerts().empty()) << "asked once";

  // Due again (as for a user who never met it).
  base::UserDefaults::standard().removeObjectForKey("usagetrmsgnew");
  base::UserDefaults::standard().removeObjectForKey("usagetrnew");

  // A tablet with the notifications open in their popover: no prompt.
  prompts()->setMapViewControllerDelegate({});
  window_.reset();
  nav_.reset();
  screen_.reset();
  useTablet();
  show(makeScreen());
  std::shared_ptr<ui::BarButtonItem> notifications;
  for (const auto& item : screen_->toolbar()->items()) {
    if (item->action().selector == "tappedNotificationsButton:") notifications = item;
  }
  ASSERT_TRUE(notifications);
  ASSERT_TRUE(ui::testing::tapBarItem(*notifications));
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return screen_->isPopoverVisible(); }));
  syncEndsOnItsThread();
  ui::testing::pump();
  EXPECT_FALSE(promptsScreen());
  EXPECT_FALSE(usageQuestionShown());

  // Closed: the next end hands it over.
  screen_->presentedScreen()->dismissViewControllerAnimatedCompletion(false, nullptr);
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !screen_->isPopoverVisible(); }));
  syncEndsOnItsThread();
  ui::testing::pump();
  EXPECT_EQ(promptsScreen(), screen_);
  EXPECT_TRUE(ui::testing::pumpUntil(usageQuestionShown));
}

// The push pre-ask where a push service exists, for a user of a test group
// not asked yet: on a phone each time the screen appears, on a tablet when
// it binds a map (appearing asks nothing there).
TEST_F(MapScreenPromptsTest, APhoneAsksThePreAskOnAppearingATabletOnBindingAMap) {
  device::PushService::install(std::make_shared<device::TestPushService>());
  auto& defaults = base::UserDefaults::standard();
  const auto due = [&] {
    defaults.setString(ORVPushNotification::kPreAskTestGroupKey,
                       ORVPushNotification::kPreAskGroupA);
    defaults.setInteger(ORVPushNotification::kPreAskDisplayCountKey, 0);
    defaults.setBool(ORVPushNotification::kPushRequestShownKey, false);
  };
  const auto preAskShown = [] {
    const auto alert = ui::testing::topAlert();
    return alert && alert->cancelButtonIndex() >= 0 &&
           alert->buttonTitleAtIndex(alert->cancelButtonIndex()) == "No thanks";
  };
  due();
  show(makeScreen());
  ASSERT_TRUE(ui::testing::pumpUntil(preAskShown));
  ASSERT_TRUE(ui::testing::pressAlertButton(*ui::testing::topAlert(), "No thanks"));
  ui::testing::pump();
  EXPECT_EQ(defaults.integerForKey(ORVPushNotification::kPreAskDisplayCountKey), 1);

  due();
  window_.reset();
  nav_.reset();
  screen_.reset();
  useTablet();
  show(makeScreen());
  ui::testing::pump();
  EXPECT_TRUE(ui::testing::visibleAlerts().empty()) << "a tablet asks when it binds a map";
  screen_->configureViewForActiveMap(ORVMapDatabasePool::sharedInstance()->activeMap());
  EXPECT_TRUE(ui::testing::pumpUntil(preAskShown));
}

}  // namespace
}  // namespace mapscreentest
