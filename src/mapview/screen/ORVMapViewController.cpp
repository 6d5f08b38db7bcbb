/*
 * Runs the map screen: it builds the map view and its legend, binds the tile source of the active
 * map, sets the start position and stores the position when the screen disappears or the
 * application resigns. Centring requests that come without a map view are kept in the launch
 * members and applied when the view loads. Notification observers hold the screen weakly, and
 * several pass their work on to the main run loop. Kept navigation stacks are dropped as the
 * account or its synced data changes.
 */
#include "mapview/screen/ORVMapViewController.h"

#include <cmath>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "mapview/screen/ORVLocationButton.h"
#include "mapview/tiles/ORVMapTileDataSource.h"
#include "mapview/view/ORVAnnotationManager.h"
#include "mapview/view/ORVMapLegend.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "menu/prompts/ORVPushNotification.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "shell/ORVAppType.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVLocalization.h"

namespace {

// Process-wide: a view was loaded and its first layout is still to come.
bool firstLayout = false;
// The phone's start position was applied in this process.
bool startPositionApplied = false;

// The key of the delayed redraw after the application became active.
std::string greyMapKey(const void* screen) {
  // The address tells live screens apart, so a destructor cancels its own delayed redraw and not
  // that of another screen.
  return "ORVMapViewController.greyMap." + std::to_string(reinterpret_cast<std::uintptr_t>(screen));
}

}  // namespace

ORVMapViewController::ORVMapViewController() {
  setLocationMode(kLocationModeNone);
  setSearchTransport(true);
  setSearchMap(true);
  setSearchGuide(false);
}

ORVMapViewController::~ORVMapViewController() {
  base::RunLoop::main().cancelPerforms(greyMapKey(this));
  // The map view can outlive the screen while something else still holds it, so it must not go on
  // calling the delegates set here.
  if (mapView_) {
    mapView_->setMapLegendDelegate({});
    mapView_->setControllerDelegate({});
  }
}

// The flags outlive a screen. Without this, a second screen made in the same process would skip
// the phone's start position.
void ORVMapViewController::resetProcessFlagsForTesting() {
  firstLayout = false;
  startPositionApplied = false;
  resetPopoverDismissingForTesting();
}

void ORVMapViewController::observeNotifications() {
  // The observers capture this weak pointer; a strong one held by the notification centre would
  // keep the screen alive.
  std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
  auto& center = base::NotificationCenter::defaultCenter();
  const auto on =
      [&](const char* name,
          std::function<void(ORVMapViewController&, const base::Notification&)> handler) {
        mapObservers_.push_back(
            center.addObserver(name, nullptr, [weak, handler](const base::Notification& n) {
              // The lock keeps the screen alive for the length of the handler; once the screen is
              // gone, the notification does nothing.
              if (auto s = weak.lock()) handler(*s, n);
            }));
      };
  // Pin changes may be posted on any thread: the handlers only read the
  // record and hand the work on, holding the screen weakly.
  mapObservers_.push_back(center.addObserver(
      "pinnedChange", nullptr,
      [weak](const base::Notification& n) { pinnedChangeNotification(weak, n); }));
  mapObservers_.push_back(center.addObserver(
      "mapObjAttrChange", nullptr,
      [weak](const base::Notification& n) { attributeChangeNotification(weak, n); }));
  on("hubULogOut",
     [](ORVMapViewController& s, const base::Notification&) { s.userDidLogOutNotification(); });
  on("hubAct", [](ORVMapViewController& s, const base::Notification&) {
    s.hubActiveNotification();
    // Without a loaded view there are no items to refresh, and viewDidLoad sets the standard ones
    // itself.
    if (!s.isViewLoaded()) return;
    if (ui::isPad()) {
      s.setupToolbarTablet();
    } else {
      s.setStandardToolbarItems();
    }
  });
  on("userDidLogin", [](ORVMapViewController& s, const base::Notification&) { s.userDidLogin(); });
  // The e-mail sign-up posts no notification of its own; the active user's
  // new profile, posted from any thread, tells the log-in hint to go.
  on("profileChange",
     [](ORVMapViewController& s, const base::Notification&) { s.updateInfoOverlay(); });
  on("distanceUnitsChanged", [weak](ORVMapViewController&, const base::Notification&) {
    base::RunLoop::main().post([weak] {
      // Locked again here, because the screen can go away between the posting and the run.
      auto s = weak.lock();
      if (s && s->mapLegend_) s->mapLegend_->redraw();
    });
  });
  // The sync ends on its own thread: the screen and the prompts are the
  // main thread's.
  on("syncFinished", [weak](ORVMapViewController&, const base::Notification&) {
    base::RunLoop::main().post([weak] {
      if (auto s = weak.lock()) s->hubSynchronizationFinished();
    });
  });
  on(ui::Application::kWillResignActiveNotification,
     [](ORVMapViewController& s, const base::Notification&) { s.saveState(); });
  on(ui::Application::kDidBecomeActiveNotification,
     [](ORVMapViewController& s, const base::Notification&) {
       s.handleIOS7GreyMapProblemDelayed();
     });
}

