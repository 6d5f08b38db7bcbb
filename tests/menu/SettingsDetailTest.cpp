// The settings detail driven as a user does: its sections, header and
// footers by the Hub's state; the sync policy with the location switch; the
// Hub switched on (the sync on the worker) and off (the two questions, the
// device unregistered and the account deleted on the worker, in order, the
// own profile dropped from the stack, a failed deletion's alert); usage
// tracking; the distance units stored before the notice; snapshots under
// build/test-output/menu; and orvane-screen settings-detail.
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/ORVHubAuthController.h"
#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/settings/ORVChangeSettingsViewController.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/gfx/Font.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVShellSetup.h"
#include "social/notifications/ORVNotificationSettingsTableViewController.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using Screen = ORVChangeSettingsViewController;
using Policy = ORVHubSyncPolicyController;

// The screen's Hub work, recorded; a call named in hold() waits until
// release() while the main loop goes on.
class RecordingHubWork : public Screen::HubWork {
 public:
  void manualSyncWithHub() override { call("sync"); }
  void removeDevice() override { call("removeDevice"); }
  bool deleteActiveUser() override {
    call("deleteActiveUser");
    return deletionSucceeds;
  }

  // Call this before the action that starts the work: a call that has already passed its wait is
  // not stopped by a later hold.
  void hold(const std::string& name) {
    std::lock_guard lock(mutex_);
    held_.insert(name);
  }
  // The name is erased under the lock and the waiters are woken after it is given up, so a woken
  // worker can take the mutex at once. Releasing a name that is not held changes nothing, which
  // lets TearDown release all three without asking.
  void release(const std::string& name) {
    {
      std::lock_guard lock(mutex_);
      held_.erase(name);
    }
    changed_.notify_all();
  }
  // Returns a copy made under the lock, because the test reads the list on the main thread while
  // the worker may be adding to it.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // What deleteActiveUser() reports once it is let go. It is read without the mutex, so set it
  // before the work is started.
  bool deletionSucceeds = true;

