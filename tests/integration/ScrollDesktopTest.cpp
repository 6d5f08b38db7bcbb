// Scrolling in `orvane`'s window as a traveller does it, under a virtual X
// server over Porto (imported with citygen and installed with its English
// articles): the wheel over the search results scrolls them and the search
// stays open (no row is picked), on a tablet too, where the list lies in a
// popover over the map, which does not zoom; the article of the Palácio da
// Bolsa, opened from its place screen, scrolls by the wheel and by a drag;
// a real-sized article (a generated page of 1 MB in its place) opens fitting
// the phone and the tablet, scrolls, and its contents button jumps to its
// sections. The wheel and the drag go through the X server as a user's do;
// where they land comes from the views' frames. Screenshots in
// build/test-output/desktop/scroll/.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/ArticlePage.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

const std::string kExtract = orvtest::portoExtract();
const std::vector<std::string> kTablet{"--idiom", "tablet", "--window-scale", "1"};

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

// Dark pixels (text and icons) in a box.
int textPixels(const gfx::Image& image, const orvtest::PixelBox& box) {
  int dark = 0;
  if (image.isNull()) return 0;
  for (int j = box.y; j < box.y + box.height && j < image.height(); ++j) {
    for (int i = box.x; i < box.x + box.width && i < image.width(); ++i) {
      const gfx::Rgba8 p = image.pixel(i, j);
      if (p.r < 128 && p.g < 128 && p.b < 128) ++dark;
    }
  }
  return dark;
}

int middleX(const orvtest::PixelBox& box) {
  return box.x + box.width / 2;
}
int middleY(const orvtest::PixelBox& box) {
  return box.y + box.height / 2;
}

class ScrollDesktopTest : public orvtest::DesktopFixture {
 protected:
  ScrollDesktopTest() : DesktopFixture("scroll") {}

