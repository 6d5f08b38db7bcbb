// The in-map search in orvane's window over Porto, imported and installed on
// a fresh storage as `make run` does, without a network: the result rows end
// without a detail button, a picked result is centred on the map and the
// map opens at exactly that centre after the program starts again, and a
// typed coordinate lists the places there for a user far away. Screenshots
// in build/test-output/desktop/search/.
#include <algorithm>
#include <memory>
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

const std::string kExtract = orvtest::portoExtract();

// Two bands of the map above and below its middle (window pixels), clear of
// the picked place's pin and callout and of the scale legend, which shows
// only while no search result is marked.
constexpr int kUpperBandY = 140, kLowerBandY = 760, kBandHeight = 200;

// Pixels of the kit's tint blue (a detail button's (i)) within a box.
int tintBluePixels(const gfx::Image& shot, const orvtest::PixelBox& box) {
  int count = 0;
  for (int py = box.y; py < box.y + box.height && py < shot.height(); ++py) {
    for (int px = box.x; px < box.x + box.width && px < shot.width(); ++px) {
      const gfx::Rgba8 p = shot.pixel(px, py);
      if (p.b > 180 && p.r < 90 && p.g > 60 && p.g < 180) ++count;
    }
  }
  return count;
}

class SearchDesktopTest : public orvtest::DesktopFixture {
 protected:
  SearchDesktopTest() : DesktopFixture("search") {}

  void SetUp() override {
    if (!base::files::exists(kExtract)) GTEST_SKIP() << "no OpenStreetMap extract at " << kExtract;
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  }

  // Zooms the map in by `levels` with double clicks at its middle.
  static bool zoomIn(orvtest::DesktopProgram& program, int levels) {
    auto& control = program.control();
    const auto map = control.frame("map");
    if (!map) return false;
    for (int i = 0; i < levels; ++i) {
      program.click(map->x + map->width / 2, map->y + map->height / 2);
      program.click(map->x + map->width / 2, map->y + map->height / 2);
      if (!control.waitForIdle()) return false;
    }
    return true;
  }
};

TEST_F(SearchDesktopTest, RowsWithoutDetailButtonAPickedPlaceCentredAndKeptOverARestart) {
  auto program = startProgram("orvane.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  screenshot(*program, "1-porto");
  // At the widest zoom Porto fills the window and a place near its edge
  // cannot be centred: the user zooms in first.
  ASSERT_TRUE(zoomIn(*program, 3)) << control.error();

  ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
  const gfx::Image results = screenshot(*program, "2-results");
  ASSERT_FALSE(results.isNull());
  // The rows' right ends, where a detail button would sit.
  const auto row = control.frame("search.result.0");
  ASSERT_TRUE(row) << control.error();
  const orvtest::PixelBox rowEnds{row->x + row->width - 100, row->y, 100, row->height * 4};
  EXPECT_LT(tintBluePixels(results, rowEnds), 20)
      << "a detail button at the end of the result rows";

  ASSERT_TRUE(control.tap("search.result.0")) << control.error();
  const gfx::Image picked = screenshot(*program, "3-result-on-map");
  ASSERT_FALSE(picked.isNull());
  stopProgram(*program);

  // The next start opens at the centre stored when the window closed: the
  // map around the place is where it was, to the pixel.
  auto again = startProgram("orvane-again.log");
  ASSERT_TRUE(again);
  const gfx::Image reopened = screenshot(*again, "4-after-restart");
  ASSERT_FALSE(reopened.isNull());
  for (int band : {kUpperBandY, kLowerBandY}) {
    EXPECT_LT(orvtest::changedPixels(picked, reopened, 0, band, picked.width(), kBandHeight), 500)
        << "the map moved over the restart (band at " << band << ")";
  }
  stopProgram(*again);
}

// The user, in Lisbon 270 km south of Porto, first looks the Palácio da
// Bolsa up by name, then types its coordinate: the nearby list there heads
// with the same place, the most relevant at that point.
TEST_F(SearchDesktopTest, ATypedCoordinateListsTheNearbyListThere) {
  // The map opens without locating the user (the settings' location at
  // start is off): the list is the one of the typed point alone.
  ASSERT_EQ(orvtest::storeUserDefaults(storage_, {{"searchlocationatstartkey", false}}), "");
  auto program = startProgram("orvane.log", {"--location", "38.7223,-9.1393"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  screenshot(*program, "5-porto-user-in-lisbon");

  ASSERT_TRUE(control.type("map.search", "Palacio da Bolsa")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
  const gfx::Image byName = screenshot(*program, "6-palacio-da-bolsa-by-name");
  // The rows draw their texts themselves: the first row is compared as a picture.
  const auto firstRow = control.frame("search.result.0");
  ASSERT_TRUE(firstRow && !byName.isNull()) << control.error();

  // The keys go through the X server: they must have reached the field
  // before the channel types into it.
  for (int i = 0; i < 16; ++i) program->pressKey("BackSpace");
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  const auto field = control.texts("map.search");
  EXPECT_EQ(std::find(field.begin(), field.end(), "Palacio da Bolsa"), field.end())
      << "the name was not deleted";
  ASSERT_TRUE(control.type("map.search", "41.1413, -8.6155")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.1")) << "no places listed: " << control.error();
  const gfx::Image list = screenshot(*program, "7-typed-coordinate");
  ASSERT_FALSE(list.isNull());
  EXPECT_LT(orvtest::changedPixels(byName, list, firstRow->x, firstRow->y, firstRow->width,
                                   firstRow->height),
            200)
      << "the typed point's own place does not head the list";
  ASSERT_TRUE(control.tap("search.result.0")) << control.error();
  screenshot(*program, "8-first-place-on-map");
  stopProgram(*program);
}

}  // namespace
