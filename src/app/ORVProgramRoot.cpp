/*
 * Builds and steers the root interface around one replaceable root object, which installed() and
 * install() share under a mutex. On the phone the side menu is made on demand and the search
 * thread is remembered for the map screens made later; on the tablet the active map is settled
 * first and the map screen made after it. showActiveMap and describe both walk the controllers
 * from the window's root inward, but follow a navigation stack to opposite ends.
 */
#include "app/ORVProgramRoot.h"

#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <utility>

#include <cxxabi.h>

#include "app/ORVCommonAppDelegate.h"
#include "app/ORVProgramBooking.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVMapViewControllerWithMapChooser.h"
#include "mapview/screen/ORVToolbarScreens.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/sidemenu/ORVLeftSideDrawerViewController.h"
#include "menu/tutorial/ORVTutorialManager.h"
#include "platform/base/Log.h"
#include "platform/ui/DrawerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/ORVAppType.h"

namespace {

std::mutex rootMutex;
// Makes the default root on the first call and returns a reference, so that install can replace
// the pointer in place. Callers must hold rootMutex for as long as they use the reference.
std::shared_ptr<ORVProgramRoot>& installedRoot() {
  static std::shared_ptr<ORVProgramRoot> root = std::make_shared<ORVProgramRoot>();
  return root;
}

std::string className(const ui::ViewController& controller) {
  // typeid on a reference gives the class of the object itself, not ui::ViewController.
  const char* mangled = typeid(controller).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // The demangler allocates its result with malloc, so it is freed here once the name is copied.
  // On failure it is null, which free accepts, and the mangled name is answered.
  std::free(demangled);
  return name;
}

std::shared_ptr<ORVMapViewController> makeMapScreen(
    const std::shared_ptr<ORVSearchThread>& searchThread, bool withChooser) {
  ORVToolbarScreens::installWhereNone();
  std::shared_ptr<ORVMapViewController> screen =
      withChooser ? ORVMapViewController::create<ORVMapViewControllerWithMapChooser>()
                  : ORVMapViewController::create();
  // The thread can be null: sideMenuMapScreen passes none until initialCenterViewController has
  // run.
  screen->setSearchThread(searchThread);
  return screen;
}

// Where a map opens: its last position and zoom (12 to 18, else 13), or its
// centre at zoom 13 when it has none.
std::pair<device::Coordinate, double> openingPosition(ORVMap& map) {
  device::Coordinate position = map.center();
  double zoom = ORVMapViewController::kFirstOpeningZoom;
  // Latitude 0 counts as no stored position, and the stored zoom is then not looked at either.
  // With a position, a stored zoom of 16 is kept, while 19 is out of range and the map opens at
  // its last position with the first-opening zoom.
  if (map.lastLatitude() != 0) {
    position = {map.lastLatitude(), map.lastLongitude()};
    if (map.lastZoom() >= 12 && map.lastZoom() <= 18) zoom = map.lastZoom();
  }
  return {position, zoom};
}

}  // namespace

std::shared_ptr<ORVProgramRoot> ORVProgramRoot::installed() {
  std::lock_guard lock(rootMutex);
  // The copy keeps the root alive for the caller even if install replaces it meanwhile.
  return installedRoot();
}

void ORVProgramRoot::install(std::shared_ptr<ORVProgramRoot> root) {
  std::lock_guard lock(rootMutex);
  // The old root may be destroyed in this assignment, while the mutex is held. A root's destructor
  // must therefore not call installed() or install(), as the mutex is not recursive.
  installedRoot() = root ? std::move(root) : std::make_shared<ORVProgramRoot>();
}

void ORVProgramRoot::applyAppearance() {
  ORVCommonAppDelegate::applyProgramAppearance();
}

bool ORVProgramRoot::runGeneralTutorialInWindowWithCompletionReplayAgain(
    const std::shared_ptr<ui::Window>& window, std::function<void()> completion, bool replayAgain) {
  return ORVTutorialManager::sharedInstance()->runGeneralTutorialInWindowWithCompletionReplayAgain(
      window, std::move(completion), replayAgain);
}

std::shared_ptr<ui::ViewController> ORVProgramRoot::leftDrawerViewController() {
  return phoneSideMenu();
}

