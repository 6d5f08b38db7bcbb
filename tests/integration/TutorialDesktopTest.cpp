// The first-run tutorial as a user meets it on a phone, in orvane's window
// under a virtual X server, on a fresh storage with Porto installed: the
// first start shows the tutorial; clicks on the next button page it; "skip
// introduction" leaves it for the root interface, the map screen over
// Porto; the program closes cleanly, and a second start goes straight to
// the map. Screenshots in build/test-output/desktop/tutorial/.
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

// Window points of the phone (320 x 568): the next and skip buttons at the
// foot of the tutorial.
constexpr int kNextX = 280, kSkipX = 50, kButtonsY = 540;

// The mean brightness (0 to 255) of the window's middle: the tutorial's
// evening sky is dark, a map is light.
double tutorialMiddleBrightness(const gfx::Image& shot) {
  double sum = 0;
  int n = 0;
  for (int y = shot.height() / 4; y < shot.height() * 3 / 4; y += 4) {
    for (int x = shot.width() / 8; x < shot.width() * 7 / 8; x += 4) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      sum += 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
      ++n;
    }
  }
  return n ? sum / n : 0;
}

gfx::Image tutorialSteady(orvtest::DesktopProgram& program, const std::string& name) {
  gfx::Image shot = program.captureWhenSteady(60, 0.5, 4);
  EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
  if (!shot.isNull()) orvtest::saveScreenshot(shot, "tutorial/" + name);
  return shot;
}

// Waits for Porto's map: light, and not the grey of a map without tiles.
gfx::Image tutorialPortoMap(orvtest::DesktopProgram& program, const std::string& name) {
  gfx::Image map;
  const bool shown = orvtest::pollUntil(60, [&] {
    map = program.captureWhenSteady();
    return !map.isNull() && tutorialMiddleBrightness(map) > 150 && orvtest::greyMapShare(map) < 0.2;
  });
  EXPECT_TRUE(shown) << "no map of Porto: " << program.log();
  if (!map.isNull()) orvtest::saveScreenshot(map, "tutorial/" + name);
  return map;
}

TEST(TutorialDesktopTest, TheFirstStartShowsTheTutorialUntilItIsSkipped) {
  const std::string extract = orvtest::portoExtract();
  if (!base::files::exists(extract)) {
    GTEST_SKIP() << "no OpenStreetMap extract at " << extract;
  }
  // This test is about the first start: nothing stores that it ran.
  orvtest::setTutorialRunBeforeOrvaneStarts(false);
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  ASSERT_TRUE(base::files::createDirectories(storage + "/Documents"));
  ASSERT_EQ(orvtest::importAndInstallPorto(storage, dir.path()), "");
  // No sync and no usage question in the middle of the clicks.
  ASSERT_EQ(
      orvtest::storeUserDefaults(storage, {{"hubSyncEnabled", false}, {"usagetrmsgnew", true}}),
      "");
  auto server = orvtest::XvfbServer::start(1400, 1400);
  ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();

  std::string problem;
  auto program = orvtest::startOrvane(**server, storage, {}, dir.file("orvane-1.log"), &problem);
  ASSERT_TRUE(program) << problem;
  const gfx::Image first = tutorialSteady(*program, "phone-1-welcome");
  ASSERT_FALSE(first.isNull());
  EXPECT_NE(program->log().find("showing the tutorial ORVGeneralTutorial_iPhone"),
            std::string::npos)
      << program->log();
  EXPECT_LT(tutorialMiddleBrightness(first), 90) << "no tutorial on the first start";
  const double scale = first.width() / 320.0;

  // The next button pages on: the page and its logo change.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, static_cast<int>(kNextX * scale),
                                             static_cast<int>(kButtonsY * scale)));
  const gfx::Image second = tutorialSteady(*program, "phone-2-download");
  ASSERT_FALSE(second.isNull());
  EXPECT_GT(orvtest::changedPixels(first, second, 0, 0, first.width(), first.height() / 2),
            first.width() * first.height() / 40)
      << "the next button did not page";
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, static_cast<int>(kNextX * scale),
                                             static_cast<int>(kButtonsY * scale)));
  tutorialSteady(*program, "phone-3-find");

  // "skip introduction" leaves the tutorial for the map screen over Porto.
  program->click(static_cast<int>(kSkipX * scale), static_cast<int>(kButtonsY * scale));
  EXPECT_TRUE(orvtest::pollUntil(30, [&] {
    return program->log().find("the tutorial closed") != std::string::npos;
  })) << program->log();
  tutorialPortoMap(*program, "phone-4-porto");
  program->close();
  EXPECT_EQ(program->waitForExit(), 0) << program->log();

  // A second start goes straight to the map.
  auto again = orvtest::startOrvane(**server, storage, {}, dir.file("orvane-2.log"), &problem);
  ASSERT_TRUE(again) << problem;
  tutorialPortoMap(*again, "phone-5-second-start");
  EXPECT_EQ(again->log().find("showing the tutorial"), std::string::npos) << again->log();
  again->close();
  EXPECT_EQ(again->waitForExit(), 0) << again->log();
}

}  // namespace
