// The keyboard and the terminal's signals as a desktop user meets them, in
// `orvane`'s window over the tile tests' town under a virtual X server: the
// caret keys edit the search text, + and - and the arrows move the map,
// Escape dismisses an alert, Ctrl+Q and Ctrl+W quit, and SIGINT and SIGTERM
// end the program as closing its window does; each way out leaves the
// settings stored up to then on the disk.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DesktopTown.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"

namespace {

// Tiles in the program's tile caches (written when it leaves the foreground).
std::int64_t cachedTiles(const std::string& storage) {
  std::int64_t tiles = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(storage)) {
    const auto name = entry.path().filename();
    if (name != "lowCache54.sqlite" && name != "highCache54.sqlite") continue;
    base::Database db;
    if (!db.open(entry.path().string(), base::OpenMode::ReadOnly)) continue;
    auto rows = db.query("SELECT count(*) AS n FROM TILES");
    if (rows.next()) tiles += rows.int64Value("n");
  }
  return tiles;
}

// The program's start counter in its settings file ("noappstarts", counted
// as the program starts): 0 without the file or the key.
std::int64_t startsOnDisk(const std::string& storage) {
  const auto text = base::files::readFile(storage + "/Preferences/com.orvane.citymaps.json");
  if (!text) return 0;
  const auto settings = nlohmann::json::parse(*text, nullptr, false);
  const auto starts = settings.is_object() ? settings.find("noappstarts") : settings.end();
  return starts != settings.end() && starts->is_number_integer() ? starts->get<std::int64_t>() : 0;
}

class KeyboardDesktop : public orvtest::DesktopFixture {
 protected:
  KeyboardDesktop() : DesktopFixture("keyboard") {}

  // The tile tests' town; no Hub answers here, so the program is told it
  // has no network.
  void SetUp() override {
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktoptown::install(storage_, dir_.file("install.log")), "");
  }

  // Clicks into the map screen's search field, which then holds the
  // keyboard.
  static bool clickSearchField(orvtest::DesktopProgram& program) {
    auto& control = program.control();
    const auto bar = control.frame("map.search");
    if (!bar) return false;
    program.click(bar->x + bar->width / 2, bar->y + bar->height / 2);
    return control.waitForIdle();
  }

  // Whether the search field shows `text`.
  static bool searchShows(orvtest::ControlChannel& control, const std::string& text) {
    const auto texts = control.texts("map.search");
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(KeyboardDesktop, SignalsEndTheWindowedProgramAsClosingItsWindowDoes) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    std::filesystem::remove_all(storage_ + "/Caches");
    const std::int64_t starts = startsOnDisk(storage_);
    auto program = startProgram("signal-" + std::to_string(signal) + ".log");
    ASSERT_TRUE(program);
    program->signal(signal);
    // Exit 0, not death by the signal; leaving the foreground wrote the
    // tiles drawn to the tile cache, as a close does.
    EXPECT_EQ(program->waitForExit(60), 0) << program->log();
    EXPECT_GT(cachedTiles(storage_), 0) << "the program did not leave the foreground";
    // The settings the start stored just before the signal are on the disk.
    EXPECT_EQ(startsOnDisk(storage_), starts + 1);
  }
}

TEST_F(KeyboardDesktop, SignalsEndTheHeadlessProgramCleanly) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    std::vector<std::string> args = orvtest::orvaneArguments(storage_);
    args.push_back("--headless");
    const std::int64_t starts = startsOnDisk(storage_);
    orvtest::BackgroundProgram program("orvane", args,
                                       dir_.file("headless-" + std::to_string(signal) + ".log"));
    ASSERT_TRUE(program.running());
    // It waits once it has printed its root screen.
    const double until = base::clock().now() + 60;
    while (program.log().find("root: ") == std::string::npos && program.running() &&
           base::clock().now() < until) {
      program.waitForExit(0.1);
    }
    ASSERT_NE(program.log().find("root: "), std::string::npos) << program.log();
    program.signal(signal);
    EXPECT_EQ(program.waitForExit(60), 0) << program.log();
    EXPECT_EQ(startsOnDisk(storage_), starts + 1);
  }
}

TEST_F(KeyboardDesktop, CtrlQAndCtrlWQuit) {
  for (const char* keys : {"ctrl+q", "ctrl+w"}) {
    SCOPED_TRACE(keys);
    const std::int64_t starts = startsOnDisk(storage_);
    auto program = startProgram(std::string(keys) + ".log");
    ASSERT_TRUE(program);
    // A plain q or w on the map does nothing.
    program->pressKey(std::string(keys).substr(5));
    EXPECT_EQ(program->waitForExit(1), -1) << "a plain key ended the program";
    program->pressKey(keys);
    EXPECT_EQ(program->waitForExit(60), 0) << program->log();
    EXPECT_EQ(startsOnDisk(storage_), starts + 1);
  }
}

