// The map screen's base around the map: the tablet toolbar and its
// notification button, the phone's navigation bar, the location mode on the
// location button, location errors, the switch-off of the location service
// and the rotation rules, on phone and tablet.
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "MapScreenTestSupport.h"
#include "mapview/screen/ORVLocationButton.h"
#include "mapview/screen/ORVViewControllerWithSearchBar.h"
#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "menu/navigation/ORVNotificationBadgeView.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace mapscreentest {
namespace {

using Items = std::vector<std::shared_ptr<ui::BarButtonItem>>;

// The map screen as far as these tests need it: it records the hooks.
class TestMapScreen : public ORVViewControllerWithSearchBar {
 public:
  // Holds the recorded hooks in call order. Each override pushes the selector string of its
  // action, not its C++ name, so an entry can be compared directly with an item's
  // actionSelector().
  std::vector<std::string> hooks;
  void tappedLocationButton(ui::Object*) override { hooks.push_back("tappedLocationButton:"); }
  void bookmarkButtonClicked(ui::Object*) override {
    hooks.push_back("searchBarBookmarkButtonClicked:");
  }
  void tappedBrowseButton(ui::Object*) override { hooks.push_back("tappedBrowseButton:"); }
  void tappedRecommendedButton(ui::Object*) override {
    hooks.push_back("tappedRecommendedButton:");
  }
  void tappedUserButton(ui::Object*) override { hooks.push_back("tappedUserButton:"); }
  void tappedNotificationsButton(ui::Object*) override {
    hooks.push_back("tappedNotificationsButton:");
  }
  void tappedMetroButton(ui::Object*) override { hooks.push_back("tappedMetroButton:"); }
  void toggleBetweenMainAndConfigView(ui::Object*) override {
    hooks.push_back("toggleBetweenMainAndConfigView:");
  }
};

// How an item of the toolbar reads in a test: its action, "fixed W",
// "flexible", "search bar", "location button" or "first".
std::string describe(const ORVViewControllerWithSearchBar& screen, const ui::BarButtonItem& item) {
  // The two special items are recognised by address, before anything about their content is asked.
  // Otherwise they would fall through to the branches below and be read by their custom view or
  // action.
  if (&item == screen.searchbarBarButtonItem().get()) return "search bar";
  if (&item == screen.locationButton().get()) return "location button";
  if (item.isFlexibleSpace()) return "flexible";
  // The cast drops a fraction, so a width of 8.0 reads "fixed 8" and the expected lists can hold
  // whole numbers.
  if (item.isFixedSpace()) return "fixed " + std::to_string(static_cast<int>(item.width()));
  // A custom view with another tag, or none, is not named here. Such an item falls through and
  // reads as its action selector, which can be empty.
  if (auto custom = item.customView()) {
    if (custom->tag() == ORVViewControllerWithSearchBar::kNotificationButtonTag) {
      return "notifications (new)";
    }
  }
  return item.actionSelector();
}

// Gives one string per item, from left to right, so an index in the result is also the index in
// toolbar()->items(). It needs a screen with a toolbar: on a phone toolbar() is null and this
// would dereference it.
std::vector<std::string> describeToolbar(const ORVViewControllerWithSearchBar& screen) {
  std::vector<std::string> out;
  for (const auto& item : screen.toolbar()->items()) out.push_back(describe(screen, *item));
  return out;
}

device::LocationError denied() {
  device::LocationError error;
  error.code = device::kLocationErrorDenied;
  return error;
}

device::Location porto() {
  device::Location location;
  location.coordinate = {41.1456, -8.6107};
  location.horizontalAccuracy = 10;
  return location;
}

// Owns the screen, its navigation stack and its window for one test. A test first sets the device,
// the bundle and the defaults, then calls show(), which builds a new screen from them. It may call
// show() again to replace the screen with one for another setting.
class ScreenTest : public MapScreenTest {
 protected:
  void SetUp() override {
    MapScreenTest::SetUp();
    // User defaults and the badge number belong to shared objects and outlast a test, so they are
    // reset here. The keys are removed rather than set to false: with no stored Hub value the
    // toolbar has its notification button, which the badge test below relies on.
    base::UserDefaults::standard().removeObjectForKey("hubSyncEnabled");
    base::UserDefaults::standard().removeObjectForKey(
        ORVViewControllerWithSearchBar::kSearchLocationAtStartKey);
    ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
  }
  // Lets go of the window first, then the stack, then the screen, all before the base fixture
  // tears down. Resetting an empty pointer does nothing, so this also works when show() was not
  // called.
  void TearDown() override {
    window_.reset();
    nav_.reset();
    screen_.reset();
    MapScreenTest::TearDown();
  }
  // The screen shown: on a phone at the root of the special navigation
  // stack, on a tablet as the window's root. The bars take the program's
  // red as its appearance gives them.
  void show() {
    // The device kind decides which branch runs, so useTablet() has to come before show(). On a
    // phone nav_ is set and owns the screen's place in the window; on a tablet nav_ is left as it
    // was.
    screen_ = ORVViewControllerWithSearchBar::create<TestMapScreen>();
    const ui::Color red = ui::Color::rgb255(247, 70, 61);
    if (ui::isPad()) {
      window_ = showInWindow(screen_);
      screen_->toolbar()->setBarTintColor(red);
    } else {
      nav_ = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(screen_);
      // Called for its effect, the result is dropped: the view is asked for before the search bar
      // of the navigation bar is used two lines below.
      screen_->view();
      nav_->navigationBar()->setBarTintColor(red);
      screen_->navigationBarSearchBar()->setBarTintColor(red);
      window_ = showInWindow(nav_);
    }
    // Runs the work already queued on the main loop, so a test starts from a settled screen.
    ui::testing::pump();
  }

