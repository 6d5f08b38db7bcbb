/*
 * Runs the map store's screens against the stored catalogue, printing rows and writing a picture
 * of each screen reached. A single run object checks the arguments, starts the catalogue search
 * thread, wraps the loading of recommended users, prepares the look and then plays one of three
 * scenarios. Each scenario shows a root screen, lets worker and main-queue work settle, describes
 * the screen and writes it. The search thread and the services must be in place before the first
 * screen is created, and the thread is taken out of the shared pool before it is stopped.
 */
#include "StoreScreens.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ScreenWindow.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/model/ORVMap.h"
#include "common/MapScreenRoot.h"
#include "hub/ORVHubMapSearch.h"
#include "hub/OrvHubCommunicationModel.h"
#include "menu/navigation/ORVUserInterfaceStyleController.h"
#include "places/ORVExtendedSearchThread.h"
#include "platform/base/CommandLine.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ui/ORVLockedView.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVTableViewControllerWithBottomCell.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUINavigationController.h"
#include "store/ORVDownloadMapsTableViewController.h"
#include "store/ORVMapDetailTableViewController.h"
#include "store/ORVMapListRows.h"
#include "store/ORVNearbyViewController.h"
#include "store/ORVStoreServices.h"

namespace orvscreen {

namespace {

// How long the Hub's answers and the catalogue search may take.
constexpr double kStoreAnswerSeconds = 30;
// How many rows of a screen are printed.
constexpr int kStorePrintedRows = 12;

// "catalogue.png" -> "catalogue-3.png" for the third level.
std::string storeLevelPath(const std::string& out, int level) {
  // The first level keeps the path as given. For "catalogue.png" and level 3 the dot is at 9,
  // giving "catalogue" + "-3" + ".png"; a path without a dot gets the suffix at its end.
  if (level <= 1) return out;
  const auto dot = out.rfind('.');
  const std::string suffix = "-" + std::to_string(level);
  if (dot == std::string::npos) return out + suffix;
  return out.substr(0, dot) + suffix + out.substr(dot);
}

// The store's lists come from two table screen classes, each with its own tableView(). Other
// screens give null, which the callers take as a screen without rows.
std::shared_ptr<ui::TableView> storeTableOf(const std::shared_ptr<ui::ViewController>& screen) {
  if (auto* list = dynamic_cast<ui::TableViewController*>(screen.get())) return list->tableView();
  if (auto* list = dynamic_cast<ORVTableViewControllerWithBottomCell*>(screen.get())) {
    return list->tableView();
  }
  return nullptr;
}

std::string storeCellText(const std::shared_ptr<ui::Label>& label) {
  return label ? label->text() : std::string();
}

std::vector<std::string> storeRowTexts(ui::TableView& table, const ui::IndexPath& path) {
  std::vector<std::string> texts;
  // A path for which the table has no cell gives an empty list, so such a row prints as a blank
  // line and matches no name.
  if (const auto cell = table.cellForRowAtIndexPath(path))
    orvscreen::collectShownLabelTexts(*cell, texts);
  return texts;
}

// The screen's title and its rows as a traveller reads them.
void storeDescribe(const std::shared_ptr<ui::ViewController>& screen) {
  std::printf("screen \"%s\"\n", screen->title().c_str());
  const auto table = storeTableOf(screen);
  if (!table) return;
  int printed = 0;
  for (int section = 0; section < table->numberOfSections(); ++section) {
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      // The count runs on across sections. Twelve rows are printed; at the thirteenth the counter
      // reads 12, so "..." is printed and the listing ends.
      if (printed++ >= kStorePrintedRows) {
        std::printf("  ...\n");
        return;
      }
      std::string line;
      for (const auto& text : storeRowTexts(*table, {section, row})) {
        // Texts of one row are joined in view order, so "Berlin" and "Germany" become "Berlin |
        // Germany".
        line += (line.empty() ? "" : " | ") + text;
      }
      std::printf("  %s\n", line.c_str());
    }
  }
}

// The row one of whose texts reads `name` on the screen, tapped.
bool storeTapRow(const std::shared_ptr<ui::ViewController>& screen, const std::string& name) {
  const auto table = storeTableOf(screen);
  if (!table) return false;
  for (int section = 0; section < table->numberOfSections(); ++section) {
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      // The name must equal a shown text exactly, including case. The first matching row from the
      // top is tapped, so a later row with the same text cannot be reached; the result is whether
      // the tap was taken.
      for (const auto& text : storeRowTexts(*table, {section, row})) {
        if (text == name) return ui::testing::selectRow(*table, {section, row});
      }
    }
  }
  return false;
}

