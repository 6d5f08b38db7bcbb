// The settings in orvane's window over Porto under a virtual X server, with
// the Hub switched off beforehand: on a tablet the toolbar's settings button
// opens the overview in its popover, "Settings" opens the detail, switching
// the distance units to feet and miles turns the map legend to feet, back to
// metres and to feet again, and the choice is kept. The program is driven by
// view identifier; the legend, which only draws, is read from the pictures.
// Screenshots in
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
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/ProgramRun.h"
#include "support/UserDefaults.h"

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

class SettingsDesktopTest : public orvtest::DesktopFixture {
 protected:
  SettingsDesktopTest() : DesktopFixture("settings") {}

  void SetUp() override {
    if (!base::files::exists(kSettingsExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kSettingsExtract;
    }
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    // The user's settings before the start: the Hub off, distances in
    // metres, the usage question answered in an earlier run.
    ASSERT_EQ(orvtest::storeUserDefaults(
                  storage_,
                  {{"hubSyncEnabled", false}, {"showmileskey", false}, {"usagetrmsgnew", true}}),
              "");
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

  // Clicks the segment `index` of the two of the distance units, as a user
  // does (a tap at the control's middle falls between them).
  static bool chooseUnits(orvtest::DesktopProgram& program, int index) {
    const auto units = program.control().frame("settings.distanceUnits");
    if (!units) return false;
    program.click(units->x + units->width * (2 * index + 1) / 4, units->y + units->height / 2);
    return true;
  }
};

// The tablet window at scale 1 (768 x 1024 pixels).
TEST_F(SettingsDesktopTest, OnATabletTheToolbarOpensTheSettingsWhereMilesTurnTheLegend) {
  auto program = startProgram("orvane-tablet.log", {"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  const auto onScreen = [&] { return ::testing::PrintToString(control.texts()); };
  // Idle, the tiles in sight are drawn: less than a tenth of the map is
  // still the grey under them.
  const gfx::Image map = screenshot(*program, "tablet-0-map");
  ASSERT_FALSE(map.isNull());
  EXPECT_LT(settingsPixelsWhere(map, 0, 64, 768, 900, settingsUndrawn), 768 * 900 / 10)
      << "the map was not drawn";

  // The toolbar's settings button (the Hub is off): the overview in a
  // popover; its "Settings" row: the detail in the same popover.
  ASSERT_TRUE(control.tapWhenShown("map.settings")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("settings.row.Settings")) << control.error() << "\n"
                                                             << onScreen();
  ASSERT_TRUE(control.waitForView("settings.distanceUnits")) << control.error() << "\n"
                                                             << onScreen();
  screenshot(*program, "tablet-2-detail");

  // "ft/mi": the legend shows again, in feet or miles; "m/km" and "ft/mi"
  // again turn it to metres and back. At this zoom the bar is 1000 ft
  // (305 m, about 100 pixels) or 500 m (about 166 pixels).
  ASSERT_TRUE(legendGone(*program));
  ASSERT_TRUE(chooseUnits(*program, 1)) << control.error();
  const gfx::Image feet = legendShown(*program, "tablet-3-legend-feet");
  ASSERT_FALSE(feet.isNull());
  ASSERT_TRUE(legendGone(*program));
  ASSERT_TRUE(chooseUnits(*program, 0)) << control.error();
  const gfx::Image metres = legendShown(*program, "tablet-4-legend-metres");
  ASSERT_FALSE(metres.isNull());
  ASSERT_TRUE(legendGone(*program));
  ASSERT_TRUE(chooseUnits(*program, 1)) << control.error();
  const gfx::Image feetAgain = legendShown(*program, "tablet-5-legend-feet-again");
  ASSERT_FALSE(feetAgain.isNull());
  const int feetBar = legendBarLength(feet), metresBar = legendBarLength(metres);
  EXPECT_GT(std::abs(metresBar - feetBar), 20)
      << "bars of " << metresBar << " and " << feetBar << " pixels: the unit did not change";
  EXPECT_EQ(legendBarLength(feetAgain), feetBar);

  // Back to the overview, whose Done closes the popover: the map again.
  ASSERT_TRUE(control.tapWhenShown("nav.back")) << control.error();
  ASSERT_TRUE(control.waitForView("settings.done")) << control.error();
  EXPECT_FALSE(control.frame("settings.distanceUnits")) << "the detail stayed";
  screenshot(*program, "tablet-6-overview-again");
  ASSERT_TRUE(control.tap("settings.done")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("settings")) << "the popover is still there: " << onScreen();
  screenshot(*program, "tablet-7-map");
  stopProgram(*program);
  // The choice is kept for the next start.
  const auto text = base::files::readFile(storage_ + "/Preferences/com.orvane.citymaps.json");
  ASSERT_TRUE(text);
  const auto defaults = nlohmann::json::parse(*text, nullptr, false);
  EXPECT_EQ(defaults.value("showmileskey", false), true);
  EXPECT_EQ(defaults.value("hubSyncEnabled", true), false);
}

}  // namespace
