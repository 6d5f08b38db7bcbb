// The phone screens' menu button (where it appears, its badge, the drawer it
// toggles, its rebuild on the main queue after a logout, a login or a
// notification change from any thread), the phone's and the tablet's looks
// of bars and controls with the toolbar's see-through colour by system
// version and device, and the navigation stack that goes back to a chosen
// screen in one step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "menu/navigation/ORVDrawerNavigationItem.h"
#include "menu/navigation/ORVFlipModeNavigationController.h"
#include "menu/navigation/ORVNotificationBadgeView.h"
#include "menu/navigation/ORVUserInterfaceStyleController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Action.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ShellUiTestSupport.h"

namespace {

using A = ui::Appearance;
using Menu = ORVDrawerNavigationItem;

// A phone's menu button has one observer for each of these names, so a loop over the array reaches
// the three observers that configureMenuNavigationItem answers.
constexpr const char* kMenuNotifications[] = {"hubULogOut", "userDidLogin", "notifChange"};

// Gives each test the package images, an icon badge number of 0 and the device facts as they were
// found. The facts, the badge number and the appearance belong to the whole process, so a test
// that changes them relies on TearDown or on an explicit reset before the next case.
class NavigationTest : public shelluitest::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    linkPackageImages();
    // Kept before a test can call setDevice: these are both the base of each faked device and what
    // TearDown puts back.
    facts_ = device::facts();
    ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
  }
  void TearDown() override {
    // The window goes first, so that its screens are released while the device and the shell they
    // were built under still stand.
    window_.reset();
    device::setFacts(facts_);
    ORVDeviceInformationSingleton::resetForTesting();
    ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
    ShellUiTest::TearDown();
  }

  // The device as the style controller and the device information see it.
  void setDevice(const std::string& systemVersion, const std::string& machine) {
    // Starts from the facts kept in SetUp and not from the current ones, so that consecutive calls
    // in a loop do not build on each other.
    device::DeviceFacts facts = facts_;
    facts.systemVersion = systemVersion;
    facts.machine = machine;
    device::setFacts(facts);
    // The reset follows setFacts, so that no instance made for the device before can answer for
    // the new one.
    ORVDeviceInformationSingleton::resetForTesting();
  }

  // The menu button of the screen's navigation item, or null.
  static std::shared_ptr<ui::Button> menuButton(ui::ViewController& screen) {
    const auto& items = screen.navigationItem()->leftBarButtonItems();
    if (items.empty()) return nullptr;
    // A custom view that is no button gives null as well, so callers assert the result before they
    // use it.
    return std::dynamic_pointer_cast<ui::Button>(items.front()->customView());
  }
  static std::shared_ptr<ORVNotificationBadgeView> badgeOf(ui::Button& button) {
    // Null when the button carries no badge, which is how the tests recognise a badge number of
    // zero or less.
    return ui::testing::findView<ORVNotificationBadgeView>(button);
  }

  device::DeviceFacts facts_;
  std::shared_ptr<ui::Window> window_;
};

// --- Menu button
// ----------------------------------------------------------------------------------

TEST_F(NavigationTest, TheMenuButtonAppearsOnPhonesOnlyAndATabletObservesNothing) {
  struct Case {
    ui::UserInterfaceIdiom idiom;
    bool button;
  };
  // Only the tablet idiom goes without the button: an unspecified idiom counts as a phone.
  const Case cases[] = {
      {ui::UserInterfaceIdiom::Phone, true},
      {ui::UserInterfaceIdiom::Unspecified, true},
      {ui::UserInterfaceIdiom::Pad, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.idiom));
    ui::Application::sharedApplication().setUserInterfaceIdiom(c.idiom);
    auto screen = std::make_shared<ui::ViewController>();
    const auto own = ui::BarButtonItem::withTitle("Own", ui::BarButtonItemStyle::Plain, {});
    // An item of the screen's own shows the difference: on a phone the button and its spacer take
    // its place, on a tablet it has to stay.
    screen->navigationItem()->setLeftBarButtonItems({own});
    auto observers = Menu::configureMenuNavigationItem(screen);
    EXPECT_EQ(observers.size(), c.button ? 3u : 0u);
    const auto items = screen->navigationItem()->leftBarButtonItems();
    if (!c.button) {
      EXPECT_EQ(items, (std::vector<std::shared_ptr<ui::BarButtonItem>>{own}));
      for (const char* name : kMenuNotifications) {
        base::NotificationCenter::defaultCenter().post(name);
      }
      // A rebuild would run on the main queue, so without this pump the check below would pass
      // even if one had been queued.
      ui::testing::pump();
      EXPECT_EQ(screen->navigationItem()->leftBarButtonItems(),
                (std::vector<std::shared_ptr<ui::BarButtonItem>>{own}));
      continue;
    }
    ASSERT_EQ(items.size(), 2u);
    const auto button = std::dynamic_pointer_cast<ui::Button>(items[0]->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), (ui::Rect{0, 0, 30, 30}));
    const ui::Image burger = ui::imageNamed("drawer_burger_icon");
    ASSERT_FALSE(burger.isNull());
    EXPECT_TRUE(button->imageForState(ui::kControlStateNormal).samePixels(burger));
    // The second item is a spacer and no button: 15 points of fixed width beside the 30 point
    // button.
    EXPECT_TRUE(items[1]->isFixedSpace());
    EXPECT_EQ(items[1]->width(), 15);
  }
}

