// orvane-screen my-maps over a storage holding Porto (the active map) and
// Monaco installed as the catalogue's map 40 at version 43, which the
// catalogue offers at 44: the list with Monaco marked outdated, and Monaco's
// update question after --tap. The pictures go to build/test-output/store/.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

const std::string kMmOsm = std::string(ORV_SOURCE_DIR) + "/../shared/data/osm/";

class MyMapsToolTest : public ::testing::Test {
 protected:
  // citygen's import of an extract beside the project into the storage,
  // then orvane's install of it: the last one installed is the active map.
  std::string importAndInstall(const std::string& extract, const std::string& name,
                               const std::string& base, const std::string& mapId,
                               const std::string& country, const std::string& version) {
    std::vector<std::string> import{
        "osm",    "--in",      kMmOsm + extract, "--out", storage_ + "/Documents",
        "--name", name,        "--base",         base,    "--map-id",
        mapId,    "--country", country};
    for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
      import.push_back(std::string("--") + input);
      import.push_back(std::string(ORV_SOURCE_DIR) + "/data/osm/" + input + ".json");
    }
    const auto imported = orvtest::runProgram("citygen", import, dir_.file("citygen-" + base),
                                              orvtest::Captured::OutputAndErrors);
    if (imported.exitStatus != 0) return "citygen: " + imported.output;
    const auto installed =
        orvtest::runProgram("orvane",
                            {"--storage", storage_, "--resources", resources(), "--network", "none",
                             "--headless", "--install", base + ".orvdb", "--map-id", mapId,
                             "--map-name", name, "--country", country, "--map-version", version},
                            dir_.file("install-" + base), orvtest::Captured::OutputAndErrors);
    if (installed.exitStatus != 0) return "install: " + installed.output;
    return {};
  }
  static std::string resources() { return std::string(ORV_BUILD_DIR) + "/share/orvane"; }

  orvtest::TempDir dir_;
  std::string storage_ = dir_.file("storage");
};

TEST_F(MyMapsToolTest, WritesTheTabletsMyMapsAndAnUpdateQuestion) {
  for (const char* extract : {"porto.osm.pbf", "monaco.osm.pbf"}) {
    if (!base::files::exists(kMmOsm + extract)) GTEST_SKIP() << "no extract " << kMmOsm + extract;
  }
  ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  ASSERT_EQ(importAndInstall("monaco.osm.pbf", "Monaco", "monaco", "40", "FR", "43"), "");
  ASSERT_EQ(importAndInstall("porto.osm.pbf", "Porto", "porto", "9001", "PT", "44"), "");
  const std::string picture = orvtest::outputDirectory("store") + "/tool-my-maps.png";
  const auto run =
      orvtest::runProgram("orvane-screen",
                          {"my-maps", "--storage", storage_, "--resources", resources(), "--idiom",
                           "tablet", "--tap", "Monaco", "-o", picture},
                          dir_.file("screen.txt"), orvtest::Captured::OutputAndErrors);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  for (const std::string& line : std::vector<std::string>{
           "screen \"Guides\"", "  Monaco | (Outdated Map) FR", "  Porto | PT", "outdated Monaco",
           "written " + picture,
           "question 18 \"There is an updated version of the Monaco map available. Do you want to "
           "download it now?\"",
           "written " + orvtest::outputDirectory("store") + "/tool-my-maps-2.png"}) {
    EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
  }

  // A phone has no "My Maps" button.
  const auto phone = orvtest::runProgram(
      "orvane-screen",
      {"my-maps", "--storage", storage_, "--resources", resources(), "-o", picture},
      dir_.file("phone.txt"), orvtest::Captured::OutputAndErrors);
  EXPECT_EQ(phone.exitStatus, 2) << phone.output;
}

}  // namespace