  std::shared_ptr<TestMapScreen> screen_;
  std::shared_ptr<ORVNavigationControllerWithSpecialToolbar> nav_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(ScreenTest, TheTabletToolbarHoldsItsButtonsInOrderWithTheHubOnOrOff) {
  // The nine items that every case begins with. A case adds its own tail, so the Hub on gives 9 +
  // 6 = 15 items, the Hub off 9 + 5 = 14 and the edition with a transport card 9 + 7 = 16.
  const std::vector<std::string> common = {"fixed 8",
                                           "search bar",
                                           "searchBarBookmarkButtonClicked:",
                                           "fixed 2",
                                           "tappedBrowseButton:",
                                           "fixed 2",
                                           "tappedRecommendedButton:",
                                           "fixed 15",
                                           "fixed 15"};
  struct Case {
    const char* name;
    const char* bundle;
    bool hub;
    std::vector<std::string> tail;
  };
  // The metro button stands between the two flexible spaces. Where there is none, the spaces stay
  // and follow each other directly, which is why "flexible" appears twice in a row in the other
  // tails.
  const Case cases[] = {
      {"hub on",
       "com.orvane.citymaps",
       true,
       {"tappedNotificationsButton:", "tappedUserButton:", "flexible", "flexible",
        "location button", "fixed 2"}},
      {"hub off",
       "com.orvane.citymaps",
       false,
       {"toggleBetweenMainAndConfigView:", "flexible", "flexible", "location button", "fixed 2"}},
      {"guide edition with a transport card",
       "com.orvane.viennamap",
       true,
       {"tappedNotificationsButton:", "tappedUserButton:", "flexible",
        "tappedMetroButton:", "flexible", "location button", "fixed 2"}},
      {"guide edition without a transport card",
       "com.orvane.romemap",
       true,
       {"tappedNotificationsButton:", "tappedUserButton:", "flexible", "flexible",
        "location button", "fixed 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bundle, the device and the Hub setting are in place before show() builds the screen.
    // There is no TearDown between the cases: show() replaces the screen and the window of the
    // case before.
    configure(c.bundle);
    useTablet();
    base::UserDefaults::standard().setBool("hubSyncEnabled", c.hub);
    show();
    std::vector<std::string> expected = common;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(describeToolbar(*screen_), expected);
    EXPECT_FALSE(screen_->toolbar()->isTranslucent());
    for (const auto& item : screen_->toolbar()->items()) {
      if (!item->systemItem()) {
        EXPECT_EQ(item->style(), ui::BarButtonItemStyle::Plain);
      }
    }
    // Every button reaches its hook on the screen.
    screen_->hooks.clear();
    for (const auto& item : screen_->toolbar()->items()) {
      // The selector doubles as the expected record: a tap must push exactly this string. Items
      // without an action, such as the spaces, are skipped.
      const std::string action = item->actionSelector();
      if (action.empty()) continue;
      EXPECT_TRUE(ui::testing::tapBarItem(*item)) << action;
      // Stops the test before back() is called on an empty vector, which would be undefined
      // behaviour.
      ASSERT_FALSE(screen_->hooks.empty()) << action;
      EXPECT_EQ(screen_->hooks.back(), action);
    }
    // The location button is tapped through the button inside its item, since it is not covered by
    // reading the item's action in the loop above.
    EXPECT_TRUE(ui::testing::tap(*screen_->locationButton()->button()));
    EXPECT_EQ(screen_->hooks.back(), "tappedLocationButton:");
  }
}

TEST_F(ScreenTest, TheTabletNotificationButtonFollowsTheBadgeInItsOwnSlot) {
  useTablet();
  show();
  // The description of the toolbar without unread notifications is the reference for the rest of
  // the test. The slot is looked up once and its index reused, which works as long as the number
  // and order of the items stay the same.
  const auto before = describeToolbar(*screen_);
  const auto slot = std::find(before.begin(), before.end(), "tappedNotificationsButton:");
  ASSERT_NE(slot, before.end());
  const auto index = static_cast<std::size_t>(slot - before.begin());
  const auto plain = screen_->toolbar()->items()[index];
  EXPECT_TRUE(showsImage(plain->image(), "info_bubble_off"));
  EXPECT_EQ(plain->imageInsets(), (ui::EdgeInsets{2, 0, -2, 0}));

  ui::Application::sharedApplication().setApplicationIconBadgeNumber(3);
  // The screen refreshes on this notification, but not inside post(): the list is compared once
  // before pump() and must be unchanged, then again after it.
  base::NotificationCenter::defaultCenter().post("notifChange");
  EXPECT_EQ(describeToolbar(*screen_), before) << "refreshed on the next pass only";
  ui::testing::pump();
  auto after = describeToolbar(*screen_);
  EXPECT_EQ(after[index], "notifications (new)");
  // Puts the plain item's name back into the one slot that may differ. If the whole list then
  // equals the old one, no item was added, removed or moved.
  after[index] = "tappedNotificationsButton:";
  EXPECT_EQ(after, before) << "nothing else moves";
  // The new item shows a real button instead of an image, so the tap further down goes to that
  // button. It must still reach the same hook as the plain item.
  const auto custom =
      std::dynamic_pointer_cast<ui::Button>(screen_->toolbar()->items()[index]->customView());
  ASSERT_TRUE(custom);
  snapshot(*window_, "tablet_toolbar.png");
  EXPECT_EQ(custom->frame().size(), (ui::Size{30, 30}));
  EXPECT_TRUE(custom->showsTouchWhenHighlighted());
  EXPECT_TRUE(showsImage(custom->imageForState(ui::kControlStateNormal), "info_bubble_on"));
  screen_->hooks.clear();
  EXPECT_TRUE(ui::testing::tap(*custom));
  EXPECT_EQ(screen_->hooks, std::vector<std::string>{"tappedNotificationsButton:"});

  // Read: the plain item comes back in the same slot.
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
  // Calls the update directly instead of posting the notification. The result is again read after
  // a pass of the main loop.
  screen_->updateNotificationBarButton();
  ui::testing::pump();
  EXPECT_EQ(describeToolbar(*screen_), before);

  // With the Hub off there is no notification item and nothing is replaced.
  base::UserDefaults::standard().setBool("hubSyncEnabled", false);
  // Changing the default does not by itself rebuild the items, so the toolbar is set up again
  // here. The badge number of 2 that follows would ask for the "new" button, but there is no slot
  // to put it in, and the list must stay as it is.
  screen_->setupToolbarTablet();
  const auto hubOff = describeToolbar(*screen_);
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(2);
  screen_->updateNotificationBarButton();
  ui::testing::pump();
  EXPECT_EQ(describeToolbar(*screen_), hubOff);
  snapshot(*window_, "tablet_toolbar_hub_off.png");
}

TEST_F(ScreenTest, ThePhoneShowsItsSearchBarAsTitleTheMenuAndBookmarksButtons) {
  show();
  const auto bar = screen_->navigationBarSearchBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(screen_->navigationItem()->titleView(), bar);
  EXPECT_EQ(bar->frame().height, 44);
  EXPECT_EQ(bar->placeholder(), "Search");
  EXPECT_FALSE(bar->showsBookmarkButton());
  EXPECT_EQ(bar->layer().borderWidth(), 1);
  // There are two search bars: the one in the navigation bar checked above, and the search
  // controller's own, which has its own frame.
  EXPECT_EQ(screen_->mySearchController()->searchBar()->frame(), ui::Rect(0, 20, 320, 44));
  EXPECT_EQ(screen_->locationButton()->navControllerDelegate(), nav_);
  EXPECT_EQ(screen_->locationButton()->buttonState(), ORVLocationButton::kStateNormal);
  EXPECT_FALSE(screen_->toolbar()) << "no tablet toolbar";

  // The count is set before the items are built, because the badge is made with them. The 4 is
  // then looked for as text inside the menu button.
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(4);
  screen_->addIPhoneNavigationBarButtonItems();
  const auto left = screen_->navigationItem()->leftBarButtonItems();
  // Checked with an assertion because the lines below index both items.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[1]->isFixedSpace());
  EXPECT_EQ(left[1]->width(), 15);
  const auto menu = std::dynamic_pointer_cast<ui::Button>(left[0]->customView());
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->frame().size(), (ui::Size{30, 30}));
  EXPECT_TRUE(showsImage(menu->imageForState(ui::kControlStateNormal), "drawer_burger_icon"));
  EXPECT_TRUE(ui::testing::findViewWithText(*menu, "4")) << "the badge with the count";
  const auto right = screen_->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(right);
  EXPECT_EQ(right->actionSelector(), "searchBarBookmarkButtonClicked:");

  // "notifChange" rebuilds the badge on the next pass.
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
  base::NotificationCenter::defaultCenter().post("notifChange");
  ui::testing::pump();
  // The button is fetched again from the navigation item. The pointer taken earlier may belong to
  // the button that was replaced, and would still show the old badge.
  const auto rebuilt = std::dynamic_pointer_cast<ui::Button>(
      screen_->navigationItem()->leftBarButtonItems()[0]->customView());
  ASSERT_TRUE(rebuilt);
  EXPECT_FALSE(ui::testing::findViewWithText(*rebuilt, "4"));
  snapshot(*window_, "phone_map_screen_base.png");
}

// The menu button's badge hangs over the button's top right corner: the
// search bar beside it keeps clear of it, also when the map screen comes
// back from a screen pushed above it with the bar at its full width, and the
// badge lies whole inside the window.
TEST_F(ScreenTest, TheMenuButtonsBadgeIsNotCoveredByTheSearchBar) {
  // The badge is given a count before show() and before the items are built, so there is a badge
  // view to measure.
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(1);
  show();
  screen_->addIPhoneNavigationBarButtonItems();
  ui::testing::pump();
  // Looks the views up anew at each call, because the items may have been rebuilt in between. If a
  // view is missing it records a failure and returns two empty rectangles, so the caller goes on
  // without touching a null pointer.
  const auto badgeAndBar = [&] {
    const auto menu = std::dynamic_pointer_cast<ui::Button>(
        screen_->navigationItem()->leftBarButtonItems().at(0)->customView());
    const auto badge = menu ? ui::testing::findView<ORVNotificationBadgeView>(*menu) : nullptr;
    const auto bar = screen_->navigationBarSearchBar();
    EXPECT_TRUE(badge && bar);
    if (!badge || !bar) return std::pair<ui::Rect, ui::Rect>{};
    // A null target converts to window coordinates. The badge and the bar sit in different
    // parents, so their own frames could not be compared.
    return std::pair{badge->convertRectToView(badge->bounds(), nullptr),
                     bar->convertRectToView(bar->bounds(), nullptr)};
  };
  const auto [badge, bar] = badgeAndBar();
  EXPECT_FALSE(badge.intersects(bar)) << "the search bar covers the badge";
  EXPECT_GE(badge.y, 0);
  EXPECT_GE(badge.x, 0);

  // A place screen pushed and popped, the bar at its full width meanwhile.
  auto other = std::make_shared<ui::ViewController>();
  nav_->pushViewControllerAnimated(other, false);
  ui::testing::pump();
  // Widens the bar while the screen is covered, which would lay it over the badge. Coming back has
  // to narrow it again for the check below to hold.
  screen_->navigationBarSearchBar()->setFrame({0, 0, 320, 44});
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  const auto [badgeBack, barBack] = badgeAndBar();
  EXPECT_FALSE(badgeBack.intersects(barBack)) << "the search bar covers the badge";
  snapshot(*window_, "phone_map_screen_badge.png");
  // The number is kept by the shared application, not by the screen, so it would otherwise outlive
  // this test.
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
}

TEST_F(ScreenTest, TheLocationModeShowsOnTheButton) {
  show();
  const auto button = screen_->locationButton();
  // One button goes through the whole list, so each step also tests the change from the state
  // before. Modes 3 and 0 both give the normal state; mode 1 stands between them so that the last
  // step is a real change.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {1, ORVLocationButton::kStateFixedLocation}, {2, ORVLocationButton::kStateFixedDirection},
      {3, ORVLocationButton::kStateNormal},        {1, ORVLocationButton::kStateFixedLocation},
      {0, ORVLocationButton::kStateNormal},
  };
  for (const auto& [mode, state] : cases) {
    screen_->setLocationMode(mode);
    screen_->updateLocationButtonAppeareanceAnimated(true);
    EXPECT_EQ(button->buttonState(), state) << "mode " << mode;
  }
}

TEST_F(ScreenTest, ALocationErrorAlertsOnlyWhileTheUserWaitsForAPosition) {
  for (const bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    if (pad) useTablet();
    show();
    const auto button = screen_->locationButton();
    // The shared location service must be running, since the provider's errors and positions come
    // to the screen through it.
    ORVCLLocation::sharedInstance()->startUpdatingLocation();

    // Without the spinner: the mode returns to 0, no alert.
    screen_->setLocationMode(2);
    screen_->updateLocationButtonAppeareanceAnimated(false);
    location_->deliverError(denied());
    ui::testing::pump();
    EXPECT_EQ(screen_->locationMode(), 0u);
    EXPECT_EQ(button->buttonState(), ORVLocationButton::kStateNormal);
    EXPECT_TRUE(ui::testing::visibleAlerts().empty());

    // Waiting for a position: the spinner goes and the error shows.
    screen_->setLocationMode(1);
    // The spinner is what marks the user as waiting. The same error is delivered as above, so the
    // alert depends on the spinner and not on the error.
    button->showActivityIndicator();
    location_->deliverError(denied());
    ui::testing::pump();
    EXPECT_FALSE(button->showingActivityIndicator());
    EXPECT_EQ(screen_->locationMode(), 0u);
    EXPECT_EQ(button->buttonState(), ORVLocationButton::kStateNormal);
    const auto alert = ui::testing::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), ORVViewControllerWithSearchBar::kLocationErrorAlertTag);
    EXPECT_EQ(alert->title(), ORVCLLocation::errorMessageForError(denied()));
    EXPECT_FALSE(alert->title().empty());
    // The whole text is in the title and the message stays empty.
    EXPECT_EQ(alert->message(), "");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Ok");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), "Help");
    // The delegate is held weakly and has to be locked to be read. The cast matters: the delegate
    // is a base of the screen, and its address may differ from that of the screen object itself.
    EXPECT_EQ(alert->delegate().lock().get(), static_cast<ui::AlertViewDelegate*>(screen_.get()));
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));

    // A position ends the wait.
    button->showActivityIndicator();
    location_->deliverLocation(porto());
    ui::testing::pump();
    EXPECT_FALSE(button->showingActivityIndicator());
    // Ends and restarts the fixture by hand, so the tablet pass begins without the phone's screen
    // and alerts. The closing SetUp() also leaves a complete fixture for the TearDown() that the
    // test framework runs.
    TearDown();
    SetUp();
  }
}

