#include "platform/ui/TiledLayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Guards against a scale a hair above a power of two picking the finer level.
constexpr double kLevelEpsilon = 1e-9;

double levelScale(int level) {
  return std::ldexp(1.0, -level);
}

// The rectangle with its edges moved to the nearest device pixels, when the
// transform neither turns nor shears: neighbouring tiles then meet on one
// pixel boundary, with no seam blended between them.
Rect alignedToPixels(const Rect& rect, const AffineTransform& ctm) {
  if (ctm.b != 0 || ctm.c != 0 || ctm.a == 0 || ctm.d == 0) return rect;
  const Point p0 = ctm.apply({rect.minX(), rect.minY()});
  const Point p1 = ctm.apply({rect.maxX(), rect.maxY()});
  const AffineTransform back = ctm.inverted();
  const Point q0 = back.apply({std::round(p0.x), std::round(p0.y)});
  const Point q1 = back.apply({std::round(p1.x), std::round(p1.y)});
  return Rect(std::min(q0.x, q1.x), std::min(q0.y, q1.y), std::fabs(q1.x - q0.x),
              std::fabs(q1.y - q0.y));
}

// The pixel size of the copy a tile's picture is drawn through into `rect`
// (view points, aligned to the pixels of `ctm`); nothing when the picture is
// drawn itself. Shrunk to three quarters or less, Cairo filters a picture
// with a convolution over several pixels for each one drawn; shrunk less, or
// enlarged, it samples bilinearly, which costs a frame little more than a
// copy would.
std::optional<std::pair<int, int>> resampledSize(const Image& image, const Rect& rect,
                                                 const AffineTransform& ctm) {
  if (image.isNull()) return std::nullopt;
  // The pixels the tile covers: its edges lie on pixel boundaries.
  const Point p0 = ctm.apply({rect.minX(), rect.minY()});
  const Point p1 = ctm.apply({rect.maxX(), rect.maxY()});
  const long width = std::lround(std::fabs(p1.x - p0.x));
  const long height = std::lround(std::fabs(p1.y - p0.y));
  if (width <= 0 || height <= 0 ||
      (width * 4 > image.width() * 3 && height * 4 > image.height() * 3)) {
    return std::nullopt;
  }
  return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

// The picture filtered into `size` pixels as it would be drawn into them;
// nothing when no bitmap could be made.
Image resampledCopy(const Image& image, std::pair<int, int> size) {
  const auto [width, height] = size;
  auto bitmap = gfx::BitmapContext::create(
      width, height,
      image.hasAlpha() ? gfx::BitmapFormat::PremultipliedRGBA : gfx::BitmapFormat::RGBX);
  if (!bitmap) return {};
  bitmap->drawImage(image, Rect(0, 0, static_cast<double>(width), static_cast<double>(height)));
  return bitmap->takeImage(1);
}

// Every layer alive, so that a program's exit can stop the drawing threads
// of layers that something still holds. Never destroyed: a layer may go
// during static destruction.
struct LiveLayers {
  base::Mutex mutex;
  std::set<TiledLayer*> layers ORV_GUARDED_BY(mutex);
};

LiveLayers& liveLayers() {
  static auto* live = new LiveLayers;
  return *live;
}

// The stops in the background not finished yet, which stopAll() waits for.
// Never destroyed, as LiveLayers.
struct BackgroundStops {
  base::Mutex mutex;
  std::condition_variable finished;
  int running ORV_GUARDED_BY(mutex) = 0;
};

BackgroundStops& backgroundStops() {
  static auto* stops = new BackgroundStops;
  return *stops;
}

// One stop in the background: the drawing threads it joins and what runs
// after them. A stop dropped unrun (its queue ending with the process) still
// joins the threads when it goes; a joinable thread must never be destroyed.
class BackgroundStop {
 public:
  BackgroundStop(std::vector<std::thread> threads, std::function<void()> stopped)
      : threads_(std::move(threads)), stopped_(std::move(stopped)) {
    BackgroundStops& stops = backgroundStops();
    base::LockGuard lock(stops.mutex);
    ++stops.running;
  }
  ~BackgroundStop() {
    join();
    stopped_ = nullptr;
    BackgroundStops& stops = backgroundStops();
    {
      base::LockGuard lock(stops.mutex);
      --stops.running;
    }
    stops.finished.notify_all();
  }
  BackgroundStop(const BackgroundStop&) = delete;
  BackgroundStop& operator=(const BackgroundStop&) = delete;

  void run() {
    join();
    try {
      if (stopped_) stopped_();
    } catch (const std::exception& e) {
      base::logError("ui") << "the end of a tiled layer's stop failed: " << e.what();
    } catch (...) {
      base::logError("ui") << "the end of a tiled layer's stop failed";
    }
    // What it held goes now, before the stop counts as finished.
    stopped_ = nullptr;
  }

 private:
  void join() {
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

  std::vector<std::thread> threads_;
  std::function<void()> stopped_;
};

}  // namespace

TiledLayer::TiledLayer(View& view) : view_(view), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
  const unsigned cores = std::thread::hardware_concurrency();
  threadCount_ = static_cast<int>(std::clamp(cores, 2u, 4u));
  LiveLayers& live = liveLayers();
  base::LockGuard lock(live.mutex);
  live.layers.insert(this);
}

