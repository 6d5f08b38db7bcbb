// orvane-download: downloads a map of the downloadable-maps catalogue from the
// map file server and installs it as the active map, the way a store screen
// does it through the download controller:
//
//   orvane-download [options] --map ID [--articles] [--server URL]
//
// --server URL is the map file server as a whole: map archives below URL,
// those of maps with an offline index below URL/v6/ (URL/v5/ as fall-back),
// the catalogue as URL/v6/<catalogue file> and the articles below URL.
// --map-url, --indexed-map-url and --article-url set the three addresses one
// by one. The catalogue is refreshed first when it is older than a day. The
// progress goes to standard error; an interrupt (Ctrl-C) cancels the download.
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/controller/ORVDownloadControllerDelegate.h"
#include "catalogue/download/ORVMapServerConfiguration.h"
#include "catalogue/install/ORVDownloadMapService.h"
#include "catalogue/install/ORVMapsListFileDownload.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/tiles/ORVTileCacheMapCleaner.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/Status.h"
#include "platform/base/TestSteps.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVShellLayouts.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-download [options] --map ID [--articles] [--server URL]\n"
    "  --map ID       the catalogue's map id\n"
    "  --articles     download the map's Wikipedia articles too\n"
    "  --server URL   the map file server: maps, indexed maps (URL/v6/, URL/v5/), the\n"
    "                 catalogue and the articles below URL\n"
    "  --lang CODE    the first preferred language (stored, as the system setting)\n";

std::atomic<bool> interrupted{false};

void onSignal(int) {
  interrupted = true;
}

// Stands in for the store screen that owns the download controller.
class ToolScreen : public ORVDownloadControllerDelegate {
 public:
  enum class Outcome { Running, Installed, Failed, Cancelled };

  void finishedMapsDownloadDialogue() override {
    finish(cancelling ? Outcome::Cancelled : Outcome::Installed);
  }
  void finishedMapsListDownloadDialogue() override {}
  void canceledDownload() override { finish(Outcome::Cancelled); }
  void downloadFailed() override { finish(Outcome::Failed); }

  Outcome outcome = Outcome::Running;
  bool cancelling = false;

 private:
  void finish(Outcome result) {
    outcome = result;
    base::RunLoop::main().stop();
  }
};

std::string topAlertTitle() {
  const auto alerts = ui::AlertView::visibleAlerts();
  return alerts.empty() ? std::string("the download stopped") : alerts.back()->title();
}

// --server URL stands for the three base addresses at once.
base::Status applyServerAddresses(const base::CommandLine& args) {
  if (const auto server = args.value("server")) {
    std::string program = "orvane-download";
    std::string names[] = {"--map-url", "--indexed-map-url", "--article-url"};
    std::string url = *server;
    char* argv[] = {program.data(), names[0].data(), url.data(), names[1].data(),
                    url.data(),     names[2].data(), url.data()};
    if (!ORVMapServerConfiguration::applyCommandLine(base::CommandLine(7, argv))) {
      return base::Status::failure("--server needs an http or https address");
    }
  }
  return ORVMapServerConfiguration::applyCommandLine(args);
}

// The start-up steps of the two map lists: the local maps list, the catalogue
// (copied from the package when missing) and the pool.
bool openMapLists() {
  const std::string storage = ORVDocumentStorage::storagePath();
  const std::string listPath = base::files::join(storage, ORVMapsList::kFileName);
  if (!ORVMapsList::initDB(listPath)) return false;
  const std::string catalogueName = ORVAppConfigurationFactory::mapListDownloadFile();
  const std::string cataloguePath = base::files::join(storage, catalogueName);
  if (!base::files::exists(cataloguePath)) {
    const auto bytes = base::files::readFile(
        base::files::join(ORVApplicationBundle::resourcePath(), catalogueName));
    if (bytes && base::files::writeFileAtomically(cataloguePath, *bytes)) {
      ORVDocumentStorage::addSkipBackupAttributeToFile(cataloguePath);
    }
  }
  ORVMapCatalogue::initDBDownload(cataloguePath);
  ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(listPath);
  ORVMap::setTileCacheCleaner(std::make_shared<ORVTileCacheMapCleaner>());
  return true;
}