TEST_F(ScreenTest, TheLocationServiceStops150SecondsAfterTheLastTapUnlessSomethingNeedsIt) {
  base::VirtualClock clock;
  // Installed before show(), so the delays of the screen are measured on the virtual clock and no
  // real time is waited. The clock is declared first and so outlives the override.
  base::ScopedClockOverride useClock(clock);
  show();
  // Moving the clock does not run anything; the work that has come due runs in pump().
  const auto wait = [&](double seconds) {
    clock.advance(seconds);
    ui::testing::pump();
  };
  // An assertion that fails in here leaves the lambda, not the test.
  const auto start = [&] {
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
    ASSERT_TRUE(location_->updatingLocation());
  };

  // Two taps 100 s apart: one switch-off, 150 s after the second.
  start();
  screen_->setLocationMode(3);
  // At 0 s this plans a switch-off for 150 s. The second call at 100 s moves it to 250 s: after
  // waiting 149 s the clock is at 249 s and the service still runs, and 1 s later it stops.
  screen_->checkIfTurnOffLocate();
  wait(100);
  screen_->checkIfTurnOffLocate();
  wait(149);
  EXPECT_TRUE(location_->updatingLocation()) << "the first switch-off was dropped";
  wait(1);
  EXPECT_FALSE(location_->updatingLocation());

  // A tap that ends in mode 1 or 2 leaves none, and drops a pending one.
  for (const std::uint64_t mode : {1u, 2u}) {
    // The part before ended with the service off, so it is started again. Mode 0 plans a
    // switch-off and the next call, in mode 1 or 2, has to drop it: 200 s is well past the 150 s.
    start();
    screen_->setLocationMode(0);
    screen_->checkIfTurnOffLocate();
    screen_->setLocationMode(mode);
    screen_->checkIfTurnOffLocate();
    wait(200);
    EXPECT_TRUE(location_->updatingLocation()) << "mode " << mode;
  }
  // The mode changing back before the time is up keeps the service on.
  screen_->setLocationMode(0);
  screen_->checkIfTurnOffLocate();
  // Here checkIfTurnOffLocate() is not called again, so the planned switch-off is still pending.
  // When it comes due it must look at the mode of that moment, not at the one it was planned in.
  screen_->setLocationMode(1);
  wait(200);
  EXPECT_TRUE(location_->updatingLocation());

  // The user keeps the service on.
  base::UserDefaults::standard().setBool(ORVViewControllerWithSearchBar::kSearchLocationAtStartKey,
                                         true);
  screen_->setLocationMode(0);
  screen_->checkIfTurnOffLocate();
  // With the setting on, neither a planned switch-off nor this direct call may stop the service,
  // although the mode is 0.
  screen_->turnOffLocation();
  wait(200);
  EXPECT_TRUE(location_->updatingLocation());
}