 private:
  // The name is recorded before the wait, so a test sees that a call has begun while it is still
  // held: with "sync" held, calls() already has one entry. The wait gives up the mutex, so
  // calls(), hold() and release() go on working meanwhile.
  void call(const std::string& name) {
    std::unique_lock lock(mutex_);
    calls_.push_back(name);
    // The condition is checked again at each wake-up, since a release of any name wakes the
    // waiter. With "removeDevice" and "deleteActiveUser" both held, releasing the first lets only
    // that call return, and the second stops here when it is made.
    changed_.wait(lock, [&] { return !held_.count(name); });
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> held_;
  std::vector<std::string> calls_;
};

// Builds the real settings screen in a test window and replaces what lies around it: the clock,
// the location provider, the analytics clients and, unless a test asks otherwise, the Hub work. A
// test stores its settings first, then calls show(), acts through the touch helpers and pumps the
// main loop until the effect can be read. Shared objects are reset both before and after each
// test, so that no state passes from one to the next.
class SettingsDetailTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    // The clock first: everything the shell sets up reads it.
    clockOverride_ = std::make_unique<base::ScopedClockOverride>(clock_);
    HubTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    // The address is looked for again in the alert after a failed deletion, so the two must be
    // changed together.
    writeInfo("com.orvane.citymaps", R"("SUPPORT_EMAIL": "help@orvane.example")");
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    location_ = std::make_shared<device::TestLocationProvider>();
    // The test provider is in place before the shared location object is reset, so that an object
    // made afterwards finds it, and one left from an earlier test is not used again.
    ORVShellSetup::setLocationProviderForTesting(location_);
    ORVCLLocation::resetSharedInstanceForTesting();
    ORVAnalytics::resetSharedInstanceForTesting();
    // The factory keeps a pointer to the web client in web_, where pageViews() reads the recorded
    // calls. web_ stays null until the clients are first asked for. The lambda captures this
    // fixture, so TearDown has to take the factory out again.
    ORVAnalytics::setClientFactory([this](const std::string& token) {
      web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
      return ORVAnalytics::Clients{
          std::make_shared<analytics::RecordingEventAnalyticsClient>(token), web_};
    });
    ui::testing::resetForTesting();
    ui::Nib::unregisterAllForTesting();
    work_ = std::make_shared<RecordingHubWork>();
  }
  void TearDown() override {
    // A held call would keep its worker waiting.
    for (const char* name : {"sync", "removeDevice", "deleteActiveUser"}) work_->release(name);
    // The work ends only with the main loop running, so the loop is pumped before the screen is
    // released. The check for null is needed because one test drops the screen itself.
    if (screen_) ui::testing::pumpUntil([&] { return !screen_->hubWorkRunning(); });
    screen_.reset();
    window_.reset();
    nav_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    ORVAnalytics::resetSharedInstanceForTesting();
    // An empty factory replaces the one that points to this fixture, which is about to be
    // destroyed.
    ORVAnalytics::setClientFactory({});
    ORVShellSetup::setLocationProviderForTesting(nullptr);
    ORVCLLocation::resetSharedInstanceForTesting();
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    HubTest::TearDown();
    // Installed first and removed last, so the teardown of the base class still runs on the test's
    // clock.
    clockOverride_.reset();
  }

  // The screen on a navigation stack in a window of the idiom, above
  // `below` (the screens the stack holds under it).
  std::shared_ptr<Screen> show(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone,
                               std::vector<std::shared_ptr<ui::ViewController>> below = {},
                               bool recordHubWork = true) {
    // The former screen, window and stack are let go first, so a test may call show() repeatedly,
    // as the tests with a table of cases do. Each call reads the stored settings afresh.
    screen_.reset();
    window_.reset();
    nav_.reset();
    ui::testing::resetForTesting();
    ui::Application::sharedApplication().setUserInterfaceIdiom(idiom);
    screen_ = Screen::create();
    // Set before the screen is shown. Without it the screen keeps its own Hub work and work_
    // records nothing.
    if (recordHubWork) screen_->setHubWork(work_);
    // The screen goes on top of the given ones. The controller is made with the bottom one as its
    // root and then gets the whole stack; when `below` was empty, the screen itself is that root.
    below.push_back(screen_);
    nav_ = std::make_shared<ui::NavigationController>(below.front());
    nav_->setViewControllers(below);
    window_ = ui::testing::showInWindow(nav_);
    ui::testing::pump();
    ui::testing::pump();
    return screen_;
  }
  static void setHubEnabled(bool on) {
    // Writes the setting directly, without the screen's questions or any Hub work. Call it before
    // show(), as the screen is not told of the change.
    base::UserDefaults::standard().setBool(Policy::kHubSyncEnabledKey, on);
  }
  static bool hubEnabled() { return Policy::sharedInstance()->hubEnabled(); }
  // The active user, stored, having logged in that way.
  static void activeUserLastLogin(std::int32_t lastLogin,
                                  std::optional<std::int64_t> hubId = 4711) {
    auto user = ORVHubObjectController::sharedInstance()->activeUser();
    // A fatal failure leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test too. Passing std::nullopt as the id gives an account that the Hub does not
    // know.
    ASSERT_TRUE(user);
    user->setPersisted(true);
    user->setHubID(hubId);
    user->setLastLogin(lastLogin);
    user->setPersisted(false);
    user->changeCurrentStateToUnchanged();
    ORVHubPersistController::sharedInstance()->persist(*user);
  }
  // Scrolls the section's only row into view and pumps before asking for its cell, so that the row
  // has been laid out. Some tests call this just for the scrolling, to bring a switch on screen
  // before it is tapped.
  std::shared_ptr<ui::TableViewCell> cellAt(int section) {
    auto table = screen_->tableView();
    table->scrollToRowAtIndexPathAtScrollPositionAnimated({section, 0},
                                                          ui::TableViewScrollPosition::None, false);
    ui::testing::pump();
    return table->cellForRowAtIndexPath({section, 0});
  }
  // The distance units' control, scrolled into view.
  std::shared_ptr<ui::SegmentedControl> unitsControl() {
    // The control sits in the view under the table, not in a row, so that view's frame is what has
    // to be scrolled to. Fetch the control anew after the screen reappears, since it is made
    // again.
    auto table = screen_->tableView();
    const auto footer = table->tableFooterView();
    if (footer) table->scrollRectToVisibleAnimated(footer->frame(), false);
    ui::testing::pump();
    return screen_->distanceUnitsSegmentedControl();
  }
  std::string footerText(int section) {
    auto footer = screen_->tableViewViewForFooterInSection(*screen_->tableView(), section);
    auto label = footer ? ui::testing::findView<ui::Label>(*footer) : nullptr;
    // A dash stands for a missing footer or label, so a wrong expectation shows up as a text
    // difference and not as a null pointer.
    return label ? label->text() : "-";
  }
  // Taps the Hub switch as the user does.
  void tapHubSwitch() {
    auto control = screen_->outlets().hubActivated;
    // This check also scrolls the switch into view, which has to happen before the toggle below.
    ASSERT_TRUE(cellAt(screen_->hubActivatedSection()));
    ASSERT_TRUE(ui::testing::toggleSwitch(*control));
    ui::testing::pump();
  }
  static std::string topAlertTitle() {
    auto alert = ui::testing::topAlert();
    return alert ? alert->title() : "-";
  }
  static bool pressAlert(const char* button) {
    auto alert = ui::testing::topAlert();
    // False when no alert is up or it has no such button. After a press the loop is pumped, so
    // that an alert following from the answer can already be examined by the caller.
    if (!alert || !ui::testing::pressAlertButton(*alert, button)) return false;
    ui::testing::pump();
    return true;
  }
  bool windowsTakeTouches() const { return window_->isUserInteractionEnabled(); }
  // Waits for the Hub work to end.
  bool workEnds() {
    return ui::testing::pumpUntil([&] { return !screen_->hubWorkRunning(); });
  }
  // The page views sent so far (with consent).
  std::vector<std::string> pageViews() {
    // Views are handed over on the tracker's queue, so it is drained before the recorded calls are
    // read.
    ORVAnalytics::sharedInstance()->waitForTrackerQueue();
    std::vector<std::string> views;
    if (!web_) return views;
    for (const auto& call : web_->calls()) {
      // "screenView " is 11 characters long, so "screenView /settings/changesettings" yields
      // "/settings/changesettings". Calls of another kind are skipped.
      if (call.rfind("screenView ", 0) == 0) views.push_back(call.substr(11));
    }
    return views;
  }
  void snapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("menu") + "/" + name;
    ASSERT_TRUE(window_ && window_->writeSnapshot(path)) << path;
  }

  // Declared before clockOverride_, so that the override is destroyed before the clock it refers
  // to.
  base::VirtualClock clock_;
  std::unique_ptr<base::ScopedClockOverride> clockOverride_;
  std::shared_ptr<device::TestLocationProvider> location_;
  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
  std::shared_ptr<RecordingHubWork> work_;
  std::shared_ptr<Screen> screen_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(SettingsDetailTest, SectionsHeaderAndFootersFollowTheHubState) {
  struct Case {
    bool hub;
    ui::UserInterfaceIdiom idiom;
    const char* snapshot;
  };
  const Case cases[] = {
      {true, ui::UserInterfaceIdiom::Phone, "settings_detail_hub_on_phone.png"},
      {false, ui::UserInterfaceIdiom::Phone, "settings_detail_hub_off_phone.png"},
      {true, ui::UserInterfaceIdiom::Pad, "settings_detail_hub_on_tablet.png"},
      {false, ui::UserInterfaceIdiom::Pad, "settings_detail_hub_off_tablet.png"},
  };
  // Stored once for all four cases; 16 is the policy that has to select segment 1, "Wi-Fi only",
  // wherever the header is shown.
  base::UserDefaults::standard().setInteger(Policy::kHubSyncMethodKey, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snapshot);
    setHubEnabled(c.hub);
    auto screen = show(c.idiom);
    EXPECT_EQ(screen->title(), "Settings");
    EXPECT_EQ(screen->orv_nameForScreenTracking(), "Change Settings");
    auto table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), c.hub ? 4 : 3);
    // The notification section exists only with the Hub on. Without it the index is -1 and the
    // other three move up by one, from 1, 2, 3 to 0, 1, 2.
    EXPECT_EQ(screen->notificationSection(), c.hub ? 0 : -1);
    EXPECT_EQ(screen->hubActivatedSection(), c.hub ? 1 : 0);
    EXPECT_EQ(screen->locationAtStartSection(), c.hub ? 2 : 1);
    EXPECT_EQ(screen->userTrackingSection(), c.hub ? 3 : 2);
    for (int section = 0; section < table->numberOfSections(); ++section) {
      EXPECT_EQ(table->numberOfRowsInSection(section), 1);
    }

    // The sync-policy header only while the Hub is enabled.
    const double width = table->bounds().width;
    auto header = table->tableHeaderView();
    if (c.hub) {
      ASSERT_TRUE(header);
      EXPECT_EQ(header->frame(), ui::Rect(0, 0, width, 140));
      auto policy = screen->hubSyncPolicySegmentedControl();
      ASSERT_TRUE(policy);
      // Positions depend on the table's width, so the same expectation serves phone and tablet: a
      // margin of 10 on both sides takes 20 off the width. The text below ends at 50 + 85 = 135,
      // inside the header's 140.
      EXPECT_EQ(policy->frame(), ui::Rect(10, 18, width - 20, 34));
      EXPECT_EQ(policy->titleForSegmentAtIndex(0), "Manual");
      EXPECT_EQ(policy->titleForSegmentAtIndex(1), "Wi-Fi only");
      EXPECT_EQ(policy->titleForSegmentAtIndex(2), "Always");
      EXPECT_EQ(policy->selectedSegmentIndex(), 1);
      auto text = ui::testing::findView<ui::Label>(*header);
      ASSERT_TRUE(text);
      EXPECT_EQ(text->frame(), ui::Rect(5, 50, width - 10, 85));
      EXPECT_EQ(text->numberOfLines(), 3);
      EXPECT_EQ(text->font().size, 16);
      EXPECT_TRUE(ui::testing::isOnScreen(*policy));
    } else {
      EXPECT_FALSE(header);
      EXPECT_FALSE(screen->hubSyncPolicySegmentedControl());
    }

    if (c.hub) {
      auto cell = cellAt(0);
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->textLabel()->text(), "Notifications");
      EXPECT_EQ(cell->textLabel()->font().size, 17);
      EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
      EXPECT_EQ(footerText(0), "Manage push and email notification settings for this app.");
    }
    struct Row {
      int section;
      std::shared_ptr<ui::TableViewCell> cell;
      std::shared_ptr<ui::Label> label;
      const char* text;
      const char* footer;
      double footerHeight;
    };
    const auto& o = screen->outlets();
    const Row rows[] = {
        {screen->hubActivatedSection(), o.hubActivatedCell, o.hubActivatedCellLabel, "Orvane Hub",
         "Back up and sync your pins and lists, rate places and see other travellers' ratings.",
         60},
        {screen->locationAtStartSection(), o.locationAtStartCell, o.locationAtStartCellLabel,
         "Locate me at start", "Show where you are on the map as soon as the app starts.", 60},
        {screen->userTrackingSection(), o.usageTrackingCell, o.usageTrackingCellLabel,
         "Usage statistics",
         "Send anonymous statistics on how the app is used, so that we can make it better.", 90},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.text);
      // Compares the cell objects themselves: the table must hand out the very cell held in the
      // outlets, because the tests reach its switch through them.
      EXPECT_EQ(cellAt(row.section), row.cell);
      EXPECT_EQ(row.label->text(), row.text);
      EXPECT_EQ(footerText(row.section), row.footer);
      EXPECT_EQ(table->rectForFooterInSection(row.section).height, row.footerHeight);
      EXPECT_EQ(row.cell->backgroundColor(), ui::Color::white(1));
    }
    EXPECT_TRUE(o.hubActivated->isOn() == c.hub);

    // The distance units under the table.
    auto units = screen->distanceUnitsSegmentedControl();
    ASSERT_TRUE(units);
    EXPECT_EQ(units->titleForSegmentAtIndex(0), "m/km");
    EXPECT_EQ(units->titleForSegmentAtIndex(1), "ft/mi");
    EXPECT_EQ(units->frame(), ui::Rect(10, 0, width - 20, 34));
    EXPECT_EQ(table->tableFooterView()->frame().height, 140);
    EXPECT_TRUE(ui::testing::findViewWithText(*table->tableFooterView(), "Set distance units."));

    const bool tablet = c.idiom == ui::UserInterfaceIdiom::Pad;
    EXPECT_EQ(screen->supportedInterfaceOrientations(),
              tablet ? ui::kInterfaceOrientationMaskAll : ui::kInterfaceOrientationMaskPortrait);
    // cellAt() has scrolled the table, so it is moved back to the top for the picture. With a top
    // inset the top lies at a negative offset; an offset of 0 would leave the header partly under
    // the bar.
    table->setContentOffset({0, -table->contentInset().top});
    snapshot(c.snapshot);
  }
}