// The nearby maps have an answer or a notice on screen.
bool storeNearbySettled(const ORVNearbyViewController& screen) {
  const auto& overlay = screen.activityIndicatorView();
  // The overlay counts as shown only while its view sits in another view. Asking isViewLoaded()
  // first keeps view() from being called on an overlay that has not loaded one.
  const bool overlayShown = overlay && overlay->isViewLoaded() && overlay->view()->superview();
  // An overlay without a notice means the answer is still awaited; no overlay, or a notice, ends
  // the wait.
  return !overlayShown || screen.lockedView();
}

void storeDescribeNearby(const ORVNearbyViewController& screen) {
  const auto& overlay = screen.activityIndicatorView();
  const bool overlayShown = overlay && overlay->isViewLoaded() && overlay->view()->superview();
  if (overlayShown && overlay->progressText()) {
    std::printf("overlay \"%s\"\n", overlay->progressText()->text().c_str());
  }
  // The overlay's text and the notice are tested separately, so both can be printed for one
  // screen.
  if (const auto& notice = screen.lockedView()) {
    std::printf("notice \"%s\" \"%s\"\n", storeCellText(notice->primaryLabel()).c_str(),
                storeCellText(notice->secondaryLabel()).c_str());
  }
}

// One run of a store screen. The members are filled on the way: startSearchThread() sets thread_,
// show() sets the navigation and the window that top() and write() use. An object serves a single
// run, as usersLoaded_ is not set back to false.
class StoreScreenRun {
 public:
  StoreScreenRun(const base::CommandLine& args, std::string out)
      : args_(args), out_(std::move(out)) {}

  // Wrong arguments give 2 and a missing catalogue gives 1, both before anything is started, so
  // these early returns have no thread to stop. A name other than "catalogue" and "nearby" runs
  // the detail, so names are to be tested with isStoreScreen() first.
  int run(const std::string& name) {
    const auto hubUrl = args_.value("hub-url");
    if (hubUrl && !OrvHubCommunicationModel::isAllowedServerAddress(*hubUrl)) {
      std::fprintf(stderr,
                   "orvane-screen: --hub-url must be an https address or one of a loopback host\n");
      return 2;
    }
    if (name == "map-detail" && !args_.wholeNumber("map")) {
      std::fprintf(stderr, "orvane-screen: say which map: --map ID\n");
      return 2;
    }
    if (!ORVMapCatalogue::catalogueFilePath()) {
      std::fprintf(stderr, "orvane-screen: the storage holds no catalogue\n");
      return 1;
    }
    // Set before the search thread and the screens exist, so that none of them can ask another
    // server first.
    if (hubUrl) OrvHubCommunicationModel::setServerAddress(*hubUrl);
    startSearchThread();
    fetchUsersOnMainThread();
    prepareLook();
    const int code = name == "catalogue" ? runCatalogue()
                     : name == "nearby"  ? runNearby()
                                         : runDetail();
    // The pool lets go of the thread before it is stopped, so nobody gets a stopped thread from
    // the pool.
    ORVMapDatabasePool::sharedInstance()->setSearchThread(nullptr);
    thread_->stop();
    return code;
  }

