// The screen base classes: screen-appearance tracking, the navigation
// controllers and their toolbar overlays, and the fade segue.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShellUiTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVFadeStoryboardSegue.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "shell/ui/ORVUICollectionViewController.h"
#include "shell/ui/ORVUINavigationController.h"
#include "shell/ui/ORVUITableViewController.h"
#include "shell/ui/ORVUIViewController.h"

namespace shelluitest {
namespace {

using Names = std::vector<std::string>;
namespace t = ui::testing;

// A plain screen with an optional tracking name that notes the animated
// flag of its last viewWillAppear.
class NamedScreen : public ORVUIViewController {
 public:
  explicit NamedScreen(std::optional<std::string> name) : name_(std::move(name)) {}
  // The tracking takes the screen's name from here; with no value the screen is left out of the
  // events.
  std::optional<std::string> orv_nameForScreenTracking() const override { return name_; }
  void viewWillAppear(bool animated) override {
    ORVUIViewController::viewWillAppear(animated);
    lastAppearAnimated = animated;
  }
  // Empty until the first appearance, so comparing it with false also fails for a screen that
  // never appeared.
  std::optional<bool> lastAppearAnimated;

 private:
  std::optional<std::string> name_;
};

// A subclass that overrides the did-callbacks and calls the base, as screens do.
class OverridingScreen : public NamedScreen {
 public:
  OverridingScreen() : NamedScreen("Overriding") {}
  // Counts first and then passes the call on, so the base class still does its part and the test
  // can compare the counts with the events.
  void viewDidAppear(bool animated) override {
    ++appeared;
    NamedScreen::viewDidAppear(animated);
  }
  void viewDidDisappear(bool animated) override {
    ++disappeared;
    NamedScreen::viewDidDisappear(animated);
  }
  int appeared = 0;
  int disappeared = 0;
};

// Gives a name to a screen on the table base class, which has to report its appearances just as
// the plain one does.
class NamedTable : public ORVUITableViewController {
 public:
  std::optional<std::string> orv_nameForScreenTracking() const override { return "Top places"; }
};

// The same for the collection base class.
class NamedCollection : public ORVUICollectionViewController {
 public:
  std::optional<std::string> orv_nameForScreenTracking() const override { return "Photos"; }
};

using ScreenTrackingTest = ShellUiTest;

// takeNames empties the record each time, so each expectation covers only the events since the one
// before, and a doubled or late event shows up at the step that caused it.
TEST_F(ScreenTrackingTest, NamedScreenSendsOneEventPerAppearanceAndDisappearance) {
  auto places = std::make_shared<NamedScreen>("Places");
  auto nav = std::make_shared<ORVUINavigationController>(places);
  auto window = showInWindow(nav);
  EXPECT_EQ(screenEvents_->takeNames(), Names{"open_screen: Places"});

  // An unnamed screen pushed on top sends nothing of its own.
  nav->pushViewControllerAnimated(std::make_shared<NamedScreen>(std::nullopt), true);
  EXPECT_EQ(screenEvents_->takeNames(), Names{"close_screen: Places"});
  // Uncovering a screen counts as a new appearance, so the same name is opened again.
  nav->popViewControllerAnimated(true);
  EXPECT_EQ(screenEvents_->takeNames(), Names{"open_screen: Places"});

  // A presented screen covers the list and returns to it.
  auto form = std::make_shared<NamedScreen>("Form");
  // The order matters here: the covered screen closes before the presented one opens, and the way
  // back mirrors it.
  places->presentViewControllerAnimatedCompletion(form, true);
  EXPECT_EQ(screenEvents_->takeNames(), (Names{"close_screen: Places", "open_screen: Form"}));
  form->dismissViewControllerAnimatedCompletion(true);
  EXPECT_EQ(screenEvents_->takeNames(), (Names{"close_screen: Form", "open_screen: Places"}));

  // Losing the window is a disappearance too, although the screen is still on its stack.
  window->setRootViewController(nullptr);
  EXPECT_EQ(screenEvents_->takeNames(), Names{"close_screen: Places"});
}

TEST_F(ScreenTrackingTest, UnnamedScreenSendsNothing) {
  auto screen = std::make_shared<NamedScreen>(std::nullopt);
  auto nav = std::make_shared<ORVUINavigationController>(screen);
  auto window = showInWindow(nav);
  nav->pushViewControllerAnimated(std::make_shared<NamedScreen>(std::nullopt), false);
  nav->popViewControllerAnimated(false);
  window->setRootViewController(nullptr);
  // Nothing was taken out along the way, so this covers the showing, the push, the pop and the
  // removal at once.
  EXPECT_TRUE(screenEvents_->names.empty());
}

// The events of the whole walk are left to pile up, so that one comparison checks their order
// across three kinds of screen.
TEST_F(ScreenTrackingTest, TableCollectionAndOverridingScreensAreTracked) {
  auto table = std::make_shared<NamedTable>();
  auto nav = std::make_shared<ORVUINavigationController>(table);
  auto window = showInWindow(nav);
  auto overriding = std::make_shared<OverridingScreen>();
  nav->pushViewControllerAnimated(overriding, false);
  nav->pushViewControllerAnimated(std::make_shared<NamedCollection>(), false);
  // Goes from the collection straight back to the table. The overriding screen in between is
  // removed without being seen, so it adds no event and its two counts stay at 1.
  nav->popToRootViewControllerAnimated(false);

  EXPECT_EQ(screenEvents_->takeNames(),
            (Names{"open_screen: Top places", "close_screen: Top places", "open_screen: Overriding",
                   "close_screen: Overriding", "open_screen: Photos", "close_screen: Photos",
                   "open_screen: Top places"}));
  EXPECT_EQ(overriding->appeared, 1);
  EXPECT_EQ(overriding->disappeared, 1);
}

using NavigationControllerTest = ShellUiTest;

TEST_F(NavigationControllerTest, BarsAreOpaqueAndTheStackDoesNotRotate) {
  auto nav = std::make_shared<ORVUINavigationController>(std::make_shared<NamedScreen>("Map"));
  // Reading the bar does not load the controller's view, so the opaque setting is not there yet;
  // it comes with the showing below.
  EXPECT_TRUE(nav->navigationBar()->isTranslucent()) << "the platform's bars before loading";
  auto window = showInWindow(nav);
  EXPECT_FALSE(nav->navigationBar()->isTranslucent());
  EXPECT_FALSE(nav->toolbar()->isTranslucent());
  EXPECT_FALSE(nav->shouldAutorotate());
  // The request itself reports the refusal, and the status bar's orientation confirms that nothing
  // turned.
  EXPECT_FALSE(ui::Application::sharedApplication().rotateToInterfaceOrientation(
      ui::InterfaceOrientation::LandscapeLeft));
  EXPECT_EQ(ui::Application::sharedApplication().statusBarOrientation(),
            ui::InterfaceOrientation::Portrait);
}

// Keeps its own pointers to the overlays, so that a test can still ask a dropped one for its
// superview.
class SpecialToolbarTest : public ShellUiTest {
 protected:
  // A stack of two screens whose top is the map screen or a list, with the
  // three overlays laid over the toolbar.
  void build(bool mapOnTop) {
    map = std::make_shared<FakeMapScreen>();
    auto list = std::make_shared<NamedScreen>("List");
    // The two screens have different pointer types, so both branches are cast to the common base
    // to let the conditional expression have one type.
    nav = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(
        mapOnTop ? std::static_pointer_cast<ui::ViewController>(list)
                 : std::static_pointer_cast<ui::ViewController>(map));
    window = showInWindow(nav);
    // The second screen goes on before any overlay is set, so the overlays start out on a finished
    // stack of two.
    nav->pushViewControllerAnimated(mapOnTop ? std::static_pointer_cast<ui::ViewController>(map)
                                             : std::static_pointer_cast<ui::ViewController>(list),
                                    false);
    // The three overlays lie side by side, each 40 wide: 0 to 40, 40 to 80 and 80 to 120.
    nearby = std::make_shared<ui::View>(ui::Rect(0, 0, 40, 44));
    location = std::make_shared<ui::View>(ui::Rect(40, 0, 40, 44));
    userAction = std::make_shared<ui::View>(ui::Rect(80, 0, 40, 44));
    // The test puts the overlays into the toolbar itself and then hands them to the controller.
    // Being a subview and being in a slot are thus two separate facts, and a drop has to undo
    // both.
    for (const auto& overlay : {nearby, location, userAction}) nav->toolbar()->addSubview(overlay);
    nav->setToolbarNearbyOverlayView(nearby);
    nav->setToolbarLocationOverlayView(location);
    nav->setToolbarUserActionOverlay(userAction);
  }

