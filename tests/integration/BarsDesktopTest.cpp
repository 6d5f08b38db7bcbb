// What the screens show in `orvane`'s window, under a virtual X server over
// Porto (imported with citygen and installed with its English articles),
// driven as a traveller does from the search for the Palácio da Bolsa: on
// the phone "Done" and the back button legible on the red bar, and the
// place screen's bar as it was once the article viewer has closed; on the
// tablet the place popover, which goes when the place is shown on the map;
// the article scrolled by the wheel halfway down on the phone and whole on
// the tablet. The test drives the program by view identifier through its
// control channel. Screenshots in build/test-output/desktop/bars/.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"

namespace {

const std::string kExtract = orvtest::portoExtract();

// Pixels in a rectangle that pass a test of their colour.
template <class Test>
int pixelsWhere(const gfx::Image& image, int x, int y, int w, int h, Test test) {
  int n = 0;
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) {
      if (test(image.pixel(i, j))) ++n;
    }
  }
  return n;
}

// The kit's default blue ink (0, 122, 255) and its antialiased edges.
bool isBlue(const gfx::Rgba8& p) {
  return p.b > 180 && p.r < 120 && p.b > p.g + 60;
}

// How many rows y in [from, to) of `after` differ from row y + shift of
// `before`: what `before` showed moved up by `shift` pixels in `after`.
int shiftedRowsDiffer(const gfx::Image& before, const gfx::Image& after, int shift, int from,
                      int to) {
  int differ = 0;
  for (int y = from; y < to; ++y) {
    for (int x = 0; x < after.width(); ++x) {
      const gfx::Rgba8 p = before.pixel(x, y + shift);
      const gfx::Rgba8 q = after.pixel(x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b) {
        ++differ;
        break;
      }
    }
  }
  return differ;
}

// Dark pixels (text and icons).
bool isDark(const gfx::Rgba8& p) {
  return p.r < 128 && p.g < 128 && p.b < 128;
}

class BarsDesktopTest : public orvtest::DesktopFixture {
 protected:
  BarsDesktopTest() : DesktopFixture("bars") {}

