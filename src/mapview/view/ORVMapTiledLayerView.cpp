/*
 * Turns the layer's tile requests into grid tiles fetched from the data source, and turns raw
 * touches into four kinds of tap. The constructor wires the layer to tileImage() and drawRect(),
 * which both look the picture up through sourceImage() and fall back to grey. These run on drawing
 * threads, so the data source, which the main thread may replace meanwhile, is reached through a
 * mutex and held by a shared pointer while in use. Touch handlers keep the finger state and either
 * report a tap at once or post a delayed one that later touches can cancel.
 */
#include "mapview/view/ORVMapTiledLayerView.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "catalogue/model/ORVTileGeometry.h"
#include "mapview/tiles/TiledMapScrollViewDataSource.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVTapDetectingMapViewDelegate.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/Window.h"

namespace {

// A key for this view's delayed performs, unique among live views.
std::string performKey(const void* view, const char* what) {
  // The longest key in use, with a 64-bit address, fits in the buffer; a longer text would be cut
  // at its end, which is the part that tells the two keys apart.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "ORVMapTiledLayerView %p %s", view, what);
  return buffer;
}

// What a tile without a picture shows.
const gfx::Color kNoImageGrey = gfx::Color::rgb(1.0 / 3, 1.0 / 3, 1.0 / 3, 1);

ui::Point midpoint(const ui::Point& a, const ui::Point& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

}  // namespace

std::shared_ptr<ORVMapTiledLayerView> ORVMapTiledLayerView::create(const ui::Size& size,
                                                                   std::int64_t minZoom,
                                                                   std::int64_t maxZoom) {
  return std::shared_ptr<ORVMapTiledLayerView>(
      new ORVMapTiledLayerView(size, minZoom, maxZoom, &ORVMapTiledLayerView::layerClass));
}

std::unique_ptr<ui::TiledLayer> ORVMapTiledLayerView::layerClass(ui::View& view) {
  return std::make_unique<ui::TiledLayer>(view);
}

// layerTileSide_ is computed from viewScale_, so viewScale_ must stay declared before it. The
// factory arrives as an argument because the layer has to be built here, where a virtual call
// would not reach a derived class. Both ends of the zoom range count as levels: 10 to 18 gives 9.
ORVMapTiledLayerView::ORVMapTiledLayerView(const ui::Size& size, std::int64_t minZoom,
                                           std::int64_t maxZoom, LayerFactory layerClass)
    : ui::View(ui::Rect(0, 0, size.width, size.height)),
      minZoomLevel_(static_cast<std::int32_t>(minZoom)),
      maxZoomLevel_(static_cast<std::int32_t>(maxZoom)),
      viewScale_(ui::Screen::mainScreen().scale()),
      layerTileSide_(ORVTileGrid::kTileSide * viewScale_),
      singleTapKey_(performKey(this, "single tap")),
      longTapKey_(performKey(this, "long tap")) {
  std::unique_ptr<ui::TiledLayer> layer = layerClass(*this);
  layer->setLevelsOfDetail(static_cast<int>(maxZoom - minZoom + 1));
  layer->setTileSize({layerTileSide_, layerTileSide_});
  // A qualified call: the drawing threads never read this object's vtable,
  // which the destructors rewrite.
  layer->setDrawFunction([this](gfx::GraphicsContext& context, const ui::Rect& rect) {
    ORVMapTiledLayerView::drawRect(context, rect);
  });
  // The tile source's picture becomes the layer's tile as it is, without a
  // copy into a bitmap of the layer's.
  layer->setTileImageFunction([this](const ui::Rect& rect, double scale) {
    return ORVMapTiledLayerView::tileImage(rect, scale);
  });
  setTiledLayer(std::move(layer));
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
  setOpaque(false);
}

ORVMapTiledLayerView::~ORVMapTiledLayerView() {
  // The drawing threads read the data source: they end before it goes.
  tiledLayer()->stop();
  cancelSingleTap();
  cancelLongTap();
}

void ORVMapTiledLayerView::retire(std::shared_ptr<ORVMapTiledLayerView> view) {
  // A null view is accepted, as on the scroll view's first setup, when there is no earlier map to
  // retire.
  if (!view) return;
  view->cancelSingleTap();
  view->cancelLongTap();
  // The layer pointer is fetched first because the next statement moves `view` into the callback
  // and leaves it null here.
  ui::TiledLayer* layer = view->tiledLayer();
  layer->stopInBackground([view = std::move(view)]() mutable {
    // No drawing thread reads the data source any more.
    std::shared_ptr<TiledMapScrollViewDataSource> source = view->dataSource();
    // The local reference keeps the source alive through this call, so if it is the last one the
    // source is destroyed by the reset below, on this background thread and with the mutex already
    // released.
    view->setDataSource(nullptr);
    source.reset();
    // The layer's tiles are the main thread's.
    base::RunLoop::main().post([view = std::move(view)] {});
  });
}

std::shared_ptr<TiledMapScrollViewDataSource> ORVMapTiledLayerView::dataSource() const {
  // Returning a copy under the lock lets a drawing thread finish with its source even if
  // setDataSource() swaps it a moment later.
  base::LockGuard lock(dataSourceMutex_);
  return dataSource_;
}

void ORVMapTiledLayerView::setDataSource(std::shared_ptr<TiledMapScrollViewDataSource> dataSource) {
  base::LockGuard lock(dataSourceMutex_);
  dataSource_ = std::move(dataSource);
}

void ORVMapTiledLayerView::setTransform(const ui::AffineTransform& transform) {
  ui::View::setTransform(transform);
  // The scroll view ignores the argument and recomputes from its current zoom: resolution, insets,
  // overlay positions and the legend. Hence the transform is applied first.
  if (auto scrollView = tiledScrollView()) scrollView->transformChanged(transform);
}

gfx::Image ORVMapTiledLayerView::sourceImage(const ui::Rect& rect, double scale) const {
  // Written as a negation so that NaN is turned away along with zero and negative scales, before
  // the division and the logarithm.
  if (!(scale > 0)) return {};
  const double tileWidth = layerTileSide_ / scale;
  const double tileHeight = layerTileSide_ / scale;
  // Each halving of the scale is one zoom level coarser. With 640-pixel tiles and a scale of 0.25,
  // a tile spans 2560 layer points and the level is the maximum minus 2; a rectangle from x = 2560
  // to 5120 then gives floor(5110 / 2560) = column 1.
  const int zoom = maxZoomLevel_ - static_cast<int>(std::trunc(std::log2(1 / scale)));
  const std::shared_ptr<TiledMapScrollViewDataSource> source = dataSource();
  if (!source) return {};
  const ORVTileCoord origin = source->originTileAtResolution(zoom);
  // The far edge pulled back by 10 points: a rectangle ending on a tile
  // boundary belongs to the tile before it.
  const float column = std::floor(static_cast<float>((rect.maxX() - 10) / tileWidth));
  const float row = std::floor(static_cast<float>((rect.maxY() - 10) / tileHeight));
  // The cast goes through a signed integer because converting a negative float straight to
  // unsigned is undefined. A column of -1 wraps and, added to an origin of 5, yields 4.
  const ORVTileCoord tile{origin.x + static_cast<std::uint32_t>(static_cast<std::int64_t>(column)),
                          origin.y + static_cast<std::uint32_t>(static_cast<std::int64_t>(row)),
                          static_cast<std::int16_t>(zoom)};
  return source->tileImageForTileCoord(tile);
}

void ORVMapTiledLayerView::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  // The x scale alone picks the level, so the context is taken to be scaled equally in both
  // directions and not rotated.
  const double a = context.ctm().a;
  if (!(a > 0)) return;
  const gfx::Image image = sourceImage(rect, a);
  if (image) {
    context.saveGState();
    // The picture is stretched over the clip's bounding box, whatever its own size.
    context.drawImage(image, context.clipBoundingBox());
    context.restoreGState();
  } else {
    context.setFillColor(kNoImageGrey);
    context.fillRect(rect);
  }
}

