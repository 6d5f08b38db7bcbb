// The map screen as the program shows it in a desktop window, under a virtual
// X server: a drag moves the map with the pointer, a wheel step zooms about
// the pointer, a click reaches the screen's tap handler, and the window's
// pixels are the kit's snapshot of the same state; an idle map draws nothing.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "MapScreenTestSupport.h"
#include "MapViewControllerTestSupport.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "common/MapScreenRoot.h"
#include "mapview/TileTestSupport.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/view/ORVMapLegend.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "places/ORVMapObject.h"
#include "places/ORVSearchThread.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/desktop/DesktopTestSupport.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace mapscreentest {
namespace {

using desktoptest::runFor;

class DesktopMapScreenTest : public MapScreenTest {
 protected:
  void SetUp() override {
    std::string problem;
    ASSERT_NE(desktoptest::sharedXvfb(&problem), nullptr)
        << "the tests need a virtual X server: " << problem;
    MapScreenTest::SetUp();
    tiletest::resetTileRoadState();
    ORVMapViewController::resetProcessFlagsForTesting();
    const citygen::Status installed = tiletest::installMaps({northTown()});
    ASSERT_TRUE(installed.ok()) << installed.error();
    auto pool = ORVMapDatabasePool::sharedInstance();
    const ORVMapSet maps = pool->maps().value_or(ORVMapSet{});
    ASSERT_EQ(maps.size(), 1u);
    std::shared_ptr<ORVMap> map = *maps.begin();
    map->setLastLatitude(60.17);
    map->setLastLongitude(24.95);
    map->setLastZoom(16);
    ASSERT_TRUE(ORVMapsList::saveCoords(*map));
    ASSERT_TRUE(ORVMapsList::setActive(*map));
    base::UserDefaults::standard().setBool(ORVMapViewController::kMapInfoOnMapTapKey, true);

    thread_ = std::make_shared<ORVSearchThread>();
    thread_->start();
    thread_->setSearchMap(true);
    pool->setSearchThread(thread_);
    auto root = orvtools::showMapScreen(thread_);
    ASSERT_TRUE(root) << root.error();
    root_ = *root;
    ui::testing::pump();
    auto opened = desktop::DesktopWindow::open({"Orvane", 0, true});
    ASSERT_TRUE(opened) << opened.error();
    desktop_ = std::move(*opened);
    settle();
  }

  void TearDown() override {
    desktop_.reset();
    root_ = {};
    ORVMapDatabasePool::sharedInstance()->setSearchThread(nullptr);
    if (thread_) thread_->stop();
    thread_.reset();
    ORVMapViewController::resetProcessFlagsForTesting();
    MapScreenTest::TearDown();
    tiletest::resetTileRoadState();
  }

  ORVMapTiledScrollView& map() { return *root_.screen->mapView(); }
  std::uint32_t id() const { return desktop_->windowId(); }
  // Desktop pixels of a point of the key window.
  ui::Point px(const ui::Point& p) const {
    return {p.x * desktop_->windowScale(), p.y * desktop_->windowScale()};
  }
  // Where a coordinate lies in the window, in points.
  ui::Point inWindow(const device::Coordinate& c) {
    return map().convertPointToView(map().pointForCoordinate(c), nullptr);
  }
  device::Coordinate at(const ui::Point& windowPoint) {
    // The map's coordinates are those of its layer view inside the scroll view.
    return map().coordinateForPoint(map().mapView()->convertPointFromView(windowPoint, nullptr));
  }
  // Lets the window serve what is queued, then waits for every tile in
  // sight and for the frame that shows them.
  void settle() {
    runFor(0.6);
    ASSERT_TRUE(ui::testing::waitForTiles(*root_.window, 60));
    runFor(0.2);
  }

