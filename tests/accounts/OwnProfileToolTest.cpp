// orvane-screen ownprofile, edit-profile, avatars, change-password and
// change-email over a fresh storage (the anonymous user), on phone and
// tablet; bad options are refused.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Runs the real program once per case and judges it by its exit status, its printed text and
// whether the picture file exists.
TEST(OwnProfileToolTest, OrvaneScreenWritesTheOwnProfileAndItsScreens) {
  orvtest::TempDir temp;
  struct Case {
    std::vector<std::string> words;
    bool tablet;
    int exitStatus;
    std::vector<std::string> output;
  };
  const std::string dir = orvtest::outputDirectory("accounts");
  // The last two cases are refused for different reasons under one message: 3 is no valid focus
  // even for edit-profile, while 1 is valid but does not go with ownprofile.
  const Case cases[] = {
      {{"ownprofile"},
       false,
       0,
       {"own profile: Your Name\n", "login state: Sign up and share your ratings\n",
        "logout row: no\n", "written "}},
      {{"ownprofile"}, true, 0, {"own profile: Your Name\n", "written "}},
      {{"edit-profile", "--focus", "2"}, false, 0, {"screen: Edit\n", "written "}},
      {{"edit-profile"}, true, 0, {"screen: Edit\n", "written "}},
      {{"avatars"}, false, 0, {"screen: Select Avatar\n", "written "}},
      {{"change-password"}, false, 0, {"screen: Change Password\n", "written "}},
      {{"change-email"}, true, 0, {"screen: Change Email\n", "written "}},
      {{"edit-profile", "--focus", "3"}, false, 2, {"--focus takes 0, 1, 2 or 4"}},
      {{"ownprofile", "--focus", "1"}, false, 2, {"--focus takes 0, 1, 2 or 4"}},
  };
  for (const auto& c : cases) {
    // The words edit-profile, --focus and 2 on a phone give "tool_edit-profile---focus-2-phone".
    std::string name = "tool_" + c.words[0];
    for (std::size_t i = 1; i < c.words.size(); ++i) name += "-" + c.words[i];
    name += c.tablet ? "-tablet" : "-phone";
    SCOPED_TRACE(name);
    const std::string png = dir + "/" + name + ".png";
    // The output directory may still hold a picture from an earlier run, which would satisfy the
    // existence check below.
    std::filesystem::remove(png);
    std::vector<std::string> arguments = c.words;
    // The cases share one storage path, so later runs open what the first one left there.
    arguments.insert(arguments.end(), {"--storage", temp.file("storage"), "--hub-url",
                                       "http://127.0.0.1:9/", "-o", png});
    if (c.tablet) arguments.insert(arguments.end(), {"--idiom", "tablet"});
    const auto run = orvtest::runProgram("orvane-screen", arguments, temp.file("out.txt"),
                                         orvtest::Captured::OutputAndErrors);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
    // The expected texts are looked up one by one, so their order in the output is not checked.
    for (const auto& line : c.output) {
      EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
    // Checks both ways: success must leave a picture, and a refusal must leave none.
    EXPECT_EQ(std::filesystem::exists(png), c.exitStatus == 0);
  }
  // A Hub address that is neither https nor a loopback host.
  const auto run =
      orvtest::runProgram("orvane-screen",
                          {"ownprofile", "--storage", temp.file("storage"), "--hub-url",
                           "http://example.org/", "-o", temp.file("x.png")},
                          temp.file("out.txt"), orvtest::Captured::OutputAndErrors);
  EXPECT_EQ(run.exitStatus, 2) << run.output;
}

}  // namespace