TEST_F(ScreenTest, ADownloadErrorAlertShowsOnTheMainLoopFromAnyThread) {
  show();
  std::thread worker([&] {
    screen_->createDownloadErrorAlertWithMessage(
        "Your location is not within the bounds of this map.");
  });
  // The main loop is not run while waiting here, so the call on the worker must return without
  // waiting for it, or join() would hang. After the join there is still no alert; it appears with
  // the pump.
  worker.join();
  EXPECT_TRUE(ui::testing::visibleAlerts().empty());
  ui::testing::pump();
  const auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Your location is not within the bounds of this map.");
  EXPECT_EQ(alert->message(), "");
  ASSERT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
  // With no delegate, pressing "Ok" is reported to nobody.
  EXPECT_FALSE(alert->delegate().lock());
}

TEST_F(ScreenTest, APhoneTurnsOnlyToPortraitATabletToEveryOrientation) {
  using O = ui::InterfaceOrientation;
  // The phone comes first because the tablet setting stays in force once it is made. The expected
  // value is true for all four orientations on a tablet and for Portrait alone on a phone.
  for (const bool pad : {false, true}) {
    if (pad) useTablet();
    show();
    for (const O o : {O::Portrait, O::PortraitUpsideDown, O::LandscapeLeft, O::LandscapeRight}) {
      EXPECT_EQ(screen_->shouldAutorotateToInterfaceOrientation(o), pad || o == O::Portrait)
          << (pad ? "tablet " : "phone ") << static_cast<int>(o);
    }
  }
}

