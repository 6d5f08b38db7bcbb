// The map's tiled layer view: which tile of the grid a drawing request
// stands for, what it draws with and without an image, its layer, and how it
// tells single, double, two-finger and long taps apart.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/MapViewTestSupport.h"
#include "mapview/view/ORVCATiledLayerNoFade.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledLayerViewNoFade.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVTapDetectingMapViewDelegate.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace mapviewtest {
namespace {

// Records the taps it hears of as "kind x,y" (layer points, rounded).
struct TapLog : ORVTapDetectingMapViewDelegate {
  // In the order in which the taps were heard, so a comparison with a list also checks their order
  // and number.
  std::vector<std::string> taps;
  // Rounding to whole points lets the tests compare strings. The tap test formats its expected
  // points in the same way, and the two formats have to stay alike.
  void note(const char* kind, const ui::Point& p) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %.0f,%.0f", kind, p.x, p.y);
    taps.emplace_back(line);
  }
  void tapDetectingViewGotSingleTapAtPoint(ORVMapTiledLayerView&, const ui::Point& p) override {
    note("single", p);
  }
  void tapDetectingViewGotDoubleTapAtPoint(ORVMapTiledLayerView&, const ui::Point& p) override {
    note("double", p);
  }
  void tapDetectingViewGotTwoFingerTapAtPoint(ORVMapTiledLayerView&, const ui::Point& p) override {
    note("two-finger", p);
  }
  void tapDetectingViewGotSingleLongTapAtPoint(ORVMapTiledLayerView&, const ui::Point& p) override {
    note("long", p);
  }
};

class TiledLayerViewTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    // The lambda reads the fixture's image at each request, so a test changes what the source
    // returns by assigning image. It captures this, so the source must not be asked for tiles once
    // the fixture is gone.
    source = std::make_shared<RecordingTileSource>(tileSourceFor(northTown()),
                                                   [this](const ORVTileCoord&) { return image; });
  }
  // A drawing request as the tiled layer makes it: the context scaled by
  // `scale` and moved so that `rect` fills the bitmap, clipped to it.
  std::unique_ptr<gfx::BitmapContext> drawTile(ORVMapTiledLayerView& view, double scale,
                                               const ui::Rect& rect) {
    // The bitmap is square and sized by the width alone: 640 points at scale 0.1 give 64 by 64
    // pixels. The sliver of 40 by 640 gets 40 by 40, which is enough where just the requested tile
    // is checked.
    const int side = static_cast<int>(rect.width * scale);
    auto context = gfx::BitmapContext::create(side, side, gfx::BitmapFormat::PremultipliedRGBA);
    // Scaling comes before moving, so a layer point p lands on scale * (p - origin). With scale
    // 0.1 and a rectangle starting at x 640, x 640 maps to pixel 0 and x 1280 to pixel 64.
    context->scaleCTM(scale, scale);
    context->translateCTM(-rect.x, -rect.y);
    // The clip is given in layer points, so it has to follow both transforms.
    context->clipToRect(rect);
    view.drawRect(*context, rect);
    return context;
  }

  std::shared_ptr<RecordingTileSource> source;
  // Null until a test sets it, which stands for a source without an image for the tile.
  gfx::Image image;
};

TEST_F(TiledLayerViewTest, ADrawingRectangleStandsForTheTileUnderItsFarCorner) {
  auto view = ORVMapTiledLayerView::create({1e6, 1e6}, 10, 18);
  view->setDataSource(source);
  ASSERT_EQ(view->layerTileSide(), 640) << "320 points at screen scale 2";
  struct Case {
    double scale;  // the context's x scale: 1 at the finest level
    ui::Rect rect;
    // The expected column is the far edge times the scale, divided by 640, rounded up, less one.
    // For x 2560, width 2560 and scale 0.25 that is 5120 * 0.25 / 640 = 2, so column 1. The sliver
    // from 600 to 640 gives 1 and so column 0. Rows follow the same rule.
    std::uint32_t column, row;  // from the origin tile of the zoom
    // Each halving of the scale is one zoom lower than 18: 0.25 is two halvings, so zoom 16.
    int zoom;
  };
  for (const Case& c : {
           Case{1, {0, 0, 640, 640}, 0, 0, 18},  // the far edge on a boundary: the tile before
           Case{1, {640, 1280, 640, 640}, 1, 2, 18},
           Case{1, {600, 0, 40, 640}, 0, 0, 18},  // a sliver ending on the boundary
           Case{0.5, {1280, 0, 1280, 1280}, 1, 0, 17},
           Case{0.25, {2560, 2560, 2560, 2560}, 1, 1, 16},  // 4 x 320 x 2 points wide
           Case{0.125, {0, 5120, 5120, 5120}, 0, 1, 15},
       }) {
    // Requests of the case before are dropped, so that the check for exactly one request counts
    // this drawing alone.
    source->clearRequests();
    drawTile(*view, c.scale, c.rect);
    // Tile numbers are counted over the whole grid of a zoom, so the small offsets in the table
    // are added to the first tile of that zoom.
    const ORVTileCoord origin = source->originTileAtResolution(c.zoom);
    const auto asked = source->requestedTiles();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (ORVTileCoord{origin.x + c.column, origin.y + c.row,
                                      static_cast<std::int16_t>(c.zoom)}))
        << "scale " << c.scale << " rect x " << c.rect.x << " y " << c.rect.y;
  }
}

