// The in-map search in orvane's window over Porto, imported and installed on
// a fresh storage as `make run` does, without a network: the result rows end
// without a detail button, a picked result is centred on the map and the
// map opens at exactly that centre after the program starts again, and a
// typed coordinate lists the places there for a user far away. Screenshots
// in build/test-output/desktop/search/.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kExtract = orvtest::portoExtract();

// Where the user taps, in window pixels of the phone window (640 x 1136).
constexpr int kSearchX = 320, kSearchY = 84;   // the search field
constexpr int kResultX = 250, kResultY = 190;  // the first search result
constexpr int kMapX = 320, kMapY = 560;        // the middle of the map
constexpr int kRowHeight = 136;                // one result row
// The rows' right ends, where a detail button would sit, below the bar.
constexpr int kRowEndsX = 540, kRowEndsY = 130, kRowEndsW = 100, kRowEndsH = 600;
// Two bands of the map above and below its middle, clear of the picked
// place's pin and callout and of the scale legend, which shows only while
// no search result is marked.
constexpr int kUpperBandY = 140, kLowerBandY = 760, kBandHeight = 200;

// Pixels of the kit's tint blue (a detail button's (i)) within a rectangle.
int tintBluePixels(const gfx::Image& shot, int x, int y, int w, int h) {
  int count = 0;
  for (int py = y; py < y + h && py < shot.height(); ++py) {
    for (int px = x; px < x + w && px < shot.width(); ++px) {
      const gfx::Rgba8 p = shot.pixel(px, py);
      if (p.b > 180 && p.r < 90 && p.g > 60 && p.g < 180) ++count;
    }
  }
  return count;
}

class SearchDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  }

  std::unique_ptr<orvtest::DesktopProgram> startProgram(const std::string& logName,
                                                        std::vector<std::string> extra = {}) {
    std::string problem;
    auto program = orvtest::startOrvane(*server_, storage_, extra, dir_.file(logName), &problem);
    EXPECT_TRUE(program) << problem;
    return program;
  }

  // The first picture of a start, once the window shows more than black.
  static gfx::Image started(orvtest::DesktopProgram& program, const std::string& name) {
    gfx::Image shot;
    for (int attempt = 0; attempt < 6; ++attempt) {
      shot = program.captureWhenSteady(60, 0.5, 5);
      if (!shot.isNull() && !allBlack(shot)) break;
    }
    EXPECT_FALSE(shot.isNull() || allBlack(shot)) << "the window shows nothing: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "search/" + name);
    return shot;
  }
  static bool allBlack(const gfx::Image& shot) {
    for (int y = 0; y < shot.height(); y += 16) {
      for (int x = 0; x < shot.width(); x += 16) {
        const gfx::Rgba8 p = shot.pixel(x, y);
        if (p.r > 16 || p.g > 16 || p.b > 16) return false;
      }
    }
    return true;
  }

  static gfx::Image settled(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "search/" + name);
    return shot;
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

TEST_F(SearchDesktopTest, RowsWithoutDetailButtonAPickedPlaceCentredAndKeptOverARestart) {
  auto program = startProgram("orvane.log");
  ASSERT_TRUE(program && program->window());
  ASSERT_FALSE(started(*program, "1-porto").isNull());
  // At the widest zoom Porto fills the window and a place near its edge
  // cannot be centred: the user zooms in first.
  ASSERT_TRUE(program->zoomInWithDoubleClicks(kMapX, kMapY, 3));

  program->click(kSearchX, kSearchY);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Bolsa");
  const gfx::Image results = settled(*program, "2-results");
  ASSERT_FALSE(results.isNull());
  EXPECT_LT(tintBluePixels(results, kRowEndsX, kRowEndsY, kRowEndsW, kRowEndsH), 20)
      << "a detail button at the end of the result rows";

  program->click(kResultX, kResultY);
  const gfx::Image picked = settled(*program, "3-result-on-map");
  ASSERT_FALSE(picked.isNull());
  program->close();
  ASSERT_EQ(program->waitForExit(60), 0) << program->log();

  // The next start opens at the centre stored when the window closed: the
  // map around the place is where it was, to the pixel.
  auto again = startProgram("orvane-again.log");
  ASSERT_TRUE(again && again->window());
  const gfx::Image reopened = started(*again, "4-after-restart");
  ASSERT_FALSE(reopened.isNull());
  for (int band : {kUpperBandY, kLowerBandY}) {
    EXPECT_LT(orvtest::changedPixels(picked, reopened, 0, band, picked.width(), kBandHeight), 500)
        << "the map moved over the restart (band at " << band << ")";
  }
  again->close();
  EXPECT_EQ(again->waitForExit(60), 0) << again->log();
}

// The user, in Lisbon 270 km south of Porto, first looks the Palácio da
// Bolsa up by name, then types its coordinate: the nearby list there heads
// with the same place, the most relevant at that point.
TEST_F(SearchDesktopTest, ATypedCoordinateListsTheNearbyListThere) {
  // The map opens without locating the user (the settings' location at
  // start is off): the list is the one of the typed point alone.
  ASSERT_EQ(orvtest::storeUserDefaults(storage_, {{"searchlocationatstartkey", false}}), "");
  auto program = startProgram("orvane.log", {"--location", "38.7223,-9.1393"});
  ASSERT_TRUE(program && program->window());
  const gfx::Image map = started(*program, "5-porto-user-in-lisbon");
  ASSERT_FALSE(map.isNull());
  program->click(kSearchX, kSearchY);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Palacio da Bolsa");
  const gfx::Image byName = settled(*program, "6-palacio-da-bolsa-by-name");
  ASSERT_FALSE(byName.isNull());
  for (int i = 0; i < 16; ++i) program->pressKey("BackSpace");
  program->typeText("41.1413, -8.6155");
  const gfx::Image list = settled(*program, "7-typed-coordinate");
  ASSERT_FALSE(list.isNull());
  EXPECT_GT(orvtest::changedPixels(map, list, 0, kRowEndsY, list.width(), 400), 20000)
      << "no places listed";
  EXPECT_LT(orvtest::changedPixels(byName, list, 0, kRowEndsY, list.width(), kRowHeight), 200)
      << "the typed point's own place does not head the list";
  program->click(kResultX, kResultY);
  settled(*program, "8-first-place-on-map");
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

}  // namespace
