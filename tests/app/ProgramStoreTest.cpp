// The phone's root at the program's seam, as the application delegate builds
// it: the side menu in the drawer's left navigation controller, one for the
// root, gives the centre (the catalogue on a fresh storage, else the active
// map's screen) and is the navigator the map store's screens and an opened
// push reach.
#include <memory>

#include <gtest/gtest.h>

#include "app/AppDelegate_iPhone.h"
#include "app/ORVProgramNotificationScreens.h"
#include "app/ORVProgramRoot.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "hub/HubTestSupport.h"
#include "mapview/TileTestCity.h"
#include "mapview/TileTestSupport.h"
#include "mapview/screen/ORVMapViewController.h"
#include "menu/sidemenu/ORVLeftSideDrawerViewController.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUINavigationController.h"
#include "store/ORVDownloadMapsTableViewController.h"

namespace {

// The installed-map pool's record of map `mapId`, or null.
std::shared_ptr<ORVMap> installedMap(std::int64_t mapId) {
  for (const auto& map : ORVMapDatabasePool::sharedInstance()->maps().value_or(ORVMapSet{})) {
    if (map->mapId() == mapId) return map;
  }
  return nullptr;
}

class ProgramStoreTest : public tiletest::TileTest {
 protected:
  void TearDown() override {
    window_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    // The side menu asked the Hub store of this storage for its user.
    base::drainGlobalQueues();
    hubtest::HubTest::resetHubSingletons();
    ORVLeftSideDrawerServices::reset();
    TileTest::TearDown();
  }

  // The phone's root as start-up builds it, shown in a window.
  std::shared_ptr<ui::DrawerController> showPhoneRoot(ORVProgramRoot& root) {
    auto drawer = AppDelegate_iPhone::makeDrawer(root, nullptr);
    window_ = ui::testing::showInWindow(drawer);
    ui::testing::pump();
    return drawer;
  }

  // The map screen at the root of the drawer's centre, or null.
  static std::shared_ptr<ORVMapViewController> centreMapScreen(const ui::DrawerController& drawer) {
    const auto stack =
        std::dynamic_pointer_cast<ui::NavigationController>(drawer.centerViewController());
    if (!stack || stack->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<ORVMapViewController>(stack->viewControllers().front());
  }

  std::shared_ptr<ui::Window> window_;
};

TEST_F(ProgramStoreTest, TheSideMenuSitsOnTheLeftOnceAndOpensThePushList) {
  ORVProgramRoot root;
  const auto drawer = showPhoneRoot(root);
  const auto menu = root.sideMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(root.leftDrawerViewController(), menu) << "one side menu for the root";
  const auto stack =
      std::dynamic_pointer_cast<ORVUINavigationController>(drawer->leftDrawerViewController());
  ASSERT_TRUE(stack);
  ASSERT_FALSE(stack->viewControllers().empty());
  EXPECT_EQ(stack->viewControllers().front(), menu);
  EXPECT_EQ(stack->navigationBar()->barTintColor(), ui::Color::rgb255(101, 112, 120));
  EXPECT_TRUE(menu->navigationItem()->titleView()) << "the logo";
  EXPECT_EQ(ORVProgramNotificationScreens::sideMenuOf(drawer),
            std::dynamic_pointer_cast<ORVNotificationListOpener>(menu))
      << "an opened push reaches the list through the side menu";
}

TEST_F(ProgramStoreTest, AFreshStorageOpensOnTheCatalogueWhoseMenuLaunchesTheMapScreen) {
  ORVProgramRoot root;
  const auto drawer = showPhoneRoot(root);
  const auto stack =
      std::dynamic_pointer_cast<ui::NavigationController>(drawer->centerViewController());
  ASSERT_TRUE(stack) << ORVProgramRoot::describe(*window_);
  const auto catalogue =
      std::dynamic_pointer_cast<ORVDownloadMapsTableViewController>(stack->topViewController());
  ASSERT_TRUE(catalogue) << ORVProgramRoot::describe(*window_);
  const auto menu = root.sideMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(catalogue->mapViewPresentationDelegate(),
            std::dynamic_pointer_cast<ORVMapViewPresentationDelegate>(menu))
      << "the catalogue hands a downloaded map to the side menu";
  EXPECT_FALSE(catalogue->country()) << "the catalogue's top level";

  // A map installed while the catalogue shows, launched as the map detail
  // does after its download.
  ASSERT_TRUE(tiletest::installMaps({tiletest::viennaWest()}).ok());
  const auto installed = installedMap(tiletest::viennaWest().mapId);
  ASSERT_TRUE(installed);
  menu->launchMapAnimated(installed, false);
  ui::testing::pump();

  const auto screen = centreMapScreen(*drawer);
  ASSERT_TRUE(screen) << ORVProgramRoot::describe(*window_);
  EXPECT_EQ(menu->activeMapViewController(), screen);
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mapId(), tiletest::viennaWest().mapId);
  // A map without a stored position opens on its centre. The small town
  // barely fills the phone's view, whose centre lies half the bars below the
  // middle: the view settles onto the town, up to that much from its centre.
  const device::Coordinate centre = tiletest::centreOf(tiletest::viennaWest());
  EXPECT_NEAR(screen->centerCoordinate().latitude, centre.latitude, 3e-3);
  EXPECT_NEAR(screen->centerCoordinate().longitude, centre.longitude, 1e-3);