TEST_F(ScreenTest, ATabletSearchWithoutTextGetsASpaceAndBackAfterARotation) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  useTablet();
  show();
  const auto bar = screen_->mySearchController()->searchBar();
  std::vector<std::string> texts;
  // Inactive: nothing.
  screen_->willRotateToInterfaceOrientationDuration(ui::InterfaceOrientation::LandscapeLeft, 0.3);
  // One second is longer than the 0.8 s that the delay would take, so an empty text here means
  // that nothing was changed.
  clock.advance(1);
  ui::testing::pump();
  EXPECT_EQ(bar->text(), "");

  screen_->mySearchController()->setActive(true);
  screen_->willRotateToInterfaceOrientationDuration(ui::InterfaceOrientation::LandscapeLeft, 0.3);
  // The delay is the rotation's 0.3 s plus 0.5 s, so 0.8 s. At 0.79 s nothing may have happened
  // yet; the 0.01 s further down completes it.
  clock.advance(0.79);
  ui::testing::pump();
  EXPECT_EQ(bar->text(), "") << "not before d + 0.5 s";
  // The text was empty already, so clearing it would not show. The "x" makes the change visible:
  // it has to be gone at the end.
  bar->setText("x");
  clock.advance(0.01);
  ui::testing::pump();
  EXPECT_EQ(bar->text(), "") << "a space, then the empty text";
}

}  // namespace
}  // namespace mapscreentest