TEST_F(SettingsDetailTest, TheSelectedPolicySegmentFollowsTheStoredPolicy) {
  // The stored value is compared as a whole and not bit by bit: 17 is 16 + 1, yet it selects
  // neither "Wi-Fi only" nor "Always" but nothing, as 0 does. The static function and the shown
  // control must agree on each value.
  const std::pair<std::int64_t, int> cases[] = {{256, 0}, {16, 1}, {1, 2}, {0, -1}, {17, -1}};
  for (const auto& [method, segment] : cases) {
    EXPECT_EQ(Screen::segmentForSyncMethod(static_cast<std::int32_t>(method)), segment) << method;
    base::UserDefaults::standard().setInteger(Policy::kHubSyncMethodKey, method);
    auto screen = show();
    EXPECT_EQ(screen->hubSyncPolicySegmentedControl()->selectedSegmentIndex(), segment) << method;
  }
}

TEST_F(SettingsDetailTest, APolicyStoresItAndSetsTheLocationSwitch) {
  struct Case {
    int segment;
    std::int64_t method;
    bool location;
    const char* pageView;
  };
  // The order makes each case flip the location switch: it starts off, then goes on, off, on and
  // off. "Always" comes twice so that "Manual" too is seen turning a running location off.
  const Case cases[] = {
      {2, 1, true, "/settings/changesettings/syncpolicyalways"},
      {1, 16, false, "/settings/changesettings/syncpolicywifi"},
      {2, 1, true, "/settings/changesettings/syncpolicyalways"},
      {0, 256, false, "/settings/changesettings/syncpolicymanual"},
  };
  // Page views are sent only with this consent; without it pageViews() would be empty and back()
  // would have nothing to return.
  base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
  base::UserDefaults::standard().setBool(Screen::kLocationAtStartKey, false);
  base::UserDefaults::standard().setInteger(Policy::kHubSyncMethodKey, 256);
  auto screen = show();
  auto policy = screen->hubSyncPolicySegmentedControl();
  const auto& locationSwitch = screen->outlets().locationAtStart;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageView);
    ASSERT_TRUE(ui::testing::selectSegment(*policy, c.segment));
    ui::testing::pump();
    EXPECT_EQ(Policy::sharedInstance()->syncMethod(), c.method);
    EXPECT_EQ(locationSwitch->isOn(), c.location);
    EXPECT_EQ(base::UserDefaults::standard().boolForKey(Screen::kLocationAtStartKey), c.location);
    EXPECT_EQ(location_->updatingLocation(), c.location);
    EXPECT_EQ(pageViews().back(), c.pageView);
  }

  // No segment: the location switch is applied as it stands.
  ASSERT_TRUE(ui::testing::toggleSwitch(*locationSwitch));
  EXPECT_TRUE(location_->updatingLocation());
  // The setting is changed behind the switch's back, so that it disagrees with the control. Only a
  // handler that applies the switch again can make it true below, while the policy stays at the
  // 256 stored last.
  base::UserDefaults::standard().setBool(Screen::kLocationAtStartKey, false);
  policy->setSelectedSegmentIndex(ui::SegmentedControl::kNoSegment);
  // The handler is called directly, since no tap on a segment can lead to a state with none
  // selected.
  screen->syncPolicyValueChanged(policy.get());
  EXPECT_EQ(Policy::sharedInstance()->syncMethod(), 256);
  EXPECT_TRUE(locationSwitch->isOn());
  EXPECT_TRUE(base::UserDefaults::standard().boolForKey(Screen::kLocationAtStartKey));
  EXPECT_TRUE(location_->updatingLocation());

  ASSERT_TRUE(ui::testing::toggleSwitch(*locationSwitch));
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey(Screen::kLocationAtStartKey));
  EXPECT_FALSE(location_->updatingLocation());
}

