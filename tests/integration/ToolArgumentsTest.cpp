// Every program that takes the launch options refuses a hostile value of one
// (empty, negative, not a number, beyond every range, 100,000 characters)
// with its usage line and status 2, never a crash and never a run.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

TEST(ToolArguments, AHostileLaunchOptionIsRefusedWithTheUsageLine) {
  orvtest::TempDir dir;
  const std::vector<std::string> programs = {
      "orvane",        "orvane-analytics", "orvane-browse", "orvane-categories", "orvane-guide",
      "orvane-hotels", "orvane-hub",       "orvane-info",   "orvane-maps",       "orvane-mapview",
      "orvane-place",  "orvane-places",    "orvane-screen", "orvane-search",     "orvane-tile"};
  const std::string longText(100000, '7');
  const std::vector<std::vector<std::string>> options = {
      {"--scale", ""},       {"--scale", "-1"},
      {"--scale", "nan"},    {"--scale", "1e309"},
      {"--scale", longText}, {"--location", "nan,nan"},
      {"--idiom", ""},       {"--location", "99999999999999999999,0"},
  };
  // Each program meets two of the values, so that every value meets several programs.
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const std::string& program = programs[i];
    for (const auto& option : {options[i % options.size()], options[(i + 4) % options.size()]}) {
      SCOPED_TRACE(program + " " + option[0] + " " + option[1].substr(0, 24));
      std::vector<std::string> arguments = {"--storage", dir.file("storage")};
      arguments.insert(arguments.end(), option.begin(), option.end());
      const orvtest::ToolRun run = orvtest::runProgram(program, arguments, dir.file("out.txt"),
                                                       orvtest::Captured::ErrorsOnly);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.exitStatus, 2) << run.output.substr(0, 2000);
      EXPECT_NE(run.output.find("usage: " + program + " "), std::string::npos)
          << run.output.substr(0, 2000);
    }
  }
}

}  // namespace