TEST_F(NavigationTest, TheBadgeShowsAPositiveIconBadgeNumberInRedOnWhite) {
  struct Case {
    std::int64_t badge;
    const char* text;  // nullptr: no badge
  };
  // Zero and a negative number both mean no badge; 3 and 42 check that the text is the plain
  // number with one digit and with two.
  const Case cases[] = {{0, nullptr}, {-1, nullptr}, {3, "3"}, {42, "42"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.badge);
    ui::Application::sharedApplication().setApplicationIconBadgeNumber(c.badge);
    auto screen = std::make_shared<ui::ViewController>();
    // Each case takes a new screen and sets the number before the button is made, so the badge
    // comes from this building and not from a later rebuild.
    Menu::addBurgerBarButtonItemLoadingNotifications(screen);
    const auto button = menuButton(*screen);
    ASSERT_TRUE(button);
    const auto badge = badgeOf(*button);
    if (!c.text) {
      EXPECT_FALSE(badge);
      continue;
    }
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->notificationCountLabel()->text(), c.text);
    EXPECT_EQ(badge->notificationCountLabel()->textColor(), ui::Color::rgb255(247, 70, 61));
    EXPECT_TRUE(badge->badgeBackgroundImageView()->image().samePixels(
        ui::imageNamed("Notification_badge_white")));
    // The caps of 10 points at the left and right ends are not stretched, so the round ends keep
    // their shape when a longer number widens the image.
    EXPECT_EQ(badge->badgeBackgroundImageView()->imageCapInsets(), (ui::EdgeInsets{0, 10, 0, 10}));
    // In a button of 30 by 30 points this centre lies near the top right corner, so part of the
    // badge reaches above the button's edge.
    EXPECT_EQ(badge->center(), (ui::Point{26, 1}));
  }
}

TEST_F(NavigationTest, ATapTogglesTheDrawerThatHoldsTheScreen) {
  auto screen = std::make_shared<ui::ViewController>();
  // The screen sits in a navigation controller inside the drawer, and the menu code is handed the
  // screen alone: the tap has to find the drawer from there.
  auto drawer = std::make_shared<ui::DrawerController>(
      std::make_shared<ui::NavigationController>(screen), std::make_shared<ui::ViewController>());
  window_ = showInWindow(drawer);
  auto observers = Menu::configureMenuNavigationItem(screen);
  auto button = menuButton(*screen);
  ASSERT_TRUE(button);
  ASSERT_TRUE(ui::testing::tap(*button));
  EXPECT_EQ(drawer->openSide(), ui::DrawerSide::Left);
  // Closed without animation, so that the second half starts from a closed drawer.
  drawer->closeDrawerAnimatedCompletion(false);
  ui::testing::pump();

  // The button after a rebuild toggles as well, closing an open side too.
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(2);
  base::NotificationCenter::defaultCenter().post("notifChange");
  ui::testing::pump();
  // Fetched again because the rebuild puts new items in place; the pointer from above still names
  // the replaced button.
  button = menuButton(*screen);
  ASSERT_TRUE(button);
  ASSERT_TRUE(ui::testing::tap(*button));
  EXPECT_EQ(drawer->openSide(), ui::DrawerSide::Left);
  // With the drawer open, the screen beside it is covered: a tap where the
  // button is closes the drawer.
  const ui::Rect bounds = button->bounds();
  // A null target view converts to window coordinates, the ones in which tapAtPoint takes its
  // point.
  const ui::Point centre = button->convertPointToView(
      {bounds.x + bounds.width / 2, bounds.y + bounds.height / 2}, nullptr);
  // Taps whatever lies on top at this point, unlike tap(*button), which names the view it wants.
  ASSERT_TRUE(ui::testing::tapAtPoint(*window_, centre));
  ui::testing::pump();
  EXPECT_EQ(drawer->openSide(), ui::DrawerSide::None);
}