TEST_F(SettingsDetailTest, TheNotificationsRowPushesTheNotificationSettings) {
  auto screen = show();
  // Section 0 is the notifications row only while the Hub is on. This test stores no Hub setting,
  // so it depends on the Hub being on from the start.
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
  ui::testing::pumpUntil([&] { return nav_->viewControllers().size() == 2; });
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVNotificationSettingsTableViewController>(
      nav_->topViewController()));
}

TEST_F(SettingsDetailTest, SwitchingTheHubOnSyncsOnTheWorkerBehindTheOverlay) {
  base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
  base::UserDefaults::standard().setInteger(Policy::kHubSyncMethodKey, 256);
  setHubEnabled(false);
  auto screen = show();
  // Held before the tap; otherwise the sync could be over before the state in between is looked
  // at.
  work_->hold("sync");
  tapHubSwitch();

  // Enabled and shown at once; the sync waits on the worker meanwhile.
  EXPECT_TRUE(hubEnabled());
  EXPECT_EQ(screen->tableView()->numberOfSections(), 4);
  ASSERT_TRUE(screen->hubSyncPolicySegmentedControl());
  EXPECT_EQ(screen->hubSyncPolicySegmentedControl()->selectedSegmentIndex(), 0);
  // The recorded name shows that the worker has entered the call and now waits in it, so the
  // checks that follow see the screen in the middle of its work.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return work_->calls().size() == 1; }));
  EXPECT_EQ(work_->calls(), std::vector<std::string>{"sync"});
  EXPECT_TRUE(screen->hubWorkRunning());
  EXPECT_FALSE(windowsTakeTouches()) << "the overlay holds the touches";
  snapshot("settings_detail_hub_syncing_phone.png");
  const auto before = pageViews();
  // The page view may only follow the finished sync. The list is tested for being empty first,
  // because back() on an empty vector is undefined.
  EXPECT_TRUE(before.empty() || before.back() != "/settings/changesettings/hubactivated");

  work_->release("sync");
  ASSERT_TRUE(workEnds());
  EXPECT_TRUE(windowsTakeTouches());
  EXPECT_EQ(pageViews().back(), "/settings/changesettings/hubactivated");
}