std::shared_ptr<ui::ViewController> ORVProgramRoot::initialCenterViewController(
    const std::shared_ptr<ORVSearchThread>& searchThread) {
  // The map screens the side menu launches search on the program's thread.
  sideMenuSearchThread_ = searchThread;
  // The thread is stored before this call because a map screen made during it may come through
  // sideMenuMapScreen, which reads the thread.
  return phoneSideMenu()->initialCenterViewController();
}

std::shared_ptr<ORVMapViewController> ORVProgramRoot::sideMenuMapScreen() const {
  return makeMapScreen(sideMenuSearchThread_, false);
}

const std::shared_ptr<ORVLeftSideDrawerViewController>& ORVProgramRoot::phoneSideMenu() {
  if (!sideMenu_) sideMenu_ = ORVLeftSideDrawerViewController::create();
  return sideMenu_;
}

std::shared_ptr<ui::ViewController> ORVProgramRoot::tabletRootViewController(
    const std::shared_ptr<ORVSearchThread>& searchThread) {
  // The answer is not needed; the call matters because it sets the pool's active map before the
  // map screen is made.
  activateMapForRoot();
  auto root = makeMapScreen(searchThread, true);
  ORVProgramBooking::resetHotelSearch();
  return root;
}

std::shared_ptr<ORVMap> ORVProgramRoot::activateMapForRoot() {
  auto pool = ORVMapDatabasePool::sharedInstance();
  if (ORVAppType::isGuideApp()) return pool->activeMap();
  const auto stored = ORVMapsList::getActiveMap();
  if (!stored) return nullptr;
  for (const auto& map : pool->maps().value_or(ORVMapSet{})) {
    // Matched by id, and the pool's own object is activated and returned, not the stored one. If
    // no installed map has that id, the pool's active map stays as it was.
    if (map->mapId() == stored->mapId()) {
      pool->setActiveMap(map);
      return map;
    }
  }
  return nullptr;
}

void ORVProgramRoot::showActiveMap(const ui::Window& window) {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (!map) return;
  std::shared_ptr<ORVMapViewController> screen;
  std::shared_ptr<ui::ViewController> controller = window.rootViewController();
  // A navigation stack is followed to its first screen, so a map screen covered by others is still
  // found: a drawer whose centre is a stack of map screen and settings gives the map screen. Any
  // other controller ends the walk.
  while (controller && !screen) {
    screen = std::dynamic_pointer_cast<ORVMapViewController>(controller);
    if (const auto drawer = std::dynamic_pointer_cast<ui::DrawerController>(controller)) {
      controller = drawer->centerViewController();
    } else if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller)) {
      const auto stack = nav->viewControllers();
      controller = stack.empty() ? nullptr : stack.front();
    } else {
      controller = nullptr;
    }
  }
  if (!screen) {
    // The catalogue shows (no map was installed at start): the side menu
    // launches the map.
    if (const auto sideMenu = installed()->sideMenu()) sideMenu->launchMapAnimated(map, false);
    return;
  }
  // Read before the screen is touched, so these are the values stored for the map before the
  // switch.
  const auto [position, zoom] = openingPosition(*map);
  screen->configureViewForActiveMap(map);
  screen->setResolution(zoom);
  screen->setCenterCoordinate(position);
  if (auto view = screen->mapView()) view->settleOntoMap();
  screen->resetMapSearch();
  ORVProgramBooking::resetHotelSearch();
}

std::string ORVProgramRoot::describe(const ui::Window& window) {
  std::string text;
  std::shared_ptr<ui::ViewController> controller = window.rootViewController();
  if (!controller) return "no root";
  while (controller) {
    if (!text.empty()) text += " > ";
    text += className(*controller);
    if (const auto drawer = std::dynamic_pointer_cast<ui::DrawerController>(controller)) {
      if (!drawer->leftDrawerViewController()) text += " (no left drawer)";
      if (drawer->openSide() == ui::DrawerSide::Left) text += " (left open)";
      controller = drawer->centerViewController();
    } else if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller)) {
      // The top screen, not the first as in showActiveMap: the line is to name what the user sees.
      controller = nav->topViewController();
    } else {
      controller = nullptr;
    }
  }
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (map) {
    // A map without a localized name still shows its id, as in "(map 7, )".
    text +=
        " (map " + std::to_string(map->mapId()) + ", " + map->name_localized().value_or("") + ")";
  } else {
    text += " (no map)";
  }
  return text;
}
