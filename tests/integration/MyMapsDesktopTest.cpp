// The tablet's "My Maps" in orvane's window under a virtual X server, over
// Porto (the active map) and Monaco installed as the catalogue's map 40 at
// version 43, which the catalogue offers at 44: the list marks Monaco
// outdated; tapping it asks whether to update it, and "Later" opens it on
// the map screen; tapping Porto opens Porto; deleting Monaco leaves Porto on
// the map screen. On a fresh tablet storage the catalogue opens by itself,
// once. Screenshots in build/test-output/desktop/mymaps/.
#include <memory>
#include <string>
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

const std::string kMyMapsExtract = orvtest::portoExtract();

// Monaco imported by citygen beside Porto, as map 40 of France; installed by
// orvane at version 43. What went wrong, or empty.
std::string myMapsInstallMonaco(const std::string& storage, const std::string& logDir) {
  const std::string source = ORV_SOURCE_DIR;
  const std::string extract =
      kMyMapsExtract.substr(0, kMyMapsExtract.rfind('/') + 1) + "monaco.osm.pbf";
  std::vector<std::string> arguments{
      "osm",    "--in",      extract,  "--out",  storage + "/Documents",
      "--name", "Monaco",    "--base", "monaco", "--map-id",
      "40",     "--country", "FR"};
  for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
    arguments.push_back(std::string("--") + input);
    arguments.push_back(source + "/data/osm/" + input + ".json");
  }
  const orvtest::ToolRun imported = orvtest::runProgram(
      "citygen", arguments, logDir + "/citygen-monaco.log", orvtest::Captured::OutputAndErrors);
  if (imported.exitStatus != 0) return "citygen: " + imported.output;
  std::vector<std::string> install = orvtest::orvaneArguments(storage);
  install.insert(install.end(), {"--headless", "--install", "monaco.orvdb", "--map-id", "40",
                                 "--map-name", "Monaco", "--country", "FR", "--map-version", "43"});
  const orvtest::ToolRun installed = orvtest::runProgram(
      "orvane", install, logDir + "/install-monaco.log", orvtest::Captured::OutputAndErrors);
  if (installed.exitStatus != 0) return "install: " + installed.output;
  return {};
}

// Window points of the tablet at scale 1 (768 x 1024).
constexpr int kMyMapsButtonX = 46, kMyMapsButtonY = 42;
// The popover's list (x 10 to 330): its rows from the top, 44 points each;
// the edit button (and the back button) in its bar.
constexpr int kListX = 150, kFirstRowY = 137, kRowHeight = 44;
constexpr int kEditX = 32, kEditY = 92, kDoneX = 300;
// The map right of the popover.
constexpr int kMapX = 400, kMapY = 100, kMapW = 350, kMapH = 800;

// Pixels of the outdated colour (233, 107, 76) in a rectangle.
int myMapsOutdatedPixels(const gfx::Image& shot, int x, int y, int w, int h) {
  int n = 0;
  for (int j = y; j < y + h && j < shot.height(); ++j) {
    for (int i = x; i < x + w && i < shot.width(); ++i) {
      const gfx::Rgba8 p = shot.pixel(i, j);
      if (std::abs(p.r - 233) < 20 && std::abs(p.g - 107) < 20 && std::abs(p.b - 76) < 20) ++n;
    }
  }
  return n;
}

// No sync and no usage question in the middle of the clicks.
std::string myMapsDefaults(const std::string& storage) {
  return orvtest::storeUserDefaults(storage, {{"hubSyncEnabled", false}, {"usagetrmsgnew", true}});
}

gfx::Image myMapsSteady(orvtest::DesktopProgram& program, const std::string& name) {
  gfx::Image shot = program.captureWhenSteady(60, 0.5, 4);
  EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
  if (!shot.isNull()) orvtest::saveScreenshot(shot, "mymaps/" + name);
  return shot;
}

// How many events of that name the Hub store of `storage` holds.
std::int64_t myMapsEvents(const std::string& storage, const std::string& name) {
  return orvtest::hubValue(storage, "SELECT count(*) FROM EventName WHERE ev_name = '" + name + "'")
      .value_or(-1);
}