TiledLayer::~TiledLayer() {
  {
    LiveLayers& live = liveLayers();
    base::LockGuard lock(live.mutex);
    live.layers.erase(this);
  }
  stop();
  shared_->owner = nullptr;
}

void TiledLayer::stopAll() {
  std::set<TiledLayer*> layers;
  {
    LiveLayers& live = liveLayers();
    base::LockGuard lock(live.mutex);
    layers = live.layers;
  }
  for (TiledLayer* layer : layers) layer->stop();
  BackgroundStops& stops = backgroundStops();
  base::UniqueLock lock(stops.mutex);
  lock.wait(stops.finished, [&]() ORV_REQUIRES(stops.mutex) { return stops.running == 0; });
}

void TiledLayer::setLevelsOfDetail(int levels) {
  levels = std::max(1, levels);
  if (levels == levelsOfDetail_) return;
  levelsOfDetail_ = levels;
  dropTiles();
}

void TiledLayer::setTileSize(const Size& size) {
  const Size clean{std::max(1.0, std::floor(size.width)), std::max(1.0, std::floor(size.height))};
  if (clean == tileSize_) return;
  tileSize_ = clean;
  {
    base::LockGuard lock(shared_->mutex);
    shared_->tileSize = clean;
  }
  dropTiles();
}

void TiledLayer::setDrawFunction(DrawFunction draw) {
  base::LockGuard lock(shared_->mutex);
  shared_->draw = std::move(draw);
}

void TiledLayer::setTileImageFunction(TileImageFunction image) {
  base::LockGuard lock(shared_->mutex);
  shared_->tileImage = std::move(image);
}

void TiledLayer::setDrawingThreadCount(int count) {
  threadCount_ = std::max(1, count);
}

void TiledLayer::setNeedsDisplay() {
  // The drawn tiles stay on screen as stale ones until their replacements
  // arrive: no blank frame between the old content and the new.
  ++generation_;
  base::LockGuard lock(shared_->mutex);
  shared_->generation = generation_;
  shared_->pending.clear();
}

void TiledLayer::clearContents() {
  dropTiles();
}

void TiledLayer::dropTiles() {
  tiles_.clear();
  ++generation_;
  base::LockGuard lock(shared_->mutex);
  shared_->generation = generation_;
  shared_->kept = generation_;
  shared_->pending.clear();
}

// Geometry -------------------------------------------------------------------

std::optional<Rect> TiledLayer::visibleRect() const {
  Window* window = view_.window();
  if (!window) return std::nullopt;
  Rect r = view_.bounds();
  for (const View* v = &view_; v; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0) return std::nullopt;
  }
  const View* v = &view_;
  while (const View* parent = v->superview()) {
    r = v->convertRectToView(r, parent);
    v = parent;
    if (v->clipsToBounds() || v == window) r = r.intersection(v->bounds());
    if (r.isEmpty()) return Rect();
  }
  r = view_.convertRectFromView(r, window).intersection(view_.bounds());
  return r;
}

int TiledLayer::levelForScale(double scale) const {
  if (!(scale > 0)) return levelsOfDetail_ - 1;
  const int k = static_cast<int>(std::floor(std::log2(1 / scale) + kLevelEpsilon));
  return std::clamp(k, 0, levelsOfDetail_ - 1);
}

