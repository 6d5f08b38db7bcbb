/*
 * Sets the stage for tests of the map view: a fresh package, font table, UI state, place fakes and
 * two installed towns, then a window with an empty view controller. A test takes a tile source
 * aimed at one town, may wrap it in a recorder that notes the tiles asked for, and passes it to
 * showMapView, which puts a laid-out map view into that window. SetUp must have run first, since
 * showMapView uses the controller and window made there. Teardown drops the UI before the place
 * fakes.
 */
#include "mapview/view/MapViewTestSupport.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPlaceAttributesRecord.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"
#include "support/TempDir.h"

namespace mapviewtest {

// The first corner is the north-west one and the second the south-east one, so latitude falls from
// 60.190 to 60.150 while longitude rises from 24.910 to 24.990.
tiletest::TestMap northTown() {
  return {101, "north_town", {60.190, 24.910}, {60.150, 24.990}, 44};
}

tiletest::TestMap southTown() {
  return {102, "south_town", {38.740, -9.180}, {38.700, -9.100}, 44};
}

RecordingTileSource::RecordingTileSource(std::shared_ptr<TiledMapScrollViewDataSource> real,
                                         ImageFunction images)
    : real_(std::move(real)), images_(std::move(images)) {}

std::vector<ORVTileCoord> RecordingTileSource::requestedTiles() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

std::size_t RecordingTileSource::requestCount() const {
  std::lock_guard lock(mutex_);
  return requested_.size();
}

void RecordingTileSource::clearRequests() {
  std::lock_guard lock(mutex_);
  requested_.clear();
}

// Notes the request first and frees the lock before it makes the image. An image function may
// block for long, as the gate in the threads test does, and requestCount must still answer on
// another thread meanwhile. A request therefore counts even while its image is unfinished.
gfx::Image RecordingTileSource::tileImageForTileCoord(const ORVTileCoord& tile) {
  {
    std::lock_guard lock(mutex_);
    requested_.push_back(tile);
  }
  // A set image function replaces the real source altogether: its null image is returned as it is,
  // with no second try at real_.
  return images_ ? images_(tile) : real_->tileImageForTileCoord(tile);
}

ORVTileCoord RecordingTileSource::originTileAtResolution(int zoom) {
  return real_->originTileAtResolution(zoom);
}
gfx::Size RecordingTileSource::mapSize() const {
  return real_->mapSize();
}
ORVMercatorRect RecordingTileSource::getProjectedBounds() const {
  return real_->getProjectedBounds();
}
void RecordingTileSource::setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
    const device::Coordinate& topLeft, const device::Coordinate& bottomRight,
    std::int32_t minResolution, std::int32_t maxResolution) {
  real_->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(topLeft, bottomRight,
                                                                     minResolution, maxResolution);
}
std::int32_t RecordingTileSource::minResolution() const {
  return real_->minResolution();
}
std::int32_t RecordingTileSource::maxResolution() const {
  return real_->maxResolution();
}
double RecordingTileSource::boundaryLeft() const {
  return real_->boundaryLeft();
}
double RecordingTileSource::boundaryTop() const {
  return real_->boundaryTop();
}
double RecordingTileSource::boundaryRight() const {
  return real_->boundaryRight();
}
double RecordingTileSource::boundaryBottom() const {
  return real_->boundaryBottom();
}
void RecordingTileSource::memoryWarning() {
  real_->memoryWarning();
}

// log_ is declared before record_ and so already exists when the record is built on it; swapping
// the two members would hand over an unbuilt log.
TestAnnotation::TestAnnotation() : record_(std::make_shared<placestest::FakeAnnotation>(log_)) {}

TestAnnotation::TestAnnotation(const device::Coordinate& at) : TestAnnotation() {
  where = at;
}

void TestAnnotation::setPinned(bool pinned) {
  record_->setPinned(pinned);
}

// An exact point set by the test wins over the projection of `where`. coordinate() still returns
// `where`, so the two can disagree once `mercator` is set.
ORVMercatorPoint TestAnnotation::mercatorCoord() const {
  if (mercator) return *mercator;
  return ORVTileGrid::mercatorFromCoordinate(where.latitude, where.longitude);
}

ORVColor orvColor(const gfx::Color& color) {
  return {color.red, color.green, color.blue, color.alpha};
}

std::shared_ptr<ORVMapObject> makePlace(std::int64_t id, const device::Coordinate& where,
                                        const ORVColor& color, bool pinned) {
  const std::string name = "Place " + std::to_string(id);
  auto place = std::make_shared<ORVMapObject>(name, name, where.latitude, where.longitude);
  place->setOrvaneId(id);
  place->mapObjectAnnotation()->setPinned(pinned);
  place->mapObjectAttributes()->setColor(color);
  return place;
}

gfx::Image solidTile(const gfx::Color& color, int side) {
  auto context = gfx::BitmapContext::create(side, side, gfx::BitmapFormat::RGBX);
  context->setFillColor(color);
  context->fillRect({0, 0, static_cast<double>(side), static_cast<double>(side)});
  return context->makeImage();
}

// Order matters: UI state and image cache are cleared before the window is shown, and the fakes
// stand before a test makes its places. If the maps fail to install, the ASSERT leaves controller_
// and window_ null; GoogleTest then skips the test body but still runs TearDown, whose resets
// accept null.
void MapViewTest::SetUp() {
  tiletest::TileTest::SetUp();
  // The images the build drew into the application package.
  orvtest::linkPackageImages(resourcesDirectory());
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  ui::testing::resetForTesting();
  ui::clearImageCache();
  fakes_ = std::make_unique<placestest::InstalledFakes>();
  const citygen::Status installed = tiletest::installMaps({northTown(), southTown()});
  ASSERT_TRUE(installed.ok()) << installed.error();
  controller_ = std::make_shared<ui::ViewController>();
  window_ = ui::testing::showInWindow(controller_);
}

// Lets go of the window and controller first, then clears the UI state. The pump runs what is
// still queued while the fakes can answer it, so fakes_ has to go after it.
void MapViewTest::TearDown() {
  window_.reset();
  controller_.reset();
  ui::testing::resetForTesting();
  ui::testing::pump();
  fakes_.reset();
  tiletest::TileTest::TearDown();
}

std::shared_ptr<ORVMapTileDataSource> MapViewTest::tileSourceFor(const tiletest::TestMap& map) {
  auto source = std::make_shared<ORVMapTileDataSource>();
  source->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(map.northWest, map.southEast,
                                                                      10, 18);
  return source;
}

std::shared_ptr<ORVMapTiledScrollView> MapViewTest::showMapView(
    const ui::Rect& frame, std::shared_ptr<TiledMapScrollViewDataSource> source,
    std::weak_ptr<ORVTapDetectingMapViewDelegate> tapDelegate, bool tileFade,
    bool showsUserLocation) {
  auto view = ORVMapTiledScrollView::create(frame, 0, std::move(source), std::move(tapDelegate),
                                            tileFade, showsUserLocation);
  controller_->view()->addSubview(view);
  window_->layoutIfNeeded();
  return view;
}

std::string outputFile(const std::string& name) {
  return orvtest::outputDirectory("mapview_view") + "/" + name;
}

}  // namespace mapviewtest
