// The tablet's map screen in orvane's window under a virtual X server over
// Porto (imported with citygen and installed), as a traveller meets it: the
// Palácio da Bolsa found with the search field and its callout tapped opens
// the place popover below the toolbar and the search field, inside the
// window; its note row opens the note editor, whose bar above the keyboard
// shows Cancel and Save in an ink that reads against the bar, as do the
// Previous, Next and Done of the sign-up form's, the log-in form's and the
// profile editor's bars. The test finds the views by identifier through the
// program's control channel. Monaco, a town smaller than the window at its
// widest, and Porto fill the map up to each edge of the window, at the start
// and after zooming out and dragging past each edge: no grey strip of a tile
// beyond the map shows, nor a last row or column blended with it.
// Screenshots in build/test-output/desktop/tablet/.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/ProgramRun.h"

namespace {

const std::string kTabletSource = ORV_SOURCE_DIR;
const std::string kTabletExtract = orvtest::portoExtract();
const std::string kTabletMonaco = kTabletSource + "/../shared/data/osm/monaco.osm.pbf";

// The grey a tile shows where no map covers it.
bool tileGrey(const gfx::Rgba8& p) {
  return p.r == p.g && p.g == p.b && p.r >= 80 && p.r <= 90;
}

// How many of the outermost `depth` columns or rows of the map, on the side
// `side` ("left", "right", "top" from `top` down, "bottom"), are mostly the
// grey of a tile beyond the map: a strip, not a grey line or label of the
// map that reaches the edge.
int greyLinesAtEdge(const gfx::Image& shot, const orvtest::PixelBox& map, int top,
                    const std::string& side, int depth = 6) {
  const int x0 = std::max(0, map.x), x1 = std::min(shot.width(), map.x + map.width);
  const int y0 = std::max({0, map.y, top}), y1 = std::min(shot.height(), map.y + map.height);
  const bool columns = side == "left" || side == "right";
  int lines = 0;
  for (int k = 0; k < depth; ++k) {
    int grey = 0, all = 0;
    if (columns) {
      const int x = side == "left" ? x0 + k : x1 - 1 - k;
      for (int y = y0; y < y1; ++y, ++all) grey += tileGrey(shot.pixel(x, y)) ? 1 : 0;
    } else {
      const int y = side == "top" ? y0 + k : y1 - 1 - k;
      for (int x = x0; x < x1; ++x, ++all) grey += tileGrey(shot.pixel(x, y)) ? 1 : 0;
    }
    if (all > 0 && grey * 2 > all) ++lines;
  }
  return lines;
}

// Whether the outermost row or column of the map on the side `side`
// ("left", "right", "bottom") is a blend of the map and what lies beyond it:
// it differs from the line inside it along most of its length, where the map
// itself mostly goes on unchanged from one line to the next.
bool blendedEdgeLine(const gfx::Image& shot, const orvtest::PixelBox& map, int top,
                     const std::string& side) {
  const int x0 = std::max(0, map.x), x1 = std::min(shot.width(), map.x + map.width);
  const int y0 = std::max({0, map.y, top}), y1 = std::min(shot.height(), map.y + map.height);
  const auto apart = [](const gfx::Rgba8& a, const gfx::Rgba8& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12;
  };
  int differ = 0, all = 0;
  if (side == "bottom") {
    for (int x = x0; x < x1; ++x, ++all) {
      differ += apart(shot.pixel(x, y1 - 1), shot.pixel(x, y1 - 2)) ? 1 : 0;
    }
  } else {
    const int outer = side == "left" ? x0 : x1 - 1, inner = side == "left" ? x0 + 1 : x1 - 2;
    for (int y = y0; y < y1; ++y, ++all) {
      differ += apart(shot.pixel(outer, y), shot.pixel(inner, y)) ? 1 : 0;
    }
  }
  return all > 0 && differ * 2 > all;
}

class TabletDesktopTest : public orvtest::DesktopFixture {
 protected:
  TabletDesktopTest() : DesktopFixture("tablet") {}

  void SetUp() override {
    for (const std::string& extract : {kTabletExtract, kTabletMonaco}) {
      if (!base::files::exists(extract)) GTEST_SKIP() << "no OpenStreetMap extract at " << extract;
    }
    DesktopFixture::SetUp();
  }