// --- View lifecycle ---------------------------------------------------------

void ORVMapViewController::viewDidLoad() {
  ORVViewControllerWithSearchBar::viewDidLoad();
  // Tells viewDidLayoutSubviews that the frame and the start position are still to be set, which
  // need the laid-out bounds.
  firstLayout = true;
  setHidesBottomBarWhenPushed(true);
  ui::NavigationController* nav = navigationController();
  if (nav) nav->toolbar()->setTranslucent(false);
  if (ORVAppType::isGuideApp()) navigationItem()->setHidesBackButton(true);

  auto source = makeDataSourceForActiveMap();
  const ui::Rect bounds = view()->bounds();
  mapView_ = ORVMapTiledScrollView::create(bounds, transparentBarsHeight(), source,
                                           self<ORVMapViewController>(), true, true);
  mapView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  // Until a map is bound the view shows grey.
  mapView_->setBackgroundColor(ui::Color::white(85.0 / 255));
  mapView_->setControllerDelegate(self<ORVMapViewController>());
  mapView_->setAnnotationManager(std::make_shared<ORVAnnotationManager>());
  holdMapViewToActiveMap();
  if (ui::isPad() && toolbar()) {
    // The tablet's toolbar lies in this same view, so the map goes below it; added on top, the map
    // would cover it.
    view()->insertSubviewBelowSubview(mapView_, toolbar().get());
  } else {
    view()->addSubview(mapView_);
  }

  const bool translucentToolbar = nav && nav->toolbar()->isTranslucent();
  // A strip 26 high along the bottom, raised by 44 when a translucent toolbar covers the view's
  // end. In a view 568 high its top is at 542, or at 498 with such a toolbar.
  mapLegend_ = ORVMapLegend::create(
      {0, bounds.height - 26 - (translucentToolbar ? 44 : 0), bounds.width, 26});
  mapLegend_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                  ui::kAutoresizingFlexibleTopMargin);
  view()->addSubview(mapLegend_);
  mapLegend_->redraw();
  mapView_->setMapLegendDelegate(mapLegend_);

  if (!ui::isPad()) addFloatingButtons();
  setStandardToolbarItems();

  // Applies the position that was asked for, or kept by viewDidUnload, while there was no map
  // view. A zoom of -1 means that only a centre was given, so the map view's own zoom stays.
  // Clearing the flag keeps a later load from using the position again.
  if (setCoordAtLaunch_) {
    mapView_->setCenterCoordinate(mapLaunchCoordinate_);
    if (mapLaunchZoom_ != -1) mapView_->setZoom(mapLaunchZoom_);
    mapView_->settleOntoMap();
    setCoordAtLaunch_ = false;
  }
  const std::string placeholder = ORVLocalization::localizedString("Search Map");
  if (navigationBarSearchBar()) navigationBarSearchBar()->setPlaceholder(placeholder);
  if (mySearchController()) mySearchController()->searchBar()->setPlaceholder(placeholder);

  loadPinnedPlacesAtViewLoading();
  showMeInfoIconOverlayIfNeeded();
}

// Adds up the bars that cover the map: 64 for a translucent navigation bar and 44 for a
// translucent toolbar, so 108 with both. Opaque bars count nothing, and a tablet or a screen
// outside a navigation stack answers 0.
double ORVMapViewController::transparentBarsHeight() {
  ui::NavigationController* nav = navigationController();
  if (ui::isPad() || !nav) return 0;
  double height = 0;
  if (nav->navigationBar()->isTranslucent()) height += 64;
  if (nav->toolbar()->isTranslucent()) height += 44;
  return height;
}

