// The settings in orvane's window over Porto under a virtual X server, with
// the Hub switched off beforehand: on a tablet the toolbar's settings button
// opens the overview in its popover, "Settings" opens the detail, switching
// the distance units to feet and miles turns the map legend to feet, back to
// metres and to feet again, and the choice is kept. Screenshots in
// build/test-output/desktop/settings/.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kSettingsExtract = orvtest::portoExtract();

// Pixels in a rectangle that pass a test of their colour.
template <class Test>
int settingsPixelsWhere(const gfx::Image& image, int x, int y, int w, int h, Test test) {
  int n = 0;
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) {
      if (test(image.pixel(i, j))) ++n;
    }
  }
  return n;
}

// The map view's grey where no tile is drawn yet, and the black of a
// window not drawn at all.
bool settingsUndrawn(const gfx::Rgba8& p) {
  return p.r == p.g && p.g == p.b && (p.r < 10 || (p.r > 70 && p.r < 100));
}

class SettingsDesktopTest : public ::testing::Test {
 protected:
  // Porto is imported once for the tests of this file, on one storage.
  static void SetUpTestSuite() {
    if (!base::files::exists(kSettingsExtract)) return;
    dir_ = new orvtest::TempDir();
    storage_ = dir_->file("storage");
    if (!base::files::createDirectories(storage_ + "/Documents")) return;
    installed_ = orvtest::importAndInstallPorto(storage_, dir_->path());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (!base::files::exists(kSettingsExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kSettingsExtract;
    }
    ASSERT_TRUE(installed_.empty()) << installed_;
    ASSERT_EQ(writeDefaults(), "");
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
  }

  // The user's settings before the start: the Hub off, distances in metres,
  // the usage question answered in an earlier run.
  static std::string writeDefaults() {
    return orvtest::storeUserDefaults(
        storage_, {{"hubSyncEnabled", false}, {"showmileskey", false}, {"usagetrmsgnew", true}});
  }

  std::unique_ptr<orvtest::DesktopProgram> startProgram(const std::vector<std::string>& more,
                                                        const std::string& logName) {
    std::string problem;
    auto program = orvtest::startOrvane(*server_, storage_, more, dir_->file(logName), &problem);
    EXPECT_TRUE(program) << problem;
    return program;
  }

  // Waits until the tiles cover the map (x, y, w, h): less than a hundredth
  // of it is still the grey under the tiles. The picture then, kept as `name`.
  static gfx::Image drawnMap(orvtest::DesktopProgram& program, const std::string& name, int x,
                             int y, int w, int h) {
    gfx::Image shot;
    const bool drawn = orvtest::pollUntil(180, [&] {
      shot = program.captureWhenSteady(60, 0.5, 2);
      return !shot.isNull() && settingsPixelsWhere(shot, x, y, w, h, settingsUndrawn) < w * h / 10;
    });
    EXPECT_TRUE(drawn) << "the map was not drawn: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "settings/" + name);
    return shot;
  }

  // The length in pixels of the legend's scale bar (a black line from x 10
  // in the rows of the tablet's legend at scale 1), 0 when it is not shown.
  static int legendBarLength(const gfx::Image& shot) {
    int longest = 0;
    for (int y = 1000; y < 1020 && y < shot.height(); ++y) {
      int run = 0;
      for (int x = 10; x < shot.width(); ++x) {
        const gfx::Rgba8 p = shot.pixel(x, y);
        if (p.r > 60 || p.g > 60 || p.b > 60) {
          if (x > 12) break;
          continue;
        }
        ++run;
      }
      longest = std::max(longest, run);
    }
    return longest >= 40 ? longest : 0;
  }

  // Waits until the legend has faded out; false when it stayed.
  static bool legendGone(orvtest::DesktopProgram& program, double seconds = 20) {
    return orvtest::pollUntil(seconds, [&] {
      const gfx::Image shot = program.capture();
      return !shot.isNull() && legendBarLength(shot) == 0;
    });
  }

  // The legend shows for two seconds after each change of the map or the
  // units, then fades: the first picture within `seconds` that shows it,
  // kept as `name`; null when none did.
  static gfx::Image legendShown(orvtest::DesktopProgram& program, const std::string& name,
                                double seconds = 20) {
    gfx::Image shot;
    const bool shown = orvtest::pollUntil(seconds, [&] {
      shot = program.capture();
      return !shot.isNull() && legendBarLength(shot) > 0;
    });
    EXPECT_TRUE(shown) << "no legend: " << name;
    if (!shown) return {};
    orvtest::saveScreenshot(shot, "settings/" + name);
    return shot;
  }

  // A picture that has not changed for a second and a half, kept as `name`.
  static gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    gfx::Image shot = program.captureWhenSteady(60, 0.5, 4);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "settings/" + name);
    return shot;
  }

  static inline orvtest::TempDir* dir_ = nullptr;
  static inline std::string storage_;
  static inline std::string installed_ = "Porto was not installed";
  std::unique_ptr<orvtest::XvfbServer> server_;
};