  std::shared_ptr<FakeMapScreen> map;
  std::shared_ptr<ORVNavigationControllerWithSpecialToolbar> nav;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::View> nearby, location, userAction;
};

// Runs each of the three ways to pop from each of the two top screens, six rounds in all. What
// decides is the screen on top when the pop starts, not the one it ends on.
TEST_F(SpecialToolbarTest, PopStartingOnTheMapScreenDropsTheNearbyAndLocationOverlays) {
  const std::vector<std::string> pops = {"pop", "popTo", "popToRoot"};
  for (const auto& pop : pops) {
    for (const bool mapOnTop : {true, false}) {
      SCOPED_TRACE(pop + (mapOnTop ? " from the map screen" : " from another screen"));
      // A pop changes both the stack and the slots, so each round needs a new stack.
      build(mapOnTop);
      const auto bottom = nav->viewControllers().front();
      // The plain pop returns one controller and the other two return a list; both are turned into
      // a count. With two screens on the stack each way removes exactly one.
      std::size_t popped = 0;
      if (pop == "pop") {
        popped = nav->popViewControllerAnimated(false) ? 1 : 0;
      } else if (pop == "popTo") {
        popped = nav->popToViewControllerAnimated(bottom.get(), false).size();
      } else {
        popped = nav->popToRootViewControllerAnimated(false).size();
      }
      EXPECT_EQ(popped, 1u) << "the pop itself still happens";
      EXPECT_EQ(nav->topViewController(), bottom);
      if (mapOnTop) {
        EXPECT_EQ(nav->toolbarNearbyOverlayView(), nullptr);
        EXPECT_EQ(nav->toolbarLocationOverlayView(), nullptr);
        EXPECT_EQ(nearby->superview(), nullptr);
        EXPECT_EQ(location->superview(), nullptr);
      } else {
        // The map screen is the bottom one here, so popping back to it must leave the slots and
        // the toolbar's subviews as they were.
        EXPECT_EQ(nav->toolbarNearbyOverlayView(), nearby);
        EXPECT_EQ(nav->toolbarLocationOverlayView(), location);
        EXPECT_EQ(nearby->superview(), nav->toolbar().get());
        EXPECT_EQ(location->superview(), nav->toolbar().get());
      }
      EXPECT_EQ(nav->toolbarUserActionOverlay(), userAction) << "never dropped by a pop";
      EXPECT_EQ(userAction->superview(), nav->toolbar().get());
      window->setRootViewController(nullptr);
    }
  }
}

TEST_F(SpecialToolbarTest, OverlaysHideAndShowAndEmptySlotsAreHarmless) {
  build(true);
  nav->hideToolbarOverlay(true);
  EXPECT_TRUE(nearby->isHidden());
  EXPECT_TRUE(userAction->isHidden());
  EXPECT_FALSE(location->isHidden()) << "the location overlay has its own switch";
  // This switch says show where the other says hide, so false is the value that hides the location
  // overlay.
  nav->showToolbarLocationBlueOverlay(false);
  EXPECT_TRUE(location->isHidden());
  nav->hideToolbarOverlay(false);
  EXPECT_FALSE(nearby->isHidden());
  EXPECT_FALSE(userAction->isHidden());

  // No overlay was ever set and the controller is in no window, so each call below meets only
  // empty slots.
  auto empty = std::make_shared<ORVNavigationControllerWithSpecialToolbar>(
      std::make_shared<FakeMapScreen>());
  empty->hideToolbarOverlay(true);
  empty->showToolbarLocationBlueOverlay(false);
  // Called directly while the map screen is on top, the case in which a pop would drop the
  // overlays.
  empty->handlePop();
  EXPECT_EQ(empty->toolbarNearbyOverlayView(), nullptr);
}

using FadeSegueTest = ShellUiTest;

TEST_F(FadeSegueTest, CrossFadesAndPushesWithoutThePushAnimation) {
  auto source = std::make_shared<NamedScreen>("Source");
  auto destination = std::make_shared<NamedScreen>("Destination");
  auto nav = std::make_shared<ORVUINavigationController>(source);
  auto window = showInWindow(nav);

  ORVFadeStoryboardSegue segue("showDetail", source, destination);
  // The checks follow at once, without pumping, so they see the fade while it is still on the
  // layer.
  segue.perform();

  EXPECT_EQ(nav->topViewController(), destination);
  // The cross-fade takes the place of the push animation; with both, the new screen would slide
  // and fade at the same time.
  EXPECT_EQ(destination->lastAppearAnimated, false);
  // The fade is on the navigation controller's own view, so it covers the change of the whole
  // stack rather than one screen's view. The lookup gives null when there is no such animation,
  // hence the assertion before it is read.
  const ui::LayerAnimation* fade = nav->view()->layer().animationForKey("transition");
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->kind, ui::LayerAnimation::Kind::Transition);
  EXPECT_EQ(fade->transitionType, "fade");
  EXPECT_DOUBLE_EQ(fade->duration, 0.3);

  // Without a navigation controller the segue does nothing.
  auto alone = std::make_shared<NamedScreen>("Alone");
  ORVFadeStoryboardSegue stray("stray", alone, std::make_shared<NamedScreen>("Other"));
  // The source is on no stack, so there is nothing to push onto and the call has to return without
  // failing.
  stray.perform();
  EXPECT_EQ(alone->navigationController(), nullptr);
}

}  // namespace
}  // namespace shelluitest
