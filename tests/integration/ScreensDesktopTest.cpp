// What the screens of `orvane`'s window show, on a phone and on a tablet,
// over the tile tests' town under a virtual X server: a search that finds
// nothing says "No Results" under a search bar that also colours the status
// bar, its field with a blue caret; the location help alert, taller than the
// window would allow, stays between the status bar and the window's bottom;
// the lists button of a new user shows the empty saved places with their
// text. Screenshots in build/test-output/desktop/screens/.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopTown.h"
#include "mapview/TileTestCity.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

using desktoptown::town;

bool near(const gfx::Rgba8& p, int r, int g, int b, int tolerance = 6) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

// Pixels of a rectangle that pass a test.
int count(const gfx::Image& shot, int x, int y, int w, int h,
          const std::function<bool(const gfx::Rgba8&)>& test) {
  int n = 0;
  for (int j = std::max(0, y); j < std::min(shot.height(), y + h); ++j) {
    for (int i = std::max(0, x); i < std::min(shot.width(), x + w); ++i)
      n += test(shot.pixel(i, j));
  }
  return n;
}

// The search bars' red, the search field's caret blue and the grey of the
// "No Results" text.
bool red(const gfx::Rgba8& p) {
  return near(p, 247, 70, 61);
}
bool caretBlue(const gfx::Rgba8& p) {
  return near(p, 66, 107, 242, 10);
}
bool noResultsGrey(const gfx::Rgba8& p) {
  return p.r == p.g && p.g == p.b && p.r >= 120 && p.r <= 200;
}
// An alert's light grey.
bool alertWhite(const gfx::Rgba8& p) {
  return p.r >= 240 && p.g >= 240 && p.b >= 240;
}

// The first and last row at which column x shows an alert's background,
// searching from the middle of the window outwards (texts and hairlines
// inside the alert are stepped over); {-1, -1} when the middle is none.
std::pair<int, int> alertRows(const gfx::Image& shot, int x) {
  const int mid = shot.height() / 2;
  if (!alertWhite(shot.pixel(x, mid))) return {-1, -1};
  auto edge = [&](int step) {
    int y = mid, lastWhite = mid, gap = 0;
    while (y + step >= 0 && y + step < shot.height() && gap < 6) {
      y += step;
      if (alertWhite(shot.pixel(x, y))) {
        lastWhite = y;
        gap = 0;
      } else {
        ++gap;
      }
    }
    return lastWhite;
  };
  return {edge(-1), edge(1)};
}

class ScreensDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new orvtest::TempDir;
    storage_ = dir_->file("storage");
    ASSERT_EQ(desktoptown::install(storage_, dir_->file("install.log")), "");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // No Hub answers here: the program is told it has no network.
  static std::vector<std::string> common() { return orvtest::orvaneArguments(storage_); }

  void SetUp() override {
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
  }

  // orvane in its window, its map drawn; a tablet at one pixel a point.
  std::unique_ptr<orvtest::DesktopProgram> startInWindow(bool tablet, const std::string& logName) {
    std::vector<std::string> arguments = common();
    if (tablet) arguments.insert(arguments.end(), {"--idiom", "tablet", "--window-scale", "1"});
    std::string problem;
    auto program = orvtest::DesktopProgram::start(*server_, "orvane", arguments,
                                                  dir_->file(logName), &problem);
    EXPECT_TRUE(program) << problem;
    if (!program) return nullptr;
    EXPECT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
    EXPECT_FALSE(program->captureWhenSteady(60, 0.5, 5).isNull()) << "the map did not settle";
    return program;
  }

  static gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 4);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "screens/" + name);
    return shot;
  }

  static orvtest::TempDir* dir_;
  static std::string storage_;
  std::unique_ptr<orvtest::XvfbServer> server_;
};

orvtest::TempDir* ScreensDesktop::dir_ = nullptr;
std::string ScreensDesktop::storage_;

// Where things are in the two windows, in window pixels: the phone is drawn
// at two pixels a point, the tablet at one.
struct Layout {
  const char* idiom;
  bool tablet;
  int searchX, searchY;                // the search bar to click
  int fieldX, fieldY, fieldW, fieldH;  // the search field while searching
  int listX, listY, listW, listH;      // where the results show
  int locationX, locationY;            // the location button
  int bookmarkX, bookmarkY;            // the lists button
  int scale;
};

const Layout kPhone{"phone", false, 320, 84, 20,   58,  478, 52, 0,
                    130,     640,   900, 58, 1078, 598, 84,  2};
const Layout kTablet{"tablet", true, 230, 42,  97, 27,  203, 30, 80,
                     100,      290,  550, 737, 42, 390, 42,  1};

void PrintTo(const Layout& layout, std::ostream* os) {
  *os << layout.idiom;
}

class ScreensDesktopIdiom : public ScreensDesktop, public ::testing::WithParamInterface<Layout> {};

