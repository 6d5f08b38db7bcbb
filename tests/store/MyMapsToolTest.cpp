// orvane-screen my-maps over a storage holding Porto (the active map) and
// Monaco installed as the catalogue's map 40 at version 43, which the
// catalogue offers at 44: the list with Monaco marked outdated, and Monaco's
// update question after --tap. The pictures go to build/test-output/store/.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

const std::string kMmOsm = std::string(ORV_SOURCE_DIR) + "/../shared/data/osm/";

class MyMapsToolTest : public ::testing::Test {
 protected:
  static std::string resources() { return std::string(ORV_BUILD_DIR) + "/share/orvane"; }

  orvtest::TempDir dir_;
  std::string storage_ = dir_.file("storage");
};

TEST_F(MyMapsToolTest, WritesTheTabletsMyMapsAndAnUpdateQuestion) {
  for (const char* extract : {"porto.osm.pbf", "monaco.osm.pbf"}) {
    if (!base::files::exists(kMmOsm + extract)) GTEST_SKIP() << "no extract " << kMmOsm + extract;
  }
  ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  ASSERT_EQ(orvtest::importAndInstallExtract(
                storage_, dir_.path(), {"monaco.osm.pbf", "Monaco", "monaco", "40", "FR", "43"}),
            "");
  ASSERT_EQ(orvtest::importAndInstallExtract(
                storage_, dir_.path(), {"porto.osm.pbf", "Porto", "porto", "9001", "PT", "44"}),
            "");
  const std::string picture = orvtest::outputDirectory("store") + "/tool-my-maps.png";
  const auto run =
      orvtest::runProgram("orvane-screen",
                          {"my-maps", "--storage", storage_, "--resources", resources(), "--idiom",
                           "tablet", "--tap", "Monaco", "-o", picture},
                          dir_.file("screen.txt"), orvtest::Captured::OutputAndErrors);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  for (const std::string& line : std::vector<std::string>{
           "screen \"Guides\"", "  Monaco | (Outdated Map) France", "  Porto | Portugal",
           "outdated Monaco", "written " + picture,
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
