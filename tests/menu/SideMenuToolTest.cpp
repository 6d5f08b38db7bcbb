// orvane-screen menu over a storage holding Porto (the active map) and
// Monaco installed as the catalogue's map 40 at version 43, which the
// catalogue offers at 44, with three unread notifications fetched from the
// scripted Hub by orvane-hub: the side menu open with the badge 3 and no
// update-all row (one outdated map); then with Liechtenstein installed as
// map 1 at version 44 (offered at 45) the update-all row, and the centre
// after taps on "All Saved Places", "Settings & More" and the catalogue
// search; logged in, the profile section comes first. The pictures go to
// build/test-output/menu/sidemenu-tool-*.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "support/BuildPaths.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

const std::string kSmOsm = std::string(ORV_SOURCE_DIR) + "/../shared/data/osm/";

class SideMenuToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* extract : {"porto.osm.pbf", "monaco.osm.pbf", "liechtenstein.osm.pbf"}) {
      if (!base::files::exists(kSmOsm + extract)) GTEST_SKIP() << "no extract " << kSmOsm + extract;
    }
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  }

  // The scripted Hub's three unread notifications (and a read one), fetched
  // into the storage as a sync does. What went wrong, or empty.
  std::string fetchNotifications() {
    auto peer = orvtest::HubPeerProgram::start(std::string(ORV_SOURCE_DIR) +
                                               "/tests/data/hub/sidemenu-tool.json");
    if (!peer) return peer.error();
    const auto fetched =
        orvtest::runProgram("orvane-hub",
                            {"--storage", storage_, "--resources", resources(), "--hub-url",
                             (*peer)->url(), "notifications", "fetch"},
                            dir_.file("fetch.txt"), orvtest::Captured::OutputAndErrors);
    if (fetched.exitStatus != 0) return "fetch: " + fetched.output;
    if ((*peer)->stop() != 0) return "peer: " + (*peer)->output();
    return {};
  }

  orvtest::ToolRun menu(const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> arguments{"menu", "--storage", storage_, "--resources", resources()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {"-o", out});
    return orvtest::runProgram("orvane-screen", arguments, dir_.file("screen.txt"),
                               orvtest::Captured::OutputAndErrors);
  }

  static std::string resources() { return std::string(ORV_BUILD_DIR) + "/share/orvane"; }
  static std::string outDir(const std::string& name) {
    return orvtest::outputDirectory("menu") + "/sidemenu-tool-" + name;
  }
  // Each line, whole, in the run's output, in this order.
  static void expectLinesInOrder(const orvtest::ToolRun& run,
                                 const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const auto& line : lines) {
      const auto found = run.output.find(line + "\n", at);
      EXPECT_NE(found, std::string::npos) << line << "\n" << run.output;
      if (found != std::string::npos) at = found + line.size();
    }
  }

  orvtest::TempDir dir_;
  std::string storage_ = dir_.file("storage");
};

TEST_F(SideMenuToolTest, WritesTheMenuWithAndWithoutTheUpdateAllRowAndTheCentreAfterEachTap) {
  ASSERT_EQ(orvtest::importAndInstallExtract(
                storage_, dir_.path(), {"monaco.osm.pbf", "Monaco", "monaco", "40", "FR", "43"}),
            "");
  ASSERT_EQ(orvtest::importAndInstallExtract(
                storage_, dir_.path(), {"porto.osm.pbf", "Porto", "porto", "9001", "PT", "44"}),
            "");
  ASSERT_EQ(fetchNotifications(), "");

  // One outdated map: no update-all row.
  const auto one = menu({}, outDir("one-outdated"));
  ASSERT_EQ(one.exitStatus, 0) << one.output;
  expectLinesInOrder(one, {
                              "root: ui::DrawerController (left open) > "
                              "ORVNavigationControllerWithSpecialToolbar > "
                              "ORVMapViewController (map 9001, Porto)",
                              "notification button: badge 3",
                              "header: gradient",
                              "section \"MY SAVED PLACES\"",
                              "  All Saved Places",
                              "section \"MY GUIDES\"",
                              "  Monaco | France | UPDATE",
                              "  Porto | Portugal",
                              "section \"ADD A GUIDE\"",
                              "  Search Guides",
                              "  Download Guides",
                              "  Nearby Maps",
                              "section \"MY PROFILE\"",
                              "  Log in or sign up",
                              "section \"\"",
                              "  Settings & More",
                              "written " + outDir("one-outdated") + "/menu.png",
                          });
  EXPECT_EQ(one.output.find("Update all"), std::string::npos) << one.output;

  // Two outdated maps: the update-all row ends the installed maps; the taps
  // fill the centre.
  ASSERT_EQ(orvtest::importAndInstallExtract(
                storage_, dir_.path(),
                {"liechtenstein.osm.pbf", "Liechtenstein", "liechtenstein", "1", "AT", "44"}),
            "");
  ASSERT_EQ(orvtest::installExtractCity(storage_, dir_.path(),
                                        {"porto.osm.pbf", "Porto", "porto", "9001", "PT", "44"}),
            "")
      << "Porto active again";
  const auto two =
      menu({"--tap", "All Saved Places", "--tap", "Settings & More", "--tap", "Search Guides"},
           outDir("two-outdated"));
  ASSERT_EQ(two.exitStatus, 0) << two.output;
  expectLinesInOrder(two, {
                              "notification button: badge 3",
                              "section \"MY GUIDES\"",
                              "  Liechtenstein | Austria | UPDATE",
                              "  Monaco | France | UPDATE",
                              "  Porto | Portugal",
                              "  Update all guides",
                              "section \"ADD A GUIDE\"",
                              "written " + outDir("two-outdated") + "/menu.png",
                              "tap \"All Saved Places\": ui::DrawerController > "
                              "ORVUINavigationController > ORVFavoritesViewController "
                              "(map 9001, Porto)",
                              "written " + outDir("two-outdated") + "/tap-1.png",
                              "tap \"Settings & More\": ui::DrawerController > "
                              "ORVUINavigationController > ORVSettingsViewController "
                              "(map 9001, Porto)",
                              "written " + outDir("two-outdated") + "/tap-2.png",
                              "tap \"Search Guides\": ui::DrawerController > "
                              "ORVUINavigationController > ORVSearchForMapsTableViewController "
                              "(map 9001, Porto)",
                              "written " + outDir("two-outdated") + "/tap-3.png",
                          });

  // Logged in: the profile first, with the user's name.
  const auto loggedIn = menu({"--logged-in"}, outDir("logged-in"));
  ASSERT_EQ(loggedIn.exitStatus, 0) << loggedIn.output;
  expectLinesInOrder(loggedIn, {"section \"MY PROFILE\"", "  Traveller",
                                "section \"MY SAVED PLACES\"", "  All Saved Places"});

  // A tap on a text no row shows fails.
  const auto missing = menu({"--tap", "No such row"}, outDir("missing"));
  EXPECT_EQ(missing.exitStatus, 1) << missing.output;
}

}  // namespace
