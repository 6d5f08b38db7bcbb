// The phone's side menu as a traveller meets it in orvane's window under a
// virtual X server: a fresh storage with Monaco (the catalogue's map 40 at
// version 43, offered at 44) and Liechtenstein (map 1 at version 44, offered
// at 45), both outdated, and Porto, the active map; the tutorial ran before.
// The program opens on Porto's map screen; the first sync against the
// scripted Hub brings three unread notifications; the menu button opens the
// side menu with the notification button's badge and the row that updates
// both outdated maps, whose tap asks first; "Search Guides" fills the centre
// with the catalogue search, its search bar holding the caret, "All Saved
// Places" with the saved places and "Settings & More" (at the foot of the
// scrolled menu) with the settings. A second start goes straight to Porto's
// map. Screenshots in build/test-output/desktop/sidemenu/.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"

namespace {

const std::string kSideMenuSource = ORV_SOURCE_DIR;
const std::string kSideMenuOsm = kSideMenuSource + "/../shared/data/osm/";

// A rectangle of window pixels.
struct SideMenuRect {
  int x = 0, y = 0, w = 0, h = 0;
};

int sideMenuCount(const gfx::Image& shot, const SideMenuRect& r, bool (*test)(const gfx::Rgba8&)) {
  int n = 0;
  for (int y = std::max(0, r.y); y < std::min(shot.height(), r.y + r.h); ++y) {
    for (int x = std::max(0, r.x); x < std::min(shot.width(), r.x + r.w); ++x) {
      n += test(shot.pixel(x, y)) ? 1 : 0;
    }
  }
  return n;
}

// The search bar's caret.
bool sideMenuCaretBlue(const gfx::Rgba8& p) {
  return p.b >= 180 && p.b > p.r + 80 && p.b > p.g + 40;
}

class SideMenuDesktopTest : public orvtest::DesktopFixture {
 protected:
  SideMenuDesktopTest() : DesktopFixture("sidemenu") {}

  void SetUp() override {
    for (const char* extract : {"porto.osm.pbf", "monaco.osm.pbf", "liechtenstein.osm.pbf"}) {
      if (!base::files::exists(kSideMenuOsm + extract)) {
        GTEST_SKIP() << "no OpenStreetMap extract " << kSideMenuOsm + extract;
      }
    }
    DesktopFixture::SetUp();
  }

  // citygen's import of an extract beside the project into the storage,
  // then orvane's headless install of it at `version`: the last one
  // installed is the active map. What went wrong, or empty.
  std::string importAndInstall(const std::string& extract, const std::string& name,
                               const std::string& base, const std::string& mapId,
                               const std::string& country, const std::string& version) {
    std::vector<std::string> import{"osm",
                                    "--in",
                                    kSideMenuOsm + extract,
                                    "--out",
                                    storage_ + "/Documents",
                                    "--name",
                                    name,
                                    "--base",
                                    base,
                                    "--map-id",
                                    mapId,
                                    "--country",
                                    country};
    for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
      import.push_back(std::string("--") + input);
      import.push_back(kSideMenuSource + "/data/osm/" + input + ".json");
    }
    const auto imported = orvtest::runProgram("citygen", import, dir_.file("citygen-" + base),
                                              orvtest::Captured::OutputAndErrors);
    if (imported.exitStatus != 0) return "citygen: " + imported.output;
    std::vector<std::string> install = orvtest::orvaneArguments(storage_);
    install.insert(install.end(),
                   {"--headless", "--install", base + ".orvdb", "--map-id", mapId, "--map-name",
                    name, "--country", country, "--map-version", version});
    const auto installed = orvtest::runProgram("orvane", install, dir_.file("install-" + base),
                                               orvtest::Captured::OutputAndErrors);
    if (installed.exitStatus != 0) return "install: " + installed.output;
    return {};
  }
};

