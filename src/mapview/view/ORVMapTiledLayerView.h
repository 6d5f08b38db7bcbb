#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/Mutex.h"
#include "platform/gfx/Image.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/View.h"

class ORVMapTiledScrollView;
class ORVTapDetectingMapViewDelegate;
class TiledMapScrollViewDataSource;

// The map itself: the one big view inside the map scroll view, backed by a
// tiled layer that draws, tile by tile on its own threads, the part of the
// map in sight at the level of detail of the zoom. Each drawing request
// becomes a tile of the shared grid whose image the data source (the tile
// source) gives; a tile without an image is painted mid grey.
//
// The view is screen-scale times the map (layer points = map points x the
// screen scale), its layer has one level of detail per zoom and tiles of 320
// x screen-scale pixels, so at the finest level one grid tile covers 320
// points of the screen at the maximum zoom.
//
// It also tells single, double, two-finger and long taps apart and reports
// them to its tap delegate, and it tells the scroll view whenever the zoom
// transform changes.
//
// Threads: drawRect() runs on the layer's drawing threads and reads only
// values fixed at creation and the data source (taken under dataSourceMutex_);
// the origin tile of a request stays in its locals. Everything else is for
// the main thread; the tap handlers run on the main run loop.
class ORVMapTiledLayerView : public ui::View {
 public:
  // initWithSize:minZoom:maxZoom: (size in layer points).
  static std::shared_ptr<ORVMapTiledLayerView> create(const ui::Size& size, std::int64_t minZoom,
                                                      std::int64_t maxZoom);
  ~ORVMapTiledLayerView() override;

  // The kind of tiled layer the view draws through: tiles fade in.
  static std::unique_ptr<ui::TiledLayer> layerClass(ui::View& view);

  std::int32_t minZoomLevel() const { return minZoomLevel_; }
  std::int32_t maxZoomLevel() const { return maxZoomLevel_; }
  // The screen scale at creation.
  double viewScale() const { return viewScale_; }
  // The layer's tile side in pixels (320 x viewScale).
  double layerTileSide() const { return layerTileSide_; }

  std::shared_ptr<TiledMapScrollViewDataSource> dataSource() const;
  void setDataSource(std::shared_ptr<TiledMapScrollViewDataSource> dataSource);
  std::shared_ptr<ORVMapTiledScrollView> tiledScrollView() const { return tiledScrollView_.lock(); }
  void setTiledScrollView(std::weak_ptr<ORVMapTiledScrollView> scrollView) {
    tiledScrollView_ = std::move(scrollView);
  }
  std::shared_ptr<ORVTapDetectingMapViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ORVTapDetectingMapViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Applies the transform, then tells the scroll view.
  void setTransform(const ui::AffineTransform& transform) override;

  // Draws the one tile whose rectangle `rect` is (layer points) into the
  // context, whose transform's x scale gives the level. Drawing threads.
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;
  // The picture of that tile at `scale` pixels per layer point, as the
  // layer keeps it: the data source's image, else one mid-grey pixel
  // (stretched over the tile); null for a scale that is not positive.
  // Drawing threads.
  gfx::Image tileImage(const ui::Rect& rect, double scale) const;

  // Lets a view that has left the screen for good go without waiting for
  // its drawing threads: they end after the tile each is drawing, on a
  // background thread that then lets the data source go (a tile cache joins
  // its queues' threads); the view itself goes on the main thread. Until
  // then both stay alive for the tile being drawn, whose picture nobody
  // shows. Main thread.
  static void retire(std::shared_ptr<ORVMapTiledLayerView> view);

  // Drops every drawn tile and asks for the tiles in sight again.
  void resetTileLayerCache();
  // Asks for every tile again and for the tiles in sight at once.
  void iOS7ForceRedraw();
  // Passed on to the data source.
  void memoryWarning();

  // Tap recognition.
  void touchesBegan(const ui::Touches& touches) override;
  void touchesEnded(const ui::Touches& touches) override;
  void touchesCancelled(const ui::Touches& touches) override;
  void handleSingleTap();
  void handleDoubleTap();
  void handleTwoFingerTap();
  void handleLongSingleTap();

  // Where the pending tap and long tap were made, and the state of the
  // current touch sequence.
  ui::Point tapLocation() const { return tapLocation_; }
  ui::Point longTapLocation() const { return longTapLocation_; }
  bool multipleTouches() const { return multipleTouches_; }
  bool twoFingerTapIsPossible() const { return twoFingerTapIsPossible_; }

  static constexpr double kSingleTapDelay = 0.35;
  static constexpr double kLongTapDelay = 1.0;

 protected:
  using LayerFactory = std::unique_ptr<ui::TiledLayer> (*)(ui::View&);
  ORVMapTiledLayerView(const ui::Size& size, std::int64_t minZoom, std::int64_t maxZoom,
                       LayerFactory layerClass);

 private:
  // The data source's image of the tile of `rect` at `scale`; null when
  // there is none.
  gfx::Image sourceImage(const ui::Rect& rect, double scale) const;
  void scheduleSingleTap();
  void scheduleLongTap();
  void cancelSingleTap();
  void cancelLongTap();

  const std::int32_t minZoomLevel_;
  const std::int32_t maxZoomLevel_;
  const double viewScale_;
  const double layerTileSide_;
  // Keys of this view's delayed tap handlers on the main run loop.
  const std::string singleTapKey_;
  const std::string longTapKey_;

  mutable base::Mutex dataSourceMutex_;
  std::shared_ptr<TiledMapScrollViewDataSource> dataSource_ ORV_GUARDED_BY(dataSourceMutex_);

  std::weak_ptr<ORVMapTiledScrollView> tiledScrollView_;
  std::weak_ptr<ORVTapDetectingMapViewDelegate> delegate_;
  ui::Point tapLocation_;
  ui::Point longTapLocation_;
  bool multipleTouches_ = false;
  bool twoFingerTapIsPossible_ = true;
};