TEST_F(SettingsDetailTest, AScreenGoneWhileTheHubWorksLeavesTheWindowsTakingTouches) {
  setHubEnabled(false);
  show();
  work_->hold("sync");
  tapHubSwitch();
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return work_->calls().size() == 1; }));
  ASSERT_FALSE(windowsTakeTouches());
  // Only a weak pointer is kept, to prove that the screen really goes while the worker is still
  // inside "sync". If the running work owned the screen, this would not expire and the test would
  // prove nothing.
  std::weak_ptr<Screen> gone = screen_;
  // Two owners have to let go: the navigation stack, by getting another controller, and then the
  // fixture's screen_.
  nav_->setViewControllers({std::make_shared<ui::ViewController>()});
  screen_.reset();
  ui::testing::pump();
  ASSERT_TRUE(gone.expired());

  work_->release("sync");
  // Watches the window and not workEnds(), which would use the screen that no longer exists. The
  // touches must come back even though nobody is left to receive the result.
  EXPECT_TRUE(ui::testing::pumpUntil([&] { return windowsTakeTouches(); }));
}

// Switching the Hub off, by the answers to the two questions.
TEST_F(SettingsDetailTest, SwitchingTheHubOffAsksAndDeactivatesByTheAnswers) {
  constexpr const char* kSecondQuestion =
      "Orvane Hub is now deactivated! There is still a copy of your user profile and user data "
      "on the server, so that you could reactivate it later by switching Orvane Hub back on, and "
      "logging into your account. Do you want this copy of your data permanently deleted?";
  struct Case {
    const char* name;
    std::int32_t lastLogin;
    const char* first;
    const char* second;  // nullptr: no second question
    bool deactivated;
    std::vector<std::string> calls;
  };
  // The login kind decides whether the second question is asked at all: an account that never
  // logged in goes straight to removeDevice. A first "No" must leave no trace, so its list of
  // calls is empty and the switch is back on.
  const Case cases[] = {
      {"No", ORVHubAuthController::kLoginEmail, "No", nullptr, false, {}},
      {"never logged in", ORVHubAuthController::kLoginNone, "Yes", nullptr, true, {"removeDevice"}},
      {"keep the copy", ORVHubAuthController::kLoginEmail, "Yes", "No", true, {"removeDevice"}},
      {"delete the copy",
       ORVHubAuthController::kLoginFacebook,
       "Yes",
       "Yes",
       true,
       {"removeDevice", "deleteActiveUser"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have switched the Hub off, and the tap below has to start from on to
    // raise the question.
    setHubEnabled(true);
    // A new recorder for each case, so that calls() starts empty. It must be made before show(),
    // which hands it to the screen.
    work_ = std::make_shared<RecordingHubWork>();
    ASSERT_NO_FATAL_FAILURE(activeUserLastLogin(c.lastLogin));
    auto screen = show();
    tapHubSwitch();
    auto alert = ui::testing::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), Screen::kDeactivateAlertTag);
    EXPECT_EQ(alert->title(), "Deactivate Orvane Hub");
    // rfind with position 0 can match only at the beginning, so this checks how the message starts
    // and leaves the rest open.
    EXPECT_EQ(alert->message().rfind("Deactivating Orvane Hub will remove all hub features", 0),
              0u);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "No");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Yes");
    ASSERT_TRUE(pressAlert(c.first));
    if (c.second) {
      auto second = ui::testing::topAlert();
      ASSERT_TRUE(second);
      EXPECT_EQ(second->tag(), Screen::kDeleteCopyAlertTag);
      EXPECT_EQ(second->title(), kSecondQuestion);
      EXPECT_EQ(second->message(), "");
      ASSERT_TRUE(pressAlert(c.second));
    }
    ASSERT_TRUE(workEnds());
    // A dash means that no alert is left: a deletion that succeeds says nothing further.
    EXPECT_EQ(topAlertTitle(), "-");
    EXPECT_EQ(work_->calls(), c.calls);
    EXPECT_EQ(hubEnabled(), !c.deactivated);
    EXPECT_EQ(screen->outlets().hubActivated->isOn(), !c.deactivated);
    EXPECT_EQ(screen->tableView()->numberOfSections(), c.deactivated ? 3 : 4);
    EXPECT_EQ(static_cast<bool>(screen->tableView()->tableHeaderView()), !c.deactivated);
    EXPECT_TRUE(windowsTakeTouches());
  }
}

