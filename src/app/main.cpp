// The program entry: parses the options, configures the shell and hands the
// launch to the application delegate of the device idiom, which runs the
// start-up sequence. On a desktop the program shows its window until it is
// closed; headless it reports each start-up step and the root interface, can
// install a city map and draw mosaics of it, and runs until it is stopped
// (SIGINT, SIGTERM) unless it has a command or --exit-after-start.
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppDelegate_iPad.h"
#include "app/AppDelegate_iPhone.h"
#include "app/ORVAppOutsideEvents.h"
#include "app/ORVCommonAppDelegate.h"
#include "app/ORVMapDemo.h"
#include "app/ORVProgramPlacePhotos.h"
#include "app/ORVProgramRoot.h"
#include "app/ORVProgramServices.h"
#include "app/ORVProgramStartupSteps.h"
#include "app/ORVStartupWarming.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "common/SignalPipe.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/TestControl.h"
#include "platform/device/DeviceFacts.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TiledLayer.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: orvane [options] [--open-url URL] [--hub-url URL]\n"
               "              [--headless [--exit-after-start | --exit-after-first-frame]]\n"
               "              [--install FILE.orvdb --map-id N --map-name NAME --country CC\n"
               "               [--map-version N]] [--mosaics DIR [--mosaic-zooms Z,Z...]\n"
               "               [--attribution TEXT]]\n"
               "  --open-url URL        the program is opened with this URL\n"
               "  --hub-url URL         the Hub's address for this run (https, or a loopback\n"
               "                        host)\n"
               "  --headless            no window, even when a display is there: prints each\n"
               "                        start-up step and the root interface, then runs until\n"
               "                        SIGINT or SIGTERM\n"
               "  --exit-after-start    ends once started (headless)\n"
               "  --exit-after-first-frame\n"
               "                        ends once a frame shows the active map with every tile\n"
               "                        in sight drawn (headless)\n"
               "  --install FILE.orvdb  register the map database FILE of the maps directory\n"
               "                        (the storage directory) as the active map (a map of\n"
               "                        version below 40: of this run only); ends afterwards\n"
               "  --attribution TEXT    the data's licence notice, written on every mosaic\n"
               "  --mosaics DIR         write 3 x 3 tiles around the densest part of the active\n"
               "                        map (most places) into DIR, as the tile source serves\n"
               "                        them; ends afterwards\n"
               "  --mosaic-zooms Z,Z... the zooms of the mosaics (12 to 18; default 14,16)\n"
               "  --window-scale N      desktop pixels a point of the window (default: --scale,\n"
               "                        or less when the window would not fit the display)\n"
               "%s",
               ORVLaunchOptions::usage());
}

// How long a headless start waits for the first map frame.
constexpr double kFirstFrameTimeout = 120;

// The program's command after start-up, when it has one.
struct Command {
  std::optional<orvapp::MapToInstall> install;
  std::optional<std::string> mosaics;
  std::vector<int> zooms;
  std::string attribution;
  bool any() const { return install || mosaics; }
};

// Runs the command line's command; false (with a line on standard error) on failure.
bool runCommand(const Command& command, const ui::Window& window) {
  if (command.install) {
    if (const base::Status installed = orvapp::installActiveMap(*command.install); !installed) {
      std::fprintf(stderr, "orvane: %s\n", installed.error().c_str());
      return false;
    }
    // The map screen opened on the map active before; it shows the new one
    // now, and the position it saves as the program ends is on that map,
    // which so stays the active map. A map searched through its database is
    // active for this run only: the stored active map, and the screen, stay.
    const auto stored = ORVMapsList::getActiveMap();
    const auto active = ORVMapDatabasePool::sharedInstance()->activeMap();
    if (stored && active && stored->mapId() == active->mapId()) {
      ORVProgramRoot::showActiveMap(window);
    }
  }
  if (command.mosaics) {
    const base::Status written =
        orvapp::writeMosaics(*command.mosaics, command.zooms, command.attribution);
    if (!written) {
      std::fprintf(stderr, "orvane: %s\n", written.error().c_str());
      return false;
    }
  }
  return true;
}

// Hands SIGINT and SIGTERM to runStoppedBySignals. Called before the program
// shows itself (its root line, its window), so that a signal sent as soon as
// it is seen does not meet the default action. False, logged, when it cannot.
bool catchStopSignals() {
  if (orvtools::catchSignals({SIGINT, SIGTERM})) return true;
  base::logError("orvane") << "cannot catch SIGINT and SIGTERM";
  return false;
}