  // What `make run` does: Porto imported into the maps directory, installed
  // as the active map, and its English article set installed.
  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(orvtest::importAndInstallPortoWithArticles(storage_, dir_.path()), "");
  }

  // Porto's whole map fills the window at the widest zoom, where a result
  // near its edge cannot be centred: the user zooms in first, with double
  // clicks a little above the map's middle.
  static bool zoomIn(orvtest::DesktopProgram& program, int levels) {
    auto& control = program.control();
    const auto map = control.frame("map");
    if (!map) return false;
    const int x = map->x + map->width / 2, y = map->y + map->height * 3 / 7;
    for (int i = 0; i < levels; ++i) {
      program.click(x, y);
      program.click(x, y);
      if (!control.waitForIdle()) return false;
    }
    return true;
  }

  // The article once its page is drawn (it loads after the viewer shows):
  // text below the viewer's bar, kept as `name`.
  gfx::Image articleShown(orvtest::DesktopProgram& program, const std::string& name) {
    gfx::Image shot;
    const bool drawn = orvtest::pollUntil(90, [&] {
      shot = screenshot(program, name);
      return !shot.isNull() && pixelsWhere(shot, 0, shot.height() / 8, shot.width(),
                                           shot.height() / 3, isDark) > 2000;
    });
    EXPECT_TRUE(drawn) << "the article's page was not drawn";
    return shot;
  }

  // Search for the Palácio da Bolsa, the first result on the map, its
  // callout tapped: the place screen (phone) or popover (tablet).
  void openBolsa(orvtest::DesktopProgram& program, const std::string& idiom) {
    auto& control = program.control();
    ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
    ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
    EXPECT_TRUE(control.showsText("Palácio da Bolsa"));
    screenshot(program, idiom + "-1-search");
    ASSERT_TRUE(control.tap("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    EXPECT_TRUE(control.showsText("Palácio da Bolsa")) << "the callout names another place";
    screenshot(program, idiom + "-2-result-on-map");
    ASSERT_TRUE(control.tap("map.callout")) << control.error();
    ASSERT_TRUE(control.waitForView("place.abstract")) << control.error();
  }
};

// The phone window (640 x 1136 pixels): the navigation bar with the status
// bar above it takes the top 128 rows.
TEST_F(BarsDesktopTest, OnAPhoneTheBarIsAsBeforeTheArticleAndItsBackButtonIsLegible) {
  auto program = startProgram("orvane-phone.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  // Saved Places, beside the search field: its "Done" at the right of the
  // red bar reads well and is not the kit's blue.
  ASSERT_TRUE(control.tapWhenShown("map.bookmarks")) << control.error();
  ASSERT_TRUE(control.waitForView("places.done")) << control.error();
  const gfx::Image saved = screenshot(*program, "phone-0-saved-places-done");
  ASSERT_FALSE(saved.isNull());
  const auto done = control.frame("places.done");
  ASSERT_TRUE(done) << control.error();
  EXPECT_GE(orvtest::inkContrast(saved, *done), 4.5) << "Done is hard to read on the red bar";
  EXPECT_EQ(pixelsWhere(saved, 0, 40, 640, 88, isBlue), 0) << "blue ink on the red bar";
  ASSERT_TRUE(control.tap("places.done")) << control.error();
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  ASSERT_TRUE(zoomIn(*program, 3)) << control.error();
  ASSERT_NO_FATAL_FAILURE(openBolsa(*program, "phone"));
  const gfx::Image before = screenshot(*program, "phone-3-place-bar-before");
  ASSERT_FALSE(before.isNull());
  // The back button ("Map") at the left of the red bar: legible, not blue.
  const auto back = control.frame("nav.back");
  ASSERT_TRUE(back) << control.error();
  EXPECT_GE(orvtest::inkContrast(before, *back), 4.5)
      << "the back button is hard to read on the red bar";
  EXPECT_EQ(pixelsWhere(before, 0, 40, 640, 88, isBlue), 0) << "blue ink on the red bar";

  // The article, from the place screen's abstract, scrolled halfway down by
  // the wheel; Escape closes it.
  ASSERT_TRUE(control.tap("place.abstract")) << control.error();
  ASSERT_TRUE(control.waitForView("article.done")) << control.error();
  const gfx::Image article = articleShown(*program, "phone-4-article");
  // The page is about 620 pixels longer than the window: three notches of
  // 60 points (two pixels a point) bring it a little past its middle.
  const auto page = control.frame("article.page");
  ASSERT_TRUE(page) << control.error();
  program->wheel(page->x + page->width / 2, page->y + page->height / 2, -3);
  const gfx::Image halfway = screenshot(*program, "phone-5-article-halfway");
  ASSERT_FALSE(article.isNull() || halfway.isNull());
  EXPECT_EQ(shiftedRowsDiffer(article, halfway, 360, 120, 700), 0)
      << "the article did not move by three wheel steps";
  program->pressKey("Escape");
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("article.done")) << "Escape left the article open";
  ASSERT_TRUE(control.waitForView("place.abstract")) << control.error();
  const gfx::Image after = screenshot(*program, "phone-6-place-bar-after");
  ASSERT_FALSE(after.isNull());
  EXPECT_EQ(orvtest::changedPixels(before, after, 0, 0, 640, 128), 0)
      << "the bar's colours changed after the article viewer closed";
  stopProgram(*program);
}

// The tablet window at scale 1 (768 x 1024 pixels).
TEST_F(BarsDesktopTest, OnATabletShowOnMapClosesThePlacePopoverAndTheArticleScrolls) {
  auto program = startProgram("orvane-tablet.log", {"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_TRUE(zoomIn(*program, 3)) << control.error();
  ASSERT_NO_FATAL_FAILURE(openBolsa(*program, "tablet"));
  screenshot(*program, "tablet-3-place-popover");
  // The article, from the popover's abstract. The tablet's page shows it
  // whole: the wheel has nothing to scroll and leaves it as it is.
  ASSERT_TRUE(control.tap("place.abstract")) << control.error();
  ASSERT_TRUE(control.waitForView("article.showOnMap")) << control.error();
  const gfx::Image article = articleShown(*program, "tablet-4-article");
  const auto page = control.frame("article.page");
  ASSERT_TRUE(page) << control.error();
  program->wheel(page->x + page->width / 2, page->y + page->height / 2, -3);
  const gfx::Image wheeled = screenshot(*program, "tablet-5-article-wheeled");
  ASSERT_FALSE(article.isNull() || wheeled.isNull());
  EXPECT_EQ(orvtest::changedPixels(article, wheeled, 0, 70, 768, 954), 0);
  // Show on map, in the article's bar: the article goes, and so does the
  // place popover below it; the map shows the place.
  ASSERT_TRUE(control.tap("article.showOnMap")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  screenshot(*program, "tablet-6-map-after-show-on-map");
  EXPECT_FALSE(control.frame("article.showOnMap")) << "the article is still there";
  EXPECT_FALSE(control.frame("place.abstract")) << "the place popover is still there";
  EXPECT_TRUE(control.frame("map")) << control.error();
  stopProgram(*program);
}

}  // namespace
