// The tablet's "My Maps" in orvane's window under a virtual X server, over
// Porto (the active map) and Monaco installed as the catalogue's map 40 at
// version 43, which the catalogue offers at 44: the list marks Monaco
// outdated; tapping it asks whether to update it, and "Later" opens it on
// the map screen; tapping Porto opens Porto; deleting Monaco leaves Porto on
// the map screen. On a fresh tablet storage the catalogue opens by itself,
// once. The test drives the program by view identifier through its control
// channel. Screenshots in build/test-output/desktop/mymaps/.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/ProgramRun.h"
#include "support/UserDefaults.h"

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

// How many events of that name the Hub store of `storage` holds.
std::int64_t myMapsEvents(const std::string& storage, const std::string& name) {
  return orvtest::hubValue(storage, "SELECT count(*) FROM EventName WHERE ev_name = '" + name + "'")
      .value_or(-1);
}

class MyMapsDesktopTest : public orvtest::DesktopFixture {
 protected:
  MyMapsDesktopTest() : DesktopFixture("mymaps") {}

  // A tablet at one pixel a point.
  std::unique_ptr<orvtest::DesktopProgram> startTablet() {
    return startProgram("orvane.log", {"--idiom", "tablet", "--window-scale", "1"});
  }

  // The part of the map right of the My Maps popover, in window pixels.
  static std::optional<orvtest::PixelBox> mapBeside(orvtest::ControlChannel& control,
                                                    const std::string& row) {
    const auto map = control.frame("map");
    const auto list = control.frame(row);
    if (!map || !list) return std::nullopt;
    const int left = list->x + list->width + 30;
    return orvtest::PixelBox{left, map->y + 60, map->x + map->width - left - 10, map->height - 120};
  }
};