// Disable, unregister, sections, delete, failure alert; the own profile at
// the bottom of the stack goes.
TEST_F(SettingsDetailTest, DeactivationRunsInOrderAndAFailedDeletionSaysSo) {
  base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
  ASSERT_NO_FATAL_FAILURE(activeUserLastLogin(ORVHubAuthController::kLoginEmail));
  auto profile = std::make_shared<ORVOwnUserProfileTableViewController>();
  auto overview = std::make_shared<ui::ViewController>();
  overview->setTitle("Settings");
  // The stack is profile, overview, settings detail from bottom to top. The profile belongs to the
  // Hub and has to disappear with it, while the two others stay.
  auto screen = show(ui::UserInterfaceIdiom::Phone, {profile, overview});
  work_->deletionSucceeds = false;
  // Both calls are held, which gives two points to stop at: one before the sections change and one
  // between that change and the end of the deletion.
  work_->hold("removeDevice");
  work_->hold("deleteActiveUser");
  tapHubSwitch();
  ASSERT_TRUE(pressAlert("Yes"));
  ASSERT_TRUE(pressAlert("Yes"));

  // Disabled at once; the sections wait for the device's unregistration.
  EXPECT_FALSE(hubEnabled());
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return work_->calls().size() == 1; }));
  EXPECT_EQ(screen->tableView()->numberOfSections(), 4);
  EXPECT_FALSE(windowsTakeTouches());
  EXPECT_EQ(nav_->viewControllers().size(), 3u);

  work_->release("removeDevice");
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return work_->calls().size() == 2; }));
  // One more pass of the loop, so that what the screen queued around the start of the deletion is
  // on display before it is checked.
  ui::testing::pump();
  // The extra parentheses keep the commas inside the braces from being taken as further macro
  // arguments.
  EXPECT_EQ(work_->calls(), (std::vector<std::string>{"removeDevice", "deleteActiveUser"}));
  EXPECT_EQ(screen->tableView()->numberOfSections(), 3) << "the sections before the deletion";
  EXPECT_FALSE(screen->tableView()->tableHeaderView());
  EXPECT_EQ(nav_->viewControllers(),
            (std::vector<std::shared_ptr<ui::ViewController>>{overview, screen}));
  EXPECT_FALSE(windowsTakeTouches()) << "the deletion runs behind the overlay";
  EXPECT_EQ(topAlertTitle(), "-");
  EXPECT_EQ(pageViews().back(), "/settings/changesettings/hubdeactivated");

  work_->release("deleteActiveUser");
  ASSERT_TRUE(workEnds());
  // The alert is raised around the end of the work, so the loop gets another pass before it is
  // looked for.
  ui::testing::pump();
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_NE(alert->title().find("failed"), std::string::npos) << alert->title();
  // Comes from the SUPPORT_EMAIL entry written in SetUp, which shows that the text is built from
  // the app's info.
  EXPECT_NE(alert->title().find("help@orvane.example"), std::string::npos) << alert->title();
  EXPECT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
  EXPECT_TRUE(windowsTakeTouches());
  EXPECT_FALSE(hubEnabled()) << "the Hub stays off";
  snapshot("settings_detail_deletion_failed_phone.png");
  ASSERT_TRUE(pressAlert("Ok"));
  EXPECT_EQ(topAlertTitle(), "-");
}