  std::shared_ptr<ORVSearchThread> thread_;
  orvtools::MapScreenRoot root_;
  std::unique_ptr<desktop::DesktopWindow> desktop_;
};

TEST_F(DesktopMapScreenTest, DragWheelAndClickReachTheMapAndTheWindowShowsWhatTheKitDraws) {
  desktoptest::expectWindowShowsKitSnapshot(*desktop_, *root_.window, "map-start");
  ASSERT_NEAR(map().zoom(), 16, 0.01);

  // A drag: the place under the pointer follows it.
  const ui::Point from{160, 300};
  const ui::Point to{60, 380};
  const device::Coordinate grabbed = at(from);
  desktoptest::pushDrag(id(), px(from), px(to), 8);
  ASSERT_NO_FATAL_FAILURE(settle());
  const ui::Point now = inWindow(grabbed);
  EXPECT_NEAR(now.x, to.x, 1);
  EXPECT_NEAR(now.y, to.y, 1);
  desktoptest::expectWindowShowsKitSnapshot(*desktop_, *root_.window, "map-dragged");

  // A wheel step: one zoom step about the pointer, which keeps its place.
  const ui::Point pointer{200, 250};
  const device::Coordinate under = at(pointer);
  const double zoom = map().zoom();
  desktoptest::pushWheel(id(), 1, static_cast<int>(px(pointer).x), static_cast<int>(px(pointer).y));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_NEAR(map().zoom(), zoom + std::log2(desktop::DesktopWindow::kWheelStepScale), 0.05);
  const ui::Point kept = inWindow(under);
  EXPECT_NEAR(kept.x, pointer.x, 2);
  EXPECT_NEAR(kept.y, pointer.y, 2);
  desktoptest::expectWindowShowsKitSnapshot(*desktop_, *root_.window, "map-zoomed");

  // A click on the empty map: the screen's tap handler looks up the nearest
  // place there and shows its marker.
  EXPECT_FALSE(map().currentFoundMapEntryMarker());
  std::optional<device::Coordinate> asked;
  ORVMapViewController::setNearestPlaces(
      [&asked](const device::Location& location, const std::shared_ptr<ORVMap>&) {
        asked = location.coordinate;
        return std::vector<std::shared_ptr<ORVGenericMapObject>>{std::make_shared<ORVMapObject>(
            "Museum", "Museum", location.coordinate.latitude, location.coordinate.longitude)};
      });
  const device::Coordinate clicked = at({160, 300});
  const ui::Point click = px({160, 300});
  desktoptest::pushButton(id(), true, SDL_BUTTON_LEFT, static_cast<int>(click.x),
                          static_cast<int>(click.y));
  desktoptest::pushButton(id(), false, SDL_BUTTON_LEFT, static_cast<int>(click.x),
                          static_cast<int>(click.y));
  for (int i = 0; i < 50 && !map().currentFoundMapEntryMarker(); ++i) runFor(0.1);
  ORVMapViewController::setNearestPlaces(nullptr);
  ASSERT_TRUE(asked) << "the click did not reach the map screen's tap handler";
  EXPECT_NEAR(asked->latitude, clicked.latitude, 1e-5);
  EXPECT_NEAR(asked->longitude, clicked.longitude, 1e-5);
  EXPECT_TRUE(map().currentFoundMapEntryMarker());
  ASSERT_NO_FATAL_FAILURE(settle());
  desktoptest::expectWindowShowsKitSnapshot(*desktop_, *root_.window, "map-tapped");
}

TEST_F(DesktopMapScreenTest, AnIdleMapDrawsNoFrames) {
  // Each move of the map shows the scale legend, which fades out after a
  // delay: one more frame. On a busy machine that fade (or the frame of the
  // last tiles) can end after settle(): wait until no frame came for longer
  // than the fade. A map that keeps drawing never gets there and fails below.
  ASSERT_NO_FATAL_FAILURE(settle());
  const double quiet = ORVMapLegend::kFadeDelay + ORVMapLegend::kFadeDuration + 0.5;
  auto last = desktop_->frameCount();
  for (int i = 0; i < 10; ++i) {
    runFor(quiet);
    if (desktop_->frameCount() == last) break;
    last = desktop_->frameCount();
  }
  const auto before = desktop_->frameCount();
  runFor(2.0);
  EXPECT_EQ(desktop_->frameCount(), before);
}

}  // namespace
}  // namespace mapscreentest
