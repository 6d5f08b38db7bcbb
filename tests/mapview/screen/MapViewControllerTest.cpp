// The map screen over two installed towns: where it opens and what it
// stores, how other screens move it, which map the search searches and how
// results reach the map, the location modes, and how secondary screens are
// presented; on phone and tablet.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MapViewControllerTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructure.h"
#include "mapview/screen/ORVLocationButton.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapLegend.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "places/ORVMapObject.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"
#include "support/GlobalQueueHold.h"

namespace mapscreentest {
namespace {

using ORVMVC = ORVMapViewController;

// Adds nothing to the shared fixture and only gives these tests a name of their own. Every test
// starts with the north town, map 101, active and the screen's process flags fresh, but with no
// screen made yet.
class MapScreenModelTest : public MapViewControllerTest {};

// --- Where the screen opens and what it stores ----------------------------------

TEST_F(MapScreenModelTest, AMapOpenedForTheFirstTimeOpensOnItsCentreAtZoom13) {
  show(makeScreen());
  auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  EXPECT_TRUE(near(screen_->centerCoordinate(), map->center(), 1e-3));
  // Zoom 13, or the widest the town allows when it would not fill the view
  // at 13 (the test town is only 4 km across).
  const ORVMapTiledScrollView& view = *screen_->mapView();
  // The zoom at which the view stands at its minimum scale, worked back from the scale. With a
  // maximum resolution of 18, a minimum scale of 1/16 and a screen scale of 2, for example, 1 /
  // (1/16 * 2) is 8, log2 of 8 is 3, and the widest zoom is 15. The larger of that and 13 is then
  // expected.
  const double widest =
      view.maxResolution() - std::log2(1 / (view.minimumZoomScale() * view.screenScale()));
  EXPECT_NEAR(view.zoom(), std::max<double>(ORVMVC::kFirstOpeningZoom, widest), 1e-6);
  snapshot(*window_, "phone_map_screen_north_town.png");
}

TEST_F(MapScreenModelTest, TheLastPositionOpensWithItsZoomAndOneOutsideEveryMapOpensOnTheCentre) {
  const device::Coordinate inside{60.17, 24.95};
  activate(northTown(), inside, 15.5f);
  show(makeScreen());
  EXPECT_TRUE(near(screen_->centerCoordinate(), inside, 1e-4));
  EXPECT_NEAR(screen_->mapView()->zoom(), 15.5, 1e-4);

  // A second process: a last position in the sea between the towns.
  window_.reset();
  // The window, the navigation stack and the fixture each hold the old screen, so all three let go
  // before the process flags are reset. Without that reset the next screen would count as a later
  // one of the same process and leave the stored position alone.
  nav_.reset();
  screen_.reset();
  ORVMVC::resetProcessFlagsForTesting();
  activate(northTown(), device::Coordinate{50, 10}, 16);
  auto screen = makeScreen();
  show(screen);
  EXPECT_TRUE(near(screen->centerCoordinate(),
                   ORVMapDatabasePool::sharedInstance()->activeMap()->center(), 1e-3));
  // The stored zoom belongs to the stored centre, so when the centre is refused the zoom goes with
  // it.
  EXPECT_GT(std::abs(screen->mapView()->zoom() - 16), 0.1) << "the stored zoom is not used";
}

TEST_F(MapScreenModelTest, ThePhoneAppliesTheStartPositionOncePerProcess) {
  activate(northTown(), device::Coordinate{60.17, 24.95}, 15);
  show(makeScreen());
  const device::Coordinate first = screen_->centerCoordinate();
  ASSERT_TRUE(near(first, {60.17, 24.95}, 1e-4));

  // The process flags are not reset here, which keeps this the same process. The newly stored
  // position differs from the place the second screen is moved to, so applying it again would show
  // as a centre at 60.16, 24.93.
  activate(northTown(), device::Coordinate{60.16, 24.93}, 16);
  auto second = makeScreen();
  second->setCenterCoordinate({60.18, 24.92});
  show(second);
  EXPECT_TRUE(near(second->centerCoordinate(), {60.18, 24.92}, 1e-4))
      << "the later screen keeps where it was moved";
}

TEST_F(MapScreenModelTest, AMoveBeforeTheViewLoadsIsAppliedWithTheZoomKept) {
  useTablet();
  auto screen = makeScreen();
  // There is no map view to scroll yet, so the screen has to remember the move. The flag says that
  // a centre is waiting, and the launch zoom of -1 that no zoom came with it.
  screen->setCenterCoordinate({60.165, 24.96});
  EXPECT_TRUE(screen->setCoordAtLaunch());
  EXPECT_EQ(screen->mapLaunchZoom(), -1);
  screen->view();
  // Read between loading the view and showing it, so the comparison below proves that applying the
  // waiting centre does not touch the zoom.
  const double zoom = screen->mapView()->zoom();
  show(screen);
  EXPECT_FALSE(screen->setCoordAtLaunch());
  EXPECT_TRUE(near(screen->centerCoordinate(), {60.165, 24.96}, 1e-4));
  EXPECT_NEAR(screen->mapView()->zoom(), zoom, 1e-9);
}

TEST_F(MapScreenModelTest, RectanglesAreFittedAndCentredOnlyInsideAMap) {
  useTablet();
  show(makeScreen());
  auto& mapView = *screen_->mapView();
  mapView.setZoom(16);
  const double scale = mapView.zoomScale();

  // A rectangle of zero size only centres.
  screen_->setMapRectangleAnimated({24.94, 60.16, 0, 0}, false);
  // Rectangles carry the longitude in x and the latitude in y, the other way round from a
  // coordinate, which names the latitude first.
  EXPECT_TRUE(near(screen_->centerCoordinate(), {60.16, 24.94}, 1e-5));
  EXPECT_DOUBLE_EQ(mapView.zoomScale(), scale);

  // A rectangle inside the town: centred, and its corners lie in the view.
  screen_->setMapRectangleAnimated({24.94, 60.165, 0.02, 0.01}, false);
  // The origin is the south-west corner, so the centre is 60.165 + 0.01 / 2 = 60.17 and 24.94 +
  // 0.02 / 2 = 24.95.
  EXPECT_TRUE(near(screen_->centerCoordinate(), {60.17, 24.95}, 1e-3));
  const ui::Point sw = mapView.pointForCoordinate({60.165, 24.94});
  const ui::Point ne = mapView.pointForCoordinate({60.175, 24.96});
  // The bounds' origin is the scroll offset, which puts them in the same space as the two points.
  // There y grows downwards, so the north-east corner is held against the top edge and the
  // south-west corner against the bottom one.
  const ui::Rect visible = mapView.bounds();
  EXPECT_GE(sw.x, visible.x);
  EXPECT_LE(ne.x, visible.x + visible.width);
  EXPECT_GE(ne.y, visible.y);
  EXPECT_LE(sw.y, visible.y + visible.height);

  // Between the towns the centre lies in no map: the zoom changes, the
  // centre stays.
  const device::Coordinate before = screen_->centerCoordinate();
  // The next rectangle's centre is at latitude 60.155 + 0.1 / 2 = 60.205, north of the town's edge
  // at 60.190. It is taller than the town, so fitting it has to zoom out, and the minimum scale
  // limits how far.
  const double zoomBefore = mapView.zoomScale();
  screen_->setMapRectangleAnimated({24.92, 60.155, 0.06, 0.1}, false);
  EXPECT_TRUE(near(screen_->centerCoordinate(), before, 1e-4));
  EXPECT_LT(mapView.zoomScale(), zoomBefore);
  EXPECT_GE(mapView.zoomScale(), mapView.minimumZoomScale()) << "no further out than the town";
}

TEST_F(MapScreenModelTest, AReloadedViewShowsTheSameCentreAndZoom) {
  show(makeScreen());
  screen_->mapView()->setZoom(15.25);
  screen_->setCenterCoordinate({60.172, 24.951});
  const device::Coordinate centre = screen_->centerCoordinate();
  // The unload is played by hand: the screen is told first, while the map view still exists to be
  // asked for its centre and zoom, and the view is dropped afterwards. The launch flag is then set
  // again, so the reload takes the same path as a move made before loading.
  screen_->viewDidUnload();
  screen_->setView(nullptr);
  EXPECT_FALSE(screen_->mapView());
  EXPECT_TRUE(screen_->setCoordAtLaunch());
  screen_->view();
  window_->layoutIfNeeded();
  ASSERT_TRUE(screen_->mapView());
  EXPECT_TRUE(near(screen_->centerCoordinate(), centre, 1e-5));
  EXPECT_NEAR(screen_->mapView()->zoom(), 15.25, 1e-6);
}

TEST_F(MapScreenModelTest, SaveStateStoresThePositionInTheMapUnderTheCentreAndMakesItActive) {
  show(makeScreen());
  // This point lies in the south town while the north town is still the active map, so the save
  // has to find the map by the centre and not by what is active.
  const device::Coordinate south{38.72, -9.14};
  screen_->mapView()->setZoom(15);
  screen_->setCenterCoordinate(south);
  screen_->saveState();
  auto active = ORVMapsList::getActiveMap();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->mapId(), 102);
  // Compared with the centre the screen reports and not with the one asked for, as scrolling may
  // settle a fraction of a pixel away.
  EXPECT_NEAR(active->lastLatitude(), screen_->centerCoordinate().latitude, 1e-9);
  EXPECT_NEAR(active->lastLongitude(), screen_->centerCoordinate().longitude, 1e-9);
  EXPECT_NEAR(active->lastZoom(), 15, 1e-4);