TEST_F(NavigationTest, EachNotificationRebuildsTheButtonOnTheMainQueueFromAnyThread) {
  auto screen = std::make_shared<ui::ViewController>();
  auto observers = Menu::configureMenuNavigationItem(screen);
  // Counts up with each of the six rounds, so the expected text runs from 1 to 6 and a button left
  // from an earlier round cannot pass.
  std::int64_t badge = 0;
  for (const char* name : kMenuNotifications) {
    for (const bool otherThread : {false, true}) {
      SCOPED_TRACE(std::string(name) + (otherThread ? " from a worker" : " on the main thread"));
      // A copy, which also keeps the old items alive: a new item cannot come to lie at an old
      // one's address, so the pointer comparison below is sound.
      const auto before = screen->navigationItem()->leftBarButtonItems();
      ui::Application::sharedApplication().setApplicationIconBadgeNumber(++badge);
      if (otherThread) {
        std::thread poster([name] { base::NotificationCenter::defaultCenter().post(name); });
        // Joined before the check, so the post has returned by then, and what is still to be done
        // waits for the pump on the main thread.
        poster.join();
      } else {
        base::NotificationCenter::defaultCenter().post(name);
      }
      // The lists hold pointers, so equality means the very same items and not merely items that
      // look alike.
      EXPECT_EQ(screen->navigationItem()->leftBarButtonItems(), before)
          << "rebuilt on the main queue, not inside the post";
      ui::testing::pump();
      const auto after = screen->navigationItem()->leftBarButtonItems();
      ASSERT_EQ(after.size(), 2u);
      EXPECT_NE(after[0], before[0]) << "a fresh button";
      const auto shown = badgeOf(*menuButton(*screen));
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->notificationCountLabel()->text(), std::to_string(badge));
    }
  }

  // Without its observers (the screen went) nothing is rebuilt.
  observers.clear();
  const auto kept = screen->navigationItem()->leftBarButtonItems();
  for (const char* name : kMenuNotifications) base::NotificationCenter::defaultCenter().post(name);
  ui::testing::pump();
  EXPECT_EQ(screen->navigationItem()->leftBarButtonItems(), kept);

  // A rebuild queued for a screen that is gone by then does nothing.
  observers = Menu::configureMenuNavigationItem(screen);
  std::weak_ptr<ui::ViewController> weak = screen;
  base::NotificationCenter::defaultCenter().post("userDidLogin");
  // The rebuild is already queued here, so dropping the observers does not take it back; it has to
  // notice by itself that the screen is gone.
  observers.clear();
  screen.reset();
  // Proves that neither the observers nor the queued rebuild held the screen strongly. The pump
  // after it then runs the rebuild without a screen, and getting through it is the check.
  EXPECT_TRUE(weak.expired());
  ui::testing::pump();
}

// --- Appearance
// -----------------------------------------------------------------------------------