  // Monaco imported by citygen into the storage and installed as the active
  // map. What went wrong, or empty.
  std::string installMonaco() {
    std::vector<std::string> import{
        "osm",    "--in",      kTabletMonaco, "--out",  storage_ + "/Documents",
        "--name", "Monaco",    "--base",      "monaco", "--map-id",
        "40",     "--country", "FR"};
    for (const char* input : {"categories", "style", "wikipedia", "hotels", "scores"}) {
      import.push_back(std::string("--") + input);
      import.push_back(kTabletSource + "/data/osm/" + input + ".json");
    }
    const auto imported = orvtest::runProgram("citygen", import, dir_.file("citygen-monaco.log"),
                                              orvtest::Captured::OutputAndErrors);
    if (imported.exitStatus != 0) return "citygen: " + imported.output;
    return orvtest::installMap(storage_, "monaco.orvdb", "40", "Monaco", "FR",
                               dir_.file("install-monaco.log"));
  }

  // The keyboard bar of the form on screen (its Previous, Next and Done,
  // kept as `name`): what the test reports about ink too faint against the
  // bar, or empty when each button reads at 4.5:1 at least.
  std::string faintKeyboardButtons(orvtest::DesktopProgram& program, const std::string& name) {
    auto& control = program.control();
    if (!control.waitForView("keyboard.done")) return "no keyboard bar: " + control.error();
    const gfx::Image shot = screenshot(program, name);
    const auto bar = control.frame("keyboard.bar");
    const auto next = control.frame("keyboard.next");
    const auto done = control.frame("keyboard.done");
    if (shot.isNull() || !bar || !next || !done) return "no screenshot or no bar";
    // The bar in the space between Next and Done.
    const gfx::Rgba8 background =
        shot.pixel((next->x + next->width + done->x) / 2, bar->y + bar->height / 2);
    std::string found;
    for (const char* id : {"keyboard.previous", "keyboard.next", "keyboard.done"}) {
      const auto button = control.frame(id);
      if (!button) return std::string("no ") + id;
      if (const double c = orvtest::inkContrast(shot, *button, background); c < 4.5) {
        found += std::string(found.empty() ? "" : ", ") + id + " at " + std::to_string(c) + ":1";
      }
    }
    return found;
  }