  // Porto is imported once for the tests of this file, on one storage.
  static void SetUpTestSuite() {
    if (!base::files::exists(kExtract)) return;
    suiteDir_ = new orvtest::TempDir();
    suiteStorage_ = suiteDir_->file("storage");
    if (!base::files::createDirectories(suiteStorage_ + "/Documents")) return;
    installed_ = orvtest::importAndInstallPortoWithArticles(suiteStorage_, suiteDir_->path());
  }
  static void TearDownTestSuite() {
    delete suiteDir_;
    suiteDir_ = nullptr;
  }

  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    ASSERT_TRUE(installed_.empty()) << installed_;
    DesktopFixture::SetUp();
    storage_ = suiteStorage_;
  }

  // The generated article of 1 MB installed as the Palácio da Bolsa's, over
  // Porto's set (its remote pictures on a server that is not there: the
  // program runs without network). The tests that use it come last in the
  // file: it replaces the page the tests above read.
  void installArticlePage() {
    if (pageInstalled_) return;
    const orvtest::ArticlePage page = orvtest::generateArticlePage("http://127.0.0.1:9");
    const std::string zip = suiteDir_->file("wikipedia_9001_en.zip");
    ASSERT_TRUE(orvtest::writeArticleArchive(page, zip, 9001, "en", "Palácio da Bolsa"));
    const orvtest::ToolRun installed = orvtest::runProgram(
        "orvane-article",
        {"--storage", storage_, "--resources", resources_, "--map", "9001", "--install", zip},
        dir_.file("article-page.log"), orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(installed.exitStatus, 0) << installed.output;
    pageInstalled_ = true;
  }

  // Zooms the map in by `levels` with double clicks at its middle: Porto's
  // whole map fills the window at the widest zoom, where a result near its
  // edge cannot be centred.
  static bool zoomIn(orvtest::DesktopProgram& program, int levels) {
    auto& control = program.control();
    const auto map = control.frame("map");
    if (!map) return false;
    for (int i = 0; i < levels; ++i) {
      program.click(middleX(*map), middleY(*map));
      program.click(middleX(*map), middleY(*map));
      if (!control.waitForIdle()) return false;
    }
    return true;
  }

  // The Palácio da Bolsa's place screen from its search result and callout.
  void openBolsa(orvtest::DesktopProgram& program, const std::string& prefix) {
    auto& control = program.control();
    ASSERT_TRUE(zoomIn(program, 3)) << control.error();
    ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
    ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
    screenshot(program, prefix + "results");
    ASSERT_TRUE(control.tap("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    screenshot(program, prefix + "callout");
    // The map takes the clicks on its callouts itself: the user clicks the
    // callout's body, its upper half (the pointer hangs below it).
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    program.click(middleX(*callout), callout->y + callout->height / 4);
    ASSERT_TRUE(control.waitForView("place.abstract")) << control.error() << "\n"
                                                       << ::testing::PrintToString(control.texts());
    screenshot(program, prefix + "place");
  }

  // Taps the place's abstract and waits until its article shows its text;
  // the page's frame, or nothing. A long page is read for a while.
  std::optional<orvtest::PixelBox> openArticle(orvtest::DesktopProgram& program,
                                               const std::string& name, gfx::Image* shown) {
    auto& control = program.control();
    if (!control.tap("place.abstract") || !control.waitForView("article.page", 120)) {
      ADD_FAILURE() << "no article: " << control.error();
      return std::nullopt;
    }
    const auto page = control.frame("article.page");
    if (!page) return std::nullopt;
    const bool drawn = orvtest::pollUntil(300, [&] {
      *shown = screenshot(program, name);
      return textPixels(*shown, *page) > 5000;
    });
    EXPECT_TRUE(drawn) << "the article shows no text";
    return page;
  }

  static inline orvtest::TempDir* suiteDir_ = nullptr;
  static inline std::string suiteStorage_;
  static inline std::string installed_ = "Porto was not installed";
  static inline bool pageInstalled_ = false;
};

TEST_F(ScrollDesktopTest, TheWheelScrollsSearchResultsAndArticlesAndADragScrollsTheArticle) {
  auto program = startProgram("orvane-phone.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  screenshot(*program, "0-map");
  ASSERT_TRUE(zoomIn(*program, 3)) << control.error();

  // A search with many results.
  ASSERT_TRUE(control.type("map.search", "Rua")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.6")) << control.error();
  screenshot(*program, "1-results");
  const auto row = control.frame("search.result.6");
  ASSERT_TRUE(row) << control.error();
  const std::string rowText = ::testing::PrintToString(control.texts("search.result.6"));

  // Three notches towards the user over the list: the list moves, the search
  // field keeps its text and the results stay (no row was picked).
  program->wheel(middleX(*row), middleY(*row), -3);
  EXPECT_TRUE(orvtest::pollUntil(60, [&] {
    const auto moved = control.frame("search.result.6");
    return control.waitForIdle() && (!moved || moved->y < row->y);
  })) << "the result list did not move";
  screenshot(*program, "2-results-wheeled");
  EXPECT_THAT(control.texts("map.search"), ::testing::Contains("Rua"));
  EXPECT_TRUE(control.frame("search.result.0") || control.frame("search.result.9"))
      << "the results went: " << control.error();
  EXPECT_FALSE(control.frame("map.callout")) << "a row was picked";

  // The place screen of the Palácio da Bolsa, from its search result.
  for (int i = 0; i < 3; ++i) program->pressKey("BackSpace");
  // The keys come through the X server: the field is empty once they are in.
  EXPECT_TRUE(orvtest::pollUntil(60, [&] {
    const auto field = control.texts("map.search");
    return control.waitForIdle() &&
           std::none_of(field.begin(), field.end(),
                        [](const std::string& text) { return text.starts_with("R"); });
  })) << ::testing::PrintToString(control.texts("map.search"));
  ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
  ASSERT_TRUE(control.tap("search.result.0")) << control.error();
  ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
  screenshot(*program, "4-callout");
  const auto callout = control.frame("map.callout");
  ASSERT_TRUE(callout) << control.error();
  program->click(middleX(*callout), callout->y + callout->height / 4);
  ASSERT_TRUE(control.waitForView("place.abstract")) << control.error();
  screenshot(*program, "5-place");
  // Its article, from the abstract.
  gfx::Image article;
  const auto page = openArticle(*program, "6-article", &article);
  ASSERT_TRUE(page);
  // Four notches towards the user over the page: below the viewer's bar it
  // moves up by four steps of 60 points (two pixels a point).
  program->wheel(middleX(*page), middleY(*page), -4);
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  gfx::Image wheeled;
  EXPECT_TRUE(orvtest::pollUntil(30, [&] {
    wheeled = screenshot(*program, "7-article-wheeled");
    return !wheeled.isNull() &&
           shiftedRowsDiffer(article, wheeled, 480, page->y + 120, page->y + page->height / 2) == 0;
  })) << "the article did not move by four wheel steps";
  // A drag down by 200 pixels from the middle of the page (a link or not):
  // the page follows the pointer and no link is followed.
  program->drag(middleX(*page), middleY(*page) - 100, middleX(*page), middleY(*page) + 100);
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  gfx::Image dragged;
  EXPECT_TRUE(orvtest::pollUntil(30, [&] {
    dragged = screenshot(*program, "8-article-dragged");
    return !dragged.isNull() && shiftedRowsDiffer(dragged, wheeled, 200, page->y + 120,
                                                  page->y + page->height - 220) == 0;
  })) << "the article did not follow the drag";
  EXPECT_TRUE(control.frame("article.page")) << "a link was followed away from the article";
  stopProgram(*program);
}

TEST_F(ScrollDesktopTest, OnATabletTheWheelOverTheResultPopoverScrollsItAndLeavesTheMap) {
  auto program = startProgram("orvane-tablet.log", kTablet);
  ASSERT_TRUE(program);
  auto& control = program->control();
  screenshot(*program, "tablet-0-map");
  ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.4")) << control.error();
  const auto row = control.frame("search.result.4");
  const auto map = control.frame("map");
  ASSERT_TRUE(row && map) << control.error();
  const gfx::Image results = screenshot(*program, "tablet-2-results");
  ASSERT_FALSE(results.isNull());
  // The result list's popover lies over the map: the wheel scrolls the list
  // and leaves the map and the search as they were.
  program->wheel(middleX(*row), middleY(*row), -2);
  EXPECT_TRUE(orvtest::pollUntil(60, [&] {
    const auto moved = control.frame("search.result.4");
    return control.waitForIdle() && (!moved || moved->y < row->y);
  })) << "the list did not move";
  const gfx::Image scrolled = screenshot(*program, "tablet-3-results-wheeled");
  ASSERT_FALSE(scrolled.isNull());
  // The map right of the popover has not moved: no pixel of it changed.
  const int right = row->x + row->width + 20;
  EXPECT_EQ(orvtest::changedPixels(results, scrolled, right, map->y, map->x + map->width - right,
                                   map->height),
            0)
      << "the map moved";
  EXPECT_THAT(control.texts("map.search"), ::testing::Contains("Bolsa"));
  EXPECT_FALSE(control.frame("map.callout")) << "a row was picked";
  // Back up by as many notches: the list is where it was.
  program->wheel(middleX(*row), middleY(*row), 2);
  EXPECT_TRUE(orvtest::pollUntil(60, [&] {
    const auto back = control.frame("search.result.4");
    return control.waitForIdle() && back && back->y == row->y;
  })) << "the list did not come back";
  const gfx::Image back = screenshot(*program, "tablet-4-results-back");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(orvtest::changedPixels(results, back, 0, 0, back.width(), back.height()), 0);
  stopProgram(*program);
}

TEST_F(ScrollDesktopTest, ARealSizedArticleFitsThePhoneScrollsAndJumpsToItsSections) {
  ASSERT_NO_FATAL_FAILURE(installArticlePage());
  auto program = startProgram("orvane-page-phone.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_NO_FATAL_FAILURE(openBolsa(*program, "page-1-"));
  gfx::Image article;
  const auto page = openArticle(*program, "page-4-article", &article);
  ASSERT_TRUE(page);
  // The page fits the phone at full size: a page scaled down to its width
  // leaves the right half of the page blank.
  int drawn = 0;
  for (int y = page->y + 50; y < page->y + page->height - 50; ++y) {
    for (int x = middleX(*page); x < page->x + page->width - 20; ++x) {
      const gfx::Rgba8 p = article.pixel(x, y);
      if (p.r < 235 || p.g < 235 || p.b < 235) ++drawn;
    }
  }
  EXPECT_GT(drawn, 5000) << "the right half is empty";

  program->wheel(middleX(*page), middleY(*page), -10);
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  gfx::Image wheeled;
  EXPECT_TRUE(orvtest::pollUntil(30, [&] {
    wheeled = screenshot(*program, "page-5-wheeled");
    return !wheeled.isNull() && orvtest::changedPixels(article, wheeled, page->x, page->y,
                                                       page->width, page->height) > 5000;
  })) << "the article did not move";

  // The contents button lists the sections once the whole page is read (the
  // page's first part shows before; until then the button does nothing):
  // the third one is shown.
  EXPECT_TRUE(orvtest::pollUntil(300,
                                 [&] {
                                   return control.tap("article.contents") &&
                                          control.waitForIdle() && control.frame("toc.done");
                                 }))
      << "no contents: " << control.error();
  ASSERT_TRUE(control.waitForView("toc.entry.2")) << control.error();
  screenshot(*program, "page-6-contents");
  ASSERT_TRUE(control.tap("toc.entry.2")) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(60, [&] {
    return control.waitForIdle() && !control.frame("toc.done");
  })) << "the contents stayed";
  gfx::Image jumped;
  EXPECT_TRUE(orvtest::pollUntil(30, [&] {
    jumped = screenshot(*program, "page-7-section");
    return !jumped.isNull() && orvtest::changedPixels(wheeled, jumped, page->x, page->y,
                                                      page->width, page->height) > 5000;
  })) << "the contents entry did not move the article";
  stopProgram(*program);
}

TEST_F(ScrollDesktopTest, ARealSizedArticleFitsTheTablet) {
  ASSERT_NO_FATAL_FAILURE(installArticlePage());
  auto program = startProgram("orvane-page-tablet.log", kTablet);
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_NO_FATAL_FAILURE(openBolsa(*program, "page-tablet-1-"));
  // The article from the abstract of the place popover.
  gfx::Image article;
  const auto page = openArticle(*program, "page-tablet-5-article", &article);
  ASSERT_TRUE(page);
  program->wheel(middleX(*page), middleY(*page), -10);
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_TRUE(orvtest::pollUntil(30, [&] {
    const gfx::Image wheeled = screenshot(*program, "page-tablet-6-wheeled");
    return !wheeled.isNull() && orvtest::changedPixels(article, wheeled, page->x, page->y,
                                                       page->width, page->height) > 5000;
  })) << "the article did not move";
}

}  // namespace
