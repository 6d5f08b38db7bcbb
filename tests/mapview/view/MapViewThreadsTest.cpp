// The map view while its tiled layer draws: zooming and scrolling go on as
// tiles are drawn on the layer's threads through the real tile source, and
// destroying the view waits for the tile being drawn and draws nothing more.
// Run under ThreadSanitizer (the test binary is labelled "threads").
#include <memory>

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

}  // namespace
}  // namespace mapviewtest