bool isInstalled(std::int64_t mapId) {
  for (const auto& [key, maps] : ORVMapsList::getLocalMapsDictionary()) {
    for (const auto& map : maps) {
      if (map->mapId() == mapId) return true;
    }
  }
  return false;
}

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help", "articles"});
  const auto mapId = args.wholeNumber("map");
  if (!args.error().empty() || args.has("help") || !args.positional().empty() || !mapId) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-download: %s\n", args.error().c_str());
    std::fprintf(stderr, "%s%s%s", kUsage, ORVMapServerConfiguration::usage(),
                 ORVLaunchOptions::usage());
    return args.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  const base::Status addresses = options ? applyServerAddresses(args) : options.status();
  if (!addresses) {
    std::fprintf(stderr, "orvane-download: %s\n", addresses.error().c_str());
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-download: %s\n", configured.error().c_str());
    return 1;
  }
  if (const auto language = args.value("lang")) {
    if (!base::UserDefaults::standard().setObject("AppleLanguages",
                                                  nlohmann::json::array({*language}))) {
      std::fprintf(
          stderr,
          "orvane-download: --lang needs a language code in UTF-8; the stored settings stay "
          "as they were\n");
      return 2;
    }
  }
  ORVShellLayouts::registerLayouts();
  if (!openMapLists()) return 1;
  if (ORVMapsListFileDownload::isOutdated() && !ORVDownloadController::downloadMapsListFile()) {
    std::fprintf(stderr, "orvane-download: the catalogue could not be refreshed\n");
  }
  auto map = ORVMapCatalogue::getDownloadMapWithMapID(*mapId);
  if (!map) {
    std::fprintf(stderr, "orvane-download: map %lld is not in the catalogue\n",
                 static_cast<long long>(*mapId));
    return 1;
  }
  map->setIsWikipediaDownloaded(args.has("articles"));
  map->setAlreadyDownloaded(isInstalled(*mapId));

  ui::Window window(ui::Screen::mainScreen().bounds());
  auto view = std::make_shared<ui::View>(window.bounds());
  window.addSubview(view);
  window.makeKeyAndVisible();
  auto screen = std::make_shared<ToolScreen>();
  auto controller = ORVDownloadController::create(view);
  controller->setDelegate(screen);
  controller->setAbortBeforeContinueMapDownloadDialog(true);

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  controller->startMapsDownloadDialogueWithUserAlerts(map, false);
  if (!controller->progressAlert()) {
    std::fprintf(stderr, "orvane-download: %s\n", topAlertTitle().c_str());
    return 1;
  }
  base::RunLoop& loop = base::RunLoop::main();
  std::string shown;
  auto showProgress = [&] {
    const auto& alert = controller->progressAlert();
    if (!alert) return;
    if (interrupted && !screen->cancelling) {
      screen->cancelling = true;
      alert->userTappedButtonAtIndex(alert->cancelButtonIndex());
      return;
    }
    const std::string& message = alert->message();
    const auto separator = message.find("\n\n");
    const std::string line =
        alert->title() + ": " +
        (separator == std::string::npos ? message : message.substr(separator + 2));
    if (line != shown) std::fprintf(stderr, "%s\n", line.c_str());
    shown = line;
  };
  showProgress();
  loop.addTimer(0.2, true, showProgress);
  loop.run();
  // Old files and articles are deleted in the background: done before the program ends.
  base::drainGlobalQueues();

  switch (screen->outcome) {
    case ToolScreen::Outcome::Installed: {
      auto installed = controller->downloadMap();
      if (!installed) return 1;
      base::teststeps::reached("download-finished");
      // An update of the active map keeps its flag: nothing to write then.
      const auto wasActive = ORVMapsList::getActiveMap();
      if ((!wasActive || wasActive->mapId() != installed->mapId()) &&
          !ORVMapsList::setActive(*installed)) {
        // Said as it is: the list may have no active map at all.
        const auto active = ORVMapsList::getActiveMap();
        const std::string stays =
            active ? "map " + std::to_string(active->mapId()) + " stays the active map"
                   : std::string("no map is active");
        std::fprintf(stderr,
                     "orvane-download: map %lld is installed, but cannot be made the active map "
                     "(see the log); %s\n",
                     static_cast<long long>(installed->mapId()), stays.c_str());
        return 1;
      }
      ORVMapDatabasePool::sharedInstance()->setActiveMap(installed);
      std::printf("installed map %lld, %s v%lld (%s), as the active map\n",
                  static_cast<long long>(installed->mapId()),
                  installed->name_localized().value_or("").c_str(),
                  static_cast<long long>(installed->version()),
                  installed->fileName().value_or("").c_str());
      if (controller->dlMapService()->staleTilesMayBeCached()) {
        std::fprintf(stderr,
                     "orvane-download: the old tiles of map %lld could not be dropped from the "
                     "tile cache (see the log); tiles are drawn afresh, and the cache is made "
                     "anew at the next start\n",
                     static_cast<long long>(installed->mapId()));
        return 1;
      }
      return 0;
    }
    case ToolScreen::Outcome::Cancelled:
      std::fprintf(stderr, "orvane-download: cancelled\n");
      return 130;
    default:
      // The message of an article failure comes a moment after the report.
      loop.runUntil([] { return !ui::AlertView::visibleAlerts().empty(); }, 1.0);
      std::fprintf(stderr, "orvane-download: %s\n", topAlertTitle().c_str());
      if (isInstalled(*mapId)) std::fprintf(stderr, "orvane-download: the map is installed\n");
      return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-download", [&] { return run(argc, argv); });
}