TEST_F(TiledLayerViewTest, AnImageFillsItsTileAndATileWithoutOneIsMidGrey) {
  auto view = ORVMapTiledLayerView::create({1e5, 1e5}, 10, 18);
  view->setDataSource(source);
  image = solidTile(gfx::Color::rgb(1, 0, 0));
  auto drawn = drawTile(*view, 0.1, {640, 0, 640, 640});
  // Two opposite corners and a point inside: an image drawn too small or out of place would miss a
  // corner.
  for (auto [x, y] : {std::pair{0, 0}, {63, 63}, {32, 10}}) {
    EXPECT_EQ(drawn->pixel(x, y), (gfx::Rgba8{255, 0, 0, 255})) << x << "," << y;
  }
  image = {};
  auto grey = drawTile(*view, 0.1, {640, 0, 640, 640});
  for (auto [x, y] : {std::pair{0, 0}, {63, 63}, {32, 10}}) {
    EXPECT_EQ(grey->pixel(x, y), (gfx::Rgba8{85, 85, 85, 255})) << x << "," << y;
  }
}

TEST_F(TiledLayerViewTest, TheLayerKeepsTheSourcesImageAsItsTileAndAMidGreyPixelWithoutOne) {
  auto view = ORVMapTiledLayerView::create({1e5, 1e5}, 10, 18);
  view->setDataSource(source);
  image = solidTile(gfx::Color::rgb(1, 0, 0));
  const gfx::Image tile = view->tileImage({640, 0, 640, 640}, 0.1);
  // Compares the addresses of the pixel data, so a copy with equal colours would fail.
  EXPECT_EQ(tile.data(), image.data()) << "the source's pixels, not a copy";
  image = {};
  const gfx::Image grey = view->tileImage({640, 0, 640, 640}, 0.1);
  ASSERT_FALSE(grey.isNull());
  EXPECT_EQ(grey.pixel(0, 0), (gfx::Rgba8{85, 85, 85, 255}));
  // Cleared so that the empty list further down proves that the call with scale 0 asked the source
  // for nothing.
  source->clearRequests();
  EXPECT_TRUE(view->tileImage({640, 0, 640, 640}, 0).isNull());
  EXPECT_TRUE(source->requestedTiles().empty()) << "no tile for a scale that is not positive";

  // On screen: the 512-pixel image is drawn over its tile's 640 pixels.
  image = solidTile(gfx::Color::rgb(0, 0, 1));
  // Made without fade, so the tile has its full colour as soon as it is in.
  auto shown = showMapView({0, 0, 320, 480}, source, {}, false);
  ASSERT_TRUE(ui::testing::waitForTiles(*window_));
  // The snapshot has two pixels to a point, so this is the middle of the view of 320 by 480
  // points.
  EXPECT_EQ(window_->snapshot().pixel(320, 480), (gfx::Rgba8{0, 0, 255, 255}));
}

TEST_F(TiledLayerViewTest, TheLayerHasALevelPerZoomAndFadesUnlessMadeWithoutFade) {
  auto fading = showMapView({0, 0, 320, 480}, source, {}, true);
  ui::TiledLayer* layer = fading->mapView()->tiledLayer();
  // Zooms 10 to 18, both counted, make nine levels.
  EXPECT_EQ(layer->levelsOfDetail(), 9);
  EXPECT_EQ(layer->tileSize(), ui::Size(640, 640));
  EXPECT_EQ(layer->fadeDuration(), 0.25);
  EXPECT_FALSE(std::dynamic_pointer_cast<ORVMapTiledLayerViewNoFade>(fading->mapView()));
  auto still = showMapView({0, 0, 320, 480}, source, {}, false);
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVMapTiledLayerViewNoFade>(still->mapView()));
  EXPECT_TRUE(dynamic_cast<ORVCATiledLayerNoFade*>(still->mapView()->tiledLayer()));
  // No fade at all, against the quarter of a second of the ordinary layer above.
  EXPECT_EQ(still->mapView()->tiledLayer()->fadeDuration(), 0);
}