// The Hub itself behind the screen: without a sync engine switching it on
// ends at once; without a stored push token nothing is unregistered; an
// account without a Hub id cannot be deleted, and the screen says so.
TEST_F(SettingsDetailTest, TheHubsOwnWorkWithoutAnAccountEndsInTheFailureAlert) {
  setHubEnabled(false);
  ASSERT_NO_FATAL_FAILURE(activeUserLastLogin(ORVHubAuthController::kLoginEmail, std::nullopt));
  // The last argument leaves the screen its own Hub work; work_ is never attached, and the final
  // check of this test confirms that it stayed empty.
  auto screen = show(ui::UserInterfaceIdiom::Phone, {}, false);
  tapHubSwitch();
  ASSERT_TRUE(workEnds());
  EXPECT_TRUE(hubEnabled());
  EXPECT_TRUE(windowsTakeTouches());

  tapHubSwitch();
  ASSERT_TRUE(pressAlert("Yes"));
  ASSERT_TRUE(pressAlert("Yes"));
  // Waits for the text itself and not for the end of the work, since the alert may come up a
  // moment later. If it never comes, the failure message names the alert that is there instead.
  ASSERT_TRUE(ui::testing::pumpUntil([&] {
    return topAlertTitle().rfind("Deleting your user data from the server failed.", 0) == 0;
  })) << topAlertTitle();
  EXPECT_FALSE(hubEnabled());
  EXPECT_EQ(screen->tableView()->numberOfSections(), 3);
  EXPECT_TRUE(windowsTakeTouches());
  EXPECT_TRUE(work_->calls().empty());
}

TEST_F(SettingsDetailTest, UsageTrackingOffStopsTheTrackerAndOnDoesNotStartIt) {
  base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
  auto screen = show();
  // The page view of the appearance started the tracker.
  ASSERT_FALSE(pageViews().empty());
  EXPECT_EQ(pageViews().back(), "/settings/changesettings");
  EXPECT_TRUE(ORVAnalytics::sharedInstance()->trackerStarted());
  const auto& usage = screen->outlets().usageTracking;
  ASSERT_TRUE(usage->isOn());

  // Scrolls the usage row into view, so that the switch can be tapped.
  ASSERT_TRUE(cellAt(screen->userTrackingSection()));
  ASSERT_TRUE(ui::testing::toggleSwitch(*usage));
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey(ORVAnalytics::kUsageTrackingKey));
  EXPECT_FALSE(ORVAnalytics::sharedInstance()->trackerStarted());
  // The web client is used from the tracker's queue, so the queue is drained before its opt-out
  // state and its calls are read.
  ORVAnalytics::sharedInstance()->waitForTrackerQueue();
  EXPECT_EQ(web_->optOut(), true);

  // Counted after the opt-out has gone through, so any further call must come from switching back
  // on. The setting turns true again, but the tracker stays stopped and the count stays the same.
  const auto callsBefore = web_->calls().size();
  ASSERT_TRUE(ui::testing::toggleSwitch(*usage));
  EXPECT_TRUE(base::UserDefaults::standard().boolForKey(ORVAnalytics::kUsageTrackingKey));
  ORVAnalytics::sharedInstance()->waitForTrackerQueue();
  EXPECT_FALSE(ORVAnalytics::sharedInstance()->trackerStarted());
  EXPECT_EQ(web_->calls().size(), callsBefore) << "turning it on sends nothing at once";
}

