// The map store at the program's seam: the phone's centre on a fresh storage
// is the catalogue, and the least side menu it is made with launches maps.
#include <memory>

#include <gtest/gtest.h>

#include "app/ORVProgramRoot.h"
#include "app/ORVProgramSideMenu.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/TileTestCity.h"
#include "mapview/TileTestSupport.h"
#include "mapview/screen/ORVMapViewController.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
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
    TileTest::TearDown();
  }

  // The phone's root as start-up builds it: the drawer around the centre,
  // without a side menu on its left, shown in a window.
  std::shared_ptr<ui::DrawerController> showPhoneRoot(ORVProgramRoot& root) {
    auto drawer =
        std::make_shared<ui::DrawerController>(root.initialCenterViewController(nullptr), nullptr);
    window_ = ui::testing::showInWindow(drawer);
    ui::testing::pump();
    return drawer;
  }

  // The map screen at the root of the drawer's centre, or null.
  static std::shared_ptr<ORVMapViewController> centreMapScreen(const ui::DrawerController& drawer) {
    const auto stack = std::dynamic_pointer_cast<ORVNavigationControllerWithSpecialToolbar>(
        drawer.centerViewController());
    if (!stack || stack->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<ORVMapViewController>(stack->viewControllers().front());
  }

  std::shared_ptr<ui::Window> window_;
};

TEST_F(ProgramStoreTest, AFreshStorageOpensOnTheCatalogueWhoseMenuLaunchesTheMapScreen) {
  ORVProgramRoot root;
  const auto drawer = showPhoneRoot(root);
  const auto stack =
      std::dynamic_pointer_cast<ui::NavigationController>(drawer->centerViewController());
  ASSERT_TRUE(stack);
  const auto catalogue =
      std::dynamic_pointer_cast<ORVDownloadMapsTableViewController>(stack->topViewController());
  ASSERT_TRUE(catalogue) << ORVProgramRoot::describe(*window_);
  ASSERT_TRUE(root.sideMenu());
  EXPECT_EQ(catalogue->mapViewPresentationDelegate(), root.sideMenu())
      << "the catalogue hands a downloaded map to the side menu";
  EXPECT_FALSE(catalogue->country()) << "the catalogue's top level";

  // A map installed while the catalogue shows, launched as the map detail
  // does after its download.
  ASSERT_TRUE(tiletest::installMaps({tiletest::viennaWest()}).ok());
  const auto installed = installedMap(tiletest::viennaWest().mapId);
  ASSERT_TRUE(installed);
  root.sideMenu()->launchMapAnimated(installed, false);
  ui::testing::pump();

  const auto screen = centreMapScreen(*drawer);
  ASSERT_TRUE(screen) << ORVProgramRoot::describe(*window_);
  EXPECT_EQ(root.sideMenu()->activeMapViewController(), screen);
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mapId(), tiletest::viennaWest().mapId);
  // A map without a stored position opens on its centre.
  const device::Coordinate centre = tiletest::centreOf(tiletest::viennaWest());
  EXPECT_NEAR(screen->centerCoordinate().latitude, centre.latitude, 1e-3);
  EXPECT_NEAR(screen->centerCoordinate().longitude, centre.longitude, 1e-3);

  // The map screen takes the presentation operations the store screens send.
  const device::Coordinate moved{centre.latitude + 0.002, centre.longitude - 0.002};
  root.sideMenu()->setCenterCoordinateAnimated(moved, true);
  EXPECT_NEAR(screen->centerCoordinate().latitude, moved.latitude, 1e-4);
}

TEST_F(ProgramStoreTest, AfterADeletionTheMenuShowsTheFirstMapLeftOrTheCatalogue) {
  ORVProgramRoot root;
  const auto drawer = showPhoneRoot(root);
  ASSERT_TRUE(root.sideMenu());

  // No map left: the catalogue again, no map screen to place.
  root.sideMenu()->launchOtherMapAfterMapDeletion();
  ui::testing::pump();
  const auto stack =
      std::dynamic_pointer_cast<ui::NavigationController>(drawer->centerViewController());
  ASSERT_TRUE(stack);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<ORVDownloadMapsTableViewController>(stack->topViewController()));
  EXPECT_FALSE(root.sideMenu()->activeMapViewController());

  // Maps left: the first by name (Graz before Vienna).
  ASSERT_TRUE(tiletest::installMaps({tiletest::viennaWest(), tiletest::grazBare()}).ok());
  root.sideMenu()->launchOtherMapAfterMapDeletion();
  ui::testing::pump();
  ASSERT_TRUE(centreMapScreen(*drawer)) << ORVProgramRoot::describe(*window_);
  const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mapId(), tiletest::grazBare().mapId);
}

TEST_F(ProgramStoreTest, WithAnActiveMapThePhoneOpensOnItsMapScreenWithoutTheMenu) {
  ASSERT_TRUE(tiletest::installMaps({tiletest::viennaWest()}).ok());
  const auto map = installedMap(tiletest::viennaWest().mapId);
  ASSERT_TRUE(map);
  ASSERT_TRUE(ORVMapsList::setActive(*map));
  ORVProgramRoot root;
  const auto drawer = showPhoneRoot(root);
  EXPECT_TRUE(centreMapScreen(*drawer)) << ORVProgramRoot::describe(*window_);
  EXPECT_FALSE(root.sideMenu());
}

}  // namespace
