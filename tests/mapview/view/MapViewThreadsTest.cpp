// The map view while its tiled layer draws: zooming and scrolling go on as
// tiles are drawn on the layer's threads through the real tile source,
// destroying the view waits for the tile being drawn and draws nothing more,
// and a switch to another map goes on without waiting for the old map's tile.
// Run under ThreadSanitizer (the test binary is labelled "threads").
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/MapViewTestSupport.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace mapviewtest {
namespace {

class MapViewThreadsTest : public MapViewTest {};

// Holds the drawing threads inside a tile until opened; opens by itself
// after `kSelfOpening`, so that code that waits for the held tile ends (and
// its test fails) instead of hanging.
class TileGate {
 public:
  static constexpr std::chrono::seconds kSelfOpening{20};

  void pass() {
    std::unique_lock lock(mutex_);
    ++inside_;
    changed_.wait(lock, [this] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Waits until opened or `kSelfOpening` has passed, then opens.
  void openLater() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kSelfOpening, [this] { return open_; });
    open_ = true;
    lock.unlock();
    changed_.notify_all();
  }
  bool isOpen() {
    std::lock_guard lock(mutex_);
    return open_;
  }
  int inside() {
    std::lock_guard lock(mutex_);
    return inside_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int inside_ = 0;
};

TEST_F(MapViewThreadsTest, ZoomingAndScrollingWhileTilesDrawThenDestroyingTheViewDrawsNoMore) {
  auto source = std::make_shared<RecordingTileSource>(tileSourceFor(northTown()));
  auto view = showMapView({0, 0, 320, 480}, source);
  const device::Coordinate centre = tiletest::centreOf(northTown());
  view->setZoom(16);
  view->setCenterCoordinate(centre);
  ASSERT_TRUE(ui::testing::waitForTiles(*window_, 60));
  ASSERT_GT(source->requestCount(), 0u);

  // Each step changes what is in sight while earlier tiles are still drawing.
  for (int step = 0; step < 12; ++step) {
    view->setZoom(14 + (step % 5) * 0.9);
    view->setCenterCoordinate(
        {centre.latitude + (step % 3 - 1) * 0.004, centre.longitude + (step % 4 - 1.5) * 0.006});
    view->mapView()->tiledLayer()->display();
    base::RunLoop::main().pump();
    if (step == 6) view->resetTileLayerCache();
  }
  view->mapView()->tiledLayer()->display();
  const std::weak_ptr<ORVMapTiledLayerView> layerView = view->mapView();
  view->removeFromSuperview();
  view.reset();
  ASSERT_TRUE(layerView.expired()) << "the view and its layer are gone";
  const std::size_t asked = source->requestCount();
  ui::testing::pumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(source->requestCount(), asked) << "no tile is drawn after the view went away";
}

TEST_F(MapViewThreadsTest, ASwitchToAnotherMapDoesNotWaitForTheOldMapsTileBeingDrawn) {
  auto gate = std::make_shared<TileGate>();
  auto northReal = tileSourceFor(northTown());
  auto north =
      std::make_shared<RecordingTileSource>(northReal, [northReal, gate](const ORVTileCoord& tile) {
        gate->pass();
        return northReal->tileImageForTileCoord(tile);
      });
  northReal.reset();
  auto view = showMapView({0, 0, 320, 480}, north);
  view->setZoom(16);
  view->setCenterCoordinate(tiletest::centreOf(northTown()));
  view->mapView()->tiledLayer()->display();
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return gate->inside() > 0; }, 60));
  std::thread opener([gate] { gate->openLater(); });
  const std::weak_ptr<RecordingTileSource> northGone = north;
  const std::weak_ptr<ORVMapTiledLayerView> northView = view->mapView();
  north.reset();

  view->setupMapLayerViewWithDataSourceTapDetectingViewDelegate(tileSourceFor(southTown()), {});
  EXPECT_FALSE(gate->isOpen()) << "the switch waited for the old map's tile";
  view->setZoom(16);
  view->setCenterCoordinate(tiletest::centreOf(southTown()));
  EXPECT_TRUE(ui::testing::waitForTiles(*window_, 60)) << "the new map's tiles are drawn meanwhile";
  EXPECT_FALSE(northGone.expired()) << "the old tile source went while its tile was drawn";

  gate->open();
  opener.join();
  EXPECT_TRUE(
      ui::testing::pumpUntil([&] { return northGone.expired() && northView.expired(); }, 60))
      << "the old map's view and tile source go once its tile is drawn";
}

}  // namespace
}  // namespace mapviewtest
