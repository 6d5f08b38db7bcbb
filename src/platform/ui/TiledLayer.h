#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/Mutex.h"
#include "platform/ui/Types.h"

namespace gfx {
class GraphicsContext;
}

namespace ui {

class View;

// The platform's tiled layer: a view's content drawn tile by tile, on
// drawing threads the layer owns, at the level of detail that suits the
// scale at which the view is shown.
//
// Level k holds tiles drawn at 2^-k pixels per point of the view: a tile of
// `tileSize` pixels covers tileSize x 2^k points. The layer shows the view at
// level k = floor(log2(1 / s)), s being the device pixels per point of the
// view (its transforms up to the window times the screen scale), limited to
// 0 .. levelsOfDetail - 1. Each tile in sight that is not drawn at that level
// is drawn on a drawing thread: the draw function gets a bitmap context whose
// transform is scaled by 2^-k and moved so that the tile's rectangle (view
// points) fills the bitmap, clipped to that rectangle; or the tile image
// function gives the tile's picture itself.
//
// Drawn tiles are kept per level on the main thread and composited into the
// view's drawing (snapshots): coarser levels first as stand-ins, then the
// current one; finer levels are not shown. A drawing at fewer pixels a point
// than the screen's scale (a window smaller than the screen) shows each tile
// it shrinks to three quarters or less through a copy resampled once to the
// pixels the tile covers there, kept while it is in sight, so that a frame
// that only moves or overlays the map copies tiles instead of filtering every
// one of them again. Compositing also asks for the
// tiles in sight that are missing. setNeedsDisplay() makes every drawn tile
// stale: it is drawn again, and shown until its replacement arrives, so that
// a redraw never shows a blank frame; clearContents() drops every tile. A
// tile being drawn when its content was made stale is finished and shown as
// a stale tile (where the layer holds none newer) before it is drawn again,
// so that a redraw asked while the first tiles are drawn neither throws
// them away nor draws a tile twice at once. A tile finished for content that
// was dropped meanwhile, or after the layer went away, is thrown away. Tiles
// out of sight beyond a few dozen are forgotten, the least recently shown
// first.
//
// Animations complete at once in the kit, so a new tile shows without its
// fade; fadeDuration() is kept as a property of the kind of layer.
//
// Threads: every operation is for the main thread, except that the draw
// function runs on the drawing threads, several tiles at a time. stop() (the
// destructor calls it) waits for the tile being drawn and joins the threads;
// the view that owns the layer stops it in its destructor before the fields
// its draw function reads go away. Drawing threads never wait for the main
// thread: results reach it through the main run loop.
class TiledLayer {
 public:
  // Draws the content of `rect` (view points) into the context.
  using DrawFunction = std::function<void(gfx::GraphicsContext& context, const Rect& rect)>;
  // For content whose tiles are finished pictures already (a map's): the
  // picture of the tile whose rectangle is `rect` (view points) at `scale`
  // pixels per view point. A picture is kept as the tile as it is, whatever
  // its size in pixels, and drawn into the tile's rectangle: no bitmap of
  // the layer's and no copy. A null one has the tile drawn by the draw
  // function.
  using TileImageFunction = std::function<Image(const Rect& rect, double scale)>;

  // One tile: its level of detail, column and row.
  struct Tile {
    int level = 0;
    int column = 0;
    int row = 0;
    friend auto operator<=>(const Tile&, const Tile&) = default;
  };

  static constexpr double kDefaultFadeDuration = 0.25;
  static constexpr std::size_t kKeptTilesOutOfSight = 48;
  // Resampled copies kept per tile: a tile's edges rounded to whole pixels
  // give it one of two widths and heights at a scale.
  static constexpr std::size_t kResampledPerTile = 2;

  explicit TiledLayer(View& view);
  virtual ~TiledLayer();
  TiledLayer(const TiledLayer&) = delete;
  TiledLayer& operator=(const TiledLayer&) = delete;

  View& view() const { return view_; }

  // How long a new tile fades in, seconds: a property of the kind of layer.
  virtual double fadeDuration() const { return kDefaultFadeDuration; }

  // At least 1; a change drops the drawn tiles.
  int levelsOfDetail() const { return levelsOfDetail_; }
  void setLevelsOfDetail(int levels);
  // Pixels (256 x 256 at first); a change drops the drawn tiles.
  Size tileSize() const { return tileSize_; }
  void setTileSize(const Size& size);
  // What draws a tile; set before the layer first displays.
  void setDrawFunction(DrawFunction draw);
  // What gives a tile's picture, asked before the draw function; set before
  // the layer first displays.
  void setTileImageFunction(TileImageFunction image);
  // How many drawing threads the layer starts (when it first needs them).
  void setDrawingThreadCount(int count);

  // Makes every drawn tile stale and drops the tiles waiting to be drawn; the
  // tiles in sight are drawn again when the layer next displays, and a stale
  // tile shows until its replacement is drawn.
  void setNeedsDisplay();
  // The layer's contents set to nothing: drops every drawn tile and every
  // tile waiting to be drawn.
  void clearContents();
  // Asks for the tiles in sight that are not drawn yet at the current level;
  // tiles waiting to be drawn that are no longer in sight are dropped.
  void display();

