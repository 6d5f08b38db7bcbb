/*
 * Runs the orvane-search program on a generated town and checks its output and exit status: 0 for
 * success, 1 for an unknown map, 2 for a malformed command. search() puts the fixture's
 * directories in front of a test's arguments, so a test installs the town before it calls it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "places/QueryTestTown.h"
#include "support/ProgramRun.h"

namespace placestest {
namespace {

class SearchToolTest : public QueryTownTest {
 protected:
  orvtest::ToolRun search(std::vector<std::string> command) {
    std::vector<std::string> arguments = {"--resources", resourcesDirectory(), "--storage",
                                          storageDirectory()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return orvtest::runProgram("orvane-search", arguments, temp_.file("out.txt"),
                               orvtest::Captured::OutputAndErrors);
  }
};

TEST_F(SearchToolTest, TheLastTextTypedIntoAnSqlMapIsSearchedOnce) {
  installTown();
  const std::string map = std::to_string(kQueryTownId);
  const auto typed = search({"--map", map, "Hauptstr", "Hauptstraße 1"});
  ASSERT_EQ(typed.exitStatus, 0) << typed.output;
  // Both texts are printed as typed before the only list, whose three results belong to the second
  // text.
  EXPECT_NE(typed.output.find("typed \"Hauptstr\"\ntyped \"Hauptstraße 1\"\nlist 1: 3 results\n"),
            std::string::npos)
      << typed.output;
  EXPECT_NE(typed.output.find("  Hauptstraße 12a  (Address)  Neustadt\n"), std::string::npos)
      << typed.output;
  EXPECT_EQ(typed.output.find("list 2"), std::string::npos) << typed.output;

  const auto first = search({"--map", map, "--first", "1", "48.2200, 16.3600"});
  EXPECT_NE(first.output.find("results\n  " + std::to_string(placeId("Laden 28")) +
                              "  Laden 28  (Souvenirs)  Neustadt\n"),
            std::string::npos)
      << first.output;
  // Adding 8 skips the characters of "Laden 28" itself, so the second find sees only a further
  // shop.
  EXPECT_EQ(first.output.find("Laden", first.output.find("Laden 28") + 8), std::string::npos)
      << "one result printed\n"
      << first.output;
}

TEST_F(SearchToolTest, RefusesUnknownMapsAndMalformedCommands) {
  installTown();
  EXPECT_EQ(search({"--map", "999", "Krone"}).exitStatus, 1);
  // In turn: no text, no map, a map id that is no number, and a wrong use of --catalogue.
  for (const auto& command : std::vector<std::vector<std::string>>{
           {"--map", "4343"}, {"Krone"}, {"--map", "x", "Krone"}, {"--catalogue", "a", "b"}}) {
    EXPECT_EQ(search(command).exitStatus, 2) << command.size();
  }
}

}  // namespace
}  // namespace placestest
