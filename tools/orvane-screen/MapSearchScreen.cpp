/*
 * Opens the map search screen, types --text, waits until the results are in, prints and pictures
 * them, then taps the rows named by --open with a picture after each. MapSearchRun holds the
 * search thread and the window for one run: run() checks the arguments, starts the thread and
 * lends it to the map pool, runSearch() drives the screen, and afterwards the pool gives the
 * thread up before it stops. The free functions work on whichever table is showing, the screen's
 * own or that of the search display, and printing and tapping read the same label texts.
 */
#include "MapSearchScreen.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScreenWindow.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "common/MapScreenRoot.h"
#include "hub/ORVHubMapSearch.h"
#include "hub/OrvHubCommunicationModel.h"
#include "menu/navigation/ORVUserInterfaceStyleController.h"
#include "places/ORVExtendedSearchThread.h"
#include "places/ui/ORVSearchBar.h"
#include "platform/base/CommandLine.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUINavigationController.h"
#include "store/ORVMapListRows.h"
#include "store/ORVSearchForMapsTableViewController.h"

namespace orvscreen {

namespace {

using MsScreen = ORVSearchForMapsTableViewController;

// How long the catalogue search and the Hub may take to answer.
constexpr double kMsAnswerSeconds = 30;
// Counts over all sections together, not per section.
constexpr int kMsPrintedRows = 14;

// "search.png" -> "search-2.png" for the second picture.
std::string msPicturePath(const std::string& out, int step) {
  // Step 1 keeps the path as given. The number goes in front of the last dot, or at the end when
  // there is none: "search" becomes "search-2".
  if (step <= 1) return out;
  const auto dot = out.rfind('.');
  const std::string suffix = "-" + std::to_string(step);
  if (dot == std::string::npos) return out + suffix;
  return out.substr(0, dot) + suffix + out.substr(dot);
}

// The texts of one row as its labels show them. A row for which the table gives no cell has no
// texts: it prints as a blank line and cannot be found by name.
std::vector<std::string> msRowTexts(ui::TableView& table, const ui::IndexPath& path) {
  std::vector<std::string> texts;
  if (const auto cell = table.cellForRowAtIndexPath(path))
    orvscreen::collectShownLabelTexts(*cell, texts);
  return texts;
}

// The table the traveller sees: the search display's while it shows.
std::shared_ptr<ui::TableView> msShownTable(MsScreen& screen) {
  // Asked anew by each caller, because typing or a tap can switch between the two tables.
  const auto& display = screen.searchDisplayController();
  if (display && display->isShowingResults()) return display->searchResultsTableView();
  return screen.tableView();
}

// The maps by name and the place hits are in: no spinner, no "Searching..." row.
bool msSettled(MsScreen& screen) {
  // The spinner and the placeholder rows are separate signs of work under way, and either one
  // keeps the wait going. A list with neither, even an empty one, counts as settled.
  if (screen.tableSearchBar() && screen.tableSearchBar()->getActivityIndicatorVisible()) {
    return false;
  }
  for (const auto& [key, rows] : screen.mapManager()->mapsDict()) {
    for (const auto& row : rows) {
      if (ORVMapListRows::loading(row)) return false;
    }
  }
  return true;
}

void msDescribe(MsScreen& screen) {
  std::printf("screen \"%s\" text \"%s\"\n", screen.title().c_str(),
              screen.tableSearchBar() ? screen.tableSearchBar()->text().c_str() : "");
  const auto table = msShownTable(screen);
  if (!table) return;
  int printed = 0;
  for (int section = 0; section < table->numberOfSections(); ++section) {
    // The screen supplies the headers for both tables, so it is told which one is meant.
    if (const auto title = screen.tableViewTitleForHeaderInSection(*table, section)) {
      std::printf("section \"%s\"\n", title->c_str());
    }
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      // The count is compared before it is raised: rows 1 to 14 see 0 to 13 and are printed, the
      // 15th sees 14 and prints "..." instead. The return leaves out later sections and their
      // headers as well; exactly 14 rows print no "...".
      if (printed++ >= kMsPrintedRows) {
        std::printf("  ...\n");
        return;
      }
      std::string line;
      for (const auto& text : msRowTexts(*table, {section, row})) {
        line += (line.empty() ? "" : " | ") + text;
      }
      std::printf("  %s\n", line.c_str());
    }
  }
}

// Taps the first row, in section order, that has a label with exactly this text; the label need
// not be the row's title. False means that no row matched or that the table did not accept the
// selection, and the caller reports both as a missing row.
bool msTapRow(MsScreen& screen, const std::string& name) {
  const auto table = msShownTable(screen);
  if (!table) return false;
  for (int section = 0; section < table->numberOfSections(); ++section) {
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      for (const auto& text : msRowTexts(*table, {section, row})) {
        if (text == name) return ui::testing::selectRow(*table, {section, row});
      }
    }
  }
  return false;
}

// One run of the search screen. The command line is held by reference and must outlive the object;
// the thread and the window are empty until run() and runSearch() make them, so write() may be
// called only once the window exists.
class MapSearchRun {
 public:
  MapSearchRun(const base::CommandLine& args, std::string out)
      : args_(args), out_(std::move(out)) {}

