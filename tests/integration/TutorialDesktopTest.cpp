// The first-run tutorial as a user meets it on a phone, in orvane's window
// under a virtual X server, on a fresh storage with Porto installed: the
// first start shows the tutorial; taps on the next button page it; "skip
// introduction" leaves it for the root interface, the map screen over
// Porto; the program closes cleanly, and a second start goes straight to
// the map. Screenshots in build/test-output/desktop/tutorial/.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/ProgramRun.h"

namespace {

class TutorialDesktopTest : public orvtest::DesktopFixture {
 protected:
  TutorialDesktopTest() : DesktopFixture("tutorial") {}
};

TEST_F(TutorialDesktopTest, TheFirstStartShowsTheTutorialUntilItIsSkipped) {
  const std::string extract = orvtest::portoExtract();
  if (!base::files::exists(extract)) {
    GTEST_SKIP() << "no OpenStreetMap extract at " << extract;
  }
  // This test is about the first start: nothing stores that it ran.
  orvtest::setTutorialRunBeforeOrvaneStarts(false);
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  // No sync and no usage question in the middle of the taps.
  ASSERT_EQ(
      orvtest::storeUserDefaults(storage_, {{"hubSyncEnabled", false}, {"usagetrmsgnew", true}}),
      "");

  auto program = startProgram("orvane-1.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_TRUE(control.waitForView("tutorial.next")) << "no tutorial on the first start";
  EXPECT_NE(program->log().find("showing the tutorial ORVGeneralTutorial_iPhone"),
            std::string::npos)
      << program->log();
  EXPECT_TRUE(control.showsText("skip introduction"));
  screenshot(*program, "phone-1-welcome");
  const std::vector<std::string> first = control.texts();

  // The next button pages on: the page's texts change.
  ASSERT_TRUE(control.tap("tutorial.next")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  screenshot(*program, "phone-2-download");
  const std::vector<std::string> second = control.texts();
  EXPECT_NE(first, second) << "the next button did not page";
  ASSERT_TRUE(control.tap("tutorial.next")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  screenshot(*program, "phone-3-find");
  EXPECT_NE(control.texts(), second) << "the next button did not page";

  // "skip introduction" leaves the tutorial for the map screen over Porto.
  ASSERT_TRUE(control.tap("tutorial.skip")) << control.error();
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  EXPECT_FALSE(control.frame("tutorial.next")) << "the tutorial stayed";
  EXPECT_NE(program->log().find("the tutorial closed"), std::string::npos) << program->log();
  screenshot(*program, "phone-4-porto");
  stopProgram(*program);

  // A second start goes straight to the map.
  auto again = startProgram("orvane-2.log");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->control().frame("map")) << again->control().error();
  EXPECT_FALSE(again->control().frame("tutorial.next")) << "the tutorial showed again";
  screenshot(*again, "phone-5-second-start");
  EXPECT_EQ(again->log().find("showing the tutorial"), std::string::npos) << again->log();
  stopProgram(*again);
}

}  // namespace
