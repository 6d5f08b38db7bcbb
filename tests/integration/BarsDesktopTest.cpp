// What the screens show in `orvane`'s window, under a virtual X server over
// Porto (imported with citygen and installed with its English articles),
// driven as a traveller does from the search for the Palácio da Bolsa: on
// the phone "Done" and the back button legible on the red bar, and the
// place screen's bar as it was once the article viewer has closed; on the
// tablet the place popover, which goes when the place is shown on the map;
// the article scrolled by the wheel halfway down on the phone and whole on
// the tablet. Screenshots in build/test-output/desktop/bars/.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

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

bool isWhite(const gfx::Rgba8& p) {
  return p.r > 235 && p.g > 235 && p.b > 235;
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

class BarsDesktopTest : public ::testing::Test {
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

  std::unique_ptr<orvtest::DesktopProgram> startProgram(const std::vector<std::string>& more,
                                                        const std::string& logName) {
    std::string problem;
    auto program = orvtest::startOrvane(*server_, storage_, more, dir_->file(logName), &problem);
    EXPECT_TRUE(program) << problem;
    return program;
  }

  // A picture that has not changed for two seconds (pages lay out and draw
  // in stages), kept as `name`.
  static gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    gfx::Image shot = program.captureWhenSteady(60, 0.5, 5);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "bars/" + name);
    return shot;
  }

  // As steady(), once a rectangle shows text: a picture that settled before
  // a search answered is taken again.
  static gfx::Image steadyWithText(orvtest::DesktopProgram& program, const std::string& name, int x,
                                   int y, int w, int h) {
    const auto end = orvtest::deadlineIn(30);
    gfx::Image shot;
    do {
      shot = program.captureWhenSteady(60, 0.5, 5);
      if (!shot.isNull() && pixelsWhere(shot, x, y, w, h, isDark) > 2000) break;
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "bars/" + name);
    return shot;
  }

  static inline orvtest::TempDir* dir_ = nullptr;
  static inline std::string storage_;
  static inline std::string installed_ = "Porto was not installed";
  std::unique_ptr<orvtest::XvfbServer> server_;
};

// The phone window (640 x 1136 pixels): the navigation bar with the status
// bar above it takes the top 128 rows.
TEST_F(BarsDesktopTest, OnAPhoneTheBarIsAsBeforeTheArticleAndItsBackButtonIsLegible) {
  auto program = startProgram({}, "orvane-phone.log");
  ASSERT_TRUE(program && program->window());
  ASSERT_FALSE(program->captureWhenSteady(60, 0.5, 5).isNull());
  // Saved Places, beside the search field: its "Done" at the right of the
  // red bar is white.
  program->click(598, 84);
  const gfx::Image saved = steady(*program, "phone-0-saved-places-done");
  ASSERT_FALSE(saved.isNull());
  EXPECT_GT(pixelsWhere(saved, 480, 40, 160, 88, isWhite), 150) << "no white Done";
  EXPECT_EQ(pixelsWhere(saved, 0, 40, 640, 88, isBlue), 0) << "blue ink on the red bar";
  program->click(580, 84);
  program->captureWhenSteady(20, 0.3);
  // Porto's whole map fills the window at the widest zoom, where a result
  // near its edge cannot be centred: the user zooms in first.
  ASSERT_TRUE(program->zoomInWithDoubleClicks(320, 560, 3));
  program->click(320, 84);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Bolsa");
  steadyWithText(*program, "phone-1-search", 0, 130, 640, 300);
  program->click(250, 190);
  steady(*program, "phone-2-result-on-map");
  program->click(400, 500);  // the callout above the centred place
  const gfx::Image before = steady(*program, "phone-3-place-bar-before");
  ASSERT_FALSE(before.isNull());
  // The back button ("Map") at the left of the red bar: white, not blue.
  EXPECT_GT(pixelsWhere(before, 0, 40, 200, 88, isWhite), 150) << "no white back button";
  EXPECT_EQ(pixelsWhere(before, 0, 40, 640, 88, isBlue), 0) << "blue ink on the red bar";

  // The article, from the place screen's abstract, scrolled halfway down by
  // the wheel; Escape closes it.
  program->click(320, 808);
  const gfx::Image article = steady(*program, "phone-4-article");
  // The page is about 620 pixels longer than the window: three notches of
  // 60 points (two pixels a point) bring it a little past its middle.
  program->wheel(320, 700, -3);
  const gfx::Image halfway = steady(*program, "phone-5-article-halfway");
  ASSERT_FALSE(article.isNull() || halfway.isNull());
  EXPECT_EQ(shiftedRowsDiffer(article, halfway, 360, 120, 700), 0)
      << "the article did not move by three wheel steps";
  program->pressKey("Escape");
  const gfx::Image after = steady(*program, "phone-6-place-bar-after");
  ASSERT_FALSE(after.isNull());
  EXPECT_EQ(orvtest::changedPixels(before, after, 0, 0, 640, 128), 0)
      << "the bar's colours changed after the article viewer closed";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

// The tablet window at scale 1 (768 x 1024 pixels).
TEST_F(BarsDesktopTest, OnATabletShowOnMapClosesThePlacePopoverAndTheArticleScrolls) {
  auto program = startProgram({"--idiom", "tablet", "--window-scale", "1"}, "orvane-tablet.log");
  ASSERT_TRUE(program && program->window());
  ASSERT_FALSE(program->captureWhenSteady(60, 0.5, 5).isNull());
  ASSERT_TRUE(program->zoomInWithDoubleClicks(384, 540, 3));
  program->click(230, 42);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Bolsa");
  steadyWithText(*program, "tablet-1-results", 70, 80, 315, 590);
  // The first result: the place on the map with its callout, which opens the
  // place popover.
  program->click(200, 110);
  steady(*program, "tablet-2-result-on-map");
  program->click(380, 445);
  const gfx::Image popover = steady(*program, "tablet-3-place-popover");
  ASSERT_FALSE(popover.isNull());
  // The article, from the popover's abstract. The tablet's page shows it
  // whole: the wheel has nothing to scroll and leaves it as it is. The
  // popover lies where the pin leaves room: the abstract is found by its
  // identifier.
  ASSERT_TRUE(program->control().tap("place.abstract")) << program->control().error();
  const gfx::Image article = steady(*program, "tablet-4-article");
  program->wheel(384, 600, -3);
  const gfx::Image wheeled = steady(*program, "tablet-5-article-wheeled");
  ASSERT_FALSE(article.isNull() || wheeled.isNull());
  EXPECT_EQ(orvtest::changedPixels(article, wheeled, 0, 70, 768, 954), 0);
  // Show on map, in the article's bar: the article goes, and so does the
  // place popover below it; the map shows the place.
  program->click(192, 44);
  const gfx::Image shown = steady(*program, "tablet-6-map-after-show-on-map");
  ASSERT_FALSE(shown.isNull());
  // The popover lay beside the pin in the middle of the map: from x 426,
  // its title bar at the window's top.
  const int header = 300 * 30, body = 300 * 230;
  EXPECT_GT(orvtest::changedPixels(popover, shown, 436, 26, 300, 30), header / 2)
      << "the place popover's title bar is still there";
  EXPECT_GT(orvtest::changedPixels(popover, shown, 436, 70, 300, 230), body / 2)
      << "the place popover is still there";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

}  // namespace
