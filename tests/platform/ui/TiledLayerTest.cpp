// The tiled layer: its level of detail, the tiles it draws on its own
// threads, how drawn tiles are composited, stale tiles shown until their
// replacements arrive, and what happens to tiles that finish after their
// content was dropped or their view went away.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// Holds drawing threads inside the draw function until opened, or lets the
// ones waiting there go on while it holds later ones.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = true;
  int entered = 0;
  int letThrough = 0;  // threads that entered before this number go on

  void pass() {
    std::unique_lock lock(mutex);
    const int ticket = entered++;
    changed.wait(lock, [this, ticket] { return open || ticket < letThrough; });
  }
  void letWaitingOnes() {
    {
      std::lock_guard lock(mutex);
      letThrough = entered;
    }
    changed.notify_all();
  }
  void setOpen(bool value) {
    {
      std::lock_guard lock(mutex);
      open = value;
    }
    changed.notify_all();
  }
  int enteredCount() {
    std::lock_guard lock(mutex);
    return entered;
  }
};

// What the drawing threads did, kept apart from the view so that it can be
// read after the view is gone.
struct DrawLog {
  struct Entry {
    Rect rect;
    double scale = 0;
    bool onMainThread = false;
  };
  std::mutex mutex;
  std::vector<Entry> entries;
  void add(Entry e) {
    std::lock_guard lock(mutex);
    entries.push_back(e);
  }
  std::vector<Entry> copy() {
    std::lock_guard lock(mutex);
    return entries;
  }
};

// A view drawn through a tiled layer of 200-pixel tiles and three levels:
// every tile filled red or blue like a chess board, by its column and row.
class TileView : public View {
 public:
  TileView(const Rect& frame, std::shared_ptr<DrawLog> log, std::shared_ptr<Gate> gate)
      : View(frame), log_(std::move(log)), gate_(std::move(gate)) {
    auto layer = std::make_unique<TiledLayer>(*this);
    layer->setTileSize({200, 200});
    layer->setLevelsOfDetail(3);
    layer->setDrawFunction(
        [this](gfx::GraphicsContext& context, const Rect& rect) { drawTile(context, rect); });
    setTiledLayer(std::move(layer));
  }
  ~TileView() override { tiledLayer()->stop(); }

 private:
  void drawTile(gfx::GraphicsContext& context, const Rect& rect) {
    log_->add({rect, context.ctm().a, base::RunLoop::isMainThread()});
    gate_->pass();
    const int column = static_cast<int>(rect.x / rect.width);
    const int row = static_cast<int>(rect.y / rect.height);
    context.setFillColor((column + row) % 2 ? Color::rgb(0, 0, 1) : Color::rgb(1, 0, 0));
    context.fillRect(context.clipBoundingBox());
  }

  std::shared_ptr<DrawLog> log_;
  std::shared_ptr<Gate> gate_;
};

struct ZoomDelegate : ScrollViewDelegate {
  std::shared_ptr<View> content;
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return content; }
};

class TiledLayerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    controller = std::make_shared<ViewController>();
    window = showInWindow(controller);
    scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
    scroll->setMinimumZoomScale(0.05);
    scroll->setMaximumZoomScale(2);
    log = std::make_shared<DrawLog>();
    gate = std::make_shared<Gate>();
    content = std::make_shared<TileView>(Rect(0, 0, 2000, 2000), log, gate);
    scroll->addSubview(content);
    zoom = std::make_shared<ZoomDelegate>();
    zoom->content = content;
    scroll->setDelegate(zoom);
    controller->view()->addSubview(scroll);
  }
  void TearDown() override {
    gate->setOpen(true);
    UiTest::TearDown();
  }
  TiledLayer& layer() { return *content->tiledLayer(); }

  std::shared_ptr<ViewController> controller;
  std::shared_ptr<Window> window;
  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<DrawLog> log;
  std::shared_ptr<Gate> gate;
  std::shared_ptr<TileView> content;
  std::shared_ptr<ZoomDelegate> zoom;
};

