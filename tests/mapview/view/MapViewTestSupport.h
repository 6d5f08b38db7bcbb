#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/TileTestCity.h"
#include "mapview/TileTestSupport.h"
#include "mapview/tiles/TiledMapScrollViewDataSource.h"
#include "platform/ui/Types.h"
#include "support/GeometryPrinting.h"

class ORVMapTileDataSource;
class ORVMapTiledScrollView;
class ORVTapDetectingMapViewDelegate;

namespace ui {
class ViewController;
class Window;
}  // namespace ui

namespace mapviewtest {

// Two generated towns far apart (Helsinki and Lisbon), so that the map view
// re-centres from one to the other.
tiletest::TestMap northTown();
tiletest::TestMap southTown();

// A tile source that passes everything on to a real one and records the
// tiles asked for; its images come from the real source or, when an image
// function is set, from that (a null image: no image). Any thread.
class RecordingTileSource : public TiledMapScrollViewDataSource {
 public:
  using ImageFunction = std::function<gfx::Image(const ORVTileCoord&)>;

  explicit RecordingTileSource(std::shared_ptr<TiledMapScrollViewDataSource> real,
                               ImageFunction images = nullptr);

  std::vector<ORVTileCoord> requestedTiles() const;
  std::size_t requestCount() const;
  void clearRequests();

  gfx::Image tileImageForTileCoord(const ORVTileCoord& tile) override;
  ORVTileCoord originTileAtResolution(int zoom) override;
  gfx::Size mapSize() const override;
  ORVMercatorRect getProjectedBounds() const override;
  void setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
      const device::Coordinate& topLeft, const device::Coordinate& bottomRight,
      std::int32_t minResolution, std::int32_t maxResolution) override;
  std::int32_t minResolution() const override;
  std::int32_t maxResolution() const override;
  double boundaryLeft() const override;
  double boundaryTop() const override;
  double boundaryRight() const override;
  double boundaryBottom() const override;
  void memoryWarning() override;

 private:
  std::shared_ptr<TiledMapScrollViewDataSource> real_;
  ImageFunction images_;
  mutable std::mutex mutex_;
  std::vector<ORVTileCoord> requested_;  // guarded by mutex_
};

// A plain opaque tile image of one colour.
gfx::Image solidTile(const gfx::Color& color, int side = 512);

// Every map-view test runs on a fresh shell and view kit: its own storage
// directory with the two towns installed, the style, the project's fonts,
// the package images the build drew, phone idiom, screen scale 2.
class MapViewTest : public tiletest::TileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A tile source over the installed maps, aimed at `map` with zooms 10 to 18.
  std::shared_ptr<ORVMapTileDataSource> tileSourceFor(const tiletest::TestMap& map);
  // A map view of `frame` over the tile source, shown in a key window.
  std::shared_ptr<ORVMapTiledScrollView> showMapView(
      const ui::Rect& frame, std::shared_ptr<TiledMapScrollViewDataSource> source,
      std::weak_ptr<ORVTapDetectingMapViewDelegate> tapDelegate = {}, bool tileFade = true);

  std::shared_ptr<ui::ViewController> controller_;
  std::shared_ptr<ui::Window> window_;
};

// Where the tests leave images for people to look at.
std::string outputFile(const std::string& name);

}  // namespace mapviewtest
