/*
 * Puts the map chooser on the map screen and decides what the user sees first. loadView adds the
 * button, viewDidLoad restores the stored map, and viewDidAppear opens the chooser by simulating a
 * tap when the pool has no maps. The process-wide appearedOnce flag links them: viewDidLoad reads
 * it and viewDidAppear sets it, so screens loaded after one has appeared leave the active map
 * alone. The chooser itself comes from the installed ORVMapScreenScreens object, which may supply
 * none.
 */
#include "mapview/screen/ORVMapViewControllerWithMapChooser.h"

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapScreenScreens.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "shell/ORVAppType.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

// Process-wide: a chooser screen has appeared.
bool appearedOnce = false;

}  // namespace

void ORVMapViewControllerWithMapChooser::resetAppearedForTesting() {
  appearedOnce = false;
}

void ORVMapViewControllerWithMapChooser::loadView() {
  ORVMapViewController::loadView();
  auto myMaps = ui::BarButtonItem::withTitle(
      ORVLocalization::localizedString("My Maps"), ui::BarButtonItemStyle::Bordered,
      screenAction(static_cast<void (ORVViewControllerWithSearchBar::*)(ui::Object*)>(
                       &ORVMapViewControllerWithMapChooser::tappedMyMapsButton),
                   kMyMapsSelector));
  // On the red toolbar in the dark ink that reads there (white does not).
  myMaps->setTintColor(ORVBarColors::inkOnRedBar());
  myMaps->setAccessibilityIdentifier("map.myMaps");
  // viewDidAppear passes the toolbar's first item as the sender, so this button has to stay first.
  setFirstToolbarItem(myMaps);
}

void ORVMapViewControllerWithMapChooser::viewDidLoad() {
  ORVMapViewController::viewDidLoad();
  if (!appearedOnce) {
    auto pool = ORVMapDatabasePool::sharedInstance();
    // A guide edition takes the map from the pool, other editions from the stored list; with no
    // map at all the whole opening step is skipped.
    auto map = ORVAppType::isGuideApp() ? pool->activeMap() : ORVMapsList::getActiveMap();
    if (map) {
      pool->maps();
      // Tile lookups answer nothing while the active map changes.
      pool->setSleeping(true);
      // Nothing between the two setSleeping calls may return early, or the pool would stay asleep.
      pool->setActiveMap(map);
      configureViewForActiveMap(map);
      if (auto a = analytics()) {
        nlohmann::json properties = {{"Orvane mapID", map->mapId()}};
        a->trackEventAtLocationPropertiesTrackOnHub("open: map", map->centerLocation(), &properties,
                                                    true);
      }
      pool->setSleeping(false);
      // A map never opened shows its town (zoom 13) on its centre, as on the
      // phone; the view's own zoom would be the closest one.
      const device::Coordinate last{map->lastLatitude(), map->lastLongitude()};
      // Only 0, 0 means that no position is stored; latitude 0 with longitude 9.5 still counts as
      // one.
      const bool hasLast = last.latitude != 0 || last.longitude != 0;
      if (hasLast && checkIfInMapBounds(last)) {
        const double zoom = map->lastZoom();
        // A stored zoom is used from 12 to 18 inclusive: 15 stays 15, while 0 or 19 gives
        // kFirstOpeningZoom.
        setResolution(zoom >= 12 && zoom <= 18 ? zoom : kFirstOpeningZoom);
        setCenterCoordinateAnimated(last, true);
      } else {
        // A stored position outside the map also falls back to the map's centre, but then the zoom
        // is left as it is.
        if (!hasLast) setResolution(kFirstOpeningZoom);
        setCenterCoordinateAnimated(map->center(), true);
      }
      if (auto view = mapView()) view->settleOntoMap();
    }
  }
  // The base's tablet layout already puts the toolbar under the status bar.
  if (!ui::isPad() || !toolbar()) return;
  // As the toolbar's delegate, this screen supplies the bar position through positionForBar.
  toolbar()->setDelegate(self<ORVMapViewControllerWithMapChooser>());
  toolbar()->setBackgroundImageForToolbarPositionBarMetrics(
      ORVUserInterfaceUtil::imageWithColorWithSize(searchBarColor(), {320, 64}),
      ui::BarPosition::Any, ui::BarMetrics::Default);
}

void ORVMapViewControllerWithMapChooser::viewDidAppear(bool animated) {
  ORVMapViewController::viewDidAppear(animated);
  appearedOnce = true;
  const auto maps = ORVMapDatabasePool::sharedInstance()->maps();
  // A null list counts as no maps, and the check is repeated at each appearance, not just the
  // first.
  if ((maps && !maps->empty()) || ORVAppType::isGuideApp()) return;
  std::weak_ptr<ORVMapViewControllerWithMapChooser> weak =
      self<ORVMapViewControllerWithMapChooser>();
  // Posted so that the chooser opens after this callback has returned. The weak pointer lets the
  // screen go away meanwhile, and the toolbar is checked again when the block runs.
  base::RunLoop::main().post([weak] {
    auto s = weak.lock();
    if (!s || !s->toolbar() || s->toolbar()->items().empty()) return;
    s->tappedMyMapsButton(s->toolbar()->items().front().get());
  });
}

ui::BarPosition ORVMapViewControllerWithMapChooser::positionForBar(ui::View&) {
  return ui::BarPosition::TopAttached;
}

// Pending note edits are saved, following stops and the search is closed before the list is
// requested, so these steps take effect even when no list can be shown.
void ORVMapViewControllerWithMapChooser::tappedMyMapsButton(ui::Object* sender) {
  saveMapEntryNoteChangesIfNeeded();
  if (locationMode() == kLocationModeFixed || locationMode() == kLocationModeFixedDirection) {
    stopFollowing(true, true);
  }
  if (auto display = mySearchController()) {
    display->searchBar()->setText("");
    display->setActiveAnimated(false, true);
  }
  const auto screens = ORVMapViewController::screens();
  auto list = screens ? screens->myMapsScreen(self<ORVMapViewController>()) : nullptr;
  // Reached both when no screens object is installed and when it returns null for this screen.
  // Marker set viewing ends on this path as well.
  if (!list) {
    base::logWarning("map screen") << "the list of installed maps is not built; not shown";
    dismissMarkerSetViewingMode();
    return;
  }
  auto nav = std::make_shared<ui::NavigationController>(list);
  nav->setToolbarHidden(false);
  presentModalOrPopoverViewSender(nav, sender);
  dismissMarkerSetViewingMode();
}

void ORVMapViewControllerWithMapChooser::dismissPopover() {
  if (auto popover = popoverController()) popover->dismissPopoverAnimated(true);
}
