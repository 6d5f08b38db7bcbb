// orvane-screen prompts over a storage of its own: no prompt at the first
// start, the usage question from the second, and, once it was asked, the
// rating dialog of a user at the 8th start installed 6 days ago.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Each test runs the orvane-screen program as a process of its own through prompts() and judges it
// by exit status, captured text and the picture written. The tool's storage is kept between the
// calls of one test, so the order of the runs is part of what is tested.
class PromptsToolTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImagesAndStrings());
  }
  orvtest::ToolRun prompts(const std::vector<std::string>& options, const std::string& png) {
    // The same storage directory is named in each call, so a run finds what the run before it
    // stored. The rating case needs this: it comes after the usage question was recorded.
    std::vector<std::string> arguments = {"prompts", "--resources", resourcesDirectory(),
                                          "--storage", temp_.file("tool-storage")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"-o", orvtest::outputDirectory("menu") + "/" + png});
    return orvtest::runProgram("orvane-screen", arguments, temp_.file("screen.txt"),
                               orvtest::Captured::OutputAndErrors);
  }
  static bool has(const orvtest::ToolRun& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
  }
};

TEST_F(PromptsToolTest, PrintsAndWritesThePromptOfEachUser) {
  auto run = prompts({"--starts", "1", "--installed-days", "0"}, "prompts_tool_none.png");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(has(run, "no prompt\n")) << run.output;

  run = prompts({"--starts", "2", "--installed-days", "1"}, "prompts_tool_usage.png");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(has(run, "prompt: Contribute and help improve this app")) << run.output;
  EXPECT_TRUE(has(run, "buttons: No | Yes\n")) << run.output;

  // The usage question was asked in the run before.
  run = prompts({"--starts", "8", "--installed-days", "6", "--idiom", "tablet"},
                "prompts_tool_rating_tablet.png");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(has(run, "prompt: Thanks for using Wendora! Do you like our app?\n")) << run.output;
  EXPECT_TRUE(has(run, "buttons: No | Yes | Not sure yet\n")) << run.output;
  // file_size throws when the file does not exist, so a picture that was never written fails the
  // test as well as an empty one.
  EXPECT_GT(std::filesystem::file_size(orvtest::outputDirectory("menu") +
                                       "/prompts_tool_rating_tablet.png"),
            0u);
}

TEST_F(PromptsToolTest, RefusesAMissingOrNegativeCount) {
  // One list for each way a count can be unusable: --starts left out, a negative number, and text
  // that is no number. All three must end with status 2 and the same hint on the options.
  for (const auto& options :
       std::vector<std::vector<std::string>>{{"--installed-days", "3"},
                                             {"--starts", "-1", "--installed-days", "3"},
                                             {"--starts", "2", "--installed-days", "x"}}) {
    const auto run = prompts(options, "prompts_tool_refused.png");
    EXPECT_EQ(run.exitStatus, 2) << run.output;
    EXPECT_TRUE(has(run, "--starts N and --installed-days D")) << run.output;
  }
}

}  // namespace
