// What the screens of `orvane`'s window show, on a phone and on a tablet,
// over the tile tests' town under a virtual X server: a search that finds
// nothing says "No Results" under a search bar that also colours the status
// bar, its field with a blue caret; the location help alert, taller than the
// window would allow, stays between the status bar and the window's bottom;
// the lists button of a new user shows the empty saved places with their
// text; the titles of Saved Places, Settings, Notifications, Download
// Guides, the profile and the sign-up and log-in forms read on their bars.
// The test drives the program by view identifier through its control
// channel. Screenshots in build/test-output/desktop/screens/.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DesktopTown.h"
#include "platform/gfx/Image.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"

namespace {

bool near(const gfx::Rgba8& p, int r, int g, int b, int tolerance = 6) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

// Pixels of a rectangle that pass a test.
int count(const gfx::Image& shot, int x, int y, int w, int h,
          const std::function<bool(const gfx::Rgba8&)>& test) {
  int n = 0;
  for (int j = std::max(0, y); j < std::min(shot.height(), y + h); ++j) {
    for (int i = std::max(0, x); i < std::min(shot.width(), x + w); ++i)
      n += test(shot.pixel(i, j));
  }
  return n;
}

// The search bars' red and the search field's caret blue.
bool red(const gfx::Rgba8& p) {
  return near(p, 247, 70, 61);
}
bool caretBlue(const gfx::Rgba8& p) {
  return near(p, 66, 107, 242, 10);
}
// An alert's light grey.
bool alertWhite(const gfx::Rgba8& p) {
  return p.r >= 240 && p.g >= 240 && p.b >= 240;
}

// The first and last row at which column x shows an alert's background,
// searching from the middle of the window outwards (texts and hairlines
// inside the alert are stepped over); {-1, -1} when the middle is none.
std::pair<int, int> alertRows(const gfx::Image& shot, int x) {
  const int mid = shot.height() / 2;
  if (!alertWhite(shot.pixel(x, mid))) return {-1, -1};
  auto edge = [&](int step) {
    int y = mid, lastWhite = mid, gap = 0;
    while (y + step >= 0 && y + step < shot.height() && gap < 6) {
      y += step;
      if (alertWhite(shot.pixel(x, y))) {
        lastWhite = y;
        gap = 0;
      } else {
        ++gap;
      }
    }
    return lastWhite;
  };
  return {edge(-1), edge(1)};
}

class ScreensDesktop : public orvtest::DesktopFixture {
 protected:
  ScreensDesktop() : DesktopFixture("screens") {}

  void SetUp() override {
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktoptown::install(storage_, dir_.file("install.log")), "");
  }

  // orvane in its window, its map drawn; a tablet at one pixel a point.
  std::unique_ptr<orvtest::DesktopProgram> startInWindow(bool tablet, const std::string& logName) {
    std::vector<std::string> more;
    if (tablet) more = {"--idiom", "tablet", "--window-scale", "1"};
    return startProgram(logName, more);
  }
};

// The two windows: the phone is drawn at two pixels a point, the tablet at
// one.
struct Layout {
  const char* idiom;
  bool tablet;
  int scale;
};

const Layout kPhone{"phone", false, 2};
const Layout kTablet{"tablet", true, 1};

void PrintTo(const Layout& layout, std::ostream* os) {
  *os << layout.idiom;
}

class ScreensDesktopIdiom : public ScreensDesktop, public ::testing::WithParamInterface<Layout> {};