TEST_F(MyMapsDesktopTest, ATabletListsOpensAndDeletesTheInstalledMaps) {
  if (!base::files::exists(kMyMapsExtract)) {
    GTEST_SKIP() << "no OpenStreetMap extract at " << kMyMapsExtract;
  }
  // Monaco first, then Porto, the active map.
  ASSERT_EQ(myMapsInstallMonaco(storage_, dir_.path()), "");
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  ASSERT_EQ(myMapsDefaults(storage_), "");
  // The installs' headless starts (phones) opened maps of their own.
  const std::int64_t opensBefore = myMapsEvents(storage_, "open: map");
  auto program = startTablet();
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_FALSE(screenshot(*program, "tablet-0-porto").isNull());

  // "My Maps": Monaco (outdated) and Porto.
  ASSERT_TRUE(control.tapWhenShown("map.myMaps")) << control.error();
  ASSERT_TRUE(control.waitForText("Monaco")) << control.error();
  const auto monacoRow = orvtest::myMapsRowNamed(control, "Monaco");
  const auto portoRow = orvtest::myMapsRowNamed(control, "Porto");
  ASSERT_TRUE(monacoRow && portoRow) << "the list shows no row for Monaco or Porto";
  const gfx::Image list = screenshot(*program, "tablet-1-list");
  ASSERT_FALSE(list.isNull());
  // The outdated mark is the point here: its colour on Monaco's row only.
  const auto monacoFrame = control.frame(*monacoRow);
  const auto portoFrame = control.frame(*portoRow);
  ASSERT_TRUE(monacoFrame && portoFrame) << control.error();
  EXPECT_GT(myMapsOutdatedPixels(list, monacoFrame->x, monacoFrame->y, monacoFrame->width,
                                 monacoFrame->height),
            20)
      << "Monaco's row is not marked outdated";
  EXPECT_LT(myMapsOutdatedPixels(list, portoFrame->x, portoFrame->y, portoFrame->width,
                                 portoFrame->height),
            5)
      << "Porto's row is marked outdated";
  const auto beside = mapBeside(control, *portoRow);
  ASSERT_TRUE(beside) << control.error();

  // Monaco asks whether to update it; "Later" opens it.
  ASSERT_TRUE(control.tap(*monacoRow)) << control.error();
  ASSERT_TRUE(control.waitForAlert("There is an updated version of the Monaco map available."))
      << control.error();
  screenshot(*program, "tablet-2-question");
  ASSERT_TRUE(control.tapTitled("alert.button.", "Later")) << control.error();
  EXPECT_FALSE(control.frame("alert.button.0")) << "the question stayed";
  const gfx::Image monaco = screenshot(*program, "tablet-3-monaco");
  ASSERT_FALSE(monaco.isNull());
  const auto& m = *beside;
  EXPECT_GT(orvtest::changedPixels(list, monaco, m.x, m.y, m.width, m.height),
            m.width * m.height / 4)
      << "the map screen does not show Monaco";

  // Porto's row opens Porto again.
  ASSERT_TRUE(control.tapWhenShown(*portoRow)) << control.error();
  const gfx::Image portoAgain = screenshot(*program, "tablet-4-porto-again");
  ASSERT_FALSE(portoAgain.isNull());
  EXPECT_GT(orvtest::changedPixels(monaco, portoAgain, m.x, m.y, m.width, m.height),
            m.width * m.height / 4)
      << "the map screen does not show Porto";

  // Edit, Monaco's delete control, "Delete": Monaco goes, Porto stays.
  ASSERT_TRUE(control.tapWhenShown("myMaps.edit")) << control.error();
  screenshot(*program, "tablet-5-editing");
  ASSERT_TRUE(control.tapWhenShown(*monacoRow + ".editing")) << control.error();
  screenshot(*program, "tablet-6-delete-button");
  ASSERT_TRUE(control.tapWhenShown(*monacoRow + ".delete")) << control.error();
  const gfx::Image deleted = screenshot(*program, "tablet-7-monaco-deleted");
  ASSERT_FALSE(deleted.isNull());
  EXPECT_FALSE(control.showsText("Monaco")) << "Monaco's row stayed";
  EXPECT_TRUE(control.showsText("Porto")) << "Porto's row went";
  EXPECT_LT(orvtest::changedPixels(portoAgain, deleted, m.x, m.y, m.width, m.height),
            m.width * m.height / 20)
      << "the map screen no longer shows Porto";
  stopProgram(*program);
  EXPECT_FALSE(base::files::exists(storage_ + "/Documents/monaco.orvdb"));
  // The package has no usage upload pass phrase: the openings, usage
  // records, are not written.
  EXPECT_EQ(myMapsEvents(storage_, "open: map") - opensBefore, 0)
      << "Porto at the start, then Monaco and Porto from the list";
}

TEST_F(MyMapsDesktopTest, AFreshTabletStorageOpensTheCatalogueOnce) {
  ASSERT_EQ(myMapsDefaults(storage_), "");
  auto program = startTablet();
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_TRUE(control.waitForView("store.done")) << "the catalogue did not open by itself";
  screenshot(*program, "fresh-1-catalogue");
  // The catalogue's "Done": back to the empty list, which stays.
  ASSERT_TRUE(control.tap("store.done")) << control.error();
  ASSERT_TRUE(control.waitForView("myMaps.add")) << control.error();
  EXPECT_FALSE(control.frame("store.done")) << "the catalogue stayed";
  EXPECT_FALSE(control.frame("maps.row.0.0")) << "the empty list shows a row";
  screenshot(*program, "fresh-2-empty-list");
  EXPECT_FALSE(control.frame("store.done")) << "the catalogue opened again";
  stopProgram(*program);
  // Without a usage upload pass phrase in the package no screen opening is
  // recorded.
  EXPECT_EQ(myMapsEvents(storage_, "open_screen: Country List"), 0);
  EXPECT_EQ(myMapsEvents(storage_, "open_screen: My Maps List"), 0)
      << "the list appears once the catalogue has gone";
}

}  // namespace
