/*
 * Runs the map screen in a desktop window from opening the maps to the last tile write. The
 * installed maps are opened first, then the map screen is built over the active one, then the
 * desktop window opens and its loop blocks until it ends. A failure at one of these steps returns
 * its status before the loop starts.
 */
#include "app/ORVDesktopStart.h"

#include <string>

#include "common/InstalledMaps.h"
#include "common/MapScreenRoot.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/tiles/ORVTileCacheThread.h"
#include "platform/base/Log.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/ui/Window.h"
#include "shell/ORVApplicationBundle.h"

namespace orvapp {

base::Status runInDesktopWindow(const std::shared_ptr<ORVSearchThread>& searchThread,
                                double windowScale) {
  if (!orvtools::openInstalledMaps("orvane")) {
    return base::Status::failure("the installed maps cannot be opened");
  }
  auto root = orvtools::showMapScreen(searchThread);
  if (!root) return root.status();
  desktop::DesktopWindowOptions options;
  options.title = ORVApplicationBundle::localizedStringForInfoDictionaryKey("CFBundleDisplayName")
                      .value_or("Orvane");
  options.windowScale = windowScale;
  auto window = desktop::DesktopWindow::open(options);
  if (!window) return window.status();
  base::logInfo("orvane") << "showing " << options.title << " in a window";
  (*window)->run();
  // The screen and its tile drawing go before the tile cache is flushed.
  root->window->setRootViewController(nullptr);
  root->window->setHidden(true);
  root->screen.reset();
  root->window.reset();
  window->reset();
  // The flush comes last, once the screen and both windows are released, and is skipped when no
  // cache thread exists.
  if (auto cache = ORVTileCacheThread::sharedInstance()) cache->flushPendingWork();
  return {};
}

}  // namespace orvapp
