// Scrolling in `orvane`'s window as a traveller does it, under a virtual X
// server over Porto (imported with citygen and installed with its English
// articles): the wheel over the search results scrolls them and the search
// stays open (no row is picked), on a tablet too, where the list lies in a
// popover over the map, which does not zoom; the article of the Palácio da
// Bolsa, opened from its place screen, scrolls by the wheel and by a drag;
// a real-sized article (a generated page of 1 MB in its place) opens fitting
// the phone and the tablet, scrolls, and its contents button jumps to its
// sections. Screenshots in build/test-output/desktop/scroll/.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/ArticlePage.h"
#include "support/DesktopControl.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kExtract = orvtest::portoExtract();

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

class ScrollDesktopTest : public ::testing::Test {
 protected:
  // Porto is imported once for the tests of this file, on one storage.
  static void SetUpTestSuite() {
    if (!base::files::exists(kExtract)) return;
    dir_ = new orvtest::TempDir();
    storage_ = dir_->file("storage");
    if (!base::files::createDirectories(storage_ + "/Documents")) return;
    installed_ = installPorto();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    ASSERT_TRUE(installed_.empty()) << installed_;
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
  }

  // What `make run` does: Porto imported into the maps directory, installed
  // as the active map, and its English article set installed. What went
  // wrong, or empty.
  static std::string installPorto() {
    return orvtest::importAndInstallPortoWithArticles(storage_, dir_->path());
  }

  std::unique_ptr<orvtest::DesktopProgram> startProgram(const std::vector<std::string>& more = {}) {
    std::string problem;
    auto program =
        orvtest::startOrvane(*server_, storage_, more,
                             dir_->file("orvane-" + std::to_string(++started_) + ".log"), &problem);
    EXPECT_TRUE(program) << problem;
    return program;
  }