gfx::Image ORVMapTiledLayerView::tileImage(const ui::Rect& rect, double scale) const {
  if (!(scale > 0)) return {};
  if (gfx::Image image = sourceImage(rect, scale)) return image;
  // One grey pixel, stretched over the tile as the layer composites it.
  static const gfx::Image grey = [] {
    // The static is initialised once even if several drawing threads get here together, and they
    // all share the result. If the context cannot be made, the empty image is kept and returned
    // for later tiles too.
    auto pixel = gfx::BitmapContext::create(1, 1, gfx::BitmapFormat::RGBX);
    if (!pixel) return gfx::Image();
    pixel->setFillColor(kNoImageGrey);
    pixel->fillRect(ui::Rect(0, 0, 1, 1));
    return pixel->takeImage(1);
  }();
  return grey;
}

void ORVMapTiledLayerView::resetTileLayerCache() {
  // Every tile is drawn again; the ones shown stay until replaced, so the map
  // never turns grey in between.
  tiledLayer()->setNeedsDisplay();
}

void ORVMapTiledLayerView::iOS7ForceRedraw() {
  // Tiles must be marked stale before display() is called, or it would have nothing new to ask
  // for.
  tiledLayer()->setNeedsDisplay();
  tiledLayer()->display();
}

void ORVMapTiledLayerView::memoryWarning() {
  if (auto source = dataSource()) source->memoryWarning();
}

// Taps -----------------------------------------------------------------------