TEST_P(ScreensDesktopIdiom, ASearchWithoutResultsSaysSoUnderABarThatColoursTheStatusBar) {
  const Layout& l = GetParam();
  auto program = startInWindow(l.tablet, std::string("search-") + l.idiom + ".log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_TRUE(control.tapWhenShown("map.search")) << control.error();
  const gfx::Image field = screenshot(*program, std::string("search-field-") + l.idiom);
  ASSERT_FALSE(field.isNull());
  // The caret stands in the field in blue (not the white of the bar).
  const auto bar = control.frame("map.search");
  ASSERT_TRUE(bar) << control.error();
  EXPECT_GT(count(field, bar->x, bar->y, bar->width, bar->height, caretBlue), 10 * l.scale)
      << "no blue caret in the search field";
  ASSERT_TRUE(control.type("map.search", "qqxq")) << control.error();
  ASSERT_TRUE(control.waitForText("No Results")) << control.error();
  const gfx::Image shot = screenshot(*program, std::string("search-no-result-") + l.idiom);
  ASSERT_FALSE(shot.isNull());
  // The status bar over the search bar is the bar's red, not the map: left
  // of the clock, right of the signal marks.
  const int w = 70 * l.scale, h = 16 * l.scale;
  EXPECT_GT(count(shot, 50 * l.scale, 2 * l.scale, w, h, red), w * h * 9 / 10)
      << "the status bar is not the bar's colour";
  stopProgram(*program);
}

TEST_P(ScreensDesktopIdiom, TheLocationHelpAlertFitsBetweenTheStatusBarAndTheWindowsBottom) {
  const Layout& l = GetParam();
  auto program = startInWindow(l.tablet, std::string("help-") + l.idiom + ".log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  // The program has no position here: the location button brings the
  // error alert with "Ok" and "Help".
  ASSERT_TRUE(control.tapWhenShown("map.locate")) << control.error();
  ASSERT_TRUE(control.waitForAlert("Your device cannot determine your location"))
      << control.error();
  const gfx::Image error = screenshot(*program, std::string("location-error-") + l.idiom);
  ASSERT_FALSE(error.isNull());
  const auto errorAlert = control.frame("alert");
  ASSERT_TRUE(errorAlert) << control.error();
  EXPECT_TRUE(control.showsText("Ok"));
  ASSERT_TRUE(control.tapTitled("alert.button.", "Help")) << control.error();
  ASSERT_TRUE(control.waitForText("Help")) << control.error();
  const gfx::Image help = screenshot(*program, std::string("help-alert-") + l.idiom);
  ASSERT_FALSE(help.isNull());
  const auto helpAlert = control.frame("alert");
  ASSERT_TRUE(helpAlert) << control.error();
  EXPECT_GT(helpAlert->height, errorAlert->height) << "the help alert is not the taller one";
  EXPECT_GE(helpAlert->y, 20 * l.scale) << "the alert's top lies under the status bar";
  EXPECT_LT(helpAlert->y + helpAlert->height, help.height() - 4 * l.scale)
      << "the alert runs out of the window";
  // The picture shows it there too: its light grey fills a column of the
  // frame's left margin (beside the texts) from top to bottom.
  const auto [top, bottom] = alertRows(help, helpAlert->x + 10 * l.scale);
  EXPECT_NEAR(top, helpAlert->y, 3 * l.scale) << "the alert is not drawn where it lies";
  EXPECT_NEAR(bottom, helpAlert->y + helpAlert->height - 1, 3 * l.scale)
      << "the alert is not drawn where it lies";
  // Its "Ok" closes it.
  ASSERT_TRUE(control.tapTitled("alert.button.", "Ok")) << control.error();
  ASSERT_TRUE(control.waitForIdle()) << control.error();
  EXPECT_FALSE(control.frame("alert")) << "the help alert did not close";
  screenshot(*program, std::string("help-alert-closed-") + l.idiom);
  stopProgram(*program);
}

TEST_P(ScreensDesktopIdiom, TheListsButtonOfANewUserShowsTheEmptySavedPlacesWithTheirText) {
  const Layout& l = GetParam();
  auto program = startInWindow(l.tablet, std::string("bookmarks-") + l.idiom + ".log");
  ASSERT_TRUE(program);
  auto& control = program->control();
  ASSERT_TRUE(control.tapWhenShown("map.bookmarks")) << control.error();
  ASSERT_TRUE(control.waitForView("savedPlaces")) << control.error();
  EXPECT_TRUE(control.showsText("There are no saved places in") ||
              control.showsText("There are no saved places"));
  EXPECT_TRUE(control.showsText(
      "Tap on a place of interest, enter the detail screen and tap on the Save button"));
  const gfx::Image shot = screenshot(*program, std::string("bookmarks-empty-") + l.idiom);
  ASSERT_FALSE(shot.isNull());
  // The texts are drawn grey on white within the screen (the tablet's
  // popover is 320 points wide under the lists button), centred in it (when
  // one runs out on the right they are not).
  const auto screen = control.frame("savedPlaces");
  ASSERT_TRUE(screen) << control.error();
  const int left = screen->x, width = screen->width;
  const auto text = [](const gfx::Rgba8& p) {
    return p.r == p.g && p.g == p.b && p.r >= 60 && p.r <= 160;
  };
  const int dark =
      count(shot, left + 10 * l.scale, 120 * l.scale, width - 20 * l.scale, 200 * l.scale, text);
  EXPECT_GT(dark, 300 * l.scale) << "no text on the empty saved places";
  int minX = shot.width(), maxX = -1;
  for (int y = 120 * l.scale; y < 400 * l.scale; ++y) {
    for (int x = left; x < left + width; ++x) {
      if (!text(shot.pixel(x, y))) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
  }
  EXPECT_NEAR((minX + maxX) / 2.0, left + width / 2.0, 4 * l.scale) << "the texts are off centre";
  stopProgram(*program);
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, ScreensDesktopIdiom, ::testing::Values(kPhone, kTablet),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param.idiom);
                         });

// Each screen's title and the texts of its bar buttons read on their bar
// (4.5:1, as WCAG AA asks of text): the phone's are drawn on the red bar, the
// tablet's on the light bar of its popovers, and the tablet's My Maps on its
// red toolbar. Each screen is opened the way a traveller does, from the map
// of a new start; the title and the buttons are found by identifier. The
// log-in form is titled "Login" below the login overview, also titled
// "Login", and so is its back button. The tablet's offline notifications
// text wraps inside its popover. A CTest entry of its own: it starts the
// program once for each screen.
class ScreenTitlesDesktop : public ScreensDesktop {
 protected:
  void expectEveryTitleReads(const Layout& l);
};

void ScreenTitlesDesktop::expectEveryTitleReads(const Layout& l) {
  struct Route {
    const char* name;
    // From the map, in turn: views tapped, or "scroll:" and a view whose
    // list is scrolled to its foot.
    std::vector<std::string> taps;
    bool terms = false;          // then the terms alert's "Yes"
    const char* shownView = "";  // the view the screen shows, waited for
    // The bar buttons with a text, besides the back button where there is
    // one.
    std::vector<std::string> buttons = {};
  };
  std::vector<Route> routes;
  if (l.tablet) {
    // The tablet's settings open from the profile; its catalogue is My Maps.
    routes = {{"saved-places", {"map.bookmarks"}, false, "savedPlaces", {"map.myMaps"}},
              {"settings",
               {"map.user", "profile.settings", "settings.row.Settings"},
               false,
               "settings.distanceUnits"},
              {"notifications", {"map.notifications"}, false, "", {"notifications.done"}},
              {"profile", {"map.user"}, false, "profile.loginState", {"profile.edit", "user.done"}},
              {"sign-up",
               {"map.user", "profile.loginState", "loginOverview.email"},
               true,
               "signUp.userName",
               {"signUp.join"}},
              {"log-in",
               {"map.user", "profile.loginState", "loginOverview.logIn"},
               false,
               "emailLogin.email",
               {"emailLogin.logIn"}}};
  } else {
    routes = {
        {"saved-places", {"nav.menu", "menu.savedPlaces"}, false, "savedPlaces"},
        {"settings",
         {"nav.menu", "scroll:menu.savedPlaces", "menu.settings", "settings.row.Settings"},
         false,
         "settings.distanceUnits"},
        {"notifications", {"nav.menu", "menu.notifications"}},
        {"download-guides", {"nav.menu", "menu.browseGuides"}},
        {"profile", {"nav.menu", "menu.profile"}, false, "profile.loginState", {"profile.edit"}},
        {"sign-up",
         {"nav.menu", "menu.profile", "profile.loginState", "loginOverview.email"},
         true,
         "signUp.userName",
         {"signUp.join"}},
        {"log-in",
         {"nav.menu", "menu.profile", "profile.loginState", "loginOverview.logIn"},
         false,
         "emailLogin.email",
         {"emailLogin.logIn"}}};
  }
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    auto program =
        startInWindow(l.tablet, std::string("title-") + route.name + "-" + l.idiom + ".log");
    ASSERT_TRUE(program);
    auto& control = program->control();
    for (const std::string& step : route.taps) {
      if (step.rfind("scroll:", 0) == 0) {
        const std::string id = step.substr(7);
        ASSERT_TRUE(control.waitForView(id) && control.scroll(id, 0, 1000)) << control.error();
      } else {
        ASSERT_TRUE(control.tapWhenShown(step, 30)) << control.error();
      }
    }
    if (route.terms) {
      ASSERT_TRUE(control.tapTitled("alert.button.", "Yes")) << control.error();
    }
    if (*route.shownView) {
      ASSERT_TRUE(control.waitForView(route.shownView)) << control.error();
    }
    ASSERT_TRUE(control.waitForView("nav.title")) << control.error();
    const gfx::Image shot =
        screenshot(*program, std::string("title-") + route.name + "-" + l.idiom);
    const auto title = control.frame("nav.title");
    ASSERT_TRUE(title && !shot.isNull()) << control.error();
    const std::vector<std::string> texts = control.texts("nav.title");
    EXPECT_GE(orvtest::inkContrast(shot, *title), 4.5)
        << "the title " << ::testing::PrintToString(texts) << " is hard to read on its bar";
    std::vector<std::string> buttons = route.buttons;
    if (control.frame("nav.back")) buttons.insert(buttons.begin(), "nav.back");
    for (const std::string& id : buttons) {
      const auto button = control.frame(id);
      ASSERT_TRUE(button) << control.error();
      EXPECT_GE(orvtest::inkContrast(shot, *button), 4.5)
          << id << " " << ::testing::PrintToString(control.texts(id))
          << " is hard to read on its bar";
    }
    if (std::string(route.name) == "log-in") {
      EXPECT_EQ(texts, std::vector<std::string>{"Login"});
      EXPECT_THAT(control.texts("nav.back"),
                  ::testing::AllOf(::testing::Not(::testing::IsEmpty()), ::testing::Each("Login")));
    }
    // Without a network the notifications say so, wrapped inside their
    // screen (the tablet's popover, the phone's window).
    if (std::string(route.name) == "notifications") {
      const auto text = control.frame("notifications empty");
      std::optional<orvtest::PixelBox> screen =
          orvtest::PixelBox{0, 0, shot.width(), shot.height()};
      if (l.tablet) screen = control.frame("popover");
      ASSERT_TRUE(text && screen) << control.error();
      EXPECT_THAT(control.texts("notifications empty"),
                  ::testing::ElementsAre(::testing::StartsWith("You are offline.")));
      EXPECT_GE(text->x, screen->x) << "the offline text starts left of its screen";
      EXPECT_LE(text->x + text->width, screen->x + screen->width)
          << "the offline text is cut at its screen's right edge";
    }
    stopProgram(*program);
  }
}

TEST_F(ScreenTitlesDesktop, OnAPhoneEveryTitleReadsOnTheRedBar) {
  expectEveryTitleReads(kPhone);
}

TEST_F(ScreenTitlesDesktop, OnATabletEveryTitleReadsOnItsBar) {
  expectEveryTitleReads(kTablet);
}

}  // namespace