// Until a stop signal arrives the main run loop serves the program.
// Runs `run` and, when SIGINT or SIGTERM arrives meanwhile (or arrived since
// catchStopSignals), calls `stop` on a thread of its own, so that the program
// ends the way it ends otherwise. Returns when `run` does. When the signals
// were not `caught`, `run` still runs and they end the program at once, as
// they would by default.
void runStoppedBySignals(bool caught, const std::function<void()>& run,
                         const std::function<void()>& stop) {
  if (!caught) {
    run();
    return;
  }
  std::thread waiter([&stop] {
    const int signal = orvtools::waitForSignal();
    if (signal == 0) return;
    base::logInfo("orvane") << "signal " << signal << ": ending as when the window closes";
    stop();
  });
  run();
  orvtools::stopWaiting();
  waiter.join();
}

int run(int argc, char** argv) {
  base::CommandLine cl(argc, argv,
                       {"help", "headless", "exit-after-start", "exit-after-first-frame"});
  if (!cl.error().empty() || cl.has("help") || !cl.positional().empty()) {
    if (!cl.error().empty()) std::fprintf(stderr, "orvane: %s\n", cl.error().c_str());
    usage();
    return cl.has("help") ? 0 : 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(cl);
  if (!options) {
    std::fprintf(stderr, "orvane: %s\n", options.error().c_str());
    usage();
    return 2;
  }
  const auto hubUrl = cl.value("hub-url");
  if (hubUrl && !OrvHubCommunicationModel::isAllowedServerAddress(*hubUrl)) {
    std::fprintf(stderr, "orvane: --hub-url must be an https address or one of a loopback host\n");
    return 2;
  }
  const auto openUrl = cl.value("open-url");
  if (openUrl && openUrl->empty()) {
    std::fprintf(stderr, "orvane: --open-url needs a URL\n");
    return 2;
  }

  Command command;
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
    command.install =
        orvapp::MapToInstall{*file, *mapId, *cl.value("map-name"), *cl.value("country"), *version};
  }
  if (const auto directory = cl.value("mosaics")) {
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
      command.zooms.push_back(zoom);
      start = comma + 1;
    }
    command.mosaics = *directory;
    command.attribution = cl.value("attribution", "");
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
  const bool headless = cl.has("headless") || !desktop::DesktopWindow::displayAvailable();
  if (!headless) {
    // Before the threads below: starting the display's video sets the
    // environment for a moment, which a thread reading it then could see
    // half-changed. A failure shows when the window opens.
    (void)desktop::DesktopWindow::startVideo(desktop::DesktopWindowOptions{});
  }
  // The settings go to the disk on a thread of their own: the main thread,
  // which draws the window, never waits for a write. What is unwritten when
  // the program ends is written before it ends (below).
  base::UserDefaults::standard().writeInBackground();
  if (hubUrl) OrvHubCommunicationModel::setServerAddress(*hubUrl);
  // The photo library that "Add Photo" reads: --photos, else the user's pictures.
  ORVProgramPlacePhotos::installPhotoLibrary(options->photos);
  // The HTTP library sets up its TLS library on the thread that first makes
  // a client and keeps per-thread state there until that thread ends: the
  // main thread's is freed at exit.
  net::sharedHttpClient();

  // Fonts and tile memory the first map frame and the first article use are
  // made ready on a worker while the program starts; a command (an install,
  // mosaics) shows neither.
  std::optional<ORVStartupWarming> warming;
  // The screen's idiom and scale first: the worker prepares tiles for it.
  ORVCommonAppDelegate::applyDeviceFacts();
  if (!command.any()) {
    warming.emplace(device::facts().scale, ui::Screen::mainScreen().bounds().size());
  }

  const base::Paths& paths = base::paths();
  std::printf("orvane %s\n", ORV_VERSION);
  std::printf("resources: %s\n", paths.resources.c_str());
  std::printf("storage:   %s\n", paths.documents.c_str());
  std::printf("caches:    %s\n", paths.caches.c_str());
  std::printf("temporary: %s\n", paths.temporary.c_str());

  auto steps = std::make_shared<ORVProgramStartupSteps>();
  if (headless) {
    steps->setStepReporter([](const std::string& step) {
      std::printf("start-up: %s\n", step.c_str());
      std::fflush(stdout);
    });
  }
  auto controller = std::make_shared<ORVCommonAppDelegate>(
      steps, std::make_shared<ORVAppOutsideEvents>(ORVProgramServices::outsideEventHandlers()));
  ORVCommonAppDelegate::setSharedInstance(controller);

  ui::Application& app = ui::Application::sharedApplication();
  std::shared_ptr<GenericAppDelegate> delegate;
  if (device::facts().idiom == device::Idiom::Tablet) {
    delegate = std::make_shared<AppDelegate_iPad>(controller);
  } else {
    delegate = std::make_shared<AppDelegate_iPhone>(controller);
  }
  auto window = std::make_shared<ui::Window>();
  delegate->setWindow(window);
  app.setDelegate(delegate);
  nlohmann::json launchOptions = nlohmann::json::object();
  if (openUrl) launchOptions[ui::Application::kLaunchOptionsURLKey] = *openUrl;

  int status = 0;
  bool launched = false;
  if (headless) {
    // No window frame to wait for.
    if (warming) warming->firstFrameShown();
    app.launchWithOptions(launchOptions);
    launched = true;
    // What becoming active queued for the main queue runs now.
    base::RunLoop::main().pump();
    const bool serves =
        !command.any() && !cl.has("exit-after-first-frame") && !cl.has("exit-after-start");
    const bool caught = serves && catchStopSignals();
    std::printf("root: %s\n", ORVProgramRoot::describe(*window).c_str());
    std::fflush(stdout);
    if (command.any()) {
      if (!runCommand(command, *window)) status = 1;
    } else if (cl.has("exit-after-first-frame")) {
      const auto frame = orvapp::drawFirstMapFrame(*window, kFirstFrameTimeout);
      if (frame) {
        std::printf("first map frame: %d tiles\n", *frame);
      } else {
        std::fprintf(stderr, "orvane: %s\n", frame.error().c_str());
        status = 1;
      }
    } else if (!cl.has("exit-after-start")) {
      runStoppedBySignals(
          caught, [] { base::RunLoop::main().run(); }, [] { base::RunLoop::main().stop(); });
    }
  } else {
    desktop::DesktopWindowOptions windowOptions;
    windowOptions.title =
        ORVApplicationBundle::localizedStringForInfoDictionaryKey("CFBundleDisplayName")
            .value_or("Orvane");
    windowOptions.windowScale = windowScale;
    windowOptions.firstFrameShown = [&warming] {
      if (warming) warming->firstFrameShown();
    };
    if (command.any()) {
      // A map to install or mosaics to draw come first; the window then
      // shows the program as it stands.
      app.launchWithOptions(launchOptions);
      launched = true;
      if (!runCommand(command, *window)) status = 1;
    } else {
      // The window launches the program when it is shown and carries it
      // through focus, minimising and closing.
      windowOptions.driveApplication = true;
      windowOptions.launchOptions = launchOptions;
    }
    if (status == 0) {
      const bool caught = catchStopSignals();
      auto shown = desktop::DesktopWindow::open(windowOptions);
      if (!shown) {
        std::fprintf(stderr, "orvane: %s\n", shown.status().error().c_str());
        status = 1;
      } else {
        base::logInfo("orvane") << "showing " << windowOptions.title << " in a window";
        desktop::DesktopWindow& shownWindow = **shown;
        // A window test's control channel, only when the test names its socket.
        std::unique_ptr<desktop::TestControl> control;
        if (const char* socket = std::getenv(desktop::TestControl::kEnvironmentVariable)) {
          auto opened = desktop::TestControl::open(socket, shownWindow);
          if (opened) {
            control = std::move(*opened);
          } else {
            std::fprintf(stderr, "orvane: %s\n", opened.status().error().c_str());
            status = 1;
          }
        }
        if (status == 0) {
          runStoppedBySignals(
              caught, [&shownWindow] { shownWindow.run(); },
              [&shownWindow] { shownWindow.requestClose(); });
        }
      }
    }
  }

  // The program leaves the foreground; then its screens go before the threads
  // they use stop, and the tile cache writes the tiles it still holds.
  if (launched && app.applicationState() != ui::ApplicationState::Background) {
    app.enterBackground();
  }
  // The map's position saved on leaving the foreground is on the disk.
  ORVMapsList::finishPendingWrites();
  // No tile is drawn from here on, even in a screen that something still
  // holds (an outside event's dialog over the root): the drawing threads read
  // the maps and the renderer that go below.
  ui::TiledLayer::stopAll();
  window->setRootViewController(nullptr);
  window->setHidden(true);
  app.setDelegate(nullptr);
  delegate.reset();
  window.reset();
  // The root's side menu holds the map screen it launched last.
  ORVProgramRoot::install(nullptr);
  controller->stop();
  ORVCommonAppDelegate::setSharedInstance(nullptr);
  // A page still parsed or laid out for a screen now gone ends before the
  // program's own data (fonts, style sheets) is freed.
  ui::WebView::finishAllWork();
  // Every setting stored, up to the last one of the ending, is on the disk
  // before the program ends (a failed write is logged).
  base::UserDefaults::standard().flush();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane", [&] { return run(argc, argv); });
}