// Without an active map the source is still returned, but with no corners or resolution range set.
std::shared_ptr<ORVMapTileDataSource> ORVMapViewController::makeDataSourceForActiveMap() {
  auto source = std::make_shared<ORVMapTileDataSource>();
  if (auto map = ORVMapDatabasePool::sharedInstance()->activeMap()) {
    // A map whose corners the maps list does not hold yet reads them first.
    if (!map->didReadCoordinatesFromDB()) map->saveBoundingCoordinatesToMapsListDB();
    source->setMapCordinateTopLeftBottomRightMinResolutionMaxResolution(
        map->coordinateTL(), map->coordinateBR(), kMinResolution, kMaxResolution);
  }
  return source;
}

void ORVMapViewController::holdMapViewToActiveMap() {
  // The tile source has read the corners (makeDataSourceForActiveMap).
  if (auto map = ORVMapDatabasePool::sharedInstance()->activeMap(); map && mapView_) {
    mapView_->setMapCorners(map->coordinateTL(), map->coordinateBR());
  }
}

void ORVMapViewController::viewDidLayoutSubviews() {
  ORVViewControllerWithSearchBar::viewDidLayoutSubviews();
  // The navigation stack makes its bars opaque after this screen's view has
  // loaded: the centring leaves out only bars that cover the map now, or a
  // centred place would lie half a bar below the middle of the map.
  if (mapView_) mapView_->setIOS7TransparentBars(transparentBarsHeight());
  placeMeInfoIconOverlay();
  if (!firstLayout) return;
  setOversizedMapViewFrameForHeadingRotation();
  // This return leaves firstLayout set, so a tablet works out the map's frame again on each layout
  // pass.
  if (ui::isPad() || startPositionApplied) return;
  if (auto map = ORVMapsList::getActiveMap(); map && mapView_) {
    const device::Coordinate last{map->lastLatitude(), map->lastLongitude()};
    // Two zeros stand for no stored position; one value other than zero is enough to count as
    // stored.
    const bool hasLast = last.latitude != 0 || last.longitude != 0;
    // There are three cases. A stored position inside an installed map brings back its centre and
    // zoom. One outside them falls back to the active map's centre and leaves the zoom alone. With
    // none stored, the map's centre is shown at the first-opening zoom.
    if (hasLast && checkIfInMapBounds(last)) {
      mapView_->setCenterCoordinate(last);
      mapView_->setZoom(map->lastZoom());
    } else if (hasLast) {
      mapView_->setCenterCoordinate(map->center());
    } else {
      mapView_->setCenterCoordinate(map->center());
      mapView_->setZoom(kFirstOpeningZoom);
    }
    // The last position may have been left partly beyond the map's edges.
    mapView_->settleOntoMap();
  }
  // Set even when there was no active map, so the start position is tried once in a process.
  startPositionApplied = true;
  firstLayout = false;
}

void ORVMapViewController::setOversizedMapViewFrameForHeadingRotation() {
  if (!mapView_) return;
  const ui::Rect bounds = view()->bounds();
  // Without a heading the map is not turned, and the plain bounds cover the view.
  if (!ORVCLLocation::sharedInstance()->headingAvailable()) {
    mapView_->setFrame(bounds);
    return;
  }
  const ui::Rect frame = view()->frame();
  // A square with the view's diagonal as its side covers the view at every angle. For 320 x 480
  // the half sides 160 and 240 give a half diagonal of about 288.4, so the side is 576 after
  // truncation. Its origin is then (-128, -48), which centres it on the view.
  const double side = std::trunc(2 * std::hypot(frame.width / 2, frame.height / 2));
  mapView_->setFrame(
      {std::trunc((bounds.width - side) / 2), std::trunc((bounds.height - side) / 2), side, side});
}

void ORVMapViewController::viewWillAppear(bool animated) {
  ORVViewControllerWithSearchBar::viewWillAppear(animated);
  if (ui::isPad()) return;
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHiddenAnimated(false, animated);
    // The swipe back from the screen's edge would compete with dragging the map. viewWillDisappear
    // switches it on again, since the recognizer belongs to the whole stack.
    if (auto pop = nav->interactivePopGestureRecognizer()) pop->setEnabled(false);
  }
}

