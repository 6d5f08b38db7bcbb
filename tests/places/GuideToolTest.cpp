#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "places/QueryTestTown.h"
#include "platform/base/Files.h"
#include "support/ProgramRun.h"

namespace placestest {
namespace {

// orvane-screen guide over Neustadt: the guide list of the map, written as
// PNGs.
class GuideToolTest : public QueryTownTest {
 protected:
  orvtest::ToolRun guide(std::vector<std::string> command) {
    std::vector<std::string> arguments = {"guide",
                                          "--resources",
                                          resourcesDirectory(),
                                          "--storage",
                                          storageDirectory(),
                                          "--map",
                                          std::to_string(kQueryTownId)};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return orvtest::runProgram("orvane-screen", arguments, temp_.file("out.txt"),
                               orvtest::Captured::OutputAndErrors);
  }
};

TEST_F(GuideToolTest, WritesTheGuideListsAndOpensRowsInTurn) {
  installTown();
  const std::string list = temp_.file("list.png");
  // The nearby list at the shops: the nearest first, with its distance.
  // The nearby list at the shops, the nearest first with its distance; its
  // first row opens the place screen.
  const auto nearby =
      guide({"--location", "48.2200,16.3600", "--nearby", "--open", "Laden 28", "-o", list});
  ASSERT_EQ(nearby.exitStatus, 0) << nearby.output;
  EXPECT_NE(nearby.output.find("Nearby: "), std::string::npos) << nearby.output;
  EXPECT_NE(nearby.output.find("rows\n  Laden 28 ("), std::string::npos) << "the nearest first\n"
                                                                         << nearby.output;
  const auto opened = nearby.output.find("open \"Laden 28\"\n");
  ASSERT_NE(opened, std::string::npos) << nearby.output;
  EXPECT_EQ(nearby.output.find("nothing opened", opened), std::string::npos)
      << "the place screen opens\n"
      << nearby.output;
  EXPECT_TRUE(base::files::exists(list));
  EXPECT_TRUE(base::files::exists(temp_.file("list-2.png")));

  // A row the list does not have.
  const auto missing = guide({"--open", "Nowhere", "-o", list});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_NE(missing.output.find("no row \"Nowhere\""), std::string::npos) << missing.output;
}

}  // namespace
}  // namespace placestest
