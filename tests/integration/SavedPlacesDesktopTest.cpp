// A place saved in the window is in its map's lists: Porto imported and
// installed on a fresh storage (as `make run` does), then `orvane` in its
// window under a virtual X server, without a network. The user searches for
// the Palácio da Bolsa, picks the result, opens its place screen and taps
// Save; the map's Saved Places (the button a new user has beside the search
// field) then shows its row instead of "There are no saved places in", at
// once and after the program is started again, when the map has drawn its
// pin first. Screenshots in build/test-output/desktop/saved-places/.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kExtract = orvtest::portoExtract();

// Where the user taps, in window pixels of the phone window (640 x 1136).
constexpr int kSavedX = 598, kSavedY = 84;       // the map's saved-places button
constexpr int kDoneX = 580, kDoneY = 84;         // Saved Places' "Done"
constexpr int kSearchX = 320, kSearchY = 84;     // the search field
constexpr int kResultX = 250, kResultY = 190;    // the first search result
constexpr int kCalloutX = 400, kCalloutY = 500;  // the result's callout on the map
constexpr int kSaveX = 160, kSaveY = 990;        // the place screen's Save
constexpr int kBackX = 70, kBackY = 84;          // the place screen's back button, "Map"

// The rows of a list screen, below its navigation bar, and its first row
// (below the sync header and the sort bar).
constexpr int kRowsY = 130;
constexpr int kRowsHeight = 560;
constexpr int kFirstRowY = 390;
constexpr int kFirstRowHeight = 130;

using orvtest::hubValue;

class SavedPlacesDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  }

  // What `make run` does on a fresh storage: Porto imported into its maps
  // directory and installed as the active map.
  void installPorto() { ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), ""); }

  // `orvane` in its window, with no network (no Hub is asked).
  std::unique_ptr<orvtest::DesktopProgram> startProgram(const std::string& logName) {
    std::string problem;
    auto program = orvtest::startOrvane(*server_, storage_, {}, dir_.file(logName), &problem);
    EXPECT_TRUE(program) << problem;
    return program;
  }

  // A click, then the picture once it has settled, kept as `name`.
  static gfx::Image clickAndCapture(orvtest::DesktopProgram& program, int x, int y,
                                    const std::string& name) {
    // A settled picture taken right after the click may still show the
    // window before it answered, on a busy machine.
    orvtest::clickAndWaitForChange(program, x, y, 20);
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "saved-places/" + name);
    return shot;
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

TEST_F(SavedPlacesDesktopTest,
       APlaceSavedFromASearchResultIsInPortosSavedPlacesAtOnceAndAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(installPorto());
  auto program = startProgram("orvane.log");
  ASSERT_TRUE(program && program->window());
  const gfx::Image start = program->captureWhenSteady(60, 0.5, 5);
  ASSERT_FALSE(start.isNull()) << "the window's picture did not settle";
  orvtest::saveScreenshot(start, "saved-places/1-porto");

  // Before anything is saved, Saved Places says that there is none in Porto.
  const gfx::Image empty = clickAndCapture(*program, kSavedX, kSavedY, "2-saved-places-empty");
  clickAndCapture(*program, kDoneX, kDoneY, "3-map");

  // Porto's whole map fills the window at the widest zoom, where a result
  // near its edge cannot be centred: the user zooms in first.
  ASSERT_TRUE(program->zoomInWithDoubleClicks(320, 560, 3));
  // Search, pick the result, open its place screen from the callout, Save.
  program->click(kSearchX, kSearchY);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Bolsa");
  const gfx::Image results = program->captureWhenSteady(30, 0.5, 3);
  ASSERT_FALSE(results.isNull());
  orvtest::saveScreenshot(results, "saved-places/4-search");
  clickAndCapture(*program, kResultX, kResultY, "5-result-on-map");
  clickAndCapture(*program, kCalloutX, kCalloutY, "6-place-screen");
  clickAndCapture(*program, kSaveX, kSaveY, "7-place-saved");
  EXPECT_EQ(hubValue(storage_, "select count(*) from Annotation where pinned=1"), 1)
      << "Save did not pin the place";
  clickAndCapture(*program, kBackX, kBackY, "8-map-with-the-pin");

  // At once: Saved Places shows the place's row instead of the empty text.
  const gfx::Image saved = clickAndCapture(*program, kSavedX, kSavedY, "9-saved-places");
  EXPECT_GT(orvtest::changedPixels(empty, saved, 0, kRowsY, 640, kRowsHeight), 5000)
      << "Saved Places shows no row for the place just saved";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();

  // The next start, which draws the pin on the map first: the same row.
  auto again = startProgram("orvane-again.log");
  ASSERT_TRUE(again && again->window());
  const gfx::Image restarted = again->captureWhenSteady(60, 0.5, 5);
  ASSERT_FALSE(restarted.isNull());
  orvtest::saveScreenshot(restarted, "saved-places/10-porto-again");
  const gfx::Image savedAgain =
      clickAndCapture(*again, kSavedX, kSavedY, "11-saved-places-after-restart");
  EXPECT_GT(orvtest::changedPixels(empty, savedAgain, 0, kRowsY, 640, kRowsHeight), 5000)
      << "Saved Places shows no row after the restart";
  EXPECT_LT(orvtest::changedPixels(saved, savedAgain, 0, kFirstRowY, 640, kFirstRowHeight), 100)
      << "the place's row looks otherwise after the restart";
  again->close();
  EXPECT_EQ(again->waitForExit(60), 0) << again->log();
}

}  // namespace