void ORVMapViewController::viewDidAppear(bool animated) {
  ORVViewControllerWithSearchBar::viewDidAppear(animated);
  if (mapView_) {
    mapView_->setNeedsDisplay();
    mapView_->iOS7ForceRedraw();
  }
  if (!ui::isPad()) ORVPushNotification::sharedInstance()->showPushNotificationPreAskIfNecessary();
}

void ORVMapViewController::viewWillDisappear(bool animated) {
  ORVViewControllerWithSearchBar::viewWillDisappear(animated);
  if (!ui::isPad() && mapView_ && isMovingFromParentViewController()) {
    // When the screen is popped, the oversized square is cut back to the view's frame; otherwise
    // it would reach past the view's edges during the transition.
    mapView_->setFrame(view()->frame());
  }
  if (auto* nav = navigationController()) {
    if (auto pop = nav->interactivePopGestureRecognizer()) pop->setEnabled(true);
  }
  saveState();
}

void ORVMapViewController::viewDidUnload() {
  if (mapView_) {
    // Centre and zoom must be read before the map view is dropped. Kept as the launch position,
    // they bring the next viewDidLoad back to the same spot.
    setCoordAtLaunch_ = true;
    mapLaunchCoordinate_ = mapView_->centerCoordinate();
    mapLaunchZoom_ = mapView_->zoom();
    mapView_->setMapLegendDelegate({});
    mapView_->setControllerDelegate({});
    mapView_->removeFromSuperview();
    mapView_.reset();
  }
  if (mapLegend_) {
    mapLegend_->removeFromSuperview();
    mapLegend_.reset();
  }
  ORVViewControllerWithSearchBar::viewDidUnload();
}

void ORVMapViewController::didReceiveMemoryWarning() {
  ORVViewControllerWithSearchBar::didReceiveMemoryWarning();
  if (mapView_) mapView_->memoryWarning();
}

void ORVMapViewController::handleIOS7GreyMapProblemDelayed() {
  std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
  // The key lets the destructor cancel the redraw. The map view is checked when the delay ends, as
  // it may have been unloaded in the meantime.
  base::RunLoop::main().performAfter(greyMapKey(this), 0.5, [weak] {
    auto s = weak.lock();
    if (!s || !s->mapView_) return;
    s->mapView_->setNeedsDisplay();
    s->mapView_->iOS7ForceRedraw();
  });
}

// --- The map ------------------------------------------------------------------

void ORVMapViewController::configureViewForActiveMap(const std::shared_ptr<ORVMap>& map) {
  auto pool = ORVMapDatabasePool::sharedInstance();
  // The pool has to be switched first, because the tile source and the corners below are both read
  // from its active map. A null map keeps the active one and binds its tiles anew.
  if (map) pool->setActiveMap(map);
  browseViewNavController_.reset();
  auto source = makeDataSourceForActiveMap();
  if (mapView_) {
    mapView_->setupMapLayerViewWithDataSourceTapDetectingViewDelegate(source,
                                                                      self<ORVMapViewController>());
    holdMapViewToActiveMap();
  }
  if (ui::isPad()) ORVPushNotification::sharedInstance()->showPushNotificationPreAskIfNecessary();
}

void ORVMapViewController::stopFollowing(bool animatedMap, bool animatedButton) {
  setLocationMode(kLocationModeNotFixed);
  if (mapView_) mapView_->setShowsFixedUserLocationAndMapHeadingAnimated(false, false, animatedMap);
  updateLocationButtonAppeareanceAnimated(animatedButton);
}

void ORVMapViewController::setCenterCoordinateAnimated(const device::Coordinate& coordinate,
                                                       bool animated) {
  // Following stops before the move; otherwise the next position fix could pull the map away from
  // the requested centre.
  if (locationMode() == kLocationModeFixed) stopFollowing(true, true);
  if (!mapView_) {
    setCoordAtLaunch_ = true;
    mapLaunchCoordinate_ = coordinate;
    mapLaunchZoom_ = -1;
    return;
  }
  mapView_->setCenterCoordinateAnimated(coordinate, animated);
}

