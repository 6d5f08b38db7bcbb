// The screens of a saved place as a traveller reads them, in `orvane`'s
// window over Porto (imported and installed as `make run` does) under a
// virtual X server, without a network: on a phone the Palácio da Bolsa is
// saved from its place screen and given a note (the editor's counter keeps
// its margin), and Saved Places shows the same sort when the program starts
// again; then a tablet on the same storage shows the place in Saved Places
// and its place screen with the note. Screenshots in
// build/test-output/desktop/list-screens/.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kExtract = orvtest::portoExtract();

using orvtest::hubValue;

class ListScreensDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!base::files::exists(kExtract)) return;
    dir_ = new orvtest::TempDir();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
  }

  // A fresh storage with Porto installed as the active map.
  void installPorto(const std::string& name) {
    storage_ = dir_->file(name);
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_->path()), "");
  }

  std::unique_ptr<orvtest::DesktopProgram> startProgram(const std::string& logName,
                                                        const std::vector<std::string>& more) {
    std::string problem;
    auto program = orvtest::startOrvane(*server_, storage_, more, dir_->file(logName), &problem);
    EXPECT_TRUE(program) << problem;
    return program;
  }

  // The picture once it has settled, kept as `name`.
  static gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "list-screens/" + name);
    return shot;
  }
  static gfx::Image clickAndCapture(orvtest::DesktopProgram& program, int x, int y,
                                    const std::string& name) {
    // A settled picture taken right after the click may still show the
    // window before it answered, on a busy machine.
    orvtest::clickAndWaitForChange(program, x, y, 20);
    return steady(program, name);
  }

  static orvtest::TempDir* dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

orvtest::TempDir* ListScreensDesktopTest::dir_ = nullptr;

// The sort bar of Saved Places on a phone, in window pixels.
constexpr int kSortBarX = 40, kSortBarY = 256, kSortBarW = 600, kSortBarH = 132;