TEST_F(TiledLayerViewTest, TapsAreToldApartByFingersCountsAndTime) {
  base::VirtualClock clock;
  // The clock is replaced before the view is made, so the waits for taps run on it from the start.
  base::ScopedClockOverride useClock(clock);
  auto log = std::make_shared<TapLog>();
  auto view = showMapView({0, 0, 320, 480}, source, log);
  ui::Window& window = *window_;
  // 40 points apart on one row, so their midpoint is (120, 200), the point expected of the
  // two-finger taps.
  const ui::Point a{100, 200}, b{140, 200};
  // Layer points of a window point.
  auto layer = [&](const ui::Point& p) {
    // A null view stands for the window's coordinates. The point has to be converted because taps
    // are reported in the points of the map's layer, which is larger than the window and scrolled.
    const ui::Point q = view->mapView()->convertPointFromView(p, nullptr);
    char text[48];
    std::snprintf(text, sizeof text, "%.0f,%.0f", q.x, q.y);
    return std::string(text);
  };
  // The pump is needed after the clock moves, since it runs the timers that tell a single or a
  // long tap.
  auto wait = [&](double seconds) {
    clock.advance(seconds);
    base::RunLoop::main().pump();
  };
  auto press = [&](const std::vector<ui::Point>& points) {
    ASSERT_TRUE(window.injectTouchesBegan(points, clock.now()));
  };
  auto lift = [&] { window.injectTouchesEnded(clock.now()); };
  // The index counts the fingers still down, so lifting finger 0 twice lifts first one and then
  // the other.
  auto liftFinger = [&](std::size_t i) {
    window.injectTouchesEnded(std::vector<std::size_t>{i}, clock.now());
  };

  struct Case {
    const char* name;
    std::function<void()> gesture;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"one tap: heard 0.35 s after the lift, not before",
       [&] {
         press({a});
         wait(0.05);
         lift();
         // 0.34 s and then 0.01 s reach the 0.35 s exactly: silence just before the limit, the tap
         // at it.
         wait(0.34);
         EXPECT_TRUE(log->taps.empty());
         wait(0.01);
       },
       {"single " + layer(a)}},
      {"two taps: the double at once, the single never",
       [&] {
         press({a});
         lift();
         wait(0.1);
         press({a});
         lift();
         // Checked before any more time passes, so the double tap is shown not to wait for a
         // timer.
         EXPECT_EQ(log->taps.size(), 1u);
         // Well past 0.35 s, so a single tap left over from the first lift would be heard and fail
         // the case.
         wait(1);
       },
       {"double " + layer(a)}},
      {"held for a second: a long tap where the finger went down",
       [&] {
         press({a});
         wait(0.99);
         EXPECT_TRUE(log->taps.empty());
         wait(0.01);
         // Cancelled and not lifted, so the end of the hold cannot count as a tap of its own.
         window.injectTouchesCancelled();
       },
       {"long " + layer(a)}},
      {"lifted after 0.9 s: no long tap, a single one",
       [&] {
         press({a});
         wait(0.9);
         lift();
         wait(2);
       },
       {"single " + layer(a)}},
      {"a second finger cancels the long tap",
       [&] {
         press({a});
         wait(0.5);
         ASSERT_TRUE(window.injectAdditionalTouchesBegan({b}, clock.now()));
         // The first finger has now been down for 1.5 s and the second for 1 s, so a long tap of
         // either would have come due.
         wait(1);
         window.injectTouchesCancelled();
       },
       {}},
      {"two fingers lifted together: one two-finger tap at their midpoint",
       [&] {
         press({a, b});
         wait(0.05);
         lift();
         wait(1);
       },
       {"two-finger " + layer({120, 200})}},
      {"two fingers lifted in turn: the midpoint of where each lifted",
       [&] {
         press({a});
         ASSERT_TRUE(window.injectAdditionalTouchesBegan({b}, clock.now()));
         wait(0.05);
         liftFinger(0);
         wait(0.05);
         // The second finger has become number 0 once the first is up. Each is lifted where it
         // went down, so the midpoint is that of a and b.
         liftFinger(0);
         wait(1);
       },
       {"two-finger " + layer({120, 200})}},
      {"three fingers: nothing",
       [&] {
         press({a, b, {180, 200}});
         wait(0.05);
         lift();
         wait(1);
       },
       {}},
  };
  for (const Case& c : cases) {
    // The log is shared by the cases, so each starts with an empty one.
    log->taps.clear();
    c.gesture();
    EXPECT_EQ(log->taps, c.heard) << c.name;
    wait(1);  // no tap of one case counts towards the next
    window.flushPendingGestures();
  }

  // The helpers at a point do the same.
  log->taps.clear();
  // Two taps with one finger. The long press uses the other point, so the two entries differ in
  // place as well as in kind.
  ASSERT_TRUE(ui::testing::tapWithGestureAtPoint(window, a, 2, 1));
  ASSERT_TRUE(ui::testing::longPressAtPoint(window, b, 1.0));
  EXPECT_EQ(log->taps, (std::vector<std::string>{"double " + layer(a), "long " + layer(b)}));
}

}  // namespace
}  // namespace mapviewtest