TEST_F(NavigationTest, ThePhoneToolbarIsSeeThroughFrom703OnNewerDevices) {
  struct Case {
    const char* version;
    const char* machine;
    double alpha;
  };
  // The versions are compared number by number: as text, 7.0.10 would sort before 7.0.3 and 10.0
  // before 7.0.3, and both would come out opaque. The last two cases show that an older device
  // stays opaque whatever its version.
  const Case cases[] = {
      {"6.1.6", "iPhone6,1", 1},     {"7.0.2", "iPhone6,1", 1},  {"7.0.3", "iPhone6,1", 0.65},
      {"7.0.10", "iPhone6,1", 0.65}, {"7.1", "iPhone6,1", 0.65}, {"10.0", "iPhone6,1", 0.65},
      {"7.1", "iPhone3,1", 1},       {"8.0", "iPod4,1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " on " + c.machine);
    setDevice(c.version, c.machine);
    const ui::Color expected = ui::Color::rgb255(248, 248, 248).withAlpha(c.alpha);
    EXPECT_EQ(ORVUserInterfaceStyleController::toolBarColor(), expected);
    // The appearance outlives a case, so it is emptied first; otherwise a colour from the round
    // before could stand in for one that setAppStyle failed to set.
    A::resetForTesting();
    ORVUserInterfaceStyleController::setAppStyle();
    // The outer optional tells whether a tint was set at all, the inner one whether it is a colour
    // or the system's own.
    EXPECT_EQ(A::forKind(A::Kind::Toolbar).barTintColor,
              std::optional<std::optional<ui::Color>>(expected));
  }
}

TEST_F(NavigationTest, PhoneAndTabletGetTheirOwnLooksAndTheLightStatusBar) {
  const ui::Color red = ui::Color::rgb255(247, 70, 61);
  const ui::Color blue = ui::Color::rgb255(0, 122, 255);
  const ui::Color fieldTint = ui::Color::rgb255(66, 107, 242);
  using Bar = std::optional<std::optional<ui::Color>>;

  // Phone.
  setDevice("8.0", "iPhone7,2");
  // Set to the other style first, so that the light one read below can only come from setAppStyle.
  ui::Application::sharedApplication().setStatusBarStyle(ui::StatusBarStyle::Default);
  ORVUserInterfaceStyleController::setAppStyle();
  EXPECT_EQ(ui::Application::sharedApplication().statusBarStyle(),
            ui::StatusBarStyle::LightContent);
  {
    const auto nav = A::forKind(A::Kind::NavigationBar);
    EXPECT_EQ(nav.barStyle, ui::BarStyle::Default);
    // The buttons' texts on the red bar in the titles' dark ink.
    EXPECT_EQ(nav.tintColor, ORVBarColors::inkOnRedBar());
    EXPECT_EQ(nav.barTintColor, Bar(red));
    EXPECT_EQ(nav.titleTextColor, ORVBarColors::inkOnRedBar());
    const auto toolbar = A::forKind(A::Kind::Toolbar);
    EXPECT_EQ(toolbar.barStyle, ui::BarStyle::Default);
    EXPECT_EQ(toolbar.tintColor, blue);
    EXPECT_EQ(A::forKind(A::Kind::SegmentedControl).tintColor, blue);
    // Entries with a container hold the look of a kind inside that container and are read apart
    // from the general one. Here a search bar inside a navigation bar takes on that bar's red and
    // ink.
    const auto search = A::forKind(A::Kind::SearchBar, A::Container::NavigationBar);
    EXPECT_EQ(search.barTintColor, Bar(red));
    EXPECT_EQ(search.tintColor, ORVBarColors::inkOnRedBar());
    EXPECT_EQ(A::forKind(A::Kind::TextField, A::Container::SearchBar).tintColor, fieldTint);
    // The phone sets no inset; the tablet part below expects one of 15 points.
    EXPECT_FALSE(A::forKind(A::Kind::TableView).separatorInset);
  }

  // Tablet: toolbars inside presentations from version 8, inside popovers
  // before.
  struct Case {
    const char* version;
    A::Container presented;
    A::Container other;
  };
  // Each version names the container that gets the light look and the one that must stay unset, so
  // styling both at once would fail as well.
  const Case cases[] = {{"8.0", A::Container::Presentation, A::Container::Popover},
                        {"7.1", A::Container::Popover, A::Container::Presentation}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Drops the looks of the round before, at first those of the phone. Without it the red
    // navigation bar would still be stored, and the check for an unset tint below would fail.
    A::resetForTesting();
    useTablet();
    setDevice(c.version, "iPad3,1");
    ui::Application::sharedApplication().setStatusBarStyle(ui::StatusBarStyle::Default);
    ORVUserInterfaceStyleController::setAppStyle();
    EXPECT_EQ(ui::Application::sharedApplication().statusBarStyle(),
              ui::StatusBarStyle::LightContent);
    const auto nav = A::forKind(A::Kind::NavigationBar);
    EXPECT_EQ(nav.barStyle, ui::BarStyle::Default);
    // Here the outer optional is empty: nothing was set for the bar's colour.
    EXPECT_FALSE(nav.barTintColor) << "the kit's own navigation bars";
    EXPECT_EQ(nav.titleTextColor, ui::Color::black());
    const auto toolbar = A::forKind(A::Kind::Toolbar);
    EXPECT_EQ(toolbar.barTintColor, Bar(red));
    EXPECT_EQ(toolbar.tintColor, ui::Color::white(1));
    // The light navigation bars, a popover's and others: a blue darker than
    // the kit's.
    EXPECT_EQ(nav.tintColor, ORVBarColors::inkOnLightBar());
    EXPECT_EQ(A::forKind(A::Kind::NavigationBar, A::Container::Popover).tintColor,
              ORVBarColors::inkOnLightBar());
    const auto presented = A::forKind(A::Kind::Toolbar, c.presented);
    EXPECT_EQ(presented.barStyle, ui::BarStyle::Default);
    // Set, but to no colour, unlike the navigation bar's tint above, which is not set at all. The
    // entry thus says expressly that presented toolbars do not take the red of the general toolbar
    // look.
    EXPECT_EQ(presented.barTintColor, Bar(std::optional<ui::Color>())) << "the system's";
    EXPECT_EQ(presented.tintColor, ORVBarColors::inkOnLightBar());
    EXPECT_FALSE(A::forKind(A::Kind::Toolbar, c.other).tintColor);
    EXPECT_EQ(A::forKind(A::Kind::TextField, A::Container::SearchBar).tintColor, fieldTint);
    EXPECT_EQ(A::forKind(A::Kind::TableView).separatorInset, (ui::EdgeInsets{0, 15, 0, 0}));
  }
}

// The WCAG contrast ratio of two opaque colours.
double contrast(const ui::Color& a, const ui::Color& b) {
  // Relative luminance, from 0 for black to 1 for white, out of components between 0 and 1. Alpha
  // is not looked at, hence opaque colours only.
  const auto luminance = [](const ui::Color& c) {
    const auto linear = [](double v) {
      // Undoes the sRGB curve: a straight line for very dark values, a power above them.
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  };
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
  // give 1; black and white give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(NavigationTest, AScreenTitleOnThePhonesRedBarReadsAtWcagAA) {
  setDevice("8.0", "iPhone7,2");
  ORVUserInterfaceStyleController::setAppStyle();
  auto screen = std::make_shared<ui::ViewController>();
  screen->setTitle("Settings");
  auto navigation = std::make_shared<ui::NavigationController>(screen);
  window_ = ui::testing::showInWindow(navigation);
  ui::testing::pump();
  const auto bar = navigation->navigationBar();
  // Found by its text in the real bar, so the colour measured below is that of the title as shown
  // and not of a stored setting.
  const auto title =
      std::dynamic_pointer_cast<ui::Label>(ui::testing::findViewWithText(*bar, "Settings"));
  ASSERT_TRUE(title);
  ASSERT_TRUE(ui::testing::isOnScreen(*title));
  const auto barColour = A::resolve(A::Kind::NavigationBar, *bar).barTintColor;
  // Both levels must hold a value before the double dereference below.
  ASSERT_TRUE(barColour && *barColour);
  EXPECT_EQ(**barColour, ORVBarColors::barRed());
  // 4.5 is the AA limit for text of normal size. The red has a luminance of about 0.245, so white
  // on it would reach only 1.05 / 0.295, about 3.6; the ink has to be dark, with a luminance of at
  // most about 0.015.
  EXPECT_GE(contrast(title->textColor(), **barColour), 4.5);
  // So do the bar's buttons: the back button of a screen pushed on it and a
  // button with a text.
  auto next = std::make_shared<ui::ViewController>();
  next->setTitle("Notifications");
  next->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(
      "Done", ui::BarButtonItemStyle::Done, ui::makeAction("done:", [](ui::Object*) {})));
  navigation->pushViewControllerAnimated(next, false);
  ui::testing::pump();
  const auto back = bar->backButtonView();
  ASSERT_TRUE(back && ui::testing::isOnScreen(*back));
  // The bar's buttons are measured by their tint, where the title was measured by its label's text
  // colour.
  EXPECT_GE(contrast(back->tintColor(), **barColour), 4.5);
  const auto done = bar->viewForItem(*next->navigationItem()->rightBarButtonItem());
  ASSERT_TRUE(done && ui::testing::isOnScreen(*done));
  EXPECT_GE(contrast(done->tintColor(), **barColour), 4.5);
}

// --- Flip-mode navigation
// -------------------------------------------------------------------------

class FlipModeRootScreen : public ui::ViewController, public ORVStatePersisting {
 public:
  // Counts the calls, so that the test can tell one request from several.
  void persistState() override { ++persisted; }
  int persisted = 0;
};

TEST_F(NavigationTest, APopBackGoesToTheChosenScreenAnswersNilThenPopsOneLevel) {
  auto root = std::make_shared<FlipModeRootScreen>();
  auto nav = std::make_shared<ORVFlipModeNavigationController>(root);
  window_ = showInWindow(nav);
  auto list = std::make_shared<ui::ViewController>();
  nav->pushViewControllerAnimated(list, false);

  // The common back button goes to the screen being covered.
  const auto back = ui::BarButtonItem::withTitle("Map", ui::BarButtonItemStyle::Plain, {});
  nav->setGenericBackButton(back);
  // Naming the target alone moves nothing: the pushes below still go on top, and the next pop uses
  // it.
  nav->setPopBackViewController(root);
  auto detail = std::make_shared<ui::ViewController>();
  nav->pushViewControllerAnimated(detail, false);
  // The button is put on the screen being covered, because a navigation bar takes its back button
  // from the item below the top one.
  EXPECT_EQ(list->navigationItem()->backBarButtonItem(), back);
  auto more = std::make_shared<ui::ViewController>();
  nav->pushViewControllerAnimated(more, false);
  EXPECT_EQ(detail->navigationItem()->backBarButtonItem(), back);
  // Root, list, detail and more: the pop below has to remove three screens at once.
  ASSERT_EQ(nav->viewControllers().size(), 4u);

  nav->setHidesBottomBarWhenPushed(true);
  // Null although screens were removed, so a caller cannot take the answer as a sign that nothing
  // was popped. Ordinary pops further down answer the removed screen.
  EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ui::ViewController>>{root}));
  // The target serves one pop. It is cleared together with the common back button and the hidden
  // bottom bar, so the next pop goes one level again.
  EXPECT_FALSE(nav->popBackViewController());
  EXPECT_FALSE(nav->genericBackButton());
  EXPECT_FALSE(nav->hidesBottomBarWhenPushed());

  // Afterwards one level at a time; a push no longer changes back items.
  auto second = std::make_shared<ui::ViewController>();
  auto third = std::make_shared<ui::ViewController>();
  nav->pushViewControllerAnimated(second, false);
  nav->pushViewControllerAnimated(third, false);
  EXPECT_FALSE(second->navigationItem()->backBarButtonItem());
  EXPECT_EQ(nav->popViewControllerAnimated(false), third);
  EXPECT_EQ(nav->viewControllers(),
            (std::vector<std::shared_ptr<ui::ViewController>>{root, second}));

  // The back button takes the same way.
  nav->pushViewControllerAnimated(std::make_shared<ui::ViewController>(), false);
  // Also works when it is named after the pushes. The tap then has to take the same way as a call
  // of the pop method, though nothing here calls that method.
  nav->setPopBackViewController(root);
  ASSERT_TRUE(ui::testing::tapBackButton(*nav));
  ui::testing::pump();
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ui::ViewController>>{root}));
  EXPECT_FALSE(nav->popBackViewController());
  // Null here because the root cannot be popped: the same answer as after a jump, with another
  // meaning.
  EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr) << "only the root is left";

  // The root keeps its state when asked; a root that cannot is left alone.
  nav->persistState();
  // Exactly one, after all the pops above: going back does not make the root keep its state, only
  // the request does.
  EXPECT_EQ(root->persisted, 1);
  // One controller has a root without ORVStatePersisting, the other has no root at all. Both calls
  // must simply return.
  ORVFlipModeNavigationController plain(std::make_shared<ui::ViewController>());
  plain.persistState();
  ORVFlipModeNavigationController empty;
  empty.persistState();
}

}  // namespace
