// The map legend: the round length and width of the scale bar in metres and
// in feet, what it draws, and the fade that each redraw restarts.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/MapViewTestSupport.h"
#include "mapview/view/ORVMapLegend.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "platform/base/Clock.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/UITesting.h"

namespace mapviewtest {
namespace {

using Kind = gfx::RecordingContext::Kind;

// Puts a 320 by 30 point legend into the test controller's view for each test. The default locale
// and the miles preference outlive a single test, so the fixture pins the first to English, which
// the expected labels need, and TearDown undoes both.
class MapLegendTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    saved_ = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en"), status);
    legend_ = ORVMapLegend::create({0, 440, 320, 30});
    controller_->view()->addSubview(legend_);
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
    // Removes the key instead of writing false, so the next test starts with no stored choice of
    // unit.
    base::UserDefaults::standard().removeObjectForKey(ORVMapLegend::kShowMilesKey);
    MapViewTest::TearDown();
  }

  icu::Locale saved_;
  std::shared_ptr<ORVMapLegend> legend_;
};

TEST_F(MapLegendTest, TheBarIsTheLongestRoundLengthWithin200Points) {
  struct Case {
    double metersPerPixel;
    bool miles;
    double width;
    const char* label;
  };
  // Each width is the round length divided by the scale, with the fraction dropped. At 3 m per
  // pixel, 200 points span 600 m, the round length below is 500 m, and 500 / 3 gives 166. At 1 m
  // per pixel in feet, 200 m is about 656 ft, so 500 ft, or 152.4 m, gives 152.
  const Case cases[] = {
      {2.5, false, 200, "500 m"}, {3, false, 166, "500 m"}, {0.04, false, 25, "1 m"},
      {100, false, 200, "20 km"}, {6, false, 166, "1 km"},  {1, true, 152, "500 ft"},
      {30, true, 107, "2 mi"},    {0.01, true, 30, "1 ft"}, {500, true, 64, "20 mi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.metersPerPixel) + (c.miles ? " miles" : " metres"));
    base::UserDefaults::standard().setBool(ORVMapLegend::kShowMilesKey, c.miles);
    legend_->setMetersPerPixel(c.metersPerPixel);
    const ORVMapLegend::Scale s = legend_->scale();
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.label, c.label);
  }
  // Steps at their boundaries: a value just under 10 falls to 1, while 10 itself counts. Lengths
  // past the last step stay at 20000 m or at 105600 ft, which is 20 miles of 5280 ft.
  EXPECT_EQ(ORVMapLegend::getFloorMeters(9.99f), 1);
  EXPECT_EQ(ORVMapLegend::getFloorMeters(10), 10);
  EXPECT_EQ(ORVMapLegend::getFloorMeters(1e6f), 20000);
  EXPECT_EQ(ORVMapLegend::getFloorFeet(5279.9f), 4000);
  EXPECT_EQ(ORVMapLegend::getFloorFeet(2e5f), 105600);
}