void ORVMapTiledLayerView::scheduleSingleTap() {
  // A weak pointer keeps a pending tap from prolonging the view's life. The location is not
  // captured: the handler reads tapLocation_ when it fires.
  std::weak_ptr<ORVMapTiledLayerView> weak = self<ORVMapTiledLayerView>();
  base::RunLoop::main().performAfter(singleTapKey_, kSingleTapDelay, [weak] {
    if (auto view = weak.lock()) view->handleSingleTap();
  });
}

void ORVMapTiledLayerView::scheduleLongTap() {
  std::weak_ptr<ORVMapTiledLayerView> weak = self<ORVMapTiledLayerView>();
  base::RunLoop::main().performAfter(longTapKey_, kLongTapDelay, [weak] {
    if (auto view = weak.lock()) view->handleLongSingleTap();
  });
}

void ORVMapTiledLayerView::cancelSingleTap() {
  base::RunLoop::main().cancelPerforms(singleTapKey_);
}

void ORVMapTiledLayerView::cancelLongTap() {
  base::RunLoop::main().cancelPerforms(longTapKey_);
}

void ORVMapTiledLayerView::touchesBegan(const ui::Touches& touches) {
  // A second touch within 0.35 s cancels the pending single tap here, which is how a double tap
  // avoids being reported as a single one too. Another finger coming down likewise ends a long tap
  // in waiting.
  cancelSingleTap();
  cancelLongTap();
  if (touches.empty()) return;
  // Counts every finger now on the view, not just the new ones, so fingers that land one after
  // another still add up to a multi-touch.
  const ui::Touches mine = touches.front()->window->touchesForView(this);
  if (mine.size() > 1) multipleTouches_ = true;
  if (mine.size() > 2) twoFingerTapIsPossible_ = false;
  if (mine.size() == 1) {
    longTapLocation_ = mine.front()->locationInView(this);
    scheduleLongTap();
  }
}

void ORVMapTiledLayerView::touchesEnded(const ui::Touches& touches) {
  cancelLongTap();
  if (touches.empty()) return;
  // n is the number of fingers lifting in this event and m the number on the view including those,
  // so n == m means the last ones are leaving.
  const std::size_t n = touches.size();
  const std::size_t m = touches.front()->window->touchesForView(this).size();
  if (!multipleTouches_) {
    const ui::Touch& touch = *touches.front();
    tapLocation_ = touch.locationInView(this);
    // A first tap has to wait in case a second follows; a double tap is reported at once. Other
    // tap counts report nothing.
    if (touch.tapCount == 1) {
      scheduleSingleTap();
    } else if (touch.tapCount == 2) {
      handleDoubleTap();
    }
  } else if (twoFingerTapIsPossible_) {
    if (n == 2 && n == m) {
      if (touches[0]->tapCount == 1 && touches[1]->tapCount == 1) {
        tapLocation_ = midpoint(touches[0]->locationInView(this), touches[1]->locationInView(this));
        handleTwoFingerTap();
      }
    } else if (n == 1 && n != m) {
      // The first of two fingers lifts: its place is kept for the midpoint taken when the other
      // follows. Lifting at (100, 100) and then at (200, 100) reports (150, 100).
      if (touches.front()->tapCount == 1) {
        tapLocation_ = touches.front()->locationInView(this);
      } else {
        // A finger that did more than a plain tap rules the gesture out until all fingers are up.
        twoFingerTapIsPossible_ = false;
      }
    } else if (n == 1 && n == m) {
      if (touches.front()->tapCount == 1) {
        tapLocation_ = midpoint(tapLocation_, touches.front()->locationInView(this));
        handleTwoFingerTap();
      }
    }
  }
  // The state is reset only once the last finger is gone, so a finger left over from a multi-touch
  // is never taken for a single tap.
  if (n == m) {
    twoFingerTapIsPossible_ = true;
    multipleTouches_ = false;
  }
}

void ORVMapTiledLayerView::touchesCancelled(const ui::Touches& touches) {
  (void)touches;
  cancelLongTap();
  twoFingerTapIsPossible_ = true;
  multipleTouches_ = false;
}

void ORVMapTiledLayerView::handleSingleTap() {
  if (auto d = delegate()) d->tapDetectingViewGotSingleTapAtPoint(*this, tapLocation_);
}

void ORVMapTiledLayerView::handleDoubleTap() {
  if (auto d = delegate()) d->tapDetectingViewGotDoubleTapAtPoint(*this, tapLocation_);
}

void ORVMapTiledLayerView::handleTwoFingerTap() {
  if (auto d = delegate()) d->tapDetectingViewGotTwoFingerTapAtPoint(*this, tapLocation_);
}

void ORVMapTiledLayerView::handleLongSingleTap() {
  // Uses the place where the finger went down, since it is still on the screen when this fires and
  // tapLocation_ is set only on lifting.
  if (auto d = delegate()) d->tapDetectingViewGotSingleLongTapAtPoint(*this, longTapLocation_);
}
