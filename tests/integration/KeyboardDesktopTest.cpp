// The keyboard and the terminal's signals as a desktop user meets them, in
// `orvane`'s window over the tile tests' town under a virtual X server: the
// caret keys edit the search text, + and - and the arrows move the map,
// Escape dismisses an alert, Ctrl+Q and Ctrl+W quit, and SIGINT and SIGTERM
// end the program as closing its window does.
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopTown.h"
#include "mapview/TileTestCity.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/DesktopProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

using desktoptown::town;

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

// The phone window's search bar, in window pixels, and the field of the
// search display that takes the keyboard once it is clicked.
constexpr int kSearchX = 320;
constexpr int kSearchY = 84;
constexpr int kFieldX = 20;
constexpr int kFieldY = 58;
constexpr int kFieldW = 478;
constexpr int kFieldH = 52;

class KeyboardDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new orvtest::TempDir;
    storage_ = dir_->file("storage");
    ASSERT_EQ(desktoptown::install(storage_, dir_->file("install.log")), "");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // No Hub answers here: the program is told it has no network.
  static std::vector<std::string> common() { return orvtest::orvaneArguments(storage_); }

  void SetUp() override {
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
  }

  // orvane in its window, its map drawn.
  std::unique_ptr<orvtest::DesktopProgram> startInWindow(const std::string& logName) {
    std::string problem;
    auto program =
        orvtest::DesktopProgram::start(*server_, "orvane", common(), dir_->file(logName), &problem);
    EXPECT_TRUE(program) << problem;
    if (!program) return nullptr;
    EXPECT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
    EXPECT_FALSE(program->captureWhenSteady(60, 0.5, 5).isNull()) << "the map did not settle";
    return program;
  }

  static orvtest::TempDir* dir_;
  static std::string storage_;
  std::unique_ptr<orvtest::XvfbServer> server_;
};

orvtest::TempDir* KeyboardDesktop::dir_ = nullptr;
std::string KeyboardDesktop::storage_;

TEST_F(KeyboardDesktop, SignalsEndTheWindowedProgramAsClosingItsWindowDoes) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    std::filesystem::remove_all(storage_ + "/Caches");
    auto program = startInWindow("signal-" + std::to_string(signal) + ".log");
    ASSERT_TRUE(program);
    program->signal(signal);
    // Exit 0, not death by the signal; leaving the foreground wrote the
    // tiles drawn to the tile cache, as a close does.
    EXPECT_EQ(program->waitForExit(60), 0) << program->log();
    EXPECT_GT(cachedTiles(storage_), 0) << "the program did not leave the foreground";
  }
}

TEST_F(KeyboardDesktop, SignalsEndTheHeadlessProgramCleanly) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    std::vector<std::string> args = common();
    args.push_back("--headless");
    orvtest::BackgroundProgram program("orvane", args,
                                       dir_->file("headless-" + std::to_string(signal) + ".log"));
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
  }
}

TEST_F(KeyboardDesktop, CtrlQAndCtrlWQuit) {
  for (const char* keys : {"ctrl+q", "ctrl+w"}) {
    SCOPED_TRACE(keys);
    auto program = startInWindow(std::string(keys) + ".log");
    ASSERT_TRUE(program);
    // A plain q or w on the map does nothing.
    program->pressKey(std::string(keys).substr(5));
    EXPECT_EQ(program->waitForExit(1), -1) << "a plain key ended the program";
    program->pressKey(keys);
    EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  }
}

TEST_F(KeyboardDesktop, CaretKeysEditTheSearchTextWhereTheCaretIs) {
  auto program = startInWindow("caret.log");
  ASSERT_TRUE(program);
  program->click(kSearchX, kSearchY);
  ASSERT_FALSE(program->captureWhenSteady(20, 0.3).isNull());
  // The field as it shows a text typed straight in, the caret after its
  // first letter.
  auto fieldShowing = [&](const std::string& name) {
    const gfx::Image shot = program->captureWhenSteady(20, 0.3, 3);
    EXPECT_FALSE(shot.isNull());
    orvtest::saveScreenshot(shot, "keyboard/" + name);
    return shot;
  };
  auto clear = [&] {
    program->pressKey("End");
    for (int i = 0; i < 6; ++i) program->pressKey("BackSpace");
  };
  program->typeText("ac");
  program->pressKey("Left");
  const gfx::Image straight = fieldShowing("caret-typed-ac");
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
    const gfx::Image edited = fieldShowing(std::string("caret-") + c.typed);
    ASSERT_FALSE(edited.isNull());
    EXPECT_EQ(orvtest::changedPixels(straight, edited, kFieldX, kFieldY, kFieldW, kFieldH), 0)
        << "the field does not show \"ac\" with the caret after the a";
  }
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