  // The grey strips, and lines blended with what lies beyond the map, at the
  // map's edges in a screenshot kept as `name`: what the test reports, or
  // empty when every edge shows the map to its last pixel.
  std::string greyStrips(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = screenshot(program, name);
    const auto map = program.control().frame("map");
    const auto search = program.control().frame("map.search");
    if (shot.isNull() || !map || !search) return "no screenshot or no map";
    // The toolbar along the top covers the map down to the search field's
    // foot.
    const int top = search->y + search->height + 2;
    std::string found;
    const auto add = [&found](const std::string& what) {
      found += (found.empty() ? "" : ", ") + what;
    };
    for (const char* side : {"left", "right", "top", "bottom"}) {
      if (const int n = greyLinesAtEdge(shot, *map, top, side); n > 0) {
        add("a grey strip " + std::to_string(n) + " pixels wide at the " + side);
      }
    }
    for (const char* side : {"left", "right", "bottom"}) {
      if (blendedEdgeLine(shot, *map, top, side)) add(std::string("a blended line at the ") + side);
    }
    return found;
  }
};

// Monaco, smaller than the tablet's window at its widest zoom: at the start,
// zoomed out as far as it goes and dragged past each edge, the map reaches
// every edge of the window.
TEST_F(TabletDesktopTest, TheMapReachesEachEdgeOfTheWindow) {
  ASSERT_EQ(installMonaco(), "");
  auto program = startProgram("orvane-monaco.log", {"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  EXPECT_EQ(greyStrips(*program, "monaco-0-start"), "");
  const auto map = control.frame("map");
  ASSERT_TRUE(map) << control.error();
  // The map view lies on whole pixels: what shows at its edges is the map's
  // own drawing, not a pixel the view covers in part.
  const nlohmann::json frame = control.request({{"request", "frame"}, {"id", "map"}});
  ASSERT_TRUE(frame.contains("pixels")) << frame.dump();
  for (const nlohmann::json& v : frame["pixels"]) {
    EXPECT_EQ(v.get<double>(), std::round(v.get<double>())) << frame.dump();
  }
  const int midX = map->x + map->width / 2, midY = map->y + map->height / 2;
  for (int i = 0; i < 6; ++i) program->wheel(midX, midY, -5);
  EXPECT_EQ(greyStrips(*program, "monaco-1-zoomed-out"), "");
  struct Drag {
    const char* name;
    int dx, dy;
  };
  for (const Drag& d :
       {Drag{"east", -1, 0}, Drag{"west", 1, 0}, Drag{"south", 0, -1}, Drag{"north", 0, 1}}) {
    SCOPED_TRACE(d.name);
    const int reachX = map->width * 2 / 5, reachY = map->height / 4;
    for (int i = 0; i < 3; ++i) {
      program->drag(midX - d.dx * reachX / 2, midY - d.dy * reachY / 2, midX + d.dx * reachX / 2,
                    midY + d.dy * reachY / 2);
    }
    EXPECT_EQ(greyStrips(*program, std::string("monaco-2-dragged-") + d.name), "");
  }
  stopProgram(*program);
}

// The tablet window at scale 1 (768 x 1024 pixels).
TEST_F(TabletDesktopTest, ThePlacePopoverStaysBelowTheSearchFieldAndTheNoteBarIsLegible) {
  ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
  auto program = startProgram("orvane.log", {"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  // Porto's first view reaches the window's left and right edges.
  EXPECT_EQ(greyStrips(*program, "0-map"), "");
  const gfx::Image map = screenshot(*program, "0-map");
  ASSERT_FALSE(map.isNull());
  const int width = map.width(), height = map.height();

  ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
  ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
  const auto search = control.frame("map.search");
  ASSERT_TRUE(search) << control.error();
  ASSERT_TRUE(control.tap("search.result.0")) << control.error();
  ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
  ASSERT_TRUE(control.tap("map.callout")) << control.error();
  ASSERT_TRUE(control.waitForView("place.abstract")) << control.error();
  screenshot(*program, "1-place-popover");

  // The popover leaves the toolbar and its search field uncovered and ends
  // inside the window.
  const auto popover = control.frame("popover");
  ASSERT_TRUE(popover) << control.error();
  EXPECT_GE(popover->y, search->y + search->height) << "the popover covers the search field";
  EXPECT_LE(popover->y + popover->height, height) << "the popover is cut at the window's foot";
  EXPECT_GE(popover->x, 0);
  EXPECT_LE(popover->x + popover->width, width);
  const auto searchNow = control.frame("map.search");
  ASSERT_TRUE(searchNow) << "the search field is covered";

  // The note editor's bar above the keyboard: Cancel and Save read against
  // the bar (4.5:1, as text must) wherever the bar's colour comes from.
  ASSERT_TRUE(control.tap("place.note")) << control.error();
  ASSERT_TRUE(control.waitForView("note.save")) << control.error();
  const gfx::Image note = screenshot(*program, "2-note-editor");
  ASSERT_FALSE(note.isNull());
  const auto cancel = control.frame("note.cancel");
  const auto save = control.frame("note.save");
  ASSERT_TRUE(cancel && save) << control.error();
  // The bar between the two buttons.
  const gfx::Rgba8 bar = note.pixel(width / 2, cancel->y + cancel->height / 2);
  EXPECT_GE(orvtest::inkContrast(note, *cancel, bar), 4.5)
      << "Cancel does not stand out from its bar";
  EXPECT_GE(orvtest::inkContrast(note, *save, bar), 4.5) << "Save does not stand out from its bar";
  stopProgram(*program);
}

// The forms' keyboard bars on the tablet: the sign-up form and the log-in
// form, reached from the user button's profile through the login overview,
// and the profile editor. Previous, Next and Done read against their bar.
TEST_F(TabletDesktopTest, TheFormsKeyboardBarsAreLegible) {
  ASSERT_EQ(installMonaco(), "");
  auto program = startProgram("orvane-forms.log", {"--idiom", "tablet", "--window-scale", "1"});
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_TRUE(control.tapWhenShown("map.user")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("profile.loginState")) << control.error();

  // The sign-up form opens with its user name field taking the keys.
  ASSERT_TRUE(control.tapWhenShown("loginOverview.email")) << control.error();
  ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
  ASSERT_TRUE(control.waitForView("signUp.userName")) << control.error();
  EXPECT_EQ(faintKeyboardButtons(*program, "3-sign-up-keyboard-bar"), "");
  ASSERT_TRUE(control.tap("nav.back")) << control.error();

  // The log-in form opens with its address field taking the keys.
  ASSERT_TRUE(control.tapWhenShown("loginOverview.logIn")) << control.error();
  ASSERT_TRUE(control.waitForView("emailLogin.email")) << control.error();
  EXPECT_EQ(faintKeyboardButtons(*program, "3-log-in-keyboard-bar"), "");
  ASSERT_TRUE(control.tap("nav.back")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("nav.back")) << control.error();

  // The profile editor, its name field tapped.
  ASSERT_TRUE(control.tapWhenShown("profile.edit")) << control.error();
  ASSERT_TRUE(control.tapWhenShown("profileEditor.name")) << control.error();
  EXPECT_EQ(faintKeyboardButtons(*program, "3-profile-editor-keyboard-bar"), "");
  stopProgram(*program);
}

}  // namespace