  // A picture that has not changed for two seconds: pages lay out and draw
  // in stages, which a loaded machine spreads out.
  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    gfx::Image shot = program.captureWhenSteady(60, 0.5, 5);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "scroll/" + name);
    return shot;
  }

  // As steady(), once the list in a rectangle shows rows: a picture that
  // settled before the search answered (an empty list) is taken again.
  gfx::Image steadyWithRows(orvtest::DesktopProgram& program, const std::string& name, int x, int y,
                            int w, int h) {
    const auto end = orvtest::deadlineIn(30);
    gfx::Image shot;
    do {
      shot = program.captureWhenSteady(60, 0.5, 5);
      if (!shot.isNull() && textPixels(shot, x, y, w, h) > 2000) break;
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "scroll/" + name);
    return shot;
  }

  // Dark pixels (text and icons) in a rectangle.
  static int textPixels(const gfx::Image& image, int x, int y, int w, int h) {
    int dark = 0;
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) {
        const gfx::Rgba8 p = image.pixel(i, j);
        if (p.r < 128 && p.g < 128 && p.b < 128) ++dark;
      }
    }
    return dark;
  }

  // The generated article of 1 MB installed as the Palácio da Bolsa's, over
  // Porto's set (its remote pictures on a server that is not there: the
  // program runs without network). The tests that use it come last in the
  // file: it replaces the page the tests above read.
  void installArticlePage() {
    if (pageInstalled_) return;
    const orvtest::ArticlePage page = orvtest::generateArticlePage("http://127.0.0.1:9");
    const std::string zip = dir_->file("wikipedia_9001_en.zip");
    ASSERT_TRUE(orvtest::writeArticleArchive(page, zip, 9001, "en", "Palácio da Bolsa"));
    const orvtest::ToolRun installed =
        orvtest::runProgram("orvane-article",
                            {"--storage", storage_, "--resources", orvtest::packageResources(),
                             "--map", "9001", "--install", zip},
                            dir_->file("article-page.log"), orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(installed.exitStatus, 0) << installed.output;
    pageInstalled_ = true;
  }

  // A steady picture for which `shown` holds, taken again until it does or
  // `seconds` passed: a long page may open after the window settled once.
  template <typename Shown>
  gfx::Image steadyUntil(orvtest::DesktopProgram& program, const std::string& name, Shown shown,
                         int seconds) {
    const auto end = orvtest::deadlineIn(seconds);
    gfx::Image shot;
    do {
      shot = program.captureWhenSteady(60, 0.5, 5);
      if (!shot.isNull() && shown(shot)) break;
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_TRUE(!shot.isNull() && shown(shot)) << "not shown: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "scroll/" + name);
    return shot;
  }

  // The Palácio da Bolsa's place screen from its search result and callout.
  void openBolsa(orvtest::DesktopProgram& program, bool tablet) {
    if (tablet) {
      program.click(230, 42);
      steady(program, "page-tablet-1-field");
      program.typeText("Bolsa");
      steadyWithRows(program, "page-tablet-2-results", 70, 80, 315, 590);
      program.click(240, 104);
      steady(program, "page-tablet-3-callout");
      program.click(376, 452);
      steady(program, "page-tablet-4-place");
    } else {
      ASSERT_TRUE(program.zoomInWithDoubleClicks(320, 560, 3));
      program.click(320, 84);
      steady(program, "page-0-field");
      program.typeText("Bolsa");
      steadyWithRows(program, "page-1-results", 0, 150, 640, 200);
      program.click(300, 200);
      steady(program, "page-2-callout");
      program.click(400, 500);
      steady(program, "page-3-place");
    }
  }

  static inline orvtest::TempDir* dir_ = nullptr;
  static inline std::string storage_;
  static inline std::string installed_ = "Porto was not installed";
  static inline bool pageInstalled_ = false;
  // Programs started by the suite: each has its own log and control socket.
  static inline int started_ = 0;
  std::unique_ptr<orvtest::XvfbServer> server_;
};

TEST_F(ScrollDesktopTest, TheWheelScrollsSearchResultsAndArticlesAndADragScrollsTheArticle) {
  auto program = startProgram();
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  const gfx::Image map = program->captureWhenSteady(60, 0.5, 5);
  ASSERT_FALSE(map.isNull());
  ASSERT_EQ(map.width(), 640);
  // Porto's whole map fills the window at the widest zoom, where a result
  // near its edge cannot be centred: the user zooms in first.
  ASSERT_TRUE(program->zoomInWithDoubleClicks(320, 560, 3));

  // A search with many results.
  program->click(320, 84);
  steady(*program, "0-search-field");
  program->typeText("Rua");
  const gfx::Image results = steadyWithRows(*program, "1-results", 0, 300, 640, 600);
  ASSERT_FALSE(results.isNull());

  // Three notches towards the user over the list: the list moves, the search
  // field and its text stay (no row was picked, nothing was pushed).
  program->wheel(320, 700, -3);
  const gfx::Image scrolled = steady(*program, "2-results-wheeled");
  ASSERT_FALSE(scrolled.isNull());
  EXPECT_GT(orvtest::changedPixels(results, scrolled, 0, 300, 640, 600), 5000)
      << "the result list did not move";
  EXPECT_EQ(orvtest::changedPixels(results, scrolled, 0, 0, 640, 120), 0)
      << "the search bar changed: a row was picked";

  // The place screen of the Palácio da Bolsa, from its search result.
  for (int i = 0; i < 3; ++i) program->pressKey("BackSpace");
  program->typeText("Bolsa");
  steady(*program, "3-bolsa");
  program->click(300, 200);
  steady(*program, "4-callout");
  // The callout above the place, which lies in the middle of the map.
  program->click(400, 500);
  steady(*program, "5-place");
  // Its article, from the abstract.
  program->click(320, 808);
  const gfx::Image article = steady(*program, "6-article");
  ASSERT_FALSE(article.isNull());
  // Four notches towards the user over the page: it moves up by four steps
  // of 60 points (two pixels a point), under the viewer's bar.
  program->wheel(320, 700, -4);
  const gfx::Image wheeled = steady(*program, "7-article-wheeled");
  ASSERT_FALSE(wheeled.isNull());
  EXPECT_GT(orvtest::changedPixels(article, wheeled, 0, 100, 640, 1000), 5000)
      << "the article did not move";
  EXPECT_EQ(shiftedRowsDiffer(article, wheeled, 480, 120, 600), 0)
      << "the article did not move by four wheel steps";
  // A drag down by 200 pixels from the middle of the page (a link or not):
  // the page follows the pointer and no link is followed.
  program->drag(320, 500, 320, 700);
  const gfx::Image dragged = steady(*program, "8-article-dragged");
  ASSERT_FALSE(dragged.isNull());
  EXPECT_EQ(shiftedRowsDiffer(dragged, wheeled, 200, 120, 900), 0)
      << "the article did not follow the drag";
}

TEST_F(ScrollDesktopTest, OnATabletTheWheelOverTheResultPopoverScrollsItAndLeavesTheMap) {
  auto program = startProgram({"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  const gfx::Image map = program->captureWhenSteady(60, 0.5, 5);
  ASSERT_FALSE(map.isNull());
  orvtest::saveScreenshot(map, "scroll/tablet-0-map");
  program->click(230, 42);
  steady(*program, "tablet-1-field");
  program->typeText("Bolsa");
  const gfx::Image results = steadyWithRows(*program, "tablet-2-results", 70, 80, 315, 590);
  ASSERT_FALSE(results.isNull());
  // The result list's popover lies over the map: the wheel scrolls the list
  // and leaves the map and the search as they were.
  program->wheel(220, 400, -2);
  const gfx::Image scrolled = steady(*program, "tablet-3-results-wheeled");
  ASSERT_FALSE(scrolled.isNull());
  EXPECT_GT(orvtest::changedPixels(results, scrolled, 70, 80, 315, 590), 2000)
      << "the list did not move";
  EXPECT_EQ(orvtest::changedPixels(results, scrolled, 400, 70, 368, 950), 0) << "the map moved";
  EXPECT_EQ(orvtest::changedPixels(results, scrolled, 0, 0, 768, 64), 0)
      << "the search bar changed";
  // Back up by as many notches: the list is where it was.
  program->wheel(220, 400, 2);
  const gfx::Image back = steady(*program, "tablet-4-results-back");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(orvtest::changedPixels(results, back, 0, 0, 768, 1024), 0);
}

TEST_F(ScrollDesktopTest, ARealSizedArticleFitsThePhoneScrollsAndJumpsToItsSections) {
  installArticlePage();
  auto program = startProgram();
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  ASSERT_FALSE(program->captureWhenSteady(60, 0.5, 5).isNull());
  openBolsa(*program, false);
  program->click(320, 808);
  // The viewer's light bar in place of the place screen's red one, and the
  // page's text under it.
  const auto viewerShown = [](const gfx::Image& shot) {
    const gfx::Rgba8 p = shot.pixel(320, 110);
    return !(p.r > 200 && p.g < 120) && textPixels(shot, 0, 100, 640, 1000) > 5000;
  };
  const gfx::Image article = steadyUntil(*program, "page-4-article", viewerShown, 300);
  ASSERT_FALSE(article.isNull());
  // The page fits the phone at full size: a page scaled down to its width
  // leaves the right half of the window blank.
  int drawn = 0;
  for (int y = 150; y < 1050; ++y) {
    for (int x = 320; x < 620; ++x) {
      const gfx::Rgba8 p = article.pixel(x, y);
      if (p.r < 235 || p.g < 235 || p.b < 235) ++drawn;
    }
  }
  EXPECT_GT(drawn, 5000) << "the right half is empty";

  program->wheel(320, 700, -10);
  const gfx::Image wheeled = steady(*program, "page-5-wheeled");
  ASSERT_FALSE(wheeled.isNull());
  EXPECT_GT(orvtest::changedPixels(article, wheeled, 0, 100, 640, 1000), 5000)
      << "the article did not move";

  // The contents button lists the sections once the whole page is read (the
  // page's first part shows before): the third one is shown.
  const auto contentsReady = [](const gfx::Image& shot) {
    int dark = 0;
    for (int y = 30; y < 65; ++y) {
      for (int x = 150; x < 190; ++x) {
        const gfx::Rgba8 p = shot.pixel(x, y);
        if (p.r + p.g + p.b < 450) ++dark;
      }
    }
    return dark > 100;
  };
  ASSERT_FALSE(steadyUntil(*program, "page-5-contents-ready", contentsReady, 300).isNull());
  program->click(168, 47);
  const gfx::Image contents = steady(*program, "page-6-contents");
  ASSERT_FALSE(contents.isNull());
  program->click(200, 350);
  const gfx::Image jumped = steady(*program, "page-7-section");
  ASSERT_FALSE(jumped.isNull());
  EXPECT_GT(orvtest::changedPixels(wheeled, jumped, 0, 100, 640, 1000), 5000)
      << "the contents entry did not move the article";
}

TEST_F(ScrollDesktopTest, ARealSizedArticleFitsTheTablet) {
  installArticlePage();
  auto program = startProgram({"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  ASSERT_FALSE(program->captureWhenSteady(60, 0.5, 5).isNull());
  openBolsa(*program, true);
  const gfx::Image place = program->captureWhenSteady(60, 0.5, 5);
  ASSERT_FALSE(place.isNull());
  // The article from the abstract of the place popover: most of the window
  // changes once its text is drawn. The popover lies where the pin leaves
  // room, so the abstract is found by its identifier.
  ASSERT_TRUE(program->control().tap("place.abstract")) << program->control().error();
  const gfx::Image article = steadyUntil(
      *program, "page-tablet-5-article",
      [&](const gfx::Image& shot) {
        return orvtest::changedPixels(place, shot, 0, 0, 768, 1024) > 200000 &&
               textPixels(shot, 0, 100, 768, 900) > 5000;
      },
      300);
  ASSERT_FALSE(article.isNull());
  program->wheel(384, 600, -10);
  const gfx::Image wheeled = steady(*program, "page-tablet-6-wheeled");
  ASSERT_FALSE(wheeled.isNull());
  EXPECT_GT(orvtest::changedPixels(article, wheeled, 0, 100, 768, 900), 5000)
      << "the article did not move";
}

}  // namespace
