/*
 * Moves the drawer's centre between the catalogue and the map screen of the active map, and
 * forwards the catalogue's presentation requests to that map screen. Launching a map settles the
 * pool's active map first, then builds a stack for it, puts the stack in the drawer and remembers
 * its first screen. The centre and the map screen are held weakly, so the drawer or the caller has
 * to keep them alive, and requests that arrive with no living map screen do nothing.
 */
#include "app/ORVProgramSideMenu.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/ORVProgramRoot.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapManager.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapViewController.h"
#include "platform/base/Log.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/NavigationController.h"
#include "shell/ui/ORVUINavigationController.h"
#include "store/ORVDownloadMapsTableViewController.h"
#include "store/ORVStoreServices.h"

ORVProgramSideMenu::ORVProgramSideMenu(std::shared_ptr<ORVSearchThread> searchThread)
    : searchThread_(std::move(searchThread)) {}

// Only builds and remembers the centre; the caller puts it in the drawer. Later launches find the
// drawer through this remembered screen, so it must be the one actually placed there.
std::shared_ptr<ui::ViewController> ORVProgramSideMenu::catalogueCenter() {
  auto centre = makeCatalogue();
  centre_ = centre;
  return centre;
}

std::shared_ptr<ui::ViewController> ORVProgramSideMenu::makeCatalogue() {
  std::shared_ptr<ORVRootMapsTableViewController> catalogue =
      ORVStoreServices::current().downloadMapsScreen();
  // The store service may supply no catalogue screen of its own; the plain download screen then
  // takes its place.
  if (!catalogue) catalogue = std::make_shared<ORVDownloadMapsTableViewController>();
  // The menu must already be owned by a shared_ptr here, since otherwise weak_from_this is empty
  // and the catalogue gets no delegate.
  catalogue->setMapViewPresentationDelegate(weak_from_this());
  catalogue->setHidesBottomBarWhenPushed(true);
  return std::make_shared<ORVUINavigationController>(catalogue);
}

// A null map leaves the active map as it is and makes a new screen for it.
void ORVProgramSideMenu::launchMapAnimated(const std::shared_ptr<ORVMap>& map, bool animated) {
  base::logInfo("orvane") << "showing map " << (map ? std::to_string(map->mapId()) : "none")
                          << (animated ? " (animated)" : " (not animated)");
  if (map) {
    // The pool's own record of the map, which its tiles and places come from.
    const auto pool = ORVMapDatabasePool::sharedInstance();
    const auto maps = pool->maps().value_or(ORVMapSet{});
    const auto found = std::find_if(maps.begin(), maps.end(), [&](const auto& installed) {
      return installed->mapId() == map->mapId();
    });
    // Matching is by map id: for a given map with id 7 the pool's record with id 7 becomes active,
    // and the given record itself only when the pool lists none.
    pool->setActiveMap(found != maps.end() ? *found : map);
  }
  // Built after setActiveMap, because the stack is made for whatever map is active at this moment.
  const auto stack = ORVProgramRoot::mapStackForActiveMap(searchThread_);
  showCenter(stack);
  const auto screens = stack->viewControllers();
  const auto screen =
      screens.empty() ? nullptr : std::dynamic_pointer_cast<ORVMapViewController>(screens.front());
  if (screen) ORVProgramRoot::placeOnActiveMap(*screen);
  activeMapViewController_ = screen;
}

void ORVProgramSideMenu::launchOtherMapAfterMapDeletion() {
  ORVMapManager manager;
  manager.reloadDLMapsDataFromDB();
  if (manager.numberOfMapsDowloaded() > 0) {
    if (const auto first = manager.mapForIndex(0)) {
      launchMapAnimated(first, true);
      return;
    }
  }
  // Forgotten before the catalogue shows, so that later presentation requests don't reach the
  // deleted map's screen.
  activeMapViewController_.reset();
  showCenter(makeCatalogue());
}

void ORVProgramSideMenu::showCenter(const std::shared_ptr<ui::ViewController>& centre) {
  const auto current = centre_.lock();
  // The drawer isn't stored: it is looked up as the parent of the current centre. With no living
  // centre the new one is only remembered.
  auto* drawer =
      current ? dynamic_cast<ui::DrawerController*>(current->parentViewController()) : nullptr;
  if (drawer) {
    drawer->setCenterViewControllerWithCloseAnimationCompletion(centre, true);
  } else if (current) {
    base::logWarning("orvane") << "the side menu's centre lies in no drawer: it stays";
  }
  centre_ = centre;
}

void ORVProgramSideMenu::viewControllerRequestPresentationOfMapViewAnimatedAndCompletion(
    ui::ViewController&, bool, std::function<void()> completion) {
  // A new map screen of the active map, which the requester then places.
  launchMapAnimated(nullptr, true);
  // Runs after the launch has set the new map screen, so what the requester asks of the menu in
  // its completion reaches that screen.
  if (completion) completion();
}

void ORVProgramSideMenu::showMapObjectWithLabel(const std::shared_ptr<ORVGenericMapObject>& place,
                                                bool label) {
  if (const auto screen = activeMapViewController()) screen->showMapObjectWithLabel(place, label);
}

std::optional<ui::Rect> ORVProgramSideMenu::showMapObjects(
    const std::vector<std::shared_ptr<ORVGenericMapObject>>& places) {
  const auto screen = activeMapViewController();
  return screen ? screen->showMapObjects(places) : std::nullopt;
}

void ORVProgramSideMenu::setMarkerViewingMode() {
  if (const auto screen = activeMapViewController()) screen->setMarkerViewingMode();
}

void ORVProgramSideMenu::setCenterCoordinateAnimated(const device::Coordinate& coordinate, bool) {
  // The menu centres without animation.
  if (const auto screen = activeMapViewController()) {
    screen->setCenterCoordinateAnimated(coordinate, false);
  }
}

void ORVProgramSideMenu::setMapRectangleAnimated(const ui::Rect& rectangle, bool animated) {
  if (const auto screen = activeMapViewController()) {
    screen->setMapRectangleAnimated(rectangle, animated);
  }
}

void ORVProgramSideMenu::resetMapTileCache() {
  if (const auto screen = activeMapViewController()) screen->resetMapTileCache();
}