double TiledLayer::screenPixelsPerViewPoint() const {
  Window* window = view_.window();
  if (!window) return 0;
  const Point p0 = view_.convertPointToView({0, 0}, window);
  const Point p1 = view_.convertPointToView({1, 0}, window);
  const double pointsPerViewPoint = std::hypot(p1.x - p0.x, p1.y - p0.y);
  return pointsPerViewPoint * Screen::mainScreen().scale();
}

int TiledLayer::currentLevel() const {
  if (!view_.window()) return 0;
  return levelForScale(screenPixelsPerViewPoint());
}

Rect TiledLayer::rectOfTile(const Tile& tile) const {
  const double w = tileSize_.width / levelScale(tile.level);
  const double h = tileSize_.height / levelScale(tile.level);
  return {tile.column * w, tile.row * h, w, h};
}

std::vector<TiledLayer::Tile> TiledLayer::tilesInSight() const {
  std::vector<Tile> tiles;
  const auto visible = visibleRect();
  if (!visible || visible->isEmpty()) return tiles;
  const int level = currentLevel();
  const double w = tileSize_.width / levelScale(level);
  const double h = tileSize_.height / levelScale(level);
  const Rect b = view_.bounds();
  const int lastColumn = std::max(0, static_cast<int>(std::ceil(b.maxX() / w)) - 1);
  const int lastRow = std::max(0, static_cast<int>(std::ceil(b.maxY() / h)) - 1);
  const auto index = [](double v, double side, int last) {
    return std::clamp(static_cast<int>(std::floor(v / side)), 0, last);
  };
  const int c0 = index(visible->minX(), w, lastColumn);
  const int c1 = index(std::nextafter(visible->maxX(), visible->minX()), w, lastColumn);
  const int r0 = index(visible->minY(), h, lastRow);
  const int r1 = index(std::nextafter(visible->maxY(), visible->minY()), h, lastRow);
  for (int row = r0; row <= r1; ++row) {
    for (int column = c0; column <= c1; ++column) tiles.push_back({level, column, row});
  }
  return tiles;
}

bool TiledLayer::isTileDrawn(const Tile& tile) const {
  const auto it = tiles_.find(tile);
  return it != tiles_.end() && it->second.generation == generation_;
}

bool TiledLayer::tilesInSightDrawn() const {
  for (const Tile& t : tilesInSight()) {
    if (!isTileDrawn(t)) return false;
  }
  return true;
}

// Drawing --------------------------------------------------------------------

void TiledLayer::display() {
  std::vector<Job> wanted;
  {
    base::LockGuard lock(shared_->mutex);
    if (shared_->stopping) return;
    const std::uint64_t generation = shared_->generation;
    for (const Tile& t : tilesInSight()) {
      if (isTileDrawn(t)) continue;
      // A tile being drawn for content not dropped is asked again once its
      // picture arrived (it shows as a stale one meanwhile), not drawn twice
      // at once.
      auto it = shared_->drawing.find(t);
      if (it != shared_->drawing.end() && it->second >= shared_->kept) continue;
      wanted.push_back({t, generation});
    }
    shared_->pending.assign(wanted.begin(), wanted.end());
  }
  if (!wanted.empty()) {
    startThreadsIfNeeded();
    shared_->wake.notify_all();
  }
}

void TiledLayer::startThreadsIfNeeded() {
  if (!threads_.empty()) return;
  {
    base::LockGuard lock(shared_->mutex);
    if (shared_->stopping) return;
  }
  for (int i = 0; i < threadCount_; ++i) {
    threads_.emplace_back([shared = shared_, i] {
      const std::string name = "orvane tiles " + std::to_string(i);
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      // A tile's drawing fills a few megabytes of the thread's new heap at
      // once; in 2 MB pages it faults a few times instead of a thousand.
      base::backThreadHeapWithLargePages();
      drawingThreadMain(shared);
    });
  }
}