  int run() {
    const auto hubUrl = args_.value("hub-url");
    if (hubUrl && !OrvHubCommunicationModel::isAllowedServerAddress(*hubUrl)) {
      std::fprintf(stderr,
                   "orvane-screen: --hub-url must be an https address or one of a loopback host\n");
      return 2;
    }
    // Checked before the thread is made, since the path is dereferenced below without a further
    // test.
    if (!ORVMapCatalogue::catalogueFilePath()) {
      std::fprintf(stderr, "orvane-screen: the storage holds no catalogue\n");
      return 1;
    }
    if (hubUrl) OrvHubCommunicationModel::setServerAddress(*hubUrl);
    // As at start-up: the catalogue search thread with the Hub's map searches.
    thread_ = std::make_shared<ORVExtendedSearchThread>();
    thread_->setHubMapSearch(std::make_shared<ORVHubMapSearch>());
    thread_->start();
    thread_->setDownloadableMapsListDB(*ORVMapCatalogue::catalogueFilePath());
    // The pool is where the rest of the program finds the search thread, so this comes before the
    // screen is created.
    ORVMapDatabasePool::sharedInstance()->setSearchThread(thread_);
    prepareLook();
    // The screen's part is a function of its own, so that its early returns all come back here and
    // the thread is still detached and stopped.
    const int code = runSearch();
    // Detached first, so that nobody can get a stopped thread from the pool.
    ORVMapDatabasePool::sharedInstance()->setSearchThread(nullptr);
    thread_->stop();
    return code;
  }

 private:
  static void prepareLook() {
    ui::Application& app = ui::Application::sharedApplication();
    const device::DeviceFacts facts = device::facts();
    app.setUserInterfaceIdiom(facts.idiom == device::Idiom::Tablet ? ui::UserInterfaceIdiom::Pad
                                                                   : ui::UserInterfaceIdiom::Phone);
    app.setScreenScale(facts.scale);
    orvtools::applyAppearance();
    ORVShellLayouts::registerLayouts();
    ORVUserInterfaceStyleController::setAppStyle();
  }

  // Polls the condition for up to kMsAnswerSeconds and drains the background queues before each
  // test, so that finished work can show in it. The last pump lets the screen take in what arrived
  // at the end. Running out of time is not reported; the caller goes on with what is there.
  static void settle(const std::function<bool()>& done) {
    ui::testing::pumpUntil(
        [&] {
          base::drainGlobalQueues();
          return done();
        },
        kMsAnswerSeconds);
    ui::testing::pump();
  }

  bool write(const std::string& path) {
    // Layout and pending work come first, so that the picture shows the state just printed.
    window_->layoutIfNeeded();
    ui::testing::pump();
    if (!window_->writeSnapshot(path)) {
      std::fprintf(stderr, "orvane-screen: cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("written %s\n", path.c_str());
    return true;
  }

  int runSearch() {
    // Opened as the side menu opens it: no presentation delegate here.
    auto screen = MsScreen::create({});
    auto navigation = std::make_shared<ORVUINavigationController>(screen);
    window_ = std::make_shared<ui::Window>();
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    ui::testing::pump();
    // Puts the cursor in the bar as a tap would, which is also why the keyboard may be reported as
    // up further down.
    screen->setFocusToSearchBar();
    ui::testing::pump();
    const auto& bar = screen->tableSearchBar();
    if (!bar) {
      std::fprintf(stderr, "orvane-screen: the search screen has no search bar\n");
      return 1;
    }
    // Without --text nothing is typed, and the screen is shown as it opens.
    if (const auto text = args_.value("text"); text && !ui::testing::typeText(*bar, *text)) {
      std::fprintf(stderr, "orvane-screen: cannot type into the search bar\n");
      return 1;
    }
    settle([&] { return msSettled(*screen); });
    if (ui::Keyboard::isVisible()) std::printf("keyboard up\n");
    msDescribe(*screen);
    if (!write(out_)) return 1;
    // The first picture was number 1, so the first --open writes "-2".
    int step = 1;
    for (const std::string& name : args_.values("open")) {
      // Names are looked up in the search screen itself, not in a screen that an earlier tap
      // opened.
      if (!msTapRow(*screen, name)) {
        std::fprintf(stderr, "orvane-screen: no row \"%s\"\n", name.c_str());
        return 1;
      }
      // The condition holds at once, so this drains and pumps but does not wait for an answer.
      settle([] { return true; });
      // Tested before the navigation, because a sheet lies above the screen and leaves the top
      // controller as it was. Its question and buttons are printed, but none is pressed.
      if (const auto sheet = ui::testing::topActionSheet()) {
        std::printf("question \"%s\"\n", sheet->title().c_str());
        for (int i = 0; i < sheet->numberOfButtons(); ++i) {
          std::printf("  button \"%s\"\n", sheet->buttonTitleAtIndex(i).c_str());
        }
      } else if (const auto top = navigation->topViewController()) {
        std::printf("opened \"%s\"\n", top->title().c_str());
      }
      if (!write(msPicturePath(out_, ++step))) return 1;
    }
    return 0;
  }

  const base::CommandLine& args_;
  std::string out_;
  std::shared_ptr<ORVExtendedSearchThread> thread_;
  std::shared_ptr<ui::Window> window_;
};

}  // namespace

bool isMapSearchScreen(const std::string& name) {
  return name == "map-search";
}

int runMapSearchScreen(const base::CommandLine& args, const std::string& out) {
  return MapSearchRun(args, out).run();
}

}  // namespace orvscreen