// Answers from the live map, then from a waiting launch position, and last with the kNoCentre
// pair, which callers must not take for a place.
device::Coordinate ORVMapViewController::centerCoordinate() const {
  if (mapView_) return mapView_->centerCoordinate();
  if (setCoordAtLaunch_) return mapLaunchCoordinate_;
  return {ORVMapTiledScrollView::kNoCentre, ORVMapTiledScrollView::kNoCentre};
}

void ORVMapViewController::setResolution(double zoom) {
  if (mapView_) mapView_->setZoom(zoom);
}

// The rectangle is in degrees, with longitude in x and width and latitude in y and height. An x of
// 10, y of 50, width of 2 and height of 1 give a centre at latitude 50.5 and longitude 11.
void ORVMapViewController::setMapRectangleAnimated(const ui::Rect& rectangle, bool animated) {
  if (locationMode() == kLocationModeFixed) stopFollowing(true, true);
  const device::Coordinate centre{rectangle.y + rectangle.height / 2,
                                  rectangle.x + rectangle.width / 2};
  if (!mapView_) {
    setCoordAtLaunch_ = true;
    mapLaunchCoordinate_ = centre;
    mapLaunchZoom_ = -1;
    return;
  }
  const ui::Point a = mapView_->pointForCoordinate({rectangle.y, rectangle.x});
  const ui::Point b =
      mapView_->pointForCoordinate({rectangle.y + rectangle.height, rectangle.x + rectangle.width});
  const double dx = std::abs(b.x - a.x);
  // Point a belongs to the lower latitude, which lies further down the screen where y is larger,
  // so this order gives a positive height.
  const double dy = a.y - b.y;
  double scale = mapView_->zoomScale();
  // A rectangle without extent, such as a single place, keeps the present scale; dividing by its
  // zero ratio would give no usable one.
  if (dx > 0 || dy > 0) {
    const ui::Size size = view()->bounds().size();
    const double margin = ui::isPad() ? 180 : 72;
    // The side that needs more room decides. On a 320 x 480 phone view the room is 280 x 408, so a
    // rectangle of 560 x 408 points has the ratios 2 and 1 and the scale is halved. Ratios below 1
    // enlarge the map instead.
    scale /= std::max(dx / (size.width - 40), dy / (size.height - margin));
  }
  // A centre outside the installed maps leaves the map where it is, but the new scale is still
  // applied.
  if (checkIfInMapBounds(centre)) mapView_->setCenterCoordinateAnimated(centre, animated);
  mapView_->setZoomScaleAnimated(scale, animated);
}

void ORVMapViewController::resetTileLayerCache() {
  if (mapView_) mapView_->resetTileLayerCache();
}

void ORVMapViewController::saveState() {
  if (!mapView_) return;
  const device::Coordinate centre = mapView_->centerCoordinate();
  // The position goes to the map under the centre, which need not be the active one.
  auto map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(centre);
  // A centre beyond the found map stores nothing, so that map keeps its earlier position.
  if (!map || !map->coordinateInMap(centre)) return;
  map->setLastLongitude(centre.longitude);
  map->setLastLatitude(centre.latitude);
  map->setLastZoom(static_cast<float>(mapView_->zoom()));
  // Written on a worker (a disk sync takes tens of milliseconds); the list's
  // readers see the position at once.
  ORVMapsList::savePositionInBackground(*map);
}

// Asks the pool about its maps as a whole, so a coordinate outside the active map can still count
// as inside.
bool ORVMapViewController::checkIfInMapBounds(const device::Coordinate& coordinate) {
  return ORVMapDatabasePool::sharedInstance()->isCoordinateInMaps(coordinate);
}

std::shared_ptr<ORVMap> ORVMapViewController::mapUnderCentre() const {
  auto pool = ORVMapDatabasePool::sharedInstance();
  // The map in view wins over the active one, which is the fallback; the answer is null when there
  // is neither.
  if (auto map = pool->mapForCoordinate(centerCoordinate())) return map;
  return pool->activeMap();
}

bool ORVMapViewController::replaceActiveMapWithCurrentMapIfRequired(
    const std::shared_ptr<ORVMap>& map) {
  // An absent map never replaces the active one.
  if (!map) return false;
  auto pool = ORVMapDatabasePool::sharedInstance();
  auto active = pool->activeMap();
  // Compared by id, so a different object for the same map is no change. True is answered only
  // when the pool's active map was really switched.
  if (active && active->mapId() == map->mapId()) return false;
  pool->setActiveMap(map);
  return true;
}

