/*
 * Shows the tablet's map screen, presses its first toolbar item and reports the list of installed
 * maps that comes up in a navigation controller. The list controller supplies the title, the
 * outdated maps and the map behind each row, while the printed row texts come from the table's
 * cells. An optional tap then leads either to an alert or to an opened map, and a second picture
 * records which. The search thread is lent to the shared map database pool for the run and must be
 * withdrawn again on each exit after that.
 */
#include "MyMapsScreen.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ScreenWindow.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "common/MapScreenRoot.h"
#include "mapview/screen/ORVMapViewControllerWithMapChooser.h"
#include "places/ORVSearchThread.h"
#include "platform/base/CommandLine.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "store/ORVMapListRows.h"
#include "store/ORVMyMapsTableViewController.h"

namespace orvscreen {

namespace {

// Upper limit in seconds for each wait for tiles: once after the map screen appears and once more
// after a tap has opened a map.
constexpr double kMyMapsTilesSeconds = 120;

// "list.png" -> "list-2.png".
std::string myMapsSecondPath(const std::string& out) {
  // The suffix goes before the last dot to keep the file extension; a path without a dot gets it
  // at the end, so "list" becomes "list-2".
  const auto dot = out.rfind('.');
  if (dot == std::string::npos) return out + "-2";
  return out.substr(0, dot) + "-2" + out.substr(dot);
}

// Here the table itself is asked for the cell. A row for which it gives none yields an empty line,
// and the listing goes on.
std::string myMapsRowLine(ui::TableView& table, const ui::IndexPath& path) {
  std::vector<std::string> texts;
  if (const auto cell = table.cellForRowAtIndexPath(path))
    orvscreen::collectShownLabelTexts(*cell, texts);
  std::string line;
  for (const auto& text : texts) line += (line.empty() ? "" : " | ") + text;
  return line;
}

}  // namespace

bool isMyMapsScreen(const std::string& name) {
  return name == "my-maps";
}

int runMyMapsScreen(const base::CommandLine& args, const std::string& out) {
  if (device::facts().idiom != device::Idiom::Tablet) {
    std::fprintf(stderr, "orvane-screen: \"My Maps\" is the tablet's: --idiom tablet\n");
    return 2;
  }
  auto pool = ORVMapDatabasePool::sharedInstance();
  auto thread = std::make_shared<ORVSearchThread>();
  thread->start();
  pool->setSearchThread(thread);
  // Detaches the thread from the pool first and stops it second, so the pool does not keep a
  // thread that no longer runs.
  const auto finish = [&](int code) {
    pool->setSearchThread(nullptr);
    thread->stop();
    return code;
  };
  auto root = orvtools::showMapScreen(thread);
  if (!root) {
    std::fprintf(stderr, "orvane-screen: %s\n", root.error().c_str());
    return finish(1);
  }
  // The cast gives null when the screen is of another class; the check after the tile wait catches
  // that together with a missing or empty toolbar.
  auto chooser = std::dynamic_pointer_cast<ORVMapViewControllerWithMapChooser>(root->screen);
  const auto& window = root->window;
  ui::testing::pump();
  ui::testing::waitForTiles(*window, kMyMapsTilesSeconds);
  if (!chooser || !chooser->toolbar() || chooser->toolbar()->items().empty()) {
    std::fprintf(stderr, "orvane-screen: the map screen has no \"My Maps\" button\n");
    return finish(1);
  }
  // Calls the button's handler directly, passing the first toolbar item as the sender.
  chooser->tappedMyMapsButton(chooser->toolbar()->items().front().get());
  ui::testing::pump();
  auto navigation =
      std::dynamic_pointer_cast<ui::NavigationController>(chooser->presentedViewController());
  // Takes the bottom of the navigation stack, not its top, so the list is found even when another
  // screen has already been pushed over it. That case is reported further down as "on top".
  auto list = navigation ? std::dynamic_pointer_cast<ORVMyMapsTableViewController>(
                               navigation->viewControllers().front())
                         : nullptr;
  if (!list) {
    std::fprintf(stderr, "orvane-screen: \"My Maps\" shows no list of installed maps\n");
    return finish(1);
  }
  std::printf("screen \"%s\"\n", list->title().c_str());
  auto& table = *list->tableView();
  for (int section = 0; section < table.numberOfSections(); ++section) {
    for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
      std::printf("  %s\n", myMapsRowLine(table, {section, row}).c_str());
    }
  }
  for (const auto& map : list->outdatedMaps()) {
    std::printf("outdated %s\n", map->name_localized().value_or("").c_str());
  }
  if (navigation->topViewController() != list) {
    std::printf("on top \"%s\"\n", navigation->topViewController()->title().c_str());
  }
  if (!orvscreen::writeWindowPicture(*window, out)) return finish(1);

  if (const auto name = args.value("tap")) {
    bool tapped = false;
    for (int section = 0; section < table.numberOfSections() && !tapped; ++section) {
      for (int row = 0; row < table.numberOfRowsInSection(section) && !tapped; ++row) {
        // Rows are matched through the map behind them, not through their label texts. Rows that
        // stand for no map are passed over, and --tap has to give the localized name exactly.
        const auto object = list->objectAtIndexPath({section, row});
        const auto map = object ? ORVMapListRows::map(*object) : nullptr;
        if (map && map->name_localized() == *name) {
          // Both loops end once a selection succeeds; if selecting fails, the search goes on with
          // the following rows.
          tapped = ui::testing::selectRow(table, {section, row});
        }
      }
    }
    if (!tapped) {
      std::fprintf(stderr, "orvane-screen: no map \"%s\" in the list\n", name->c_str());
      return finish(1);
    }
    ui::testing::pump();
    // An alert takes precedence, because the tapped map is then still waiting for an answer. Only
    // without one is the pool's active map reported, after its tiles have had time to load.
    if (const auto alert = ui::testing::topAlert()) {
      std::printf("question %d \"%s\"\n", alert->tag(), alert->title().c_str());
    } else if (const auto active = pool->activeMap()) {
      ui::testing::waitForTiles(*window, kMyMapsTilesSeconds);
      std::printf("opened %s\n", active->name_localized().value_or("").c_str());
    }
    if (!orvscreen::writeWindowPicture(*window, myMapsSecondPath(out))) return finish(1);
  }
  return finish(0);
}

}  // namespace orvscreen
