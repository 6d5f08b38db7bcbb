// The screens of a saved place as a traveller reads them, in `orvane`'s
// window over Porto (imported and installed as `make run` does) under a
// virtual X server, without a network: on a phone the Palácio da Bolsa is
// saved from its place screen and given a note (the editor's counter keeps
// its margin), and Saved Places shows the same sort when the program starts
// again; then a tablet on the same storage shows the place in Saved Places
// and its place screen with the note. Screenshots in
// build/test-output/desktop/list-screens/.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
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

const std::string kExtract = orvtest::portoExtract();
const std::vector<std::string> kPhone{"--idiom", "phone"};
const std::vector<std::string> kTablet{"--idiom", "tablet", "--window-scale", "1"};
// The Palácio da Bolsa and the note the user gives it.
constexpr const char* kPlace = "900100360";
constexpr const char* kPlaceName = "Palácio da Bolsa";
constexpr const char* kNote = "Arab Room at noon";

using orvtest::hubValue;
using ::testing::Contains;

class ListScreensDesktopTest : public orvtest::DesktopFixture {
 protected:
  ListScreensDesktopTest() : DesktopFixture("list-screens") {}

  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  }

  std::string onScreen(orvtest::DesktopProgram& program) {
    return ::testing::PrintToString(program.control().texts());
  }

  // The Palácio da Bolsa's place screen: zoomed in with double clicks at the
  // map's middle (at the widest zoom the callout cannot be shown whole),
  // found by its name, then its callout.
  void openBolsa(orvtest::DesktopProgram& program, const std::string& prefix) {
    auto& control = program.control();
    const auto map = control.frame("map");
    ASSERT_TRUE(map) << control.error();
    for (int i = 0; i < 3; ++i) {
      program.click(map->x + map->width / 2, map->y + map->height / 2);
      program.click(map->x + map->width / 2, map->y + map->height / 2);
      ASSERT_TRUE(control.waitForIdle()) << control.error();
    }
    ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
    ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
    screenshot(program, prefix + "search");
    ASSERT_TRUE(control.tap("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    screenshot(program, prefix + "result");
    // The map takes the clicks on its callouts itself: the user clicks the
    // callout's body, its upper half (the pointer hangs below it).
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    program.click(callout->x + callout->width / 2, callout->y + callout->height / 4);
    ASSERT_TRUE(control.waitForView("place.save")) << control.error() << "\n" << onScreen(program);
    EXPECT_TRUE(control.showsText(kPlaceName)) << onScreen(program);
    screenshot(program, prefix + "place");
  }
};

TEST_F(ListScreensDesktopTest, APlaceWithANoteKeepsItsSavedPlacesSortAfterARestart) {
  auto program = startProgram("phone.log", kPhone);
  ASSERT_TRUE(program);
  auto& control = program->control();
  screenshot(*program, "phone-1-porto");

  // The Palácio da Bolsa, found and opened from its callout, then saved.
  ASSERT_NO_FATAL_FAILURE(openBolsa(*program, "phone-2-"));
  ASSERT_TRUE(control.tap("place.save")) << control.error();
  EXPECT_TRUE(control.waitForText("Saved")) << control.error();
  screenshot(*program, "phone-5-saved");
  EXPECT_EQ(hubValue(storage_, "select count(*) from Annotation where pinned=1"), 1);

  // Below the actions and the pin's colours, the note row opens the
  // editor; its counter stands at the note's bottom right, clear of the
  // edge.
  ASSERT_TRUE(control.scroll("place.save", 0, 300)) << control.error();
  ASSERT_TRUE(control.waitForView("place.note")) << control.error() << "\n" << onScreen(*program);
  screenshot(*program, "phone-6-place-rows");
  ASSERT_TRUE(control.tap("place.note")) << control.error();
  ASSERT_TRUE(control.waitForView("place.note.remaining")) << control.error() << "\n"
                                                           << onScreen(*program);
  ASSERT_TRUE(control.type("place.note", kNote)) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  const gfx::Image typed = screenshot(*program, "phone-8-note-typed");
  ASSERT_FALSE(typed.isNull());
  // The editor's bar above the keyboard: Cancel and Save read on its light
  // grey (4.5:1, as text must).
  for (const char* id : {"note.cancel", "note.save"}) {
    const auto button = control.frame(id);
    ASSERT_TRUE(button) << control.error();
    EXPECT_GE(orvtest::inkContrast(typed, *button), 4.5) << id << " is hard to read on its bar";
  }
  const auto note = control.frame("place.note");
  const auto counter = control.frame("place.note.remaining");
  ASSERT_TRUE(note && counter) << control.error();
  EXPECT_LE(counter->x + counter->width, note->x + note->width - 4) << "the counter is at the edge";
  EXPECT_GT(counter->x, note->x + note->width / 2) << "the counter is not at the right";
  EXPECT_LE(counter->y + counter->height, note->y + note->height)
      << "the counter is below the note";
  // Leaving the screen saves the note.
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.waitForView("map.bookmarks")) << control.error();
  screenshot(*program, "phone-9-map");
  EXPECT_EQ(hubValue(storage_, "select count(*) from mapObjAttribute where length(attr_note) > 0"),
            1)
      << "the note was not saved";

  // Saved Places: the place's row under the sort bar.
  ASSERT_TRUE(control.tap("map.bookmarks")) << control.error();
  ASSERT_TRUE(control.waitForView("places.row.0.0")) << control.error() << "\n"
                                                     << onScreen(*program);
  const auto bar = control.frame("places.sortBar");
  ASSERT_TRUE(bar) << control.error();
  const gfx::Image saved = screenshot(*program, "phone-10-saved-places");
  ASSERT_FALSE(saved.isNull());
  stopProgram(*program);

  // The next start: Saved Places opens on the same sort (the sort bar looks
  // the same).
  auto again = startProgram("phone-again.log", kPhone);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->control().tapWhenShown("map.bookmarks")) << again->control().error();
  ASSERT_TRUE(again->control().waitForView("places.row.0.0")) << again->control().error();
  const auto barAgain = again->control().frame("places.sortBar");
  ASSERT_TRUE(barAgain) << again->control().error();
  EXPECT_EQ(barAgain->y, bar->y);
  const gfx::Image savedAgain = screenshot(*again, "phone-11-saved-after-restart");
  ASSERT_FALSE(savedAgain.isNull());
  EXPECT_LT(orvtest::changedPixels(saved, savedAgain, bar->x, bar->y, bar->width, bar->height), 50)
      << "the sort bar shows another sort after the restart";
  stopProgram(*again);

  // The tablet on the same storage: Saved Places in its popover, then the
  // place screen of its row, with the note.
  auto tablet = startProgram("tablet.log", kTablet);
  ASSERT_TRUE(tablet);
  auto& tabletControl = tablet->control();
  screenshot(*tablet, "tablet-1-porto");
  ASSERT_TRUE(tabletControl.tap("map.bookmarks")) << tabletControl.error();
  ASSERT_TRUE(tabletControl.waitForView("places.row.0.0")) << tabletControl.error();
  screenshot(*tablet, "tablet-2-saved-places");
  ASSERT_TRUE(tabletControl.tap("places.row.0.0")) << tabletControl.error();
  ASSERT_TRUE(tabletControl.waitForView("place.save")) << tabletControl.error() << "\n"
                                                       << onScreen(*tablet);
  EXPECT_TRUE(tabletControl.showsText(kPlaceName)) << onScreen(*tablet);
  ASSERT_TRUE(tabletControl.scroll("place.save", 0, 300)) << tabletControl.error();
  ASSERT_TRUE(tabletControl.waitForView("place.note")) << tabletControl.error();
  EXPECT_THAT(tabletControl.texts("place.note"), Contains(kNote));
  screenshot(*tablet, "tablet-3-place");
  stopProgram(*tablet);
}