void TiledLayer::drawingThreadMain(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    Job job;
    DrawFunction draw;
    TileImageFunction tileImage;
    Size tileSize;
    std::optional<AffineTransform> resampledFrame;
    {
      base::UniqueLock lock(shared->mutex);
      lock.wait(shared->wake, [&]() ORV_REQUIRES(shared->mutex) {
        return shared->stopping || !shared->pending.empty();
      });
      if (shared->stopping) return;
      job = shared->pending.front();
      shared->pending.pop_front();
      shared->drawing[job.tile] = job.generation;
      draw = shared->draw;
      tileImage = shared->tileImage;
      tileSize = shared->tileSize;
      resampledFrame = shared->resampledFrame;
    }
    Image image;
    const int w = static_cast<int>(tileSize.width);
    const int h = static_cast<int>(tileSize.height);
    const double s = levelScale(job.tile.level);
    const double side = w / s, height = h / s;
    const Rect rect{job.tile.column * side, job.tile.row * height, side, height};
    if (tileImage) {
      try {
        image = tileImage(rect, s);
      } catch (const std::exception& e) {
        base::logError("ui") << "the picture of a tile failed: " << e.what();
      } catch (...) {
        base::logError("ui") << "the picture of a tile failed";
      }
    }
    // A picture given is kept as it is; compositing draws it into the
    // tile's rectangle.
    if (image.isNull()) image = drawTile(draw, w, h, s, rect);
    // Shown through a copy of fewer pixels (a window smaller than the
    // screen): made here rather than in the main thread's next frame. A
    // frame whose pixels the tile meets otherwise resamples it there.
    Image resampled;
    if (resampledFrame) {
      if (const auto size =
              resampledSize(image, alignedToPixels(rect, *resampledFrame), *resampledFrame)) {
        resampled = resampledCopy(image, *size);
      }
    }
    deliver(shared, job, std::move(image), std::move(resampled));
  }
}

Image TiledLayer::drawTile(const DrawFunction& draw, int width, int height, double scale,
                           const Rect& rect) {
  auto context = gfx::BitmapContext::create(width, height, gfx::BitmapFormat::PremultipliedRGBA);
  if (!context) {
    base::logError("ui") << "no bitmap of " << width << " x " << height << " pixels for a tile";
    return {};
  }
  context->scaleCTM(scale, scale);
  context->translateCTM(-rect.x, -rect.y);
  context->clipToRect(rect);
  try {
    if (draw) draw(*context, rect);
  } catch (const std::exception& e) {
    base::logError("ui") << "drawing a tile failed: " << e.what();
  } catch (...) {
    base::logError("ui") << "drawing a tile failed";
  }
  return context->takeImage(1);
}

void TiledLayer::deliver(const std::weak_ptr<Shared>& weak, const Job& job, Image image,
                         Image resampled) {
  base::RunLoop::main().post([weak, job, image = std::move(image), copy = std::move(resampled)] {
    auto shared = weak.lock();
    if (!shared) return;
    bool current = false, stale = false;
    {
      base::LockGuard lock(shared->mutex);
      auto it = shared->drawing.find(job.tile);
      if (it != shared->drawing.end() && it->second == job.generation) shared->drawing.erase(it);
      current = job.generation == shared->generation && !shared->stopping;
      stale = !current && job.generation >= shared->kept && !shared->stopping;
    }
    TiledLayer* layer = shared->owner;
    if (!layer) return;
    if (!current && !stale) {
      ++layer->discardedTiles_;
      return;
    }
    // Content made stale while the tile was drawn: the picture stands in
    // until its replacement arrives, unless a newer one is there, and the
    // replacement, held back while this one was drawn, is asked for now.
    auto kept = layer->tiles_.find(job.tile);
    if (stale && kept != layer->tiles_.end() && kept->second.generation >= job.generation) {
      ++layer->discardedTiles_;
    } else {
      std::vector<Image> copies;
      if (!copy.isNull()) copies.push_back(copy);
      layer->tiles_[job.tile] = {image, std::move(copies), ++layer->showCounter_, job.generation};
      if (current) ++layer->drawnTiles_;
      detail::noteScreenChange();
    }
    if (stale) layer->display();
  });
}

bool TiledLayer::waitUntilTilesInSightDrawn(double timeoutSeconds) {
  display();
  return base::RunLoop::main().runUntil(
      [this] {
        if (tilesInSightDrawn()) return true;
        // The view may have moved meanwhile: ask for what is in sight now.
        display();
        return false;
      },
      timeoutSeconds);
}