TEST_F(KeyboardDesktop, CaretKeysEditTheSearchTextWhereTheCaretIs) {
  auto program = startProgram("caret.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_TRUE(clickSearchField(*program)) << control.error();
  // Where the caret is, a "|" typed last shows: "a|c" is "ac" with the
  // caret after its first letter.
  const auto showsCaretAfterA = [&](const std::string& name) {
    program->typeText("|");
    EXPECT_TRUE(control.waitForIdle()) << control.error();
    screenshot(*program, name);
    return searchShows(control, "a|c");
  };
  const auto clear = [&] {
    program->pressKey("End");
    for (int i = 0; i < 6; ++i) program->pressKey("BackSpace");
  };
  program->typeText("ac");
  program->pressKey("Left");
  EXPECT_TRUE(showsCaretAfterA("caret-typed-ac")) << ::testing::PrintToString(control.texts());
  struct Case {
    const char* typed;
    std::vector<std::string> keys;
  };
  for (const Case& c : std::vector<Case>{
           {"abc", {"Left", "Left", "Delete"}},
           {"xac", {"Home", "BackSpace", "Delete", "Right"}},
           {"c", {"Home", "a"}},
           {"ca", {"Up", "Delete", "Down", "c", "Left"}},
       }) {
    std::string keys;
    for (const auto& k : c.keys) keys += k + " ";
    SCOPED_TRACE(std::string(c.typed) + " + " + keys);
    clear();
    program->typeText(c.typed);
    for (const auto& k : c.keys) program->pressKey(k);
    EXPECT_TRUE(showsCaretAfterA(std::string("caret-") + c.typed))
        << "the field does not show \"ac\" with the caret after the a: "
        << ::testing::PrintToString(control.texts("map.search"));
  }
  stopProgram(*program);
}

TEST_F(KeyboardDesktop, EscapeDismissesTheFrontmostAlertAndModalScreen) {
  auto program = startProgram("escape.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  // The location button: the program has no position here, so it says so
  // in an alert.
  ASSERT_TRUE(control.tap("map.locate")) << control.error();
  ASSERT_TRUE(control.waitForAlert("Your device cannot determine your location"))
      << "no alert: " << control.error();
  screenshot(*program, "escape-alert");
  program->pressKey("Escape");
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("alert.button.0")) << "Escape left the alert";
  screenshot(*program, "escape-alert-closed");
  // The bookmark button: the saved places screen, presented with Done.
  ASSERT_TRUE(control.tap("map.bookmarks")) << control.error();
  ASSERT_TRUE(control.waitForView("savedPlaces")) << "no saved places screen: " << control.error();
  screenshot(*program, "escape-saved-places");
  program->pressKey("Escape");
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("savedPlaces")) << "Escape left the saved places screen";
  EXPECT_TRUE(control.frame("map")) << control.error();
  screenshot(*program, "escape-saved-places-closed");
  stopProgram(*program);
}

TEST_F(KeyboardDesktop, PlusMinusAndArrowsMoveTheMapOnlyWhenNoFieldHasTheKeyboard) {
  auto program = startProgram("map-keys.log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  gfx::Image before = screenshot(*program, "map-before");
  ASSERT_FALSE(before.isNull());
  const auto map = control.frame("map");
  ASSERT_TRUE(map) << control.error();
  // The map's middle, clear of the bars and the buttons over it.
  const int x = map->x + map->width / 16, y = map->y + map->height / 4;
  const int width = map->width * 7 / 8, height = map->height / 2;
  for (const char* key : {"plus", "minus", "KP_Add", "Left", "Up", "Right", "Down"}) {
    SCOPED_TRACE(key);
    program->pressKey(key);
    const gfx::Image after = screenshot(*program, std::string("map-") + key);
    ASSERT_FALSE(after.isNull());
    EXPECT_GT(orvtest::changedPixels(before, after, x, y, width, height), 2000)
        << "the map did not move";
    before = after;
  }
  // With the search field holding the keyboard, + is typed, not a zoom.
  ASSERT_TRUE(clickSearchField(*program)) << control.error();
  program->typeText("+");
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_TRUE(searchShows(control, "+"))
      << "+ did not reach the field: " << ::testing::PrintToString(control.texts("map.search"));
  stopProgram(*program);
}

}  // namespace
