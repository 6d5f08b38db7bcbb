// The controller's map steps that the tools share. Kept out of the library's
// batched units, so that a tool linking them does not link all of start-up.
#include <cstdio>
#include <string>

#include "app/ORVCommonAppDelegate.h"
#include "catalogue/lists/ORVMapCatalogue.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVMapViewControllerWithMapChooser.h"
#include "mapview/screen/ORVToolbarScreens.h"
#include "mapview/tiles/ORVTileCache.h"
#include "menu/navigation/ORVUserInterfaceStyleController.h"
#include "places/ORVSearchThread.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

void ORVCommonAppDelegate::applyProgramAppearance() {
  ORVUserInterfaceStyleController::setAppStyle();
}

// showMapScreen reads the idiom back from the application to choose its layout, so there this has
// to run first. A device idiom other than Tablet counts as Phone.
void ORVCommonAppDelegate::applyDeviceFacts() {
  ui::Application& app = ui::Application::sharedApplication();
  const device::DeviceFacts facts = device::facts();
  // The idiom also sets the screen's size (phone or tablet, portrait).
  app.setUserInterfaceIdiom(facts.idiom == device::Idiom::Tablet ? ui::UserInterfaceIdiom::Pad
                                                                 : ui::UserInterfaceIdiom::Phone);
  app.setScreenScale(facts.scale);
}

void ORVCommonAppDelegate::copyDatabaseToMapStorageDirectoryIfNeededAndSetSkipBackup(
    const std::string& name) {
  const std::string target = base::files::join(ORVDocumentStorage::storagePath(), name);
  // The existence of the name is the whole test: the contents are not looked at, and the backup
  // attribute is not set again.
  if (base::files::exists(target)) return;
  const std::string packaged = base::files::join(ORVApplicationBundle::resourcePath(), name);
  const auto bytes = base::files::readFile(packaged);
  // When the package file cannot be read, the write is not attempted and storage stays as it was.
  // The write is atomic because of the existence test above: a half-written copy would pass for a
  // finished one on later calls.
  if (!bytes || !base::files::writeFileAtomically(target, *bytes)) {
    base::logError("orvane") << "cannot copy the catalogue " << packaged;
    return;
  }
  // The attribute is set on the file itself, so this comes after the write has succeeded.
  ORVDocumentStorage::addSkipBackupAttributeToFile(target);
}

bool ORVCommonAppDelegate::openInstalledMaps(const char* program) {
  // Damaged tile caches go before the lists are opened and before a caller can begin to ask for
  // tiles.
  if (ORVTileCache::shouldDestroyCache()) ORVTileCache::destroyCache();
  const std::string storage = ORVDocumentStorage::storagePath();
  const std::string listPath = base::files::join(storage, ORVMapsList::kFileName);
  if (!ORVMapsList::initDB(listPath)) {
    std::fprintf(stderr, "%s: cannot open the maps list %s\n", program, listPath.c_str());
    return false;
  }
  const std::string cataloguePath =
      base::files::join(storage, ORVAppConfigurationFactory::mapListDownloadFile());
  // The catalogue is optional: without its file the open is skipped and the function still returns
  // true.
  if (base::files::exists(cataloguePath)) ORVMapCatalogue::initDBDownload(cataloguePath);
  // The pool gets the same path that initDB has just opened, and gets none when that open failed.
  ORVMapDatabasePool::sharedInstance()->setMapsFileDBPath(listPath);
  return true;
}

base::Result<ORVCommonAppDelegate::MapScreenRoot> ORVCommonAppDelegate::showMapScreen(
    const std::shared_ptr<ORVSearchThread>& searchThread) {
  applyDeviceFacts();
  applyProgramAppearance();
  const bool tablet =
      ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;

  auto pool = ORVMapDatabasePool::sharedInstance();
  const auto stored = ORVMapsList::getActiveMap();
  if (!stored) return base::Status::failure("no active map is installed in the storage directory");
  MapScreenRoot root;
  // The stored map supplies only the id; the object made active is the pool's own, so the pool and
  // the returned root hold the same one. With stored id 7 and pool ids 3, 7 and 9, the loop keeps
  // the pool's object for 7. A pool that yields no maps is treated as an empty set and ends in the
  // failure below.
  for (const auto& map : pool->maps().value_or(ORVMapSet{})) {
    if (map->mapId() == stored->mapId()) root.activeMap = map;
  }
  if (!root.activeMap)
    return base::Status::failure("the active map is not among the installed maps");
  pool->setActiveMap(root.activeMap);

  ORVToolbarScreens::installWhereNone();
  root.screen = tablet ? ORVMapViewController::create<ORVMapViewControllerWithMapChooser>()
                       : ORVMapViewController::create();
  // The screen has its search thread before it becomes part of a window.
  root.screen->setSearchThread(searchThread);
  root.window = std::make_shared<ui::Window>();
  if (tablet) {
    root.window->setRootViewController(root.screen);
  } else {
    root.window->setRootViewController(
        std::make_shared<ORVNavigationControllerWithSpecialToolbar>(root.screen));
  }
  root.window->makeKeyAndVisible();
  root.window->layoutIfNeeded();
  // The window has been shown and laid out by now, so a screen without a map view is reported here
  // and not handed to the caller.
  if (!root.screen->mapView()) return base::Status::failure("the map screen has no map view");
  return root;
}
