#include "common/MapScreenRoot.h"

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVMapViewControllerWithMapChooser.h"
#include "places/ORVSearchThread.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/ui/ORVNavigationControllerWithSpecialToolbar.h"

namespace orvtools {

void applyAppearance() {
  auto& nav = ui::Appearance::forKind(ui::Appearance::Kind::NavigationBar);
  nav.barTintColor = ui::Color::rgb255(247, 70, 61);
  nav.tintColor = ui::Color::white(1);
  nav.titleTextColor = ui::Color::white(1);
}

base::Result<MapScreenRoot> showMapScreen(const std::shared_ptr<ORVSearchThread>& searchThread) {
  ui::Application& app = ui::Application::sharedApplication();
  const device::DeviceFacts facts = device::facts();
  const bool tablet = facts.idiom == device::Idiom::Tablet;
  // The idiom also sets the screen's size (phone or tablet, portrait).
  app.setUserInterfaceIdiom(tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
  app.setScreenScale(facts.scale);
  applyAppearance();

  auto pool = ORVMapDatabasePool::sharedInstance();
  const auto stored = ORVMapsList::getActiveMap();
  if (!stored) return base::Status::failure("no active map is installed in the storage directory");
  MapScreenRoot root;
  for (const auto& map : pool->maps().value_or(ORVMapSet{})) {
    if (map->mapId() == stored->mapId()) root.activeMap = map;
  }
  if (!root.activeMap)
    return base::Status::failure("the active map is not among the installed maps");
  pool->setActiveMap(root.activeMap);

  root.screen = tablet ? ORVMapViewController::create<ORVMapViewControllerWithMapChooser>()
                       : ORVMapViewController::create();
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
  if (!root.screen->mapView()) return base::Status::failure("the map screen has no map view");
  return root;
}

}  // namespace orvtools
