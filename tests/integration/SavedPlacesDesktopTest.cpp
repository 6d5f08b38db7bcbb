// A place saved in the window is in its map's lists: Porto imported and
// installed on a fresh storage (as `make run` does), then `orvane` in its
// window under a virtual X server, without a network. The user searches for
// the Palácio da Bolsa, picks the result, opens its place screen and taps
// Save; the map's Saved Places (the button a new user has beside the search
// field) then shows its row instead of "There are no saved places in", at
// once and after the program is started again, when the map has drawn its
// pin first. Screenshots in build/test-output/desktop/saved-places/.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"

namespace {

const std::string kExtract = orvtest::portoExtract();

// The first place's row of a list screen.
constexpr const char* kFirstRow = "places.row.0.0";
// What Saved Places say while a map has none.
constexpr const char* kNoneSaved = "There are no saved places in";

using orvtest::hubValue;

class SavedPlacesDesktopTest : public orvtest::DesktopFixture {
 protected:
  SavedPlacesDesktopTest() : DesktopFixture("saved-places") {}

  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    DesktopFixture::SetUp();
  }

  // What `make run` does on a fresh storage: Porto imported into its maps
  // directory and installed as the active map.
  void installPorto() { ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), ""); }

  // The map's saved-places button: the Saved Places screen, kept as `name`.
  gfx::Image openSavedPlaces(orvtest::DesktopProgram& program, const std::string& name) {
    auto& control = program.control();
    EXPECT_TRUE(control.tap("map.bookmarks")) << control.error();
    EXPECT_TRUE(control.waitForView("savedPlaces.list")) << control.error();
    return screenshot(program, name);
  }

  // Zooms the map in by `levels` with double clicks above its middle.
  static bool zoomIn(orvtest::DesktopProgram& program, int levels) {
    auto& control = program.control();
    const auto map = control.frame("map");
    if (!map) return false;
    const int x = map->x + map->width / 2, y = map->y + map->height * 3 / 7;
    for (int i = 0; i < levels; ++i) {
      program.click(x, y);
      program.click(x, y);
      if (!control.waitForIdle()) return false;
    }
    return true;
  }
};

TEST_F(SavedPlacesDesktopTest,
       APlaceSavedFromASearchResultIsInPortosSavedPlacesAtOnceAndAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(installPorto());
  auto program = startProgram("orvane.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  screenshot(*program, "1-porto");

  // Before anything is saved, Saved Places says that there is none in Porto.
  const gfx::Image empty = openSavedPlaces(*program, "2-saved-places-empty");
  ASSERT_FALSE(empty.isNull());
  EXPECT_TRUE(control.showsText(kNoneSaved));
  ASSERT_TRUE(control.tap("places.done")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("savedPlaces.list")) << "Saved Places stayed";
  screenshot(*program, "3-map");

  // Porto's whole map fills the window at the widest zoom, where a result
  // near its edge cannot be centred: the user zooms in first.
  ASSERT_TRUE(zoomIn(*program, 3)) << control.error();
  // Search, pick the result, open its place screen from the callout, Save.
  ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
  screenshot(*program, "4-search");
  ASSERT_TRUE(control.tap("search.result.0")) << control.error();
  ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
  screenshot(*program, "5-result-on-map");
  // The map takes the clicks on its callouts itself: the user clicks the
  // callout's body, its upper half (the pointer hangs below it).
  const auto callout = control.frame("map.callout");
  ASSERT_TRUE(callout) << control.error();
  program->click(callout->x + callout->width / 2, callout->y + callout->height / 4);
  ASSERT_TRUE(control.waitForView("place.save")) << control.error();
  screenshot(*program, "6-place-screen");
  ASSERT_TRUE(control.tap("place.save")) << control.error();
  EXPECT_TRUE(control.waitForText("Saved")) << control.error();
  screenshot(*program, "7-place-saved");
  EXPECT_EQ(hubValue(storage_, "select count(*) from Annotation where pinned=1"), 1)
      << "Save did not pin the place";
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.waitForView("map")) << control.error();
  screenshot(*program, "8-map-with-the-pin");

  // At once: Saved Places shows the place's row instead of the empty text.
  const gfx::Image saved = openSavedPlaces(*program, "9-saved-places");
  ASSERT_FALSE(saved.isNull());
  EXPECT_FALSE(control.showsText(kNoneSaved)) << "Saved Places still say there is none";
  ASSERT_TRUE(control.waitForView(kFirstRow)) << "Saved Places shows no row for the place just "
                                                 "saved: "
                                              << control.error();
  const auto row = control.frame(kFirstRow);
  ASSERT_TRUE(row) << control.error();
  stopProgram(*program);

  // The next start, which draws the pin on the map first: the same row.
  auto again = startProgram("orvane-again.log");
  ASSERT_TRUE(again);
  screenshot(*again, "10-porto-again");
  const gfx::Image savedAgain = openSavedPlaces(*again, "11-saved-places-after-restart");
  ASSERT_FALSE(savedAgain.isNull());
  EXPECT_FALSE(again->control().showsText(kNoneSaved)) << "no row after the restart";
  ASSERT_TRUE(again->control().waitForView(kFirstRow)) << again->control().error();
  const auto rowAgain = again->control().frame(kFirstRow);
  ASSERT_TRUE(rowAgain) << again->control().error();
  EXPECT_EQ(rowAgain->y, row->y) << "the place's row moved after the restart";
  EXPECT_LT(orvtest::changedPixels(saved, savedAgain, row->x, row->y, row->width, row->height), 100)
      << "the place's row looks otherwise after the restart";
  stopProgram(*again);
}

}  // namespace
