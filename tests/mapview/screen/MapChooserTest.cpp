// The tablet's root screen with "My Maps": the active map and its start
// position at the first loading, the list of maps opened by itself without
// installed maps (never in a guide edition), and "My Maps" while following.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapViewControllerTestSupport.h"
#include "RecordingMapScreenScreens.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVLocationButton.h"
#include "mapview/screen/ORVMapScreenScreens.h"
#include "mapview/screen/ORVMapViewControllerWithMapChooser.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace mapscreentest {
namespace {

using Chooser = ORVMapViewControllerWithMapChooser;

using RecordingScreens = RecordingMapScreenScreens;

// The chooser keeps its screens and its note of having appeared in static state that outlives a
// single screen. The fixture therefore sets both before each test and clears them afterwards;
// screens_ records what the chooser asks for, so tests can tell whether "My Maps" was opened.
class MapChooserTest : public MapViewControllerTest {
 protected:
  void SetUp() override {
    MapViewControllerTest::SetUp();
    useTablet();
    // Without this, an appearance in an earlier test would count as the first one and could keep
    // "My Maps" from opening by itself.
    Chooser::resetAppearedForTesting();
    screens_ = std::make_shared<RecordingScreens>();
    Chooser::setScreens(screens_);
  }
  void TearDown() override {
    // The chooser's static state is cleared before the base class takes down what it set up, the
    // reverse of SetUp.
    Chooser::setScreens(nullptr);
    Chooser::resetAppearedForTesting();
    MapViewControllerTest::TearDown();
  }
  std::shared_ptr<Chooser> makeChooser() {
    // The screen is made but not shown, so a test can load its view first and read values before
    // it appears.
    auto screen = ORVMapViewController::create<Chooser>();
    screen->setSearchThread(thread_);
    screen->setAnalytics(analytics_);
    return screen;
  }
  std::shared_ptr<RecordingScreens> screens_;
};

TEST_F(MapChooserTest, TheFirstLoadingOpensTheActiveMapAtItsLastPosition) {
  activate(southTown(), device::Coordinate{38.72, -9.14}, 15.5f);
  // With no active map in the pool, the screen has to find the town again from what activate()
  // saved; 102 below is that town.
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  auto screen = makeChooser();
  show(screen);
  EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->activeMap()->mapId(), 102);
  // A tolerance of 1e-4 degrees is about 11 metres of latitude.
  EXPECT_TRUE(near(screen->centerCoordinate(), {38.72, -9.14}, 1e-4));
  EXPECT_NEAR(screen->mapView()->zoom(), 15.5, 1e-4);
  EXPECT_EQ(lastProperties("open: map")["Orvane mapID"], 102);
  EXPECT_EQ(screen->toolbar()->items().front()->action().selector, Chooser::kMyMapsSelector);
  EXPECT_EQ(screen->positionForBar(*screen->toolbar()), ui::BarPosition::TopAttached);
  EXPECT_TRUE(screens_->asked.empty()) << "maps are installed";
  ASSERT_TRUE(ui::testing::waitForTiles(*window_));
  snapshot(*window_, "tablet_root_south_town.png");
}

TEST_F(MapChooserTest, ALastPositionBeyondTheTownsEdgeOpensWithTheTownFillingTheView) {
  activate(northTown(), kNearTheCorner, 16);
  auto screen = makeChooser();
  show(screen);
  ASSERT_TRUE(screen->mapView());
  EXPECT_NEAR(screen->mapView()->zoom(), 16, 1e-4);
  EXPECT_TRUE(onTheMap(*screen->mapView())) << "grey beside the town at the start";
  // The tolerance is 0.01 degrees here, roughly a kilometre of latitude, because the centre has to
  // move inward from the corner until the town fills the view.
  EXPECT_TRUE(near(screen->centerCoordinate(), kNearTheCorner, 0.01)) << "near where it was left";
}

TEST_F(MapChooserTest, ASavedPositionOutsideEveryMapOpensOnTheCentreWithTheZoomKept) {
  activate(northTown(), device::Coordinate{50, 10}, 16);
  auto screen = makeChooser();
  screen->view();
  // Asking for view() loads the map without showing it. The zoom read here is the value to compare
  // with, so showing the screen may move the centre but not the zoom.
  const double zoom = screen->mapView()->zoom();
  show(screen);
  EXPECT_TRUE(near(screen->centerCoordinate(),
                   ORVMapDatabasePool::sharedInstance()->activeMap()->center(), 1e-4));
  EXPECT_NEAR(screen->mapView()->zoom(), zoom, 1e-9);
}