TEST_F(SettingsDetailTest, TheUnitsAreStoredBeforeTheNoticeAndKeptOnReturning) {
  base::UserDefaults::standard().setBool(Screen::kShowMilesKey, false);
  std::vector<bool> seen;
  // The observer reads the stored setting from inside the notice. Were the notice posted before
  // the store, it would still read false, the value set at the start, and the list would hold
  // false in place of true.
  auto observer = base::NotificationCenter::defaultCenter().addObserver(
      Screen::kDistanceUnitsChanged, nullptr, [&](const base::Notification&) {
        seen.push_back(base::UserDefaults::standard().boolForKey(Screen::kShowMilesKey));
      });
  auto screen = show();
  auto units = unitsControl();
  ASSERT_EQ(units->selectedSegmentIndex(), 0);
  ASSERT_TRUE(ui::testing::selectSegment(*units, 1));
  EXPECT_EQ(seen, std::vector<bool>{true}) << "observers read the new unit at once";

  // Leaving and coming back: the control is made again from the setting.
  auto other = std::make_shared<ui::ViewController>();
  nav_->pushViewControllerAnimated(other, false);
  ui::testing::pump();
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  // The old control is still owned by `units`, so its address cannot have been used again and
  // different pointers really mean a new control.
  ASSERT_NE(unitsControl(), units);
  EXPECT_EQ(unitsControl()->selectedSegmentIndex(), 1);

  ASSERT_TRUE(ui::testing::selectSegment(*unitsControl(), 0));
  // Exactly two entries, one for each selection: making the control again on return must not post
  // a notice of its own.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(base::UserDefaults::standard().boolForKey(Screen::kShowMilesKey));
}

}  // namespace

namespace {

// orvane-screen settings-detail, phone and tablet, with the Hub on and off:
// it prints the rows and writes the pictures under build/test-output/menu.
class SettingsDetailToolTest : public hubtest::HubTest {
 protected:
  // The program runs as a separate process, so the replacements used by the other fixture would
  // not reach it. Resources, app info and a storage directory on disk are all it is given.
  void SetUp() override {
    HubTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
    writeInfo("com.orvane.citymaps", "");
  }
};

TEST_F(SettingsDetailToolTest, PrintsTheRowsByHubStateAndWritesThePictures) {
  struct Case {
    const char* hub;
    const char* idiom;
  };
  const Case cases[] = {{"on", "phone"}, {"off", "phone"}, {"on", "tablet"}, {"off", "tablet"}};
  for (const Case& c : cases) {
    // The name serves as trace and file name alike, for example settings_detail_tool_hub_on_phone,
    // so a failure points at its picture.
    const std::string name = std::string("settings_detail_tool_hub_") + c.hub + "_" + c.idiom;
    SCOPED_TRACE(name);
    const std::string out = orvtest::outputDirectory("menu") + "/" + name + ".png";
    const auto run =
        orvtest::runProgram("orvane-screen",
                            {"settings-detail", "--resources", resourcesDirectory(), "--storage",
                             storageDirectory(), "--idiom", c.idiom, "--hub", c.hub, "-o", out},
                            temp_.file("screen.txt"), orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const bool on = std::string(c.hub) == "on";
    EXPECT_NE(run.output.find(on ? "  Orvane Hub: on\n" : "  Orvane Hub: off\n"), std::string::npos)
        << run.output;
    // Compares "found" with the Hub state, so one line checks both directions: the policy line
    // must be there with the Hub on and must be absent with it off.
    EXPECT_EQ(run.output.find("sync policy: Manual Wi-Fi only [Always]\n") != std::string::npos, on)
        << run.output;
    EXPECT_EQ(run.output.find("  Notifications >\n") != std::string::npos, on) << run.output;
    EXPECT_NE(run.output.find("distance units: [m/km] ft/mi\n"), std::string::npos) << run.output;
    // A missing file makes file_size throw, so this also checks that the picture was written.
    EXPECT_TRUE(std::filesystem::file_size(out) > 0);
  }
  // An unknown value must be refused with a message and not silently read as on or off.
  const auto wrong =
      orvtest::runProgram("orvane-screen",
                          {"settings-detail", "--resources", resourcesDirectory(), "--storage",
                           storageDirectory(), "--hub", "maybe", "-o", temp_.file("wrong.png")},
                          temp_.file("wrong.txt"), orvtest::Captured::OutputAndErrors);
  EXPECT_NE(wrong.exitStatus, 0);
  EXPECT_NE(wrong.output.find("--hub takes on or off"), std::string::npos) << wrong.output;
}

}  // namespace
