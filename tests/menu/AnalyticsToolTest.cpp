// orvane-analytics: an event tracked in two runs carries the counts 1 and 2
// with its location keys, and a flush says what it did.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// The text after "<key>: " on the line that starts so, or "".
std::string field(const std::string& output, const std::string& key) {
  const std::string prefix = key + ": ";
  // With the newline in the search the key must start its line, and the backward search picks the
  // last such line when a key is printed more than once.
  std::size_t at = output.rfind("\n" + prefix);
  if (at == std::string::npos) {
    // The first line has no newline before it, so the prefix is tested at position 0 alone.
    if (output.rfind(prefix, 0) != 0) return "";
    at = 0;
  } else {
    at += 1;
  }
  const std::size_t start = at + prefix.size();
  // Without a closing newline the length is huge, and substr cuts it at the end of the text.
  return output.substr(start, output.find('\n', start) - start);
}

class AnalyticsToolTest : public ::testing::Test {
 protected:
  // Each call gets the fixture's one storage directory in front, which is what lets a second run
  // go on from the first one's counts.
  orvtest::ToolRun run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--storage", temp_.file("storage")});
    return orvtest::runProgram("orvane-analytics", arguments, temp_.file("output.txt"),
                               orvtest::Captured::OutputAndErrors);
  }
  orvtest::TempDir temp_;
};

TEST_F(AnalyticsToolTest, EventCountsAcrossRunsWithLocationKeys) {
  for (int expected = 1; expected <= 2; ++expected) {
    const auto result =
        run({"--location", "48.2082,16.3738", "event", "tap: pin button", "--at", "48.2082,19.0"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const auto properties = nlohmann::json::parse(field(result.output, "properties"));
    EXPECT_EQ(properties["Orvane event count new"], expected) << result.output;
    EXPECT_EQ(properties["Orvane location available"], true);
    // Both points lie on latitude 48.2082 and 2.6262 degrees of longitude apart, at roughly 74 km
    // a degree: about 195 km, just under the 200 km limit.
    EXPECT_NEAR(properties["Orvane distance"].get<double>(), 195'000, 1'000);
    EXPECT_EQ(properties["Orvane distance 200km"], false);
    EXPECT_EQ(field(result.output, "count"), std::to_string(expected));
    EXPECT_EQ(field(result.output, "queued events"), std::to_string(expected))
        << "the queue was archived and read again";
  }
}

TEST_F(AnalyticsToolTest, FlushSaysWhatItDid) {
  const auto without = run({"--consent", "no", "flush"});
  ASSERT_EQ(without.exitStatus, 0) << without.output;
  EXPECT_EQ(field(without.output, "flush"),
            "nothing sent or archived: no consent to usage tracking");
  const auto with = run({"--consent", "yes", "flush"});
  ASSERT_EQ(with.exitStatus, 0) << with.output;
  // Only the start of the text is compared; what follows it is free.
  EXPECT_EQ(field(with.output, "flush").rfind("archived the events", 0), 0u) << with.output;

  // Wrong usage ends with status 2: a surplus argument, an unknown consent value, a place without
  // coordinates.
  EXPECT_EQ(run({"flush", "extra"}).exitStatus, 2);
  EXPECT_EQ(run({"--consent", "maybe", "flush"}).exitStatus, 2);
  EXPECT_EQ(run({"event", "x", "--at", "north"}).exitStatus, 2);
}

}  // namespace
