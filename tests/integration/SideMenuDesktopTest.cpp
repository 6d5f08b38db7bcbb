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
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kSideMenuSource = ORV_SOURCE_DIR;
const std::string kSideMenuOsm = kSideMenuSource + "/../shared/data/osm/";

// The phone window (640 x 1136, scale 2). The menu button at the left of
// the navigation bar; the side menu's rows (52 points) under the section
// headers (30 points) in the drawer's 280 points at the left.
constexpr int kMenuButtonX = 46, kMenuButtonY = 84;
constexpr int kDrawerWidth = 560;
constexpr int kRowX = 200;
// The rows' middles: the saved places; under the three maps the update-all
// row; the first way to add a map; the settings once the menu is scrolled
// to its foot.
constexpr int kAllSavedPlacesY = 280, kUpdateAllY = 776, kSearchGuidesY = 960;
constexpr int kSettingsY = 1060;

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

// The red of the side menu's notification badge.
bool sideMenuBadgeRed(const gfx::Rgba8& p) {
  return p.r >= 180 && p.g <= 80 && p.b <= 80;
}
// The search bar's caret.
bool sideMenuCaretBlue(const gfx::Rgba8& p) {
  return p.b >= 180 && p.b > p.r + 80 && p.b > p.g + 40;
}
// The white pill of the map screen's menu button badge.
bool sideMenuWhite(const gfx::Rgba8& p) {
  return p.r >= 235 && p.g >= 235 && p.b >= 235;
}

class SideMenuDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* extract : {"porto.osm.pbf", "monaco.osm.pbf", "liechtenstein.osm.pbf"}) {
      if (!base::files::exists(kSideMenuOsm + extract)) {
        GTEST_SKIP() << "no OpenStreetMap extract " << kSideMenuOsm + extract;
      }
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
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

  // Porto's map screen once its map is drawn: before that the map area may
  // stay blank long enough to look settled on a busy machine.
  gfx::Image drawnMap(orvtest::DesktopProgram& program, const std::string& name,
                      const std::function<bool(const gfx::Image&)>& alsoShows) {
    gfx::Image shot;
    const bool drawn = orvtest::pollUntil(90, [&] {
      shot = program.captureWhenSteady(60, 0.5, 3);
      return !shot.isNull() && orvtest::greyMapShare(shot) < 0.2 && alsoShows(shot);
    });
    EXPECT_TRUE(drawn) << "Porto's map is not drawn as expected: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "sidemenu/" + name);
    return shot;
  }
  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(60, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "sidemenu/" + name);
    return shot;
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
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
  std::string problem;
  auto program = orvtest::DesktopProgram::start(
      *server_, "orvane",
      {"--storage", storage_, "--resources", orvtest::packageResources(), "--network", "wifi",
       "--hub-url", (*peer)->url()},
      dir_.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();

  // The first sync ends with three unread notifications: Porto's map screen
  // with the count on its menu button.
  ASSERT_TRUE((*peer)->waitUntilAllAnswered(120))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  const gfx::Image map = drawnMap(*program, "1-porto", [](const gfx::Image& shot) {
    return sideMenuCount(shot, {0, 40, 240, 90}, sideMenuWhite) > 400;
  });
  ASSERT_FALSE(map.isNull());
  EXPECT_GT(sideMenuCount(map, {0, 40, 240, 90}, sideMenuWhite), 400)
      << "no badge on the menu button";

  // The menu button opens the side menu.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kMenuButtonX, kMenuButtonY));
  const gfx::Image menu = steady(*program, "2-menu");
  ASSERT_FALSE(menu.isNull());
  EXPECT_GT(orvtest::changedPixels(map, menu, 0, 140, kDrawerWidth, 800), kDrawerWidth * 400)
      << "the side menu does not show";
  EXPECT_GT(sideMenuCount(menu, {0, 40, 120, 90}, sideMenuBadgeRed), 100)
      << "no badge on the notification button";

  // The update-all row under the three maps asks before it updates the two
  // outdated ones; Escape answers no.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kRowX, kUpdateAllY));
  const gfx::Image question = steady(*program, "3-update-all-question");
  ASSERT_FALSE(question.isNull());
  EXPECT_GT(orvtest::changedPixels(menu, question, 0, 700, 640, 436), 640 * 100)
      << "no question at the foot of the window";
  program->pressKey("Escape");
  const gfx::Image menuAgain = steady(*program, "4-menu-again");
  ASSERT_FALSE(menuAgain.isNull());
  EXPECT_LT(orvtest::changedPixels(menu, menuAgain, 0, 840, kDrawerWidth, 290), 500)
      << "the question stayed";

  // "Search Guides": the catalogue search in the centre, the drawer closed,
  // its search bar taking the keyboard (the caret shows).
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kRowX, kSearchGuidesY));
  const gfx::Image search = steady(*program, "5-search-guides");
  ASSERT_FALSE(search.isNull());
  EXPECT_GT(sideMenuCount(search, {0, 300, 640, 700}, sideMenuWhite), 640 * 600)
      << "the centre is not the catalogue search";
  EXPECT_TRUE(orvtest::pollUntil(10, [&] {
    const gfx::Image now = program->capture();
    return !now.isNull() && sideMenuCount(now, {40, 140, 60, 60}, sideMenuCaretBlue) > 20;
  })) << "the search bar has no caret";

  // "All Saved Places" from the menu opened again.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kMenuButtonX, kMenuButtonY));
  steady(*program, "6-menu-over-search");
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kRowX, kAllSavedPlacesY));
  const gfx::Image saved = steady(*program, "7-saved-places");
  ASSERT_FALSE(saved.isNull());
  EXPECT_GT(orvtest::changedPixels(search, saved, 0, 140, 640, 900), 2000)
      << "the centre is still the catalogue search";

  // "Settings & More", at the menu's foot.
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kMenuButtonX, kMenuButtonY));
  program->wheel(kRowX, 800, -10);
  const gfx::Image scrolled = steady(*program, "8-menu-scrolled");
  ASSERT_FALSE(scrolled.isNull());
  ASSERT_TRUE(orvtest::clickAndWaitForChange(*program, kRowX, kSettingsY));
  const gfx::Image settings = steady(*program, "9-settings");
  ASSERT_FALSE(settings.isNull());
  EXPECT_GT(orvtest::changedPixels(saved, settings, 0, 140, 640, 900), 2000)
      << "the centre is still the saved places";

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }

  // A second start goes straight to Porto's map, the drawer closed.
  auto second = orvtest::startOrvane(*server_, storage_, {}, dir_.file("orvane-2.log"), &problem);
  ASSERT_TRUE(second) << problem;
  // Its window may stay black a while before the first picture is drawn:
  // the map as the first start left it is waited for.
  drawnMap(*second, "10-second-start", [&](const gfx::Image& shot) {
    return orvtest::changedPixels(map, shot, 0, 140, 640, 850) < 640 * 850 / 10;
  });
  second->close();
  EXPECT_EQ(second->waitForExit(60), 0) << second->log();
}

}  // namespace