  // The part of the view in sight in its window, in view points; nothing
  // when the view is not in a visible window or is hidden.
  std::optional<Rect> visibleRect() const;
  // The level for s device pixels per view point.
  int levelForScale(double scale) const;
  // The level the view is shown at now (0 outside a window).
  int currentLevel() const;
  // The tiles of the current level in sight, row by row.
  std::vector<Tile> tilesInSight() const;
  // The rectangle of a tile in view points.
  Rect rectOfTile(const Tile& tile) const;
  // Drawn for the current content (a stale tile is not).
  bool isTileDrawn(const Tile& tile) const;
  bool tilesInSightDrawn() const;
  // Displays and pumps the main run loop until every tile in sight is drawn
  // or `timeoutSeconds` of real time pass. True when all are drawn.
  bool waitUntilTilesInSightDrawn(double timeoutSeconds);

  // Draws the kept tiles into the context, whose transform maps the view's
  // bounds space (View::drawSelf calls it in place of drawRect), and asks
  // for the missing ones.
  void composite(gfx::GraphicsContext& context);

  // Tiles drawn and kept for the content of their time since the layer was
  // made (a stale one kept as a stand-in does not count), and tiles thrown
  // away because their content had been dropped.
  std::uint64_t drawnTileCount() const { return drawnTiles_; }
  std::uint64_t discardedTileCount() const { return discardedTiles_; }
  // Copies of tiles resampled on the main thread, while compositing, for
  // drawings at fewer pixels a point than the screen's since the layer was
  // made (a drawing thread makes the copy of a tile it draws for the frame
  // shown last).
  std::uint64_t resampledTileCount() const { return resampledTiles_; }

  // Waits for the tile being drawn, then joins the drawing threads; tiles
  // asked for later are not drawn. Kept tiles stay.
  void stop();
  // Stops as stop() does without waiting: the drawing threads end after the
  // tile each is drawing, a global queue joins them and then runs `stopped`
  // there. Whatever the draw function reads (the view) must outlive the
  // threads: `stopped` may hold it and let it go. For a view that leaves the
  // screen for good, so that the main thread does not wait for a tile it
  // will never show.
  void stopInBackground(std::function<void()> stopped);
  // Stops every layer alive and waits for the stops in the background: a
  // program's exit calls it before it tears down what the draw functions
  // read, whoever still holds a layer.
  static void stopAll();

 private:
  struct Job {
    Tile tile;
    std::uint64_t generation = 0;
  };
  // What the drawing threads share with the main thread.
  struct Shared {
    base::Mutex mutex;
    std::condition_variable wake;
    std::deque<Job> pending ORV_GUARDED_BY(mutex);
    std::map<Tile, std::uint64_t> drawing ORV_GUARDED_BY(mutex);  // tile -> generation
    std::uint64_t generation ORV_GUARDED_BY(mutex) = 0;
    // The first generation of the content not dropped: a tile of an older
    // one is thrown away, a tile of a stale one is still shown.
    std::uint64_t kept ORV_GUARDED_BY(mutex) = 0;
    bool stopping ORV_GUARDED_BY(mutex) = false;
    DrawFunction draw ORV_GUARDED_BY(mutex);
    TileImageFunction tileImage ORV_GUARDED_BY(mutex);
    Size tileSize ORV_GUARDED_BY(mutex){256, 256};
    // The transform of the last frame composited through resampled copies;
    // nothing when it drew the tiles themselves.
    std::optional<AffineTransform> resampledFrame ORV_GUARDED_BY(mutex);
    TiledLayer* owner = nullptr;  // main thread only
  };
  struct Kept {
    Image image;
    // `image` resampled to the pixel sizes it was last shown at, the latest
    // first (see composite()); empty while the tile is out of sight.
    std::vector<Image> resampled;
    std::uint64_t lastShown = 0;
    std::uint64_t generation = 0;  // stale when below the layer's
  };

  static void drawingThreadMain(const std::shared_ptr<Shared>& shared);
  // The tile of `rect` drawn by `draw` into a bitmap of its own.
  static Image drawTile(const DrawFunction& draw, int width, int height, double scale,
                        const Rect& rect);
  static void deliver(const std::weak_ptr<Shared>& weak, const Job& job, Image image,
                      Image resampled);
  void startThreadsIfNeeded();
  // Drops the tiles asked for and tells the drawing threads to end after
  // the tile each is drawing.
  void askThreadsToStop();
  void dropTiles();
  void forgetTilesOutOfSight(const std::vector<Tile>& inSight);
  // Device pixels a point of the view on the screen (its transforms up to
  // the window times the screen's scale); 0 outside a window.
  double screenPixelsPerViewPoint() const;
  // Draws a kept tile into `rect` (view points, aligned to the context's
  // pixels); with `resample`, through a copy of its pixel size there.
  void drawKept(gfx::GraphicsContext& context, Kept& kept, const Rect& rect, bool resample);

  View& view_;
  int levelsOfDetail_ = 1;
  Size tileSize_{256, 256};
  int threadCount_ = 2;
  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
  // Main thread only.
  std::map<Tile, Kept> tiles_;
  std::uint64_t generation_ = 0;  // the content's, as Shared::generation
  std::uint64_t showCounter_ = 0;
  std::uint64_t drawnTiles_ = 0;
  std::uint64_t discardedTiles_ = 0;
  std::uint64_t resampledTiles_ = 0;
};

}  // namespace ui