TEST_F(MapChooserTest, AMapNeverOpenedOpensOnItsCentreAtTheTownsZoom) {
  // The view's own zoom before the start position is the closest one; a new
  // map shows its town instead, as the phone does.
  activate(southTown());
  auto screen = makeChooser();
  show(screen);
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->mapId(), 102);
  EXPECT_TRUE(near(screen->centerCoordinate(), map->center(), 1e-4));
  // Zoom 13, or the widest the town allows when it would not fill the view
  // at 13 (the test town is only 4 km across), as on the phone.
  const ORVMapTiledScrollView& view = *screen->mapView();
  // Each halving of the scale is one zoom level less. With a minimum scale of 0.125 on a screen of
  // scale 2, the product is 0.25, log2(1 / 0.25) is 2, and the widest zoom lies 2 levels below
  // maxResolution. If maxResolution were 16, that gives 14, and max(13, 14) opens the town at 14.
  const double widest =
      view.maxResolution() - std::log2(1 / (view.minimumZoomScale() * view.screenScale()));
  EXPECT_NEAR(view.zoom(), std::max<double>(ORVMapViewController::kFirstOpeningZoom, widest), 1e-6);
  EXPECT_LT(view.zoom(), 16) << "not the closest zoom";
  ASSERT_TRUE(ui::testing::waitForTiles(*window_));
  snapshot(*window_, "tablet_root_first_opening.png");
}

TEST_F(MapChooserTest, WithoutInstalledMapsMyMapsOpensByItselfButNeverInAGuideEdition) {
  ORVMapDatabasePool::sharedInstance()->resetForTesting();
  auto screen = makeChooser();
  show(screen);
  // The list opens after the screen has appeared, so the event loop must run before the request is
  // recorded.
  ui::testing::pump();
  EXPECT_EQ(screens_->asked, std::vector<std::string>{"myMaps"});
  EXPECT_EQ(screens_->delegates, std::vector<bool>{true});
  ASSERT_TRUE(screen->presentedScreen());
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedScreen());
  ASSERT_TRUE(nav);
  // The presented controller must hold the very screen that was handed out, at the bottom of its
  // stack.
  EXPECT_EQ(nav->viewControllers().front(), screens_->last);
  EXPECT_FALSE(nav->isToolbarHidden());

  // A guide edition never opens it by itself.
  window_.reset();
  screen_.reset();
  screens_->asked.clear();
  // The note of the first appearance has to go as well; otherwise the list could stay closed
  // because of the earlier screen and not because of the guide edition.
  Chooser::resetAppearedForTesting();
  configure("com.orvane.portomap");
  useTablet();
  // Installed maps would also keep the list closed, so the pool is emptied again and the edition
  // is left as the one reason.
  ORVMapDatabasePool::sharedInstance()->resetForTesting();
  auto guide = makeChooser();
  show(guide);
  ui::testing::pump();
  EXPECT_TRUE(screens_->asked.empty());
}

TEST_F(MapChooserTest, MyMapsWhileFollowingStopsFollowingAndEndsTheSearch) {
  auto screen = makeChooser();
  show(screen);
  // The position comes before the tap on the location button, so that the button can go straight
  // to following.
  deliverLocation({60.17, 24.95});
  ASSERT_TRUE(ui::testing::tap(*screen->locationButton()->customView()));
  ASSERT_EQ(screen->locationMode(), ORVMapViewController::kLocationModeFixed);
  ASSERT_TRUE(ui::testing::tap(*screen->mySearchController()->searchBar()));
  // Some text is typed so that the empty search field checked below is a real change.
  ASSERT_TRUE(ui::testing::typeText(*screen->mySearchController()->searchBar(), "ca"));
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->toolbar()->items().front()));
  ui::testing::pump();
  EXPECT_EQ(screen->locationMode(), ORVMapViewController::kLocationModeNotFixed);
  EXPECT_FALSE(screen->mySearchController()->isActive());
  EXPECT_EQ(screen->mySearchController()->searchBar()->text(), "");
  EXPECT_EQ(screens_->asked, std::vector<std::string>{"myMaps"});
  EXPECT_TRUE(screen->presentedScreen());
}

}  // namespace
}  // namespace mapscreentest