 private:
  // As at start-up: the catalogue search thread with the Hub's map searches.
  void startSearchThread() {
    thread_ = std::make_shared<ORVExtendedSearchThread>();
    thread_->setHubMapSearch(std::make_shared<ORVHubMapSearch>());
    thread_->start();
    // The path can be read without a test because run() has already returned when there is none.
    // The thread has its list before the pool hands it out.
    thread_->setDownloadableMapsListDB(*ORVMapCatalogue::catalogueFilePath());
    ORVMapDatabasePool::sharedInstance()->setSearchThread(thread_);
  }

  // A map detail's recommended users come from the Hub. The screen asks on a
  // worker thread; the tool fetches on the main thread instead, so that no
  // worker is left holding the TLS library's per-thread state when it ends.
  void fetchUsersOnMainThread() {
    auto services = ORVMapDetailServices::current();
    // The wrapper keeps a copy of the earlier function, taken before the assignment replaces it.
    // Function and flag are held by the posted task itself, so it can still run after this object
    // is gone.
    services.loadRecommendedUsers = [load = services.loadRecommendedUsers,
                                     loaded = usersLoaded_](std::int64_t id) {
      base::RunLoop::main().post([load, loaded, id] {
        load(id);
        // Set only after the load call has returned, so the wait for the users cannot end before
        // it.
        loaded->store(true);
      });
    };
    ORVMapDetailServices::install(std::move(services));
  }

  // The users are in, or the Hub is not asked.
  bool usersLoaded() const {
    // With the Hub switched off the flag may stay false for good; without the second test the wait
    // would then use up its full time.
    return usersLoaded_->load() || !ORVStoreServices::current().hubEnabled();
  }

  // Idiom, scale and appearance are settled here because run() calls this before any screen is
  // created.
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

  // Must come before top() and write(), which read the navigation and the window set here.
  void show(const std::shared_ptr<ui::ViewController>& root) {
    navigation_ = std::make_shared<ORVUINavigationController>(root);
    window_ = std::make_shared<ui::Window>();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    ui::testing::pump();
  }

  // The screen on top: a presented one, else the navigation's top.
  std::shared_ptr<ui::ViewController> top() const {
    // Follows the chain of presented screens to its end. Of a presented navigation controller the
    // screen on its stack is taken, while the walk goes on from the controller itself: a list
    // presenting a sheet that holds a detail gives the detail.
    std::shared_ptr<ui::ViewController> screen = navigation_->topViewController();
    for (auto presented = navigation_->presentedViewController(); presented;
         presented = presented->presentedViewController()) {
      screen = presented;
      if (auto* nested = dynamic_cast<ui::NavigationController*>(presented.get())) {
        screen = nested->topViewController();
      }
    }
    return screen;
  }

  bool write(const std::string& path) {
    window_->layoutIfNeeded();
    ui::testing::pump();
    if (!window_->writeSnapshot(path)) {
      std::fprintf(stderr, "orvane-screen: cannot write %s\n", path.c_str());
      return false;
    }
    std::printf("written %s\n", path.c_str());
    return true;
  }

  // Lets the Hub's answers and the searches come through the main queue.
  static void settle(const std::function<bool()>& done) {
    // Each check first lets the worker queues run empty, so that results they post to the main
    // queue are there for the next round. A timeout is not reported: the caller goes on and prints
    // what the screen shows by then.
    ui::testing::pumpUntil(
        [&] {
          base::drainGlobalQueues();
          return done();
        },
        kStoreAnswerSeconds);
    // Runs what the last round of worker tasks posted.
    ui::testing::pump();
  }

