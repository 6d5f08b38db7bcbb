// The discovery storyboards: the phone's and the tablet's navigation stacks
// with the Top Places screen first, the segue to the discovery container
// (refused without a tour), the tablet's navigation controller made by
// identifier, and the tablet's hand-over to the map screen.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/TopPlacesFixture.h"
#include "ratings/discovery/ORVDiscoveryModeContainerViewController.h"
#include "ratings/discovery/ORVDiscoveryStoryboards.h"

namespace topplacestest {
namespace {

using Container = ORVDiscoveryModeContainerViewController;

// Takes its screens from the storyboards instead of building them in code, so the tests cover the
// wiring between navigation controller, Top Places and container.
class DiscoveryStoryboardTest : public TopPlacesTest {
 protected:
  // The storyboard's initial stack for the idiom, its first screen given the
  // inputs, shown in a window.
  std::shared_ptr<Screen> showStoryboardStack(bool tablet, bool tour) {
    // The idiom comes first, because the storyboard's name is chosen from it.
    useIdiom(tablet);
    const auto board =
        ui::Storyboard::storyboardWithName(ORVDiscoveryStoryboards::nameForCurrentIdiom());
    EXPECT_TRUE(board);
    // ASSERT macros need a function returning void, so this one records the failure with EXPECT
    // and returns null; callers check the result.
    if (!board) return nullptr;
    navigation_ = std::dynamic_pointer_cast<ui::NavigationController>(
        board->instantiateInitialViewController());
    EXPECT_TRUE(navigation_) << "the initial controller is a navigation controller";
    if (!navigation_) return nullptr;
    const auto stack = navigation_->viewControllers();
    EXPECT_EQ(stack.size(), 1u);
    auto screen = std::dynamic_pointer_cast<Screen>(stack.front());
    EXPECT_TRUE(screen) << "whose first screen is Top Places";
    if (!screen) return nullptr;
    // The inputs are set before the window shows the stack, so the screen has them when it first
    // appears. Without a tour the discovery objects are left unset as well.
    screen->setMapViewPresentationDelegate(mapScreen_);
    screen->setShowDiscoveryMode(tour);
    if (tour)
      screen->setDiscoveryModeObjects({guidetest::place("Sé"), guidetest::place("Ribeira")});
    window_ = ui::testing::showInWindow(navigation_);
    ui::testing::pump();
    waitForHeader(*screen);
    return screen;
  }
};

TEST_F(DiscoveryStoryboardTest, TheStoryboardsAreNamedForTheIdiom) {
  useIdiom(false);
  EXPECT_STREQ(ORVDiscoveryStoryboards::nameForCurrentIdiom(), "ORVDiscoveryMode_iPhone");
  useIdiom(true);
  EXPECT_STREQ(ORVDiscoveryStoryboards::nameForCurrentIdiom(), "ORVDiscoveryMode_iPad");
  // The phone's storyboard must exist but must not know the identifier that the tablet's
  // storyboard answers to in the last test.
  const auto phone = ui::Storyboard::storyboardWithName("ORVDiscoveryMode_iPhone");
  ASSERT_TRUE(phone);
  EXPECT_FALSE(phone->instantiateViewControllerWithIdentifier("DiscoveryModeNavController"))
      << "the phone pushes the container instead";
}

TEST_F(DiscoveryStoryboardTest, TheHeaderOpensTheContainerOnlyWithATour) {
  for (const bool tablet : {false, true}) {
    // Runs all four pairs of device and tour. The tour flag doubles as the expected value, so the
    // same checks cover both the opened and the refused case.
    for (const bool tour : {true, false}) {
      SCOPED_TRACE(std::string(tablet ? "tablet" : "phone") + (tour ? " with" : " without") +
                   " a tour");
      const auto screen = showStoryboardStack(tablet, tour);
      ASSERT_TRUE(screen);
      // The return value tells whether the segue ran; the pump afterwards lets the transition
      // finish before the stacks are read.
      const bool performed =
          screen->performSegueWithIdentifierSender("pushDiscoveryScreen", nullptr);
      ui::testing::pump();
      EXPECT_EQ(performed, tour) << "refused without discovery data";
      std::shared_ptr<ui::ViewController> opened;
      // The container is reached in two ways: on the tablet it is the first screen of a presented
      // navigation controller, on the phone the second screen of the same stack.
      if (tablet) {
        auto presented = std::dynamic_pointer_cast<ui::NavigationController>(
            navigation_->presentedViewController());
        EXPECT_EQ(presented != nullptr, tour) << "the tablet presents a navigation controller";
        if (presented) opened = presented->viewControllers().front();
        EXPECT_EQ(ui::Application::sharedApplication().isStatusBarHidden(), tour);
      } else {
        EXPECT_EQ(navigation_->viewControllers().size(), tour ? 2u : 1u) << "the phone pushes";
        if (tour) opened = navigation_->topViewController();
      }
      const auto container = std::dynamic_pointer_cast<Container>(opened);
      EXPECT_EQ(container != nullptr, tour);
      if (container) {
        // The segue has to hand on both the map delegate and the places, otherwise the container
        // would open without them.
        EXPECT_EQ(container->mapViewPresentationDelegate(), mapScreen_);
        EXPECT_EQ(container->discoveryModeObjects(), screen->discoveryModeObjects());
      }
      // Cleans up for the next round. The application object is shared, so a status bar left
      // hidden by the tablet with a tour would make the tablet round without one fail.
      if (tablet && tour) navigation_->dismissViewControllerAnimatedCompletion(false, nullptr);
      ui::Application::sharedApplication().setStatusBarHidden(false);
      window_.reset();
      ui::testing::pump();
    }
  }
}

TEST_F(DiscoveryStoryboardTest, OnTheTabletTheMapScreenPresentsTheDiscoveryModeAfterTopPlacesWent) {
  useIdiom(true);
  // Here the map screen is the window's root and Top Places is presented over it, so
  // presentedViewController() shows which of the two stacks is up.
  window_ = ui::testing::showInWindow(mapScreen_);
  ui::testing::pump();
  const auto board = ui::Storyboard::storyboardWithName("ORVDiscoveryMode_iPad");
  ASSERT_TRUE(board);
  auto made = std::dynamic_pointer_cast<ui::NavigationController>(
      board->instantiateViewControllerWithIdentifier("DiscoveryModeNavController"));
  ASSERT_TRUE(made);
  EXPECT_TRUE(std::dynamic_pointer_cast<Container>(made->viewControllers().front()));

  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
      board->instantiateInitialViewController());
  ASSERT_TRUE(stack);
  auto screen = std::dynamic_pointer_cast<Screen>(stack->viewControllers().front());
  ASSERT_TRUE(screen);
  screen->setMapViewPresentationDelegate(mapScreen_);
  // Places are set but the discovery flag is not, so the first attempt must leave Top Places
  // presented: the flag decides, not the list.
  screen->setDiscoveryModeObjects({guidetest::place("Sé")});
  mapScreen_->presentViewControllerAnimatedCompletion(stack, false);
  ui::testing::pump();
  waitForHeader(*screen);
  screen->presentDiscoveryMode();
  ui::testing::pump();
  EXPECT_EQ(mapScreen_->presentedViewController(), stack) << "nothing without a tour";

  screen->setShowDiscoveryMode(true);
  // The same screen now has the flag, and the tap has to replace the presented stack rather than
  // push onto it.
  screen->discoverTapped();
  ui::testing::pump();
  const auto presented =
      std::dynamic_pointer_cast<ui::NavigationController>(mapScreen_->presentedViewController());
  ASSERT_TRUE(presented);
  // The test still holds the old stack, so a new controller cannot have the same address and the
  // comparison is reliable. Holding screen likewise keeps its places readable for the check below,
  // after Top Places has left the display.
  EXPECT_NE(presented, stack) << "Top Places went first";
  const auto container = std::dynamic_pointer_cast<Container>(presented->viewControllers().front());
  ASSERT_TRUE(container);
  EXPECT_EQ(container->discoveryModeObjects(), screen->discoveryModeObjects());
  EXPECT_EQ(container->mapViewPresentationDelegate(), mapScreen_);
}

}  // namespace
}  // namespace topplacestest