TEST_P(ScreensDesktopIdiom, ASearchWithoutResultsSaysSoUnderABarThatColoursTheStatusBar) {
  const Layout& l = GetParam();
  auto program = startInWindow(l.tablet, std::string("search-") + l.idiom + ".log");
  ASSERT_TRUE(program);
  program->click(l.searchX, l.searchY);
  const gfx::Image field = steady(*program, std::string("search-field-") + l.idiom);
  ASSERT_FALSE(field.isNull());
  // The caret stands in the field in blue (not the white of the bar).
  EXPECT_GT(count(field, l.fieldX, l.fieldY, l.fieldW, l.fieldH, caretBlue), 10 * l.scale)
      << "no blue caret in the search field";
  program->typeText("qqxq");
  const gfx::Image shot = steady(*program, std::string("search-no-result-") + l.idiom);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(count(shot, l.listX, l.listY, l.listW, l.listH, noResultsGrey), 150 * l.scale)
      << "the results say nothing";
  // The status bar over the search bar is the bar's red, not the map: left
  // of the clock, right of the signal marks.
  const int w = 70 * l.scale, h = 16 * l.scale;
  EXPECT_GT(count(shot, 50 * l.scale, 2 * l.scale, w, h, red), w * h * 9 / 10)
      << "the status bar is not the bar's colour";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

TEST_P(ScreensDesktopIdiom, TheLocationHelpAlertFitsBetweenTheStatusBarAndTheWindowsBottom) {
  const Layout& l = GetParam();
  auto program = startInWindow(l.tablet, std::string("help-") + l.idiom + ".log");
  ASSERT_TRUE(program);
  // The program has no position here: the location button brings the
  // error alert with "Ok" and "Help".
  program->click(l.locationX, l.locationY);
  const gfx::Image error = steady(*program, std::string("location-error-") + l.idiom);
  ASSERT_FALSE(error.isNull());
  // Its buttons fill its last 44 points, "Help" on the right.
  const int alertX = error.width() / 2 - 125 * l.scale;
  const auto [errorTop, errorBottom] = alertRows(error, alertX);
  ASSERT_GT(errorBottom, 0) << "no alert in the middle of the window";
  program->click(error.width() / 2 + 67 * l.scale, errorBottom - 22 * l.scale);
  const gfx::Image help = steady(*program, std::string("help-alert-") + l.idiom);
  ASSERT_FALSE(help.isNull());
  const auto [top, bottom] = alertRows(help, alertX);
  ASSERT_GT(bottom, 0) << "no help alert";
  EXPECT_GT(bottom - top, errorBottom - errorTop) << "the help alert is not the taller one";
  EXPECT_GE(top, 20 * l.scale) << "the alert's top lies under the status bar";
  EXPECT_LT(bottom, help.height() - 4 * l.scale) << "the alert runs out of the window";
  // Its "Ok" closes it.
  program->click(help.width() / 2, bottom - 22 * l.scale);
  const gfx::Image closed = steady(*program, std::string("help-alert-closed-") + l.idiom);
  ASSERT_FALSE(closed.isNull());
  EXPECT_EQ(alertRows(closed, alertX).second, -1) << "the help alert did not close";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

TEST_P(ScreensDesktopIdiom, TheListsButtonOfANewUserShowsTheEmptySavedPlacesWithTheirText) {
  const Layout& l = GetParam();
  auto program = startInWindow(l.tablet, std::string("bookmarks-") + l.idiom + ".log");
  ASSERT_TRUE(program);
  program->click(l.bookmarkX, l.bookmarkY);
  const gfx::Image shot = steady(*program, std::string("bookmarks-empty-") + l.idiom);
  ASSERT_FALSE(shot.isNull());
  // "There are no saved places (in)" and how to save a place, grey on
  // white, within the screen (the tablet's popover is 320 points wide under
  // the lists button): text in its middle, none beside it.
  const int left = l.tablet ? l.bookmarkX - 160 : 0;
  const int width = l.tablet ? 320 : shot.width();
  const auto text = [](const gfx::Rgba8& p) {
    return p.r == p.g && p.g == p.b && p.r >= 60 && p.r <= 160;
  };
  const int dark =
      count(shot, left + 10 * l.scale, 120 * l.scale, width - 20 * l.scale, 200 * l.scale, text);
  EXPECT_GT(dark, 300 * l.scale) << "no text on the empty saved places";
  // The texts are centred in the screen (when one runs out on the right
  // they are not).
  int minX = shot.width(), maxX = -1;
  for (int y = 120 * l.scale; y < 400 * l.scale; ++y) {
    for (int x = left; x < left + width; ++x) {
      if (!text(shot.pixel(x, y))) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
  }
  EXPECT_NEAR((minX + maxX) / 2.0, left + width / 2.0, 4 * l.scale) << "the texts are off centre";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, ScreensDesktopIdiom, ::testing::Values(kPhone, kTablet),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param.idiom);
                         });

}  // namespace