  // The map screen takes the presentation operations the store screens send.
  const device::Coordinate moved{centre.latitude + 0.002, centre.longitude - 0.002};
  menu->setCenterCoordinateAnimated(moved, true);
  EXPECT_NEAR(screen->centerCoordinate().latitude, moved.latitude, 1e-4);
}

TEST_F(ProgramStoreTest, AfterADeletionTheMenuShowsTheFirstMapLeftOrTheCatalogue) {
  ORVProgramRoot root;
  const auto drawer = showPhoneRoot(root);
  const auto menu = root.sideMenu();
  ASSERT_TRUE(menu);
  // As the map detail does after a deletion: the menu is marked for reload
  // and the drawer's left side opens (the menu reloads as it appears).
  const auto deleted = [&] {
    menu->markTableViewForReloadOnNextAppearance();
    drawer->openDrawerSideAnimatedCompletion(ui::DrawerSide::Left, false);
    ui::testing::pump();
    menu->launchOtherMapAfterMapDeletion();
    ui::testing::pump();
  };

  // No map left: the catalogue again, no map screen to place.
  deleted();
  const auto stack =
      std::dynamic_pointer_cast<ui::NavigationController>(drawer->centerViewController());
  ASSERT_TRUE(stack);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<ORVDownloadMapsTableViewController>(stack->topViewController()))
      << ORVProgramRoot::describe(*window_);
  EXPECT_FALSE(menu->activeMapViewController());

  // Maps left: the first by name (Graz before Vienna).
  ASSERT_TRUE(tiletest::installMaps({tiletest::viennaWest(), tiletest::grazBare()}).ok());
  deleted();
  ASSERT_TRUE(centreMapScreen(*drawer)) << ORVProgramRoot::describe(*window_);
  EXPECT_EQ(drawer->openSide(), ui::DrawerSide::None);
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mapId(), tiletest::grazBare().mapId);
}

TEST_F(ProgramStoreTest, WithAnActiveMapThePhoneOpensOnItsMapScreen) {
  ASSERT_TRUE(tiletest::installMaps({tiletest::viennaWest()}).ok());
  const auto map = installedMap(tiletest::viennaWest().mapId);
  ASSERT_TRUE(map);
  ASSERT_TRUE(ORVMapsList::setActive(*map));
  ORVProgramRoot root;
  const auto drawer = showPhoneRoot(root);
  EXPECT_TRUE(centreMapScreen(*drawer)) << ORVProgramRoot::describe(*window_);
  ASSERT_TRUE(root.sideMenu());
  EXPECT_FALSE(root.sideMenu()->activeMapViewController())
      << "the first centre is no launch: the menu forwards nothing yet";
}

}  // namespace
