/*
 * Runs the orvane-info program as a separate process and checks its printed report and exit
 * status. The fixture writes one Info.json into a temporary resources directory. runInfo() starts
 * the program on it, splits the output into label and value pairs and returns them with the
 * status. Runs within a test share the same storage directory, so a later run finds what an
 * earlier one left there. The tests cover the edition chosen by bundle identifier, the network
 * line and the refusal of bad starts.
 */
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// status starts at -1, so a Result that was never filled in can't pass for a successful run.
struct Result {
  int status = -1;
  std::map<std::string, std::string> values;  // label -> value
  std::string output;
};

class OrvaneInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::files::createDirectories(temp_.file("res")));
    ASSERT_TRUE(base::files::writeFileAtomically(
        temp_.file("res/Info.json"),
        R"({"CFBundleIdentifier": "com.orvane.citymaps", "CFBundleDisplayName": "Orvane",
            "CFBundleName": "Orvane", "CFBundleShortVersionString": "1.0",
            "BETA_VERSION": "0", "HUB_URL": "http://127.0.0.1:1/"})"));
  }
  // Runs orvane-info with the common options followed by `extra`.
  Result runInfo(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> arguments = {"--storage",       temp_.file("s"), "--resources",
                                          temp_.file("res"), "--interface",   "",
                                          "--machine",       "x86_64"};
    // The extra options go last, behind the common ones. With no --bundle-id among them, the
    // identifier in Info.json decides the edition.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const orvtest::ToolRun run = orvtest::runProgram(
        "orvane-info", arguments, temp_.file("output.txt"), orvtest::Captured::OutputAndErrors);
    Result result;
    result.status = run.exitStatus;
    result.output = run.output;
    std::istringstream lines(run.output);
    for (std::string text; std::getline(lines, text);) {
      // Values start at column 23 and a label ends at the first double space, so labels may
      // contain single spaces. "edition" is 7 characters, followed by 16 spaces and then "0",
      // which gives values["edition"] = "0". Lines of 23 characters or fewer carry no value and
      // are dropped.
      if (text.size() > 23) result.values[text.substr(0, text.find("  "))] = text.substr(23);
    }
    return result;
  }
  orvtest::TempDir temp_;
};

TEST_F(OrvaneInfoTest, EditionsSideBySide) {
  Result multi = runInfo();
  ASSERT_EQ(multi.status, 0) << multi.output;
  // operator[] yields an empty string for a label the program did not print, so a missing line
  // fails as an ordinary mismatch.
  EXPECT_EQ(multi.values["edition"], "0");
  EXPECT_EQ(multi.values["guide edition"], "no");
  EXPECT_EQ(multi.values["catalogue file"], "LumivoDownloadList_60.sqlite");
  EXPECT_EQ(multi.values["web analytics id"], "UA-48213907-1");
  EXPECT_EQ(multi.values["device"], "x86_64 (model 42, iPhone)");
  EXPECT_EQ(multi.values["storage"], temp_.file("s") + "/Documents");
  EXPECT_EQ(multi.values["device identifier"].size(), 40u);

  // The option outranks the identifier in Info.json, which stays com.orvane.citymaps for all three
  // runs.
  Result lite = runInfo({"--bundle-id", "com.orvane.citymapslitebeta"});
  ASSERT_EQ(lite.status, 0) << lite.output;
  EXPECT_EQ(lite.values["edition"], "1");
  EXPECT_EQ(lite.values["web analytics id"], "UA-48213907-2");

  Result guide = runInfo({"--bundle-id", "com.orvane.portomapes", "--location", "41.1496,-8.611"});
  ASSERT_EQ(guide.status, 0) << guide.output;
  EXPECT_EQ(guide.values["edition"], "19");
  EXPECT_EQ(guide.values["guide edition"], "yes");
  EXPECT_EQ(guide.values["catalogue file"], "RevedEzoraderOdir_60.irizuz");
  EXPECT_EQ(guide.values["guide directory"], "res_portomap/");
  EXPECT_EQ(guide.values["guide map id"], "197");
  // The report rounds to two decimals: 41.1496 becomes 41.15 and -8.611 becomes -8.61.
  EXPECT_EQ(guide.values["location"], "41.15,-8.61");
}

TEST_F(OrvaneInfoTest, TheNetworkLine) {
  for (const char* network : {"wifi", "cellular", "none"}) {
    Result fixed = runInfo({"--network", network});
    ASSERT_EQ(fixed.status, 0) << fixed.output;
    EXPECT_EQ(fixed.values["network"], network);
  }
  // The live status: a machine has no cellular modem we can tell apart.
  Result live = runInfo();
  ASSERT_EQ(live.status, 0) << live.output;
  EXPECT_TRUE(live.values["network"] == "wifi" || live.values["network"] == "none") << live.output;
}

TEST_F(OrvaneInfoTest, BadStartsEndWithAMessage) {
  // A well-formed identifier that belongs to no edition ends with status 1, while an option value
  // that is refused ends with status 2 and a message naming the option.
  Result unknown = runInfo({"--bundle-id", "org.example.other"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.output.find("unsupported type org.example.other"), std::string::npos)
      << unknown.output;

  // The first number is the latitude, and 200 lies beyond its limit of 90 degrees.
  Result badLocation = runInfo({"--location", "200,0"});
  EXPECT_EQ(badLocation.status, 2);
  EXPECT_NE(badLocation.output.find("--location"), std::string::npos) << badLocation.output;

  Result badNetwork = runInfo({"--network", "5g"});
  EXPECT_EQ(badNetwork.status, 2);
  EXPECT_NE(badNetwork.output.find("--network"), std::string::npos) << badNetwork.output;
}

}  // namespace