TEST_F(TiledLayerTest, TheLevelIsTheLogOfTheInverseScaleWithinTheLevelsOfDetail) {
  struct Case {
    double scale;
    int level;
  };
  for (const Case& c : {Case{4, 0}, Case{1, 0}, Case{0.75, 0}, Case{0.5, 1}, Case{0.3, 1},
                        Case{0.25, 2}, Case{0.01, 2}}) {
    EXPECT_EQ(layer().levelForScale(c.scale), c.level) << "scale " << c.scale;
  }
  // On screen: zoom scale 0.5 on a 2x screen is one pixel per point.
  scroll->setZoomScale(0.5);
  EXPECT_EQ(layer().currentLevel(), 0);
  scroll->setZoomScale(0.2);
  EXPECT_EQ(layer().currentLevel(), 1);
}

TEST_F(TiledLayerTest, EveryTileInSightIsDrawnOnTheLayersThreadsScaledToItsLevel) {
  scroll->setZoomScale(0.5);
  scroll->setContentOffset({50, 50});  // view points 100..740 x 100..1060 in sight
  const auto inSight = layer().tilesInSight();
  ASSERT_EQ(inSight.size(), 4u * 6u);
  EXPECT_EQ(inSight.front(), (TiledLayer::Tile{0, 0, 0}));
  EXPECT_EQ(inSight.back(), (TiledLayer::Tile{0, 3, 5}));
  ASSERT_TRUE(t::waitForTiles(*window));
  const auto drawn = log->copy();
  EXPECT_EQ(drawn.size(), inSight.size()) << "each tile once";
  for (const auto& e : drawn) {
    EXPECT_FALSE(e.onMainThread);
    EXPECT_EQ(e.scale, 1);
    EXPECT_EQ(e.rect.size(), Size(200, 200));
  }
  // The snapshot shows the tiles where they belong: view point (120, 300) is
  // in tile (0, 1), (220, 300) in tile (1, 1).
  const Image shot = window->snapshot();
  const auto px = [&](double x, double y) {
    const Point w = content->convertPointToView({x, y}, nullptr);
    return shot.pixel(static_cast<int>(w.x * 2), static_cast<int>(w.y * 2));
  };
  EXPECT_EQ(px(120, 300), (gfx::Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(px(220, 300), (gfx::Rgba8{255, 0, 0, 255}));

  // Zoomed out to 0.4 pixels per point: level 1, tiles of 400 points drawn
  // at half scale.
  scroll->setZoomScale(0.2);
  ASSERT_EQ(layer().currentLevel(), 1);
  ASSERT_TRUE(layer().waitUntilTilesInSightDrawn(10));
  const auto coarse = log->copy();
  ASSERT_GT(coarse.size(), drawn.size());
  for (std::size_t i = drawn.size(); i < coarse.size(); ++i) {
    EXPECT_EQ(coarse[i].scale, 0.5);
    EXPECT_EQ(coarse[i].rect.size(), Size(400, 400));
  }
}

TEST_F(TiledLayerTest, CoarserTilesStandInForMissingOnesAndFinerTilesAreNotShown) {
  scroll->setZoomScale(0.2);
  ASSERT_TRUE(layer().waitUntilTilesInSightDrawn(10));  // level 1
  gate->setOpen(false);
  scroll->setZoomScale(0.5);  // level 0, not drawn yet
  gfx::RecordingContext recording(2000, 2000);
  layer().composite(recording);
  auto images = recording.callsOf(gfx::RecordingContext::Kind::Image);
  ASSERT_FALSE(images.empty());
  for (const auto& call : images) EXPECT_EQ(call.bounds.size(), Size(400, 400));

  // Only level 0 drawn: zoomed out again, none of it is shown.
  gate->setOpen(true);
  layer().clearContents();
  ASSERT_TRUE(layer().waitUntilTilesInSightDrawn(10));
  scroll->setZoomScale(0.2);
  recording.clearCalls();
  layer().stop();  // nothing new arrives while composing
  layer().composite(recording);
  EXPECT_TRUE(recording.callsOf(gfx::RecordingContext::Kind::Image).empty());
}

TEST_F(TiledLayerTest, ARedrawnTileStaysOnScreenUntilItsReplacementIsDrawn) {
  scroll->setZoomScale(0.5);
  ASSERT_TRUE(t::waitForTiles(*window));
  const auto drawnBefore = log->copy().size();
  const auto px = [&](const Image& shot, double x, double y) {
    const Point w = content->convertPointToView({x, y}, nullptr);
    return shot.pixel(static_cast<int>(w.x * 2), static_cast<int>(w.y * 2));
  };
  ASSERT_EQ(px(window->snapshot(), 120, 300), (gfx::Rgba8{0, 0, 255, 255}));

  // A redraw while the drawing threads are held: every frame until the new
  // tiles arrive still shows the old ones, none a blank map.
  gate->setOpen(false);
  layer().setNeedsDisplay();
  for (const auto& tile : layer().tilesInSight()) EXPECT_FALSE(layer().isTileDrawn(tile));
  EXPECT_FALSE(layer().tilesInSightDrawn());
  for (int frame = 0; frame < 3; ++frame) {
    t::pump();
    const Image shot = window->snapshot();
    EXPECT_EQ(px(shot, 120, 300), (gfx::Rgba8{0, 0, 255, 255})) << "frame " << frame;
    EXPECT_EQ(px(shot, 220, 300), (gfx::Rgba8{255, 0, 0, 255})) << "frame " << frame;
  }
  gate->setOpen(true);
  ASSERT_TRUE(t::waitForTiles(*window));
  EXPECT_GE(log->copy().size(), drawnBefore + layer().tilesInSight().size()) << "drawn again";

  // Clearing the contents drops them at once.
  gate->setOpen(false);
  layer().clearContents();
  gfx::RecordingContext recording(2000, 2000);
  layer().composite(recording);
  EXPECT_TRUE(recording.callsOf(gfx::RecordingContext::Kind::Image).empty());
}

TEST_F(TiledLayerTest, APictureGivenForATileIsKeptAsItIsAndStretchedOverTheTile) {
  // A 10 x 10 green picture for the tiles of even columns; the others are
  // left to the draw function.
  auto picture = gfx::BitmapContext::create(10, 10, gfx::BitmapFormat::RGBX);
  picture->setFillColor(Color::rgb(0, 1, 0));
  picture->fillRect({0, 0, 10, 10});
  const Image green = picture->takeImage(1);
  auto asked = std::make_shared<DrawLog>();
  layer().setTileImageFunction([asked, green](const Rect& rect, double scale) {
    asked->add({rect, scale, base::RunLoop::isMainThread()});
    return static_cast<int>(rect.x / rect.width) % 2 == 0 ? green : Image();
  });
  layer().clearContents();
  scroll->setZoomScale(0.5);
  ASSERT_TRUE(t::waitForTiles(*window));

  const auto inSight = layer().tilesInSight();
  const auto pictures = asked->copy();
  EXPECT_EQ(pictures.size(), inSight.size()) << "asked once for every tile";
  for (const auto& e : pictures) {
    EXPECT_FALSE(e.onMainThread);
    EXPECT_EQ(e.scale, 1);
  }
  for (const auto& e : log->copy()) {
    EXPECT_EQ(static_cast<int>(e.rect.x / e.rect.width) % 2, 1) << "drawn only without a picture";
  }
  const Image shot = window->snapshot();
  const auto px = [&](double x, double y) {
    const Point w = content->convertPointToView({x, y}, nullptr);
    return shot.pixel(static_cast<int>(w.x * 2), static_cast<int>(w.y * 2));
  };
  // Tile (0, 1) is the picture over its whole 200 points, (1, 1) drawn red.
  for (const auto& [x, y] : {std::pair{120.0, 300.0}, {1.0, 201.0}, {199.0, 399.0}}) {
    EXPECT_EQ(px(x, y), (gfx::Rgba8{0, 255, 0, 255})) << x << "," << y;
  }
  EXPECT_EQ(px(220, 300), (gfx::Rgba8{255, 0, 0, 255}));
}

TEST_F(TiledLayerTest, AWindowOfFewerPixelsThanTheScreenShowsEachTileThroughOneResampledCopy) {
  // 200 x 200 pixel pictures: the left half green, the right half the chess
  // board's colour of the tile.
  const auto pictureOf = [](const Color& right) {
    auto bitmap = gfx::BitmapContext::create(200, 200, gfx::BitmapFormat::RGBX);
    bitmap->setFillColor(Color::rgb(0, 1, 0));
    bitmap->fillRect({0, 0, 100, 200});
    bitmap->setFillColor(right);
    bitmap->fillRect({100, 0, 100, 200});
    return bitmap->takeImage(1);
  };
  const Image blue = pictureOf(Color::rgb(0, 0, 1));
  const Image red = pictureOf(Color::rgb(1, 0, 0));
  layer().setTileImageFunction([blue, red](const Rect& rect, double) {
    const int column = static_cast<int>(rect.x / rect.width);
    const int row = static_cast<int>(rect.y / rect.height);
    return (column + row) % 2 ? blue : red;
  });
  layer().clearContents();
  // One picture pixel a view point on the 2x screen: level 0.
  scroll->setZoomScale(0.5);
  ASSERT_TRUE(t::waitForTiles(*window));
  ASSERT_EQ(layer().currentLevel(), 0);

  // At the screen's scale (snapshots) the pictures are drawn as they are.
  window->snapshot();
  EXPECT_EQ(layer().resampledTileCount(), 0u);

  // A window of one pixel a point: half the pictures' pixels.
  const Rect bounds = window->bounds();
  auto frame = gfx::BitmapContext::create(static_cast<int>(bounds.width),
                                          static_cast<int>(bounds.height), gfx::BitmapFormat::RGBX);
  const auto draw = [&] {
    window->drawAtScale(*frame, 1);
    return frame->makeImage(1);
  };
  const auto colourAt = [&](const Image& shot, double x, double y) {
    const Point w = content->convertPointToView({x, y}, nullptr);
    return shot.pixel(static_cast<int>(w.x), static_cast<int>(w.y));
  };
  const gfx::Rgba8 kGreen{0, 255, 0, 255};
  const gfx::Rgba8 kBlue{0, 0, 255, 255};
  const gfx::Rgba8 kRed{255, 0, 0, 255};
  Image shot = draw();
  const std::size_t inSight = layer().tilesInSight().size();
  EXPECT_EQ(layer().resampledTileCount(), inSight) << "one copy a tile";
  struct Spot {
    double x, y;
    gfx::Rgba8 colour;
  };
  // Tiles (0, 1) and (1, 1), a point in from each half's edges.
  const Spot spots[] = {{2, 300, kGreen},  {97, 300, kGreen},  {103, 300, kBlue},
                        {197, 300, kBlue}, {203, 300, kGreen}, {297, 300, kGreen},
                        {303, 300, kRed},  {397, 300, kRed}};
  for (const Spot& s : spots) EXPECT_EQ(colourAt(shot, s.x, s.y), s.colour) << s.x;

  // The next frame, and one after a drag by whole pixels, reuse the copies;
  // the tiles that came into sight arrive with theirs, made by the drawing
  // threads for the frame shown last: the frame resamples none.
  shot = draw();
  EXPECT_EQ(layer().resampledTileCount(), inSight);
  const auto before = layer().tilesInSight();
  scroll->setContentOffset({0, 150});
  ASSERT_TRUE(t::waitForTiles(*window));
  std::size_t entered = 0;
  for (const auto& tile : layer().tilesInSight()) {
    if (std::find(before.begin(), before.end(), tile) == before.end()) ++entered;
  }
  ASSERT_GT(entered, 0u);
  shot = draw();
  EXPECT_EQ(layer().resampledTileCount(), inSight) << "the main thread resampled new tiles";
  for (const Spot& s : spots) EXPECT_EQ(colourAt(shot, s.x, s.y + 400), s.colour) << s.x;

  // Another zoom shows the tiles at another size: copies of that size.
  const std::uint64_t beforeZoom = layer().resampledTileCount();
  scroll->setZoomScale(0.4);
  ASSERT_EQ(layer().currentLevel(), 0);
  ASSERT_TRUE(t::waitForTiles(*window));
  shot = draw();
  EXPECT_EQ(layer().resampledTileCount(), beforeZoom + layer().tilesInSight().size());
  const Rect visible = layer().visibleRect().value_or(Rect());
  const int column = static_cast<int>(visible.midX() / 200);
  const int row = static_cast<int>(visible.midY() / 200);
  const double x = column * 200.0;
  const double y = row * 200.0 + 100;
  EXPECT_EQ(colourAt(shot, x + 50, y), kGreen);
  EXPECT_EQ(colourAt(shot, x + 150, y), (column + row) % 2 ? kBlue : kRed);
}

TEST_F(TiledLayerTest, ATileFinishedAfterItsContentWasDroppedIsThrownAway) {
  scroll->setZoomScale(0.5);
  gate->setOpen(false);
  layer().display();
  ASSERT_TRUE(t::pumpUntil([&] { return gate->enteredCount() > 0; }));
  layer().clearContents();
  gate->setOpen(true);
  ASSERT_TRUE(t::pumpUntil([&] { return layer().discardedTileCount() > 0; }));
  EXPECT_EQ(layer().drawnTileCount(), 0u);
  for (const auto& tile : layer().tilesInSight()) EXPECT_FALSE(layer().isTileDrawn(tile));
  ASSERT_TRUE(layer().waitUntilTilesInSightDrawn(10));
  EXPECT_EQ(layer().drawnTileCount(), layer().tilesInSight().size());
}

TEST_F(TiledLayerTest, TilesBeingDrawnWhenARedrawIsAskedShowUntilTheirReplacementsArrive) {
  layer().setDrawingThreadCount(2);
  scroll->setZoomScale(0.5);
  gate->setOpen(false);
  layer().display();
  // Both drawing threads hold a tile of the first content when a redraw is
  // asked, as when a screen redraws its map while the first tiles are drawn.
  ASSERT_TRUE(t::pumpUntil([&] { return gate->enteredCount() == 2; }));
  const auto first = log->copy();
  layer().setNeedsDisplay();
  layer().display();
  gate->letWaitingOnes();
  // The two finish and the threads take the next tiles.
  ASSERT_TRUE(t::pumpUntil([&] { return gate->enteredCount() == 4; }));
  ASSERT_TRUE(t::pumpUntil([&] {
    gfx::RecordingContext recording(2000, 2000);
    layer().composite(recording);
    return recording.callsOf(gfx::RecordingContext::Kind::Image).size() == 2;
  })) << "the two tiles finished are shown";
  EXPECT_EQ(layer().discardedTileCount(), 0u);
  for (const auto& entry : first) {
    const int column = static_cast<int>(entry.rect.x / entry.rect.width);
    const int row = static_cast<int>(entry.rect.y / entry.rect.height);
    EXPECT_FALSE(layer().isTileDrawn({0, column, row})) << "stale until drawn again";
  }
  gate->setOpen(true);
  ASSERT_TRUE(layer().waitUntilTilesInSightDrawn(10));
  EXPECT_EQ(layer().drawnTileCount(), layer().tilesInSight().size());
}

TEST_F(TiledLayerTest, DestroyingTheViewWaitsForTheTileBeingDrawnAndDrawsNothingAfterwards) {
  scroll->setZoomScale(0.5);
  gate->setOpen(false);
  layer().display();
  ASSERT_TRUE(t::pumpUntil([&] { return gate->enteredCount() > 0; }));
  gate->setOpen(true);
  content->removeFromSuperview();
  zoom->content.reset();
  std::weak_ptr<View> gone = content;
  content.reset();
  ASSERT_TRUE(gone.expired());
  const std::size_t drawsAtTheEnd = log->copy().size();
  t::pump();  // the tiles finished on the way are delivered to nobody
  EXPECT_EQ(log->copy().size(), drawsAtTheEnd);
}

TEST_F(TiledLayerTest, AStopInTheBackgroundReturnsAtOnceAndTheProgramsEndWaitsForIt) {
  scroll->setZoomScale(0.5);
  gate->setOpen(false);
  layer().display();
  ASSERT_TRUE(t::pumpUntil([&] { return gate->enteredCount() > 0; }));
  std::atomic<bool> stopped{false};
  std::atomic<bool> stoppedOnMainThread{false};
  layer().stopInBackground([&] {
    stoppedOnMainThread = base::RunLoop::isMainThread();
    stopped = true;
  });
  EXPECT_FALSE(stopped) << "the stop waited for the tile being drawn";

  // The held tile ends now; the stop's thread joins the drawing threads.
  gate->setOpen(true);
  TiledLayer::stopAll();
  EXPECT_TRUE(stopped) << "the end of the program did not wait for the stop";
  EXPECT_FALSE(stoppedOnMainThread);
  const std::size_t draws = log->copy().size();
  layer().display();
  t::pump();
  EXPECT_EQ(log->copy().size(), draws) << "a tile asked for after the stop was drawn";
  EXPECT_EQ(layer().drawnTileCount(), 0u) << "the tile finished on the way was shown";
}

}  // namespace
}  // namespace uitest