// A place kept in a list of the user's own: its place screen names the list,
// the bookmark button opens the lists overview, and Saved Places and Notes
// hold the place with its note, on a phone and on a tablet. The list, the pin
// and the note are made with `orvane-hub` as another device's sync would
// leave them.
TEST_F(ListScreensDesktopTest, APlaceInAListOfTheUsersOwnShowsInItsScreensAndLists) {
  const std::vector<std::vector<std::string>> changes{{"list", "add", "Porto trip"},
                                                      {"list", "put", "1", kPlace},
                                                      {"pin", kPlace},
                                                      {"note", kPlace, kNote}};
  for (const auto& change : changes) {
    std::vector<std::string> arguments = orvtest::orvaneArguments(storage_);
    arguments.insert(arguments.end(), {"--map", "9001"});
    arguments.insert(arguments.end(), change.begin(), change.end());
    const orvtest::ToolRun run = orvtest::runProgram("orvane-hub", arguments, dir_.file("hub.log"),
                                                     orvtest::Captured::OutputAndErrors);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
  }

  auto program = startProgram("lists-phone.log", kPhone);
  ASSERT_TRUE(program);
  auto& control = program->control();
  screenshot(*program, "lists-phone-1-porto");
  ASSERT_NO_FATAL_FAILURE(openBolsa(*program, "lists-phone-2-"));
  // Below the actions, the row that names the list.
  ASSERT_TRUE(control.scroll("place.save", 0, 300)) << control.error();
  ASSERT_TRUE(control.waitForView("place.lists")) << control.error();
  EXPECT_THAT(control.texts("place.lists"), Contains("Porto trip"));
  screenshot(*program, "lists-phone-5-place-list-row");
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.waitForView("map.bookmarks")) << control.error();
  // The bookmark button: the overview with the list, Saved Places and Notes.
  ASSERT_TRUE(control.tap("map.bookmarks")) << control.error();
  ASSERT_TRUE(control.waitForView("lists.list.1")) << control.error() << "\n" << onScreen(*program);
  // The own list after the program's own two.
  EXPECT_THAT(control.texts("lists.list.1"), Contains("Porto trip"));
  EXPECT_THAT(control.texts("lists.list.1"), Contains("1 item"));
  EXPECT_THAT(control.texts("lists.savedPlaces"), Contains("1 item"));
  EXPECT_THAT(control.texts("lists.notes"), Contains("1 item"));
  screenshot(*program, "lists-phone-7-lists");
  ASSERT_TRUE(control.tap("lists.savedPlaces")) << control.error();
  ASSERT_TRUE(control.waitForView("places.row.0.0")) << control.error() << "\n"
                                                     << onScreen(*program);
  EXPECT_TRUE(control.showsText("Saved Places")) << onScreen(*program);
  screenshot(*program, "lists-phone-8-saved-places");
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.waitForView("lists.notes")) << control.error();
  screenshot(*program, "lists-phone-9-lists-again");
  ASSERT_TRUE(control.tap("lists.notes")) << control.error();
  ASSERT_TRUE(control.waitForView("places.row.0.0")) << control.error() << "\n"
                                                     << onScreen(*program);
  EXPECT_TRUE(control.showsText("Notes")) << onScreen(*program);
  EXPECT_FALSE(control.showsText("Saved Places")) << "Notes shows the title of Saved Places";
  screenshot(*program, "lists-phone-10-notes");
  stopProgram(*program);

  auto tablet = startProgram("lists-tablet.log", kTablet);
  ASSERT_TRUE(tablet);
  auto& tabletControl = tablet->control();
  screenshot(*tablet, "lists-tablet-1-porto");
  ASSERT_NO_FATAL_FAILURE(openBolsa(*tablet, "lists-tablet-2-"));
  ASSERT_TRUE(tabletControl.scroll("place.save", 0, 300)) << tabletControl.error();
  ASSERT_TRUE(tabletControl.waitForView("place.lists")) << tabletControl.error();
  EXPECT_THAT(tabletControl.texts("place.lists"), Contains("Porto trip"));
  screenshot(*tablet, "lists-tablet-5-place-list-row");
  // Escape closes the popover.
  tablet->pressKey("Escape");
  EXPECT_TRUE(orvtest::pollUntil(60, [&] {
    return tabletControl.waitForIdle() && !tabletControl.frame("place.lists");
  })) << "the place's popover stayed";
  screenshot(*tablet, "lists-tablet-6-map");
  ASSERT_TRUE(tabletControl.tap("map.bookmarks")) << tabletControl.error();
  ASSERT_TRUE(tabletControl.waitForView("lists.notes")) << tabletControl.error();
  EXPECT_THAT(tabletControl.texts("lists.list.1"), Contains("Porto trip"));
  screenshot(*tablet, "lists-tablet-7-lists");
  ASSERT_TRUE(tabletControl.tap("lists.notes")) << tabletControl.error();
  ASSERT_TRUE(tabletControl.waitForView("places.row.0.0")) << tabletControl.error();
  screenshot(*tablet, "lists-tablet-8-notes");
  stopProgram(*tablet);
}

}  // namespace