void TiledLayer::composite(gfx::GraphicsContext& context) {
  const auto visible = visibleRect();
  if (!visible || visible->isEmpty()) return;
  display();
  const int level = currentLevel();
  // Fewer pixels a point than the screen's (a window shown smaller than the
  // screen): the tiles hold more pixels than they cover, and filtering them
  // down can be most of a frame's work, so such tiles are resampled once and
  // kept. Drawings at the screen's scale (snapshots) draw the tiles themselves.
  const AffineTransform& ctm = context.ctm();
  const bool resample = ctm.b == 0 && ctm.c == 0 &&
                        std::fabs(ctm.a) < screenPixelsPerViewPoint() * (1 - kLevelEpsilon);
  {
    // The drawing threads make the copies of the tiles they draw next.
    base::LockGuard lock(shared_->mutex);
    if (resample) {
      shared_->resampledFrame = ctm;
    } else {
      shared_->resampledFrame.reset();
    }
  }
  context.saveGState();
  context.clipToRect(view_.bounds());
  const std::uint64_t frameStart = showCounter_;
  // Coarser levels first: they stand in for tiles of this level not drawn yet.
  for (int l = levelsOfDetail_ - 1; l >= level; --l) {
    for (auto it = tiles_.lower_bound({l, 0, 0}); it != tiles_.end() && it->first.level == l;
         ++it) {
      const Rect r = rectOfTile(it->first);
      if (!r.intersects(*visible)) continue;
      drawKept(context, it->second, alignedToPixels(r, context.ctm()), resample);
      it->second.lastShown = ++showCounter_;
    }
  }
  context.restoreGState();
  // A copy is kept only while its tile is in sight.
  for (auto& [tile, kept] : tiles_) {
    if (kept.lastShown <= frameStart) kept.resampled.clear();
  }
  forgetTilesOutOfSight(tilesInSight());
}

void TiledLayer::drawKept(gfx::GraphicsContext& context, Kept& kept, const Rect& rect,
                          bool resample) {
  const Image& image = kept.image;
  const auto size = resample ? resampledSize(image, rect, context.ctm()) : std::nullopt;
  if (!size) {
    context.drawImage(image, rect);
    return;
  }
  auto& copies = kept.resampled;
  auto it = std::find_if(copies.begin(), copies.end(), [&](const Image& copy) {
    return copy.width() == size->first && copy.height() == size->second;
  });
  if (it == copies.end()) {
    Image copy = resampledCopy(image, *size);
    if (copy.isNull()) {
      context.drawImage(image, rect);
      return;
    }
    if (copies.size() >= kResampledPerTile) copies.pop_back();
    copies.insert(copies.begin(), std::move(copy));
    ++resampledTiles_;
    it = copies.begin();
  } else if (it != copies.begin()) {
    std::rotate(copies.begin(), it, it + 1);
    it = copies.begin();
  }
  context.drawImage(*it, rect);
}

void TiledLayer::forgetTilesOutOfSight(const std::vector<Tile>& inSight) {
  if (tiles_.size() <= inSight.size() + kKeptTilesOutOfSight) return;
  std::vector<std::pair<std::uint64_t, Tile>> candidates;
  for (const auto& [tile, kept] : tiles_) {
    if (std::find(inSight.begin(), inSight.end(), tile) == inSight.end()) {
      candidates.push_back({kept.lastShown, tile});
    }
  }
  std::sort(candidates.begin(), candidates.end());
  std::size_t excess =
      candidates.size() > kKeptTilesOutOfSight ? candidates.size() - kKeptTilesOutOfSight : 0;
  for (std::size_t i = 0; i < excess; ++i) tiles_.erase(candidates[i].second);
}

void TiledLayer::askThreadsToStop() {
  {
    base::LockGuard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->pending.clear();
  }
  shared_->wake.notify_all();
}

void TiledLayer::stop() {
  askThreadsToStop();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void TiledLayer::stopInBackground(std::function<void()> stopped) {
  askThreadsToStop();
  // A task of the global queues must be copyable: the threads travel in a
  // shared holder.
  auto stopping = std::make_shared<BackgroundStop>(std::move(threads_), std::move(stopped));
  threads_.clear();
  base::dispatchGlobal(base::QueuePriority::Default, [stopping] { stopping->run(); });
}

}  // namespace ui