TEST_F(MapLegendTest, ItDrawsTheBarWithTicksItsLabelAndTheAttribution) {
  legend_->setMetersPerPixel(3);
  gfx::RecordingContext context(320, 30);
  legend_->drawRect(context, legend_->bounds());
  // The bar and its ticks must come as a single stroke, so its bounds cover them together.
  const auto strokes = context.callsOf(Kind::Stroke);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].color, gfx::Color::black());
  EXPECT_EQ(strokes[0].lineWidth, 1);
  EXPECT_EQ(strokes[0].bounds, gfx::Rect(10, 7.5, 166.5, 5)) << "bar and ticks of 166 points";
  const auto texts = context.callsOf(Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "500 m");
  EXPECT_EQ(texts[0].uiFont, gfx::UIFont::system(10));
  EXPECT_EQ(texts[0].textRect.origin(), gfx::Point(10.5, 12));
  EXPECT_EQ(texts[1].text, "\u00a9 OpenStreetMap");
  EXPECT_EQ(texts[1].uiFont, gfx::UIFont::system(9));
  gfx::TextStyle style;
  style.font = gfx::UIFont::system(9);
  style.maxLines = 1;
  // Measured with the same font and line limit as the drawn text, so the expected position follows
  // the font's real width.
  const double width = gfx::measureText("\u00a9 OpenStreetMap", style).width;
  EXPECT_NEAR(texts[1].textRect.x, 320 - width - 10, 1e-9) << "10 points from the right";
  EXPECT_EQ(texts[1].textRect.y, 12);

  // Each text lies on a light backing drawn before it, so that the map's
  // labels under the strip do not run through it; the bar is drawn after
  // every backing, so that no backing hides part of it.
  const auto& calls = context.calls();
  bool barDrawn = false;
  for (const auto& call : calls) {
    if (call.kind == Kind::Stroke) barDrawn = true;
    if (call.kind == Kind::Fill && call.color == ORVMapLegend::kTextBacking) {
      EXPECT_FALSE(barDrawn) << "a backing over the bar";
    }
  }
  for (const auto& text : texts) {
    SCOPED_TRACE(text.text);
    // Uses the size of the laid-out text at the rectangle's origin, not the size of the rectangle
    // it was given.
    const gfx::Rect box(text.textRect.x, text.textRect.y, text.textSize.width,
                        text.textSize.height);
    bool backed = false;
    for (const auto& call : calls) {
      // Only fills recorded before the text count, since a later one would cover it. Matching by
      // string works because the two texts differ.
      if (call.kind == Kind::Text && call.text == text.text) break;
      backed |= call.kind == Kind::Fill && call.color == ORVMapLegend::kTextBacking &&
                call.bounds.x <= box.x && call.bounds.y <= box.y &&
                call.bounds.maxX() >= box.maxX() && call.bounds.maxY() >= box.maxY();
    }
    EXPECT_TRUE(backed);
  }
}

TEST_F(MapLegendTest, EachRedrawShowsTheLegendForTwoSecondsThenItFades) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  // Timers follow the virtual clock, so time is moved first and the pump then runs what has come
  // due.
  const auto wait = [&](double seconds) {
    clock.advance(seconds);
    ui::testing::pump();
  };
  legend_->redraw();
  ui::testing::pump();
  wait(3.4);
  // At 3.4 s the fade is already 1.4 s old, yet alpha still reads 1: it changes to 0 only when the
  // fade ends at 3.5 s.
  EXPECT_EQ(legend_->alpha(), 1) << "2 s shown, then 1.5 s of fading";
  wait(0.1);
  EXPECT_EQ(legend_->alpha(), 0);

  // A redraw brings it back and starts the fade again; one before the end
  // of a fade drops that fade.
  legend_->redraw();
  EXPECT_EQ(legend_->alpha(), 1);
  ui::testing::pump();
  // One second into the fade. Were it not dropped, it would end 0.5 s after the next redraw and
  // the check at 3.4 s would read 0.
  wait(3);
  legend_->redraw();
  ui::testing::pump();
  wait(3.4);
  EXPECT_EQ(legend_->alpha(), 1) << "3.4 s after the last redraw";
  wait(0.1);
  EXPECT_EQ(legend_->alpha(), 0);
}

TEST_F(MapLegendTest, TheMapViewTellsTheLegendItsScaleOnEveryZoom) {
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  auto map = showMapView({0, 0, 320, 440}, tileSourceFor(northTown()));
  map->setMapLegendDelegate(legend_);
  map->setZoom(15);
  EXPECT_EQ(legend_->metersPerPixel(), map->legendMetersPerPixel());
  const double at15 = legend_->metersPerPixel();
  ui::testing::pump();
  clock.advance(1.9);
  ui::testing::pump();
  EXPECT_EQ(legend_->alpha(), 1) << "a snapshot now shows the legend";
  map->setZoom(16);
  // One zoom level up halves the metres per pixel; the tolerance is a thousandth of the earlier
  // scale.
  EXPECT_NEAR(legend_->metersPerPixel(), at15 / 2, at15 * 1e-3);
  ui::testing::pump();
  clock.advance(3.5);
  ui::testing::pump();
  EXPECT_EQ(legend_->alpha(), 0);

  // A scroll to another latitude changes the scale, without showing the
  // legend again.
  const double before = legend_->metersPerPixel();
  map->setCenterCoordinate({60.1550, 24.9500});
  EXPECT_EQ(legend_->metersPerPixel(), map->legendMetersPerPixel());
  EXPECT_NE(legend_->metersPerPixel(), before);
  ui::testing::pump();
  EXPECT_EQ(legend_->alpha(), 0);
}

}  // namespace
}  // namespace mapviewtest