  // A centre in no map stores nothing.
  screen_->mapView()->setCenterCoordinate({50, 10});
  if (!ORVMVC::checkIfInMapBounds(screen_->centerCoordinate())) {
    screen_->saveState();
    EXPECT_EQ(ORVMapsList::getActiveMap()->mapId(), 102);
    EXPECT_NEAR(ORVMapsList::getActiveMap()->lastLatitude(), active->lastLatitude(), 1e-9);
  }
}

// The save's disk write waits on a worker: the screen's thread goes on, and
// a screen opened meanwhile opens where the user left the map.
TEST_F(MapScreenModelTest, ASavedPositionIsWhereTheNextScreenOpensWhileItsWriteWaits) {
  show(makeScreen());
  // Reads the maps file itself, past the lists held in memory, to tell what has reached the disk.
  // It gives -1 when the file does not open or the south town's row is missing or not the active
  // one, a value that matches neither town's latitude.
  const auto storedLatitude = [] {
    base::Database db;
    const auto path = ORVMapDatabasePool::sharedInstance()->mapsFileDBPath();
    if (!path || !db.open(*path)) return -1.0;
    auto rows = db.query("SELECT LAST_LATITUDE, ACTIVE FROM MAPS WHERE MAP_ID = 102");
    return rows.next() && rows.int64Value("ACTIVE") == 1 ? rows.doubleValue("LAST_LATITUDE") : -1.0;
  };
  const device::Coordinate south{38.72, -9.14};
  device::Coordinate saved{};
  {
    // Work on the global queue waits for as long as this object lives. The inner scope therefore
    // covers both the save and the opening of the next screen, and its closing brace lets the
    // write go ahead.
    orvtest::GlobalQueueHold hold;
    screen_->mapView()->setZoom(15);
    screen_->setCenterCoordinate(south);
    screen_->saveState();
    saved = screen_->centerCoordinate();
    EXPECT_NE(storedLatitude(), saved.latitude) << "the screen's thread wrote the position";

    window_.reset();
    nav_.reset();
    screen_.reset();
    ORVMVC::resetProcessFlagsForTesting();
    // The write is still held back at this point, so the new screen can have the position only
    // from memory.
    show(makeScreen());
    // Within a pixel: the zoom is applied after the centre.
    EXPECT_NEAR(screen_->centerCoordinate().latitude, saved.latitude, 1e-5);
    EXPECT_NEAR(screen_->centerCoordinate().longitude, saved.longitude, 1e-5);
    EXPECT_NEAR(screen_->mapView()->zoom(), 15, 1e-4);
  }
  EXPECT_NEAR(storedLatitude(), saved.latitude, 1e-9) << "written once the worker ran";
}

TEST_F(MapScreenModelTest, ASavedCentreOpensAgainExactlyRestartAfterRestart) {
  activate(northTown(), device::Coordinate{60.1712, 24.9431}, 16);
  device::Coordinate saved{};
  // The first round opens at the activated position and has nothing to compare with. Each of the
  // three later ones must open within 1e-7 degrees of what the round before saved, so that small
  // losses cannot add up unseen.
  for (int start = 0; start < 4; ++start) {
    SCOPED_TRACE(start);
    window_.reset();
    nav_.reset();
    screen_.reset();
    ORVMVC::resetProcessFlagsForTesting();
    show(makeScreen());
    if (start > 0) {
      EXPECT_NEAR(screen_->centerCoordinate().latitude, saved.latitude, 1e-7);
      EXPECT_NEAR(screen_->centerCoordinate().longitude, saved.longitude, 1e-7);
    }
    screen_->saveState();
    saved = {ORVMapsList::getActiveMap()->lastLatitude(),
             ORVMapsList::getActiveMap()->lastLongitude()};
  }
  // The rounds above compare only neighbours; this one ties the last save to the position the test
  // began with.
  EXPECT_NEAR(saved.latitude, 60.1712, 1e-5) << "the map drifted over the restarts";
  EXPECT_NEAR(saved.longitude, 24.9431, 1e-5);
}

// A centre a program scroll left near the town's edge (the view showing grey
// beyond it) opens again settled onto the town, as a drag would settle it:
// at the start and over a reload of the view.
TEST_F(MapScreenModelTest, AStoredPositionBeyondTheTownsEdgeOpensWithTheTownFillingTheView) {
  // Just inside the west edge and the south-east corner of the town.
  for (const device::Coordinate stored : {device::Coordinate{60.17, 24.9115}, kNearTheCorner}) {
    SCOPED_TRACE(std::to_string(stored.longitude));
    window_.reset();
    nav_.reset();
    screen_.reset();
    ORVMVC::resetProcessFlagsForTesting();
    activate(northTown(), stored, 16);
    show(makeScreen());
    ASSERT_TRUE(screen_->mapView());
    EXPECT_TRUE(onTheMap(*screen_->mapView())) << "grey beside the town at the start";
    EXPECT_NEAR(screen_->mapView()->zoom(), 16, 1e-4);

    // Puts the centre back where a program scroll would leave it. The assertion after it shows
    // that the map view alone does not settle, so what the reload shows is the work of opening the
    // screen.
    screen_->mapView()->setCenterCoordinate(stored);
    ASSERT_FALSE(onTheMap(*screen_->mapView())) << "the stored centre lies beyond the edge";
    screen_->viewDidUnload();
    screen_->setView(nullptr);
    screen_->view();
    window_->layoutIfNeeded();
    ASSERT_TRUE(screen_->mapView());
    EXPECT_TRUE(onTheMap(*screen_->mapView())) << "grey beside the town after a reload";
  }
}

TEST_F(MapScreenModelTest, OnlyAnotherInstalledMapReplacesTheActiveOne) {
  show(makeScreen());
  auto pool = ORVMapDatabasePool::sharedInstance();
  // Neither no map nor the map that is already active counts as a change: both calls return false
  // and map 101 stays active.
  EXPECT_FALSE(screen_->replaceActiveMapWithCurrentMapIfRequired(nullptr));
  EXPECT_EQ(pool->activeMap()->mapId(), 101);
  EXPECT_FALSE(screen_->replaceActiveMapWithCurrentMapIfRequired(pool->activeMap()));
  auto south = pool->mapForCoordinate(middleOf(southTown()));
  ASSERT_TRUE(south);
  EXPECT_TRUE(screen_->replaceActiveMapWithCurrentMapIfRequired(south));
  EXPECT_EQ(pool->activeMap()->mapId(), 102);
}

TEST_F(MapScreenModelTest, WithoutAnActiveMapTheMapIsGreyUntilOneIsBound) {
  // The fixture has made the north town active, so it has to be cleared before the screen is
  // shown.
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  useTablet();
  show(makeScreen());
  EXPECT_FALSE(screen_->mapView()->mapView()) << "no layer view without a map";
  auto north = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(middleOf(northTown()));
  // Binding a map does two things: it gives the scroll view its layer view and makes the map the
  // pool's active one.
  screen_->configureViewForActiveMap(north);
  EXPECT_TRUE(screen_->mapView()->mapView());
  EXPECT_EQ(ORVMapDatabasePool::sharedInstance()->activeMap()->mapId(), 101);
}

TEST_F(MapScreenModelTest, ScreenLayoutOnPhoneAndTablet) {
  show(makeScreen());
  // Phone: map under the bars, legend above the floating buttons.
  ASSERT_TRUE(screen_->locateButton());
  ASSERT_TRUE(screen_->topPlacesScreenButton());
  const double h = screen_->view()->frame().height;
  // The buttons are 44 points square and 7 from the edges, hence h - 51. The legend's top lies 26
  // points above that of the button.
  EXPECT_EQ(screen_->locateButton()->frame(), ui::Rect(7, h - 51, 44, 44));
  EXPECT_EQ(screen_->mapLegend()->frame().y, h - 26 - 51);
  EXPECT_TRUE(ui::testing::isOnScreen(*screen_->topPlacesScreenButton()));
  // The ratings button floats beside the top places, clear of it.
  ASSERT_TRUE(screen_->ratingsScreenButton());
  const double w = screen_->view()->frame().width;
  EXPECT_EQ(screen_->topPlacesScreenButton()->frame(), ui::Rect(w - 51, h - 51, 44, 44));
  // One button and one margin further in: 2 * 51 = 102. Its right edge is then at w - 58, which
  // leaves 7 points before the top places button at w - 51.
  EXPECT_EQ(screen_->ratingsScreenButton()->frame(), ui::Rect(w - 102, h - 51, 44, 44));
  EXPECT_TRUE(ui::testing::isOnScreen(*screen_->ratingsScreenButton()));
  EXPECT_EQ(screen_->orv_nameForScreenTracking(), std::optional<std::string>("map"));
  EXPECT_EQ(screen_->supportedInterfaceOrientations(), 2u);
  EXPECT_FALSE(screen_->shouldAutorotate());
  EXPECT_TRUE(screen_->shouldFilterPresentedViewsToCurrentMap());
  // Tiles arrive after the layout, so the picture waits for them.
  ASSERT_TRUE(ui::testing::waitForTiles(*window_));
  snapshot(*window_, "phone_map_screen.png");
}

// The settings post "distanceUnitsChanged" after storing the unit: the
// legend, faded out by then, shows itself again in the new unit.
TEST_F(MapScreenModelTest, TheLegendShowsItselfAgainInTheUnitsOfTheNotice) {
  // Set explicitly, so the first label is metric whatever the defaults held before.
  base::UserDefaults::standard().setBool(ORVMapLegend::kShowMilesKey, false);
  show(makeScreen());
  auto legend = screen_->mapLegend();
  ASSERT_TRUE(legend);
  // The virtual clock jumps over the whole delay and fade, with one second to spare.
  advance(ORVMapLegend::kFadeDelay + ORVMapLegend::kFadeDuration + 1);
  ASSERT_EQ(legend->alpha(), 0) << "faded out";
  const std::string metric = legend->scale().label;
  EXPECT_TRUE(metric.ends_with(" m") || metric.ends_with(" km")) << metric;

  // The value is stored before the notice goes out, as the notice itself carries no unit.
  base::UserDefaults::standard().setBool(ORVMapLegend::kShowMilesKey, true);
  base::NotificationCenter::defaultCenter().post("distanceUnitsChanged");
  ui::testing::pump();
  EXPECT_EQ(legend->alpha(), 1);
  const std::string imperial = legend->scale().label;
  EXPECT_TRUE(imperial.ends_with(" ft") || imperial.ends_with(" mi")) << imperial;
}

TEST_F(MapScreenModelTest, TabletLayoutAndRotationRules) {
  useTablet();
  show(makeScreen());
  EXPECT_FALSE(screen_->locateButton());
  EXPECT_EQ(screen_->supportedInterfaceOrientations(), 30u);
  EXPECT_FALSE(screen_->shouldFilterPresentedViewsToCurrentMap());
  EXPECT_TRUE(screen_->shouldAutorotate());
  screen_->setLocationMode(ORVMVC::kLocationModeFixedDirection);
  EXPECT_FALSE(screen_->shouldAutorotate());
  EXPECT_FALSE(
      screen_->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
  // Undone before the layout is checked, so that the snapshot shows the screen in its ordinary
  // mode.
  screen_->setLocationMode(ORVMVC::kLocationModeNone);
  // The map lies under the toolbar.
  const auto& subs = screen_->view()->subviews();
  // Subviews are drawn in order, so the one that comes earlier in the list lies underneath.
  const auto mapAt = std::find(subs.begin(), subs.end(), screen_->mapView());
  const auto toolbarAt = std::find(subs.begin(), subs.end(), screen_->toolbar());
  EXPECT_LT(mapAt, toolbarAt);
  ASSERT_TRUE(ui::testing::waitForTiles(*window_));
  snapshot(*window_, "tablet_map_screen.png");
}

TEST_F(MapScreenModelTest, WithACompassTheMapIsASquareOfTheDiagonal) {
  // Set before the screen is made, since the size of the map depends on it.
  location_->setHeadingAvailable(true);
  show(makeScreen());
  const ui::Rect bounds = screen_->view()->bounds();
  // A square as wide as the view's diagonal covers the view at any angle the map is turned to. For
  // a view of 320 by 480, 2 * hypot(160, 240) is 576.9, cut to 576, and the frame starts at (320 -
  // 576) / 2 = -128 and (480 - 576) / 2 = -48.
  const double side = std::trunc(2 * std::hypot(bounds.width / 2, bounds.height / 2));
  EXPECT_EQ(screen_->mapView()->frame(),
            ui::Rect(std::trunc((bounds.width - side) / 2), std::trunc((bounds.height - side) / 2),
                     side, side));
}

}  // namespace
}  // namespace mapscreentest