  int runCatalogue() {
    show(std::make_shared<ORVDownloadMapsTableViewController>());
    // A condition that is true at once still drains the queues and pumps, which is enough where no
    // particular answer is awaited.
    settle([] { return true; });
    auto screen = top();
    storeDescribe(screen);
    if (!write(out_)) return 1;
    int level = 1;
    // Each name is looked up on the screen the one before it opened. With two names the pictures
    // are OUT, OUT-2 and OUT-3; when a name is not found, the pictures already written stay.
    for (const std::string& name : args_.values("open")) {
      if (!storeTapRow(screen, name)) {
        std::fprintf(stderr, "orvane-screen: no row \"%s\" on \"%s\"\n", name.c_str(),
                     screen->title().c_str());
        return 1;
      }
      ui::testing::pump();
      // Asked anew after every tap, as the tap may have pushed or presented another screen.
      screen = top();
      // What counts as finished depends on the screen: nearby maps need an answer or a notice, a
      // map detail its users, other lists nothing special.
      if (auto* nearby = dynamic_cast<ORVNearbyViewController*>(screen.get())) {
        settle([nearby] { return storeNearbySettled(*nearby); });
        storeDescribeNearby(*nearby);
      } else if (dynamic_cast<ORVMapDetailTableViewController*>(screen.get())) {
        settle([this] { return usersLoaded(); });
      } else {
        settle([] { return true; });
      }
      storeDescribe(screen);
      if (!write(storeLevelPath(out_, ++level))) return 1;
    }
    return 0;
  }

  int runNearby() {
    // Waits at most two seconds for a first position before the screen is created. Without one the
    // run still goes on.
    if (args_.value("location")) {
      ORVCLLocation::sharedInstance()->startUpdatingLocation();
      ui::testing::pumpUntil(
          [] { return ORVCLLocation::sharedInstance()->currentLocation().has_value(); }, 2.0);
    }
    auto screen = std::make_shared<ORVNearbyViewController>();
    show(screen);
    settle([&] { return storeNearbySettled(*screen); });
    storeDescribeNearby(*screen);
    storeDescribe(screen);
    return write(out_) ? 0 : 1;
  }

  int runDetail() {
    // run() has made sure that --map is there and a whole number.
    const std::int64_t mapId = *args_.wholeNumber("map");
    const auto map = ORVMapCatalogue::getDownloadMapWithMapID(mapId);
    if (!map) {
      std::fprintf(stderr, "orvane-screen: the catalogue has no map %lld\n",
                   static_cast<long long>(mapId));
      return 1;
    }
    // As a catalogue row: marked installed and outdated against the maps list.
    ORVMapManager rows;
    // A maps list of one section and one row; the key "A" must be the same in both calls for the
    // row to be found. The comparison marks the map, and these marks are read below.
    rows.setMapsDict({{"A", {ORVMapListRows::entry(map)}}});
    rows.setMapsKeys({"A"});
    rows.compareWithLocalMaps();
    ORVMapDetailRequest request;
    request.onServerMap = map;
    // An installed map fills both sides of the request; for one that is only offered,
    // downloadedMap stays unset.
    if (map->alreadyDownloaded()) request.downloadedMap = map;
    const auto detail = ORVMapDetailTableViewController::create(request);
    show(detail);
    settle([this] { return usersLoaded(); });
    // Prints for example "map Berlin: installed, outdated" or "map Berlin: offered".
    std::printf("map %s: %s%s\n", map->name_localized().value_or("").c_str(),
                map->alreadyDownloaded() ? "installed" : "offered",
                map->outdated() ? ", outdated" : "");
    storeDescribe(detail);
    return write(out_) ? 0 : 1;
  }

  // Held by reference, so the arguments must outlive the run.
  const base::CommandLine& args_;
  std::string out_;
  std::shared_ptr<ORVExtendedSearchThread> thread_;
  std::shared_ptr<std::atomic<bool>> usersLoaded_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
};

}  // namespace

// These names must stay in step with the ones run() chooses by.
bool isStoreScreen(const std::string& name) {
  return name == "catalogue" || name == "nearby" || name == "map-detail";
}

int runStoreScreen(const std::string& name, const base::CommandLine& args, const ORVLaunchOptions&,
                   const std::string& out) {
  return StoreScreenRun(args, out).run(name);
}

}  // namespace orvscreen
