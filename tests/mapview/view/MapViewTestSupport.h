#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/TileTestCity.h"
#include "mapview/TileTestSupport.h"
#include "mapview/tiles/TiledMapScrollViewDataSource.h"
#include "places/ORVAnnotation.h"
#include "places/PlaceServiceFakes.h"
#include "platform/ui/Types.h"
#include "support/GeometryPrinting.h"

class ORVMapObject;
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

// An annotation that is no place: what markers and the annotation manager
// read of it is set by the test. Its pinned flag lives in a record of the
// places model's fakes.
class TestAnnotation : public ORVAnnotation {
 public:
  TestAnnotation();
  explicit TestAnnotation(const device::Coordinate& where);

  std::string titleText = "Café Regatta";
  std::string subtitleText = "Merikatu 8";
  device::Coordinate where{60.1685, 24.9415};
  std::optional<ORVColor> pinColor = ORVColor{0.85, 0.2, 0.2, 1};
  // The mercator point itself, when it must lie exactly somewhere.
  std::optional<ORVMercatorPoint> mercator;
  void setPinned(bool pinned);

  std::optional<std::string> title() const override { return titleText; }
  std::optional<std::string> subtitle() const override { return subtitleText; }
  device::Coordinate coordinate() const override { return where; }
  ORVMercatorPoint mercatorCoord() const override;
  std::shared_ptr<ORVAnnotationMarker> annotationView() const override { return nullptr; }
  void setAnnotationView(const std::weak_ptr<ORVAnnotationMarker>&) override {}
  std::shared_ptr<ORVPlaceAnnotationRecord> mapObjectAnnotation() override { return record_; }
  std::optional<ORVColor> color() override { return pinColor; }

 private:
  placestest::CallLog log_;
  std::shared_ptr<placestest::FakeAnnotation> record_;
};

ORVColor orvColor(const gfx::Color& color);

// A place of the map database (orvane id `id`) at `where` with a pin colour,
// pinned or not; its user records come from the installed fakes.
std::shared_ptr<ORVMapObject> makePlace(std::int64_t id, const device::Coordinate& where,
                                        const ORVColor& color, bool pinned = false);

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
      std::weak_ptr<ORVTapDetectingMapViewDelegate> tapDelegate = {}, bool tileFade = true,
      bool showsUserLocation = false);

  // The places model's services, answered by its recording fakes.
  std::unique_ptr<placestest::InstalledFakes> fakes_;
  std::shared_ptr<ui::ViewController> controller_;
  std::shared_ptr<ui::Window> window_;
};

// Where the tests leave images for people to look at.
std::string outputFile(const std::string& name);

}  // namespace mapviewtest
