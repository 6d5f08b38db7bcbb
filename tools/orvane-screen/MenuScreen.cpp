/*
 * Builds the phone's drawer over the stored catalogue and turns what its side menu holds into
 * printed lines and pictures. The run first sets up a search thread shared by the map database
 * pool and the drawer, then opens the drawer, describes the menu and replays the requested taps
 * one after another. Rows are read by asking the menu controller for its cells and collecting
 * their label texts, and the same texts decide which row a tap hits. Once the thread runs, each
 * way out must pass through the local finish function.
 */
#include "MenuScreen.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScreenWindow.h"
#include "app/AppDelegate_iPhone.h"
#include "app/ORVProgramRoot.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "common/MapScreenRoot.h"
#include "hub/ORVHubMapSearch.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "menu/sidemenu/ORVLeftSideDrawerViewController.h"
#include "places/ORVExtendedSearchThread.h"
#include "platform/base/CommandLine.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace orvscreen {

namespace {

// How long the map's tiles may take.
constexpr double kMenuTilesSeconds = 120;

// Joins the shown label texts in the order they are collected, so "Maps" and "3" become "Maps |
// 3". A null view gives an empty line, which menuDescribe reads as no badge, a plain header or no
// footer.
std::string menuTextLine(const std::shared_ptr<ui::View>& view) {
  std::vector<std::string> texts;
  if (view) orvscreen::collectShownLabelTexts(*view, texts);
  std::string line;
  for (const auto& text : texts) line += (line.empty() ? "" : " | ") + text;
  return line;
}

// The texts of a row as the menu makes its cell.
std::string menuRowLine(ORVLeftSideDrawerViewController& menu, ui::TableView& table,
                        const ui::IndexPath& path) {
  return menuTextLine(menu.tableViewCellForRowAtIndexPath(table, path));
}

// Cells, section headers and footers are requested from the menu controller directly, by index, so
// the listing covers the table's full row count whatever part of it the window shows. Without a
// table the output ends after the notification button.
void menuDescribe(ORVLeftSideDrawerViewController& menu, const ui::Window& window) {
  std::printf("root: %s\n", ORVProgramRoot::describe(window).c_str());
  if (const auto button = menu.notificationButton()) {
    const std::string badge = menuTextLine(button);
    std::printf("notification button: %s\n",
                badge.empty() ? "no badge" : ("badge " + badge).c_str());
  } else {
    std::printf("notification button: none\n");
  }
  const auto table = menu.tableView();
  if (!table) return;
  const std::string header = menuTextLine(table->tableHeaderView());
  std::printf("header: %s\n", header.empty() ? "gradient" : ("banner \"" + header + "\"").c_str());
  for (int section = 0; section < table->numberOfSections(); ++section) {
    std::printf("section \"%s\"\n",
                menuTextLine(menu.tableViewViewForHeaderInSection(*table, section)).c_str());
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      std::printf("  %s\n", menuRowLine(menu, *table, {section, row}).c_str());
    }
    const std::string footer = menuTextLine(menu.tableViewViewForFooterInSection(*table, section));
    if (!footer.empty()) std::printf("  (%s)\n", footer.c_str());
  }
}

// Taps the row whose first text is `text`; false when there is none.
bool menuTapRow(ORVLeftSideDrawerViewController& menu, const std::string& text) {
  const auto table = menu.tableView();
  if (!table) return false;
  for (int section = 0; section < table->numberOfSections(); ++section) {
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      std::vector<std::string> texts;
      if (const auto cell = menu.tableViewCellForRowAtIndexPath(*table, {section, row})) {
        orvscreen::collectShownLabelTexts(*cell, texts);
      }
      // The comparison takes the whole text and is case-sensitive, and it looks at the first label
      // only, so a count further along the row does not matter. The first match ends the search:
      // with two rows of the same text, the upper one is tapped.
      if (!texts.empty() && texts.front() == text) {
        return ui::testing::selectRow(*table, {section, row});
      }
    }
  }
  return false;
}

}  // namespace

