// The program entry: parses the options, sets up the shell and reports the
// directories it uses; it can install a city map that lies in the maps
// directory as the active map and draw mosaics of it.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ORVDesktopStart.h"
#include "app/ORVHubAccountSetup.h"
#include "app/ORVHubSyncStart.h"
#include "app/ORVMapDemo.h"
#include "app/ORVProgramServices.h"
#include "app/ORVStartSearchThreads.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "catalogue/model/ORVGenericMapGroup.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubServices.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/screen/ORVSavedPlacesPinCache.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/analytics/ORVAnalyticsThread.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "places/ORVSearchThread.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Paths.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/ui/SystemURLOpener.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVScreenAppearanceTracking.h"
#include "shell/ui/ORVWebBrowserViewController.h"
#include "userdata/ORVUserContentCaches.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/ui/ORVHubGuideUser.h"
#include "userdata/ui/ORVLegacyImportOverlay.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: orvane [options] [--install FILE.orvdb --map-id N --map-name NAME "
               "--country CC\n"
               "               [--map-version N]] [--mosaics DIR [--mosaic-zooms Z,Z...]\n"
               "               [--attribution TEXT]]\n"
               "  --install FILE.orvdb  register the map database FILE of the maps directory\n"
               "                        (the storage directory) as the active map (a map of\n"
               "                        version below 40: of this run only)\n"
               "  --attribution TEXT    the data's licence notice, written on every mosaic\n"
               "  --mosaics DIR         write 3 x 3 tiles around the densest part of the active\n"
               "                        map (most places) into DIR, as the tile source serves\n"
               "                        them\n"
               "  --mosaic-zooms Z,Z... the zooms of the mosaics (12 to 18; default 14,16)\n"
               "  --headless            no window, even when a display is there\n"
               "  --window-scale N      desktop pixels a point of the window (default: --scale)\n"
               "%s",
               ORVLaunchOptions::usage());
}

int run(int argc, char** argv) {
  base::CommandLine cl(argc, argv, {"help", "headless"});
  if (!cl.error().empty() || cl.has("help") || !cl.positional().empty()) {
    if (!cl.error().empty()) std::fprintf(stderr, "orvane: %s\n", cl.error().c_str());
    usage();
    return cl.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(cl);
  if (!options) {
    std::fprintf(stderr, "orvane: %s\n", options.error().c_str());
    return 2;
  }
  std::optional<orvapp::MapToInstall> install;
  if (const auto file = cl.value("install")) {
    const auto mapId = cl.wholeNumber("map-id");
    const auto version =
        cl.value("map-version") ? cl.wholeNumber("map-version") : std::optional<std::int64_t>(44);
    if (!mapId || *mapId <= 0 || !version || *version <= 0 || !cl.value("map-name") ||
        !cl.value("country")) {
      std::fprintf(stderr,
                   "orvane: --install needs --map-id N and --map-version N (positive whole "
                   "numbers), --map-name and --country\n");
      usage();
      return 2;
    }
    install =
        orvapp::MapToInstall{*file, *mapId, *cl.value("map-name"), *cl.value("country"), *version};
  }

  double windowScale = 0;
  if (const auto text = cl.value("window-scale")) {
    char* end = nullptr;
    windowScale = std::strtod(text->c_str(), &end);
    if (text->empty() || end != text->c_str() + text->size() || !(windowScale > 0) ||
        windowScale > 8) {
      std::fprintf(stderr, "orvane: --window-scale must be a number above 0 and at most 8\n");
      return 2;
    }
  }

  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane: %s\n", configured.error().c_str());
    return 1;
  }
  // Map lists group their records under keys folded as search texts are.
  ORVGenericMapGroup::setSearchTextNormalizer(&ORVSearchThread::normalizeSearchText);
  // The old web-analytics store goes before any other use of analytics.
  ORVAnalytics::deleteWebAnalyticsStoreOnlyOnce();
  auto analytics = ORVAnalytics::sharedInstance();
  ORVProgramServices::installBeforeStart(analytics);
  // The Hub store early, as every later step may write user data.
  ORVHubServices::install();
  ORVProgramServices::installWithHubStore();
  ORVUserContentCaches::loadAtStart();
  ORVAnalyticsThread analyticsThread;
  analyticsThread.start();
  // The search threads, before any map becomes active.
  orvapp::StartedSearchThreads searchThreads(analytics);
  const base::Paths& paths = base::paths();
  std::printf("orvane %s\n", ORV_VERSION);
  std::printf("resources: %s\n", paths.resources.c_str());
  std::printf("storage:   %s\n", paths.documents.c_str());
  std::printf("caches:    %s\n", paths.caches.c_str());
  std::printf("temporary: %s\n", paths.temporary.c_str());

  if (install) {
    if (const base::Status installed = orvapp::installActiveMap(*install); !installed) {
      std::fprintf(stderr, "orvane: %s\n", installed.error().c_str());
      return 1;
    }
  }
  if (const auto directory = cl.value("mosaics")) {
    std::vector<int> zooms;
    const std::string zoomList = cl.value("mosaic-zooms", "14,16");
    for (std::size_t start = 0; start <= zoomList.size();) {
      const std::size_t comma = std::min(zoomList.find(',', start), zoomList.size());
      const std::string piece = zoomList.substr(start, comma - start);
      int zoom = 0;
      const auto [end, failed] = std::from_chars(piece.data(), piece.data() + piece.size(), zoom);
      if (failed != std::errc() || end != piece.data() + piece.size() || zoom < 12 || zoom > 18) {
        std::fprintf(stderr, "orvane: --mosaic-zooms takes zooms 12 to 18 joined by commas\n");
        usage();
        return 2;
      }
      zooms.push_back(zoom);
      start = comma + 1;
    }
    const base::Status written =
        orvapp::writeMosaics(*directory, zooms, cl.value("attribution", ""));
    if (!written) {
      std::fprintf(stderr, "orvane: %s\n", written.error().c_str());
      return 1;
    }
  }
  // The Hub sync thread, once the maps are open.
  const auto hubSync = orvapp::startHubSync();
  ORVProgramServices::installHubSync(hubSync);
  // On a desktop the map screen opens in a window until it is closed.
  if (!cl.has("headless") && desktop::DesktopWindow::displayAvailable()) {
    if (const base::Status shown = orvapp::runInDesktopWindow(searchThreads.inMap(), windowScale);
        !shown) {
      std::fprintf(stderr, "orvane: %s\n", shown.error().c_str());
      ORVProgramServices::uninstallHubSync();
      orvapp::stopHubSync(hubSync);
      analyticsThread.stop();
      return 1;
    }
  }
  ORVProgramServices::uninstallHubSync();
  orvapp::stopHubSync(hubSync);
  analyticsThread.stop();
  analytics->didEnterBackground();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane", [&] { return run(argc, argv); });
}