TEST(MyMapsDesktopTest, ATabletListsOpensAndDeletesTheInstalledMaps) {
  if (!base::files::exists(kMyMapsExtract)) {
    GTEST_SKIP() << "no OpenStreetMap extract at " << kMyMapsExtract;
  }
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  ASSERT_TRUE(base::files::createDirectories(storage + "/Documents"));
  // Monaco first, then Porto, the active map.
  ASSERT_EQ(myMapsInstallMonaco(storage, dir.path()), "");
  ASSERT_EQ(orvtest::importAndInstallPorto(storage, dir.path()), "");
  ASSERT_EQ(myMapsDefaults(storage), "");
  // The installs' headless starts (phones) opened maps of their own.
  const std::int64_t opensBefore = myMapsEvents(storage, "open: map");
  auto server = orvtest::XvfbServer::start(1400, 1400);
  ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
  std::string problem;
  auto program =
      orvtest::startOrvane(**server, storage, {"--idiom", "tablet", "--window-scale", "1"},
                           dir.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  const gfx::Image porto = myMapsSteady(*program, "tablet-0-porto");
  ASSERT_FALSE(porto.isNull());

  // "My Maps": Monaco (outdated, first by name) and Porto.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kMyMapsButtonX, kMyMapsButtonY));
  const gfx::Image list = myMapsSteady(*program, "tablet-1-list");
  ASSERT_FALSE(list.isNull());
  EXPECT_GT(myMapsOutdatedPixels(list, 12, kFirstRowY - kRowHeight / 2 + 2, 310, kRowHeight - 4),
            20)
      << "Monaco's row is not marked outdated";
  EXPECT_LT(myMapsOutdatedPixels(list, 12, kFirstRowY + kRowHeight / 2 + 2, 310, kRowHeight - 4), 5)
      << "Porto's row is marked outdated";

  // Monaco asks whether to update it; "Later" opens it.
  program->click(kListX, kFirstRowY);
  gfx::Image question;
  ASSERT_TRUE(orvtest::answerAlert(*program, 0, 2, 60, &question)) << program->log();
  if (!question.isNull()) orvtest::saveScreenshot(question, "mymaps/tablet-2-question");
  const gfx::Image monaco = myMapsSteady(*program, "tablet-3-monaco");
  ASSERT_FALSE(monaco.isNull());
  EXPECT_GT(orvtest::changedPixels(list, monaco, kMapX, kMapY, kMapW, kMapH), kMapW * kMapH / 4)
      << "the map screen does not show Monaco";

  // Porto's row opens Porto again.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kListX, kFirstRowY + kRowHeight));
  const gfx::Image portoAgain = myMapsSteady(*program, "tablet-4-porto-again");
  ASSERT_FALSE(portoAgain.isNull());
  EXPECT_GT(orvtest::changedPixels(monaco, portoAgain, kMapX, kMapY, kMapW, kMapH),
            kMapW * kMapH / 4)
      << "the map screen does not show Porto";

  // Edit, Monaco's delete control, "Delete": Monaco goes, Porto stays.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kEditX, kEditY));
  myMapsSteady(*program, "tablet-5-editing");
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, 30, kFirstRowY));
  myMapsSteady(*program, "tablet-6-delete-button");
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, 290, kFirstRowY));
  const gfx::Image deleted = myMapsSteady(*program, "tablet-7-monaco-deleted");
  ASSERT_FALSE(deleted.isNull());
  EXPECT_LT(orvtest::changedPixels(portoAgain, deleted, kMapX, kMapY, kMapW, kMapH),
            kMapW * kMapH / 20)
      << "the map screen no longer shows Porto";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  EXPECT_FALSE(base::files::exists(storage + "/Documents/monaco.orvdb"));
  // The package has no usage upload pass phrase: the openings, usage
  // records, are not written.
  EXPECT_EQ(myMapsEvents(storage, "open: map") - opensBefore, 0)
      << "Porto at the start, then Monaco and Porto from the list";
}

TEST(MyMapsDesktopTest, AFreshTabletStorageOpensTheCatalogueOnce) {
  orvtest::TempDir dir;
  const std::string storage = dir.file("storage");
  ASSERT_TRUE(base::files::createDirectories(storage + "/Documents"));
  ASSERT_EQ(myMapsDefaults(storage), "");
  auto server = orvtest::XvfbServer::start(1400, 1400);
  ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
  std::string problem;
  auto program =
      orvtest::startOrvane(**server, storage, {"--idiom", "tablet", "--window-scale", "1"},
                           dir.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  const gfx::Image catalogue = myMapsSteady(*program, "fresh-1-catalogue");
  ASSERT_FALSE(catalogue.isNull());
  // The catalogue's "Done": back to the empty list, which stays.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kDoneX, kEditY));
  const gfx::Image empty = myMapsSteady(*program, "fresh-2-empty-list");
  ASSERT_FALSE(empty.isNull());
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  // Without a usage upload pass phrase in the package no screen opening is
  // recorded.
  EXPECT_EQ(myMapsEvents(storage, "open_screen: Country List"), 0);
  EXPECT_EQ(myMapsEvents(storage, "open_screen: My Maps List"), 0)
      << "the list appears once the catalogue has gone";
}

}  // namespace