bool isMenuScreen(const std::string& name) {
  return name == "menu";
}

int runMenuScreen(const base::CommandLine& args, const std::string& outDir) {
  // This check and the next one return directly because no thread has been started yet that would
  // need stopping.
  if (device::facts().idiom != device::Idiom::Phone) {
    std::fprintf(stderr, "orvane-screen: the side menu is the phone's\n");
    return 2;
  }
  const auto catalogue = ORVMapCatalogue::catalogueFilePath();
  if (!catalogue) {
    std::fprintf(stderr, "orvane-screen: the storage holds no catalogue\n");
    return 1;
  }
  // As in the program: the bars' looks and the search thread on the
  // catalogue that the map screens and the catalogue search use.
  orvtools::applyAppearance();
  auto thread = std::make_shared<ORVExtendedSearchThread>();
  thread->setHubMapSearch(std::make_shared<ORVHubMapSearch>());
  thread->start();
  thread->setDownloadableMapsListDB(*catalogue);
  auto pool = ORVMapDatabasePool::sharedInstance();
  pool->setSearchThread(thread);
  // Takes the thread out of the shared pool before stopping it, so that the pool is not left
  // holding a stopped thread. It passes the exit code through, which lets callers write return
  // finish(1).
  const auto finish = [&](int code) {
    pool->setSearchThread(nullptr);
    thread->stop();
    return code;
  };

  const auto facade = ORVHubObjectController::sharedInstance();
  if (args.has("logged-in")) {
    if (const auto user = facade->activeUser()) {
      user->setLastLogin(2);
      user->setAuthenticated(1);
      // A missing name and an empty one are treated alike; an existing name stays as it is.
      if (user->name().value_or("").empty()) user->setName(std::string("Traveller"));
    }
  }
  // The application's badge: the unread notifications of the storage.
  facade->resetHasNewNotification();

  // The phone's root as the application delegate builds it.
  const auto root = ORVProgramRoot::installed();
  const auto drawer = AppDelegate_iPhone::makeDrawer(*root, thread);
  const auto menu = root->sideMenu();
  if (!menu) {
    std::fprintf(stderr, "orvane-screen: the program has no side menu\n");
    return finish(1);
  }
  const auto window = ui::testing::showInWindow(drawer);
  ui::testing::pump();
  const auto openMenu = [&] {
    // Opened without animation, then given a run of the loop. The tiles are waited for as well,
    // because the picture takes in the whole window and not just the menu.
    drawer->openDrawerSideAnimatedCompletion(ui::DrawerSide::Left, false);
    ui::testing::pump();
    ui::testing::waitForTiles(*window, kMenuTilesSeconds);
  };
  openMenu();
  menuDescribe(*menu, *window);
  if (!orvscreen::writeWindowPicture(*window, outDir + "/menu.png")) return finish(1);

  int step = 0;
  for (const std::string& text : args.values("tap")) {
    ++step;
    // The first tap uses the drawer opened for menu.png. Later ones must open it again, since each
    // tap waits for the drawer to close. Two --tap options thus give tap-1.png and tap-2.png.
    if (step > 1) openMenu();
    if (!menuTapRow(*menu, text)) {
      std::fprintf(stderr, "orvane-screen: no row \"%s\" in the side menu\n", text.c_str());
      return finish(1);
    }
    ui::testing::pump();
    // Waits for the drawer to be shut before the tiles and the picture, so that the picture shows
    // the centre rather than a half-closed menu.
    ui::testing::pumpUntil([&] { return drawer->openSide() == ui::DrawerSide::None; });
    ui::testing::waitForTiles(*window, kMenuTilesSeconds);
    std::printf("tap \"%s\": %s\n", text.c_str(), ORVProgramRoot::describe(*window).c_str());
    if (!orvscreen::writeWindowPicture(*window, outDir + "/tap-" + std::to_string(step) + ".png"))
      return finish(1);
  }
  return finish(0);
}

}  // namespace orvscreen