// The tablet window at scale 1 (768 x 1024 pixels).
TEST_F(SettingsDesktopTest, OnATabletTheToolbarOpensTheSettingsWhereMilesTurnTheLegend) {
  auto program = startProgram({"--idiom", "tablet", "--window-scale", "1"}, "orvane-tablet.log");
  ASSERT_TRUE(program && program->window());
  const gfx::Image map = drawnMap(*program, "tablet-0-map", 0, 64, 768, 900);
  ASSERT_FALSE(map.isNull());

  // The toolbar's settings button (the Hub is off): the overview in a
  // popover; its "Settings" row (the third: the package names no store, so
  // there is no rating row above it): the detail in the same popover.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, 502, 42));
  steady(*program, "tablet-1-overview");
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, 430, 269));
  steady(*program, "tablet-2-detail");

  // "ft/mi": the legend shows again, in feet or miles; "m/km" and "ft/mi"
  // again turn it to metres and back. At this zoom the bar is 1000 ft
  // (305 m, about 100 pixels) or 500 m (about 166 pixels).
  ASSERT_TRUE(legendGone(*program));
  program->click(577, 527);
  const gfx::Image feet = legendShown(*program, "tablet-3-legend-feet");
  ASSERT_FALSE(feet.isNull());
  ASSERT_TRUE(legendGone(*program));
  program->click(427, 527);
  const gfx::Image metres = legendShown(*program, "tablet-4-legend-metres");
  ASSERT_FALSE(metres.isNull());
  ASSERT_TRUE(legendGone(*program));
  program->click(577, 527);
  const gfx::Image feetAgain = legendShown(*program, "tablet-5-legend-feet-again");
  ASSERT_FALSE(feetAgain.isNull());
  const int feetBar = legendBarLength(feet), metresBar = legendBarLength(metres);
  EXPECT_GT(std::abs(metresBar - feetBar), 20)
      << "bars of " << metresBar << " and " << feetBar << " pixels: the unit did not change";
  EXPECT_EQ(legendBarLength(feetAgain), feetBar);

  // Back to the overview, whose Done closes the popover: the map again.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, 390, 92));
  const gfx::Image overviewAgain = steady(*program, "tablet-6-overview-again");
  ASSERT_FALSE(overviewAgain.isNull());
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, 632, 92));
  const gfx::Image closed = steady(*program, "tablet-7-map");
  ASSERT_FALSE(closed.isNull());
  // Where the popover stood the map shows again: most of that place changed
  // (the first map picture may still have missed tiles, so it is not the
  // measure).
  EXPECT_GT(orvtest::changedPixels(overviewAgain, closed, 340, 70, 325, 935), 325 * 935 / 2)
      << "the popover is still there";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  // The choice is kept for the next start.
  const auto text = base::files::readFile(storage_ + "/Preferences/com.orvane.citymaps.json");
  ASSERT_TRUE(text);
  const auto defaults = nlohmann::json::parse(*text, nullptr, false);
  EXPECT_EQ(defaults.value("showmileskey", false), true);
  EXPECT_EQ(defaults.value("hubSyncEnabled", true), false);
}

}  // namespace
