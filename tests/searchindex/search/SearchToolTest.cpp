// qxsearch, run as the program it is: a position that is no number is refused
// before any index is read.
#include <string>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

TEST(SearchTool, RefusesAPositionThatIsNoFiniteNumberWithTheUsage) {
  orvtest::TempDir dir;
  for (const char* around :
       {"nan,16.37,100", "48.2,inf,100", "-nan,16.37,100", "48.2x,16.37,100", "48.2,16.37,-1"}) {
    const orvtest::ToolRun run =
        orvtest::runProgram("qxsearch", {dir.file("missing.idx"), "Dom", "--around", around},
                            dir.file("log"), orvtest::Captured::OutputAndErrors);
    EXPECT_EQ(run.exitStatus, 2) << around << "\n" << run.output;
    EXPECT_NE(run.output.find("usage: qxsearch"), std::string::npos) << around;
  }
}

}  // namespace