TEST_F(KeyboardDesktop, EscapeDismissesTheFrontmostAlertAndModalScreen) {
  auto program = startInWindow("escape.log");
  ASSERT_TRUE(program);
  const gfx::Image map = program->captureWhenSteady(20, 0.5, 3);
  ASSERT_FALSE(map.isNull());
  // The location button: the program has no position here, so it says so
  // in an alert.
  program->click(58, 1078);
  const gfx::Image alert = program->captureWhenSteady(20, 0.3, 3);
  ASSERT_FALSE(alert.isNull());
  orvtest::saveScreenshot(alert, "keyboard/escape-alert");
  program->pressKey("Escape");
  const gfx::Image closed = program->captureWhenSteady(20, 0.3, 3);
  ASSERT_FALSE(closed.isNull());
  orvtest::saveScreenshot(closed, "keyboard/escape-alert-closed");
  // The alert's box in the middle of the window, then the map again.
  EXPECT_GT(orvtest::changedPixels(map, alert, 100, 450, 440, 240), 20000) << "no alert";
  // (The map's scale bar near the bottom may come and go meanwhile.)
  EXPECT_EQ(orvtest::changedPixels(map, closed, 0, 130, 640, 800), 0) << "Escape left the alert";
  // The bookmark button: the saved places screen, presented with Done.
  program->click(598, 84);
  const gfx::Image modal = program->captureWhenSteady(20, 0.3, 3);
  ASSERT_FALSE(modal.isNull());
  orvtest::saveScreenshot(modal, "keyboard/escape-saved-places");
  program->pressKey("Escape");
  const gfx::Image modalClosed = program->captureWhenSteady(20, 0.3, 3);
  ASSERT_FALSE(modalClosed.isNull());
  orvtest::saveScreenshot(modalClosed, "keyboard/escape-saved-places-closed");
  EXPECT_GT(orvtest::changedPixels(map, modal, 0, 130, 640, 800), 100000)
      << "no saved places screen";
  EXPECT_EQ(orvtest::changedPixels(map, modalClosed, 0, 130, 640, 800), 0)
      << "Escape left the saved places screen";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

TEST_F(KeyboardDesktop, PlusMinusAndArrowsMoveTheMapOnlyWhenNoFieldHasTheKeyboard) {
  auto program = startInWindow("map-keys.log");
  ASSERT_TRUE(program);
  gfx::Image before = program->captureWhenSteady(20, 0.5, 3);
  ASSERT_FALSE(before.isNull());
  orvtest::saveScreenshot(before, "keyboard/map-before");
  for (const char* key : {"plus", "minus", "KP_Add", "Left", "Up", "Right", "Down"}) {
    SCOPED_TRACE(key);
    program->pressKey(key);
    const gfx::Image after = program->captureWhenSteady(30, 0.5, 3);
    ASSERT_FALSE(after.isNull());
    orvtest::saveScreenshot(after, std::string("keyboard/map-") + key);
    EXPECT_GT(orvtest::changedPixels(before, after, 40, 300, 560, 600), 2000)
        << "the map did not move";
    before = after;
  }
  // With the search field holding the keyboard, + is typed, not a zoom.
  program->click(kSearchX, kSearchY);
  const gfx::Image editing = program->captureWhenSteady(20, 0.3, 3);
  ASSERT_FALSE(editing.isNull());
  program->typeText("+");
  const gfx::Image typed = program->captureWhenSteady(20, 0.3, 3);
  ASSERT_FALSE(typed.isNull());
  EXPECT_GT(orvtest::changedPixels(editing, typed, kFieldX, kFieldY, kFieldW, kFieldH), 0)
      << "+ did not reach the field";
  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
}

}  // namespace