TEST_F(SideMenuDesktopTest, TheMenuButtonOpensTheSideMenuWhoseRowsFillTheCentre) {
  ASSERT_EQ(importAndInstall("monaco.osm.pbf", "Monaco", "monaco", "40", "FR", "43"), "");
  ASSERT_EQ(
      importAndInstall("liechtenstein.osm.pbf", "Liechtenstein", "liechtenstein", "1", "AT", "44"),
      "");
  ASSERT_EQ(importAndInstall("porto.osm.pbf", "Porto", "porto", "9001", "PT", "44"), "");
  // The tutorial ran in an earlier start; the usage question was answered.
  ASSERT_EQ(orvtest::storeUserDefaults(
                storage_, {{"generalTutorialDidRunKey", true}, {"usagetrmsgnew", true}}),
            "");

  auto peer =
      orvtest::HubPeerProgram::start(kSideMenuSource + "/tests/data/hub/sidemenu-desktop.json");
  ASSERT_TRUE(peer) << peer.error();
  network_ = "wifi";
  auto program = startProgram("orvane.log", {"--hub-url", (*peer)->url()});
  ASSERT_TRUE(program);
  auto& control = program->control();
  const auto onScreen = [&] { return ::testing::PrintToString(control.texts()); };

  // The first sync ends with three unread notifications: Porto's map screen
  // with the count on its menu button.
  ASSERT_TRUE((*peer)->waitUntilAllAnswered(120))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  ASSERT_TRUE(control.waitForView("menu.badge"))
      << "no badge on the menu button: " << control.error();
  EXPECT_THAT(control.texts("menu.badge"), ::testing::ElementsAre("3"));
  const gfx::Image map = screenshot(*program, "1-porto");
  ASSERT_FALSE(map.isNull());
  EXPECT_LT(orvtest::greyMapShare(map), 0.2) << "Porto's map is not drawn";

  // The menu button opens the side menu, with the count on its
  // notification button.
  ASSERT_TRUE(control.tap("nav.menu")) << control.error();
  ASSERT_TRUE(control.waitForView("menu.updateAll")) << control.error() << "\n" << onScreen();
  screenshot(*program, "2-menu");
  EXPECT_THAT(control.texts("menu.notifications.badge"), ::testing::ElementsAre("3"))
      << "no badge on the notification button: " << control.error();

  // The update-all row under the three maps asks before it updates the two
  // outdated ones; Escape answers no.
  for (const char* row : {"menu.map.0", "menu.map.1", "menu.map.2"}) {
    EXPECT_TRUE(control.frame(row)) << row << ": " << control.error();
  }
  ASSERT_TRUE(control.tap("menu.updateAll")) << control.error();
  ASSERT_TRUE(control.waitForView("sheet.button.0")) << "no question: " << control.error();
  screenshot(*program, "3-update-all-question");
  program->pressKey("Escape");
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("sheet.button.0")) << "the question stayed";
  EXPECT_TRUE(control.frame("menu.updateAll")) << "the side menu went with the question";
  screenshot(*program, "4-menu-again");

  // "Search Guides": the catalogue search in the centre, the drawer closed,
  // its search bar taking the keyboard (the caret shows).
  ASSERT_TRUE(control.tap("menu.searchGuides")) << control.error();
  ASSERT_TRUE(control.waitForView("maps.search")) << control.error() << "\n" << onScreen();
  screenshot(*program, "5-search-guides");
  const auto bar = control.frame("maps.search");
  ASSERT_TRUE(bar) << control.error();
  // The caret blinks: it is looked for over a few pictures.
  EXPECT_TRUE(orvtest::pollUntil(10, [&] {
    const gfx::Image now = program->capture();
    return !now.isNull() &&
           sideMenuCount(now, {bar->x, bar->y, bar->width, bar->height}, sideMenuCaretBlue) > 20;
  })) << "the search bar has no caret";

  // "All Saved Places" from the menu opened again.
  ASSERT_TRUE(control.tap("nav.menu")) << control.error();
  ASSERT_TRUE(control.waitForView("menu.savedPlaces")) << control.error();
  screenshot(*program, "6-menu-over-search");
  ASSERT_TRUE(control.tap("menu.savedPlaces")) << control.error();
  ASSERT_TRUE(control.waitForView("savedPlaces")) << control.error() << "\n" << onScreen();
  EXPECT_FALSE(control.frame("maps.search")) << "the centre is still the catalogue search";
  screenshot(*program, "7-saved-places");

  // "Settings & More", at the menu's foot.
  ASSERT_TRUE(control.tap("nav.menu")) << control.error();
  ASSERT_TRUE(control.waitForView("menu.savedPlaces")) << control.error();
  ASSERT_TRUE(control.scroll("menu.savedPlaces", 0, 1000)) << control.error();
  ASSERT_TRUE(control.waitForView("menu.settings")) << control.error();
  screenshot(*program, "8-menu-scrolled");
  ASSERT_TRUE(control.tap("menu.settings")) << control.error();
  ASSERT_TRUE(control.waitForView("settings")) << control.error() << "\n" << onScreen();
  EXPECT_FALSE(control.frame("savedPlaces")) << "the centre is still the saved places";
  screenshot(*program, "9-settings");

  stopProgram(*program);
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }

  // A second start goes straight to Porto's map, the drawer closed.
  network_ = "none";
  auto second = startProgram("orvane-2.log");
  ASSERT_TRUE(second);
  ASSERT_TRUE(second->control().waitForView("map")) << second->control().error();
  EXPECT_FALSE(second->control().frame("menu.updateAll")) << "the side menu is open";
  const gfx::Image again = screenshot(*second, "10-second-start");
  ASSERT_FALSE(again.isNull());
  EXPECT_LT(orvtest::changedPixels(map, again, 0, 140, 640, 850), 640 * 850 / 10)
      << "not the map as the first start left it";
  stopProgram(*second);
}

}  // namespace
