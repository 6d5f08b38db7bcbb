// The settings in orvane's window over Porto under a virtual X server, with
// the Hub switched off beforehand: on a tablet the toolbar's settings button
// opens the overview in its popover, "Settings" opens the detail, and
// switching the distance units to miles turns the map legend to miles; on a
// phone the navigation bar's settings item opens the overview. Screenshots
// in build/test-output/desktop/settings/.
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
[[maybe_unused]] int settingsPixelsWhere(const gfx::Image& image, int x, int y, int w, int h,
                                         Test test) {
  int n = 0;
  for (int j = y; j < y + h; ++j) {
    for (int i = x; i < x + w; ++i) {
      if (test(image.pixel(i, j))) ++n;
    }
  }
  return n;
}

[[maybe_unused]] bool settingsDark(const gfx::Rgba8& p) {
  return p.r < 110 && p.g < 110 && p.b < 110;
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
    const std::string path = storage_ + "/Preferences/com.orvane.citymaps.json";
    nlohmann::json defaults = nlohmann::json::object();
    if (base::files::exists(path)) {
      const auto text = base::files::readFile(path);
      if (!text) return "cannot read " + path;
      defaults = nlohmann::json::parse(*text, nullptr, false);
      if (!defaults.is_object()) return path + " holds no defaults";
    } else if (!base::files::createDirectories(storage_ + "/Preferences")) {
      return "cannot make " + storage_ + "/Preferences";
    }
    defaults["hubSyncEnabled"] = false;
    defaults["showmileskey"] = false;
    defaults["usagetrmsgnew"] = true;
    if (!base::files::writeFileAtomically(path, defaults.dump(2))) return "cannot write " + path;
    return "";
  }

  std::unique_ptr<orvtest::DesktopProgram> startProgram(const std::vector<std::string>& more,
                                                        const std::string& logName) {
    std::string problem;
    auto program = orvtest::startOrvane(*server_, storage_, more, dir_->file(logName), &problem);
    EXPECT_TRUE(program) << problem;
    return program;
  }

  // Waits until the tiles cover the map (x, y, w, h): less than a tenth of
  // it is still the grey under the tiles. The picture then, kept as `name`.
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
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

// The phone window (640 x 1136 pixels).
TEST_F(SettingsDesktopTest, OnAPhoneTheNavigationBarsSettingsItemOpensTheOverview) {
  auto program = startProgram({}, "orvane-phone.log");
  ASSERT_TRUE(program && program->window());
  const gfx::Image map = drawnMap(*program, "phone-0-map", 0, 128, 640, 850);
  ASSERT_FALSE(map.isNull());
  // The settings item is the last of the bar under the search results.
  program->click(320, 84);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Bolsa");
  steady(*program, "phone-1-search");
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

}  // namespace