TEST_F(ListScreensDesktopTest, APlaceWithANoteKeepsItsSavedPlacesSortAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(installPorto("storage"));
  auto program = startProgram("phone.log", {"--idiom", "phone"});
  ASSERT_TRUE(program && program->window());
  ASSERT_FALSE(steady(*program, "phone-1-porto").isNull());

  // The Palácio da Bolsa, found and opened from its callout, then saved.
  ASSERT_TRUE(program->zoomInWithDoubleClicks(320, 560, 3));
  program->click(320, 84);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Bolsa");
  steady(*program, "phone-2-search");
  clickAndCapture(*program, 250, 190, "phone-3-result");
  clickAndCapture(*program, 400, 500, "phone-4-place");  // the callout above the centred place
  clickAndCapture(*program, 160, 990, "phone-5-saved");
  EXPECT_EQ(hubValue(storage_, "select count(*) from Annotation where pinned=1"), 1);

  // Two wheel steps bring up the note row; the editor opens on a click and
  // its counter stands at the note's bottom right, clear of the edge.
  program->wheel(320, 700, -2);
  steady(*program, "phone-6-place-rows");
  clickAndCapture(*program, 350, 995, "phone-7-note-editor-open");
  program->typeText("Arab Room at noon");
  steady(*program, "phone-8-note-typed");
  // Leaving the screen saves the note.
  clickAndCapture(*program, 70, 84, "phone-9-map");
  EXPECT_EQ(hubValue(storage_, "select count(*) from mapObjAttribute where length(attr_note) > 0"),
            1)
      << "the note was not saved";

  const gfx::Image saved = clickAndCapture(*program, 598, 84, "phone-10-saved-places");
  ASSERT_FALSE(saved.isNull());
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();

  // The next start: Saved Places opens on the same sort.
  auto again = startProgram("phone-again.log", {"--idiom", "phone"});
  ASSERT_TRUE(again && again->window());
  ASSERT_FALSE(again->captureWhenSteady(60, 0.5, 5).isNull());
  const gfx::Image savedAgain = clickAndCapture(*again, 598, 84, "phone-11-saved-after-restart");
  ASSERT_FALSE(savedAgain.isNull());
  EXPECT_LT(orvtest::changedPixels(saved, savedAgain, kSortBarX, kSortBarY, kSortBarW, kSortBarH),
            50)
      << "the sort bar shows another sort after the restart";
  again->close();
  EXPECT_EQ(again->waitForExit(60), 0) << again->log();

  // The tablet on the same storage: Saved Places in its popover, then the
  // place screen of its row.
  auto tablet = startProgram("tablet.log", {"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(tablet && tablet->window());
  tablet->captureWhenSteady(60, 0.5, 8);
  steady(*tablet, "tablet-1-porto");
  clickAndCapture(*tablet, 390, 42, "tablet-2-saved-places");
  clickAndCapture(*tablet, 400, 210, "tablet-3-place");
  tablet->close();
  EXPECT_EQ(tablet->waitForExit(60), 0) << tablet->log();
}

// A place kept in a list of the user's own: its place screen names the list,
// the bookmark button opens the lists overview, and Saved Places and Notes
// hold the place with its note, on a phone and on a tablet. The list, the pin
// and the note are made with `orvane-hub` as another device's sync would
// leave them.
TEST_F(ListScreensDesktopTest, APlaceInAListOfTheUsersOwnShowsInItsScreensAndLists) {
  ASSERT_NO_FATAL_FAILURE(installPorto("lists"));
  const std::string place = "900100360";  // the Palácio da Bolsa
  const std::vector<std::vector<std::string>> changes{{"list", "add", "Porto trip"},
                                                      {"list", "put", "1", place},
                                                      {"pin", place},
                                                      {"note", place, "Arab Room at noon"}};
  for (const auto& change : changes) {
    std::vector<std::string> arguments = orvtest::orvaneArguments(storage_);
    arguments.insert(arguments.end(), {"--map", "9001"});
    arguments.insert(arguments.end(), change.begin(), change.end());
    const orvtest::ToolRun run = orvtest::runProgram("orvane-hub", arguments, dir_->file("hub.log"),
                                                     orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
  }

  auto program = startProgram("lists-phone.log", {"--idiom", "phone"});
  ASSERT_TRUE(program && program->window());
  const gfx::Image map = steady(*program, "lists-phone-1-porto");
  ASSERT_FALSE(map.isNull());
  ASSERT_TRUE(program->zoomInWithDoubleClicks(320, 560, 3));
  program->click(320, 84);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Bolsa");
  steady(*program, "lists-phone-2-search");
  clickAndCapture(*program, 250, 190, "lists-phone-3-result");
  const gfx::Image placeScreen = clickAndCapture(*program, 400, 500, "lists-phone-4-place");
  program->wheel(320, 700, -3);
  const gfx::Image listRow = steady(*program, "lists-phone-5-place-list-row");
  EXPECT_GT(orvtest::changedPixels(placeScreen, listRow, 0, 130, 640, 1000), 10000)
      << "the place screen did not scroll to its rows";
  clickAndCapture(*program, 70, 84, "lists-phone-6-map");
  const gfx::Image overview = clickAndCapture(*program, 598, 84, "lists-phone-7-lists");
  const gfx::Image saved = clickAndCapture(*program, 300, 250, "lists-phone-8-saved-places");
  clickAndCapture(*program, 70, 84, "lists-phone-9-lists-again");
  const gfx::Image notes = clickAndCapture(*program, 300, 355, "lists-phone-10-notes");
  EXPECT_GT(orvtest::changedPixels(overview, saved, 0, 130, 640, 1000), 10000);
  EXPECT_GT(orvtest::changedPixels(overview, notes, 0, 130, 640, 1000), 10000);
  EXPECT_GT(orvtest::changedPixels(saved, notes, 0, 0, 640, 130), 500)
      << "Notes shows the title of Saved Places";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();

  auto tablet = startProgram("lists-tablet.log", {"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(tablet && tablet->window());
  tablet->captureWhenSteady(60, 0.5, 8);
  steady(*tablet, "lists-tablet-1-porto");
  ASSERT_TRUE(tablet->zoomInWithDoubleClicks(384, 560, 3));
  tablet->click(224, 42);
  tablet->captureWhenSteady(20, 0.3);
  tablet->typeText("Bolsa");
  steady(*tablet, "lists-tablet-2-search");
  clickAndCapture(*tablet, 240, 104, "lists-tablet-3-result");
  clickAndCapture(*tablet, 376, 452, "lists-tablet-4-place");
  tablet->wheel(384, 720, -3);
  steady(*tablet, "lists-tablet-5-place-list-row");
  tablet->pressKey("Escape");
  steady(*tablet, "lists-tablet-6-map");
  clickAndCapture(*tablet, 390, 42, "lists-tablet-7-lists");
  clickAndCapture(*tablet, 320, 220, "lists-tablet-8-notes");
  tablet->close();
  EXPECT_EQ(tablet->waitForExit(60), 0) << tablet->log();
}

}  // namespace