bool ORVMapViewController::shouldFilterPresentedViewsToCurrentMap() const {
  return !ui::isPad() || ORVAppType::isGuideApp();
}

// --- Account and sync ---------------------------------------------------------

void ORVMapViewController::hubSynchronizationFinished() {
  // Dropped before the visibility check, so a sync that ends while the screen is hidden also gets
  // rid of the outdated lists.
  listViewNavController_.reset();
  // Prompts need a screen that is in a window and has no popover open; otherwise this sync
  // triggers none.
  if (!isViewLoaded() || !view()->window() || isPopoverVisible()) return;
  // The prompts come after what else the end of the sync queued.
  auto prompts = ORVPushNotification::sharedInstance();
  prompts->setMapViewControllerDelegate(self<ORVMapViewController>());
  base::RunLoop::main().post([prompts] { prompts->trigger(); });
}

void ORVMapViewController::userDidLogin() {
  updateInfoOverlay();
  listViewNavController_.reset();
}

// Unlike the log-out, this leaves the annotations on the map and removes just the marker of the
// found place, along with the four kept stacks.
void ORVMapViewController::hubActiveNotification() {
  nearbyViewNavController_.reset();
  browseViewNavController_.reset();
  recommendedViewNavController_.reset();
  listViewNavController_.reset();
  if (mapView_) mapView_->removeCurrentFoundMapEntryMarker();
  showMeInfoIconOverlayIfNeeded();
}

void ORVMapViewController::userDidLogOutNotification() {
  std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
  // The whole clean-up runs in one piece on the main run loop, where a screen that has gone in the
  // meantime is skipped.
  base::RunLoop::main().post([weak] {
    auto s = weak.lock();
    if (!s) return;
    if (s->mapView_) s->mapView_->removeAllAnnotations();
    s->nearbyViewNavController_.reset();
    s->browseViewNavController_.reset();
    s->recommendedViewNavController_.reset();
    s->listViewNavController_.reset();
    if (s->mapView_) s->mapView_->removeCurrentFoundMapEntryMarker();
    s->showMeInfoIconOverlayIfNeeded();
    if (s->isViewLoaded()) s->updateNotificationBarButton();
  });
}

// --- Rotation -----------------------------------------------------------------

unsigned ORVMapViewController::supportedInterfaceOrientations() const {
  return ui::isPad() ? 30u : ui::kInterfaceOrientationMaskPortrait;
}

bool ORVMapViewController::shouldAutorotate() const {
  // In the fixed-direction mode the map itself turns with the heading, so the interface must not
  // turn as well.
  return ui::isPad() && locationMode() != kLocationModeFixedDirection;
}

bool ORVMapViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  // Gives the same answers as the two methods above when a single orientation is asked about; the
  // rules have to change together.
  if (!ui::isPad()) return orientation == ui::InterfaceOrientation::Portrait;
  return locationMode() != kLocationModeFixedDirection;
}

void ORVMapViewController::willRotateToInterfaceOrientationDuration(
    ui::InterfaceOrientation orientation, double duration) {
  ORVViewControllerWithSearchBar::willRotateToInterfaceOrientationDuration(orientation, duration);
  // Kept before the turn begins, so that didRotateFromInterfaceOrientation can show the popover
  // again on a tablet.
  cachePopoverForRotation();
  if (mapLegend_) mapLegend_->redraw();
}

void ORVMapViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
  ORVViewControllerWithSearchBar::didRotateFromInterfaceOrientation(from);
  // The view's sides have changed places, so the square needs a new origin. For 1024 x 768 the
  // side is 1280 and the origin (-128, -256); after the turn the side stays and the origin is
  // (-256, -128).
  setOversizedMapViewFrameForHeadingRotation();
  if (ui::isPad()) showCachedPlacePopoverAfterRotation();
}

int ORVMapViewController::interfaceOrientation() const {
  // The base class is named because an unqualified call would find this method again and recurse
  // without end.
  return static_cast<int>(ui::ViewController::interfaceOrientation());
}
