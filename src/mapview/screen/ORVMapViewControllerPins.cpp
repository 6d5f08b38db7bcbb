// The user's pins on the map screen's map, kept current as they change
// anywhere, and the taps on the map: the nearest place's info marker, pin
// drop, markers and callouts, zooming.
#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "mapview/screen/ORVMapViewController.h"
#include "mapview/screen/ORVPinnedPlacesCache.h"
#include "mapview/view/ORVAnnotationManager.h"
#include "mapview/view/ORVCalloutView.h"
#include "mapview/view/ORVInfoMarker.h"
#include "mapview/view/ORVLocationMarker.h"
#include "mapview/view/ORVMapAnnotationUtil.h"
#include "mapview/view/ORVMapTiledLayerView.h"
#include "mapview/view/ORVMapTiledScrollView.h"
#include "mapview/view/ORVMarker.h"
#include "mapview/view/ORVUserMarker.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/analytics/ORVAnalyticsUtil.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/ORVMapObjectSearchInterface.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPlaceAttributesRecord.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVSearchEngineFactory.h"
#include "places/ORVUserPlaceRecordId.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopoverHost.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Types.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUINavigationController.h"

namespace {

// Keeps the map's pins in step with the shared cache of pinned places and turns touches on the map
// into markers, callouts, zooms and place pages. Cache reads and nearest-place searches run on a
// global queue, then post their result to the main run loop, where views are changed; the tasks
// hold the screen weakly, so it can go away meanwhile. A single tap selects a marker or starts a
// search that adds an info marker, and a long one drops a pin. Place pages open in a popover on
// the tablet and are pushed on the phone. The cache and the nearest-place hook are shared by all
// map screens.
base::InstalledService<ORVPinnedPlacesCache>& installedCache() {
  static base::InstalledService<ORVPinnedPlacesCache> cache;
  return cache;
}

base::Mutex& hooksMutex() {
  // A local static is built once on first use, even when several threads get here together, so the
  // lock is ready whenever the hook is first touched.
  static base::Mutex m;
  return m;
}
// Guarded by hooksMutex().
ORVMapViewController::NearestPlaces& installedNearest() {
  // Starts out empty, in which case backgroundSearchForNearest() uses placesNear() instead.
  static ORVMapViewController::NearestPlaces nearest;
  return nearest;
}

// The places the map's engine answers as nearest to the location.
std::vector<std::shared_ptr<ORVGenericMapObject>> placesNear(const device::Location& location,
                                                             const std::shared_ptr<ORVMap>& map) {
  std::vector<std::shared_ptr<ORVGenericMapObject>> places;
  auto engine = ORVSearchEngineFactory::getSearchEngine(map);
  // A missing engine, map or result gives an empty list, which the caller takes as nothing found.
  if (!engine || !map) return places;
  auto result = engine->mapObjectsNearestToLocationInMap(location, map);
  if (!result) return places;
  for (const auto& place : result->mapObjects()) places.push_back(place);
  return places;
}

// The four properties of the info-marker events.
nlohmann::json placeProperties(ORVGenericMapObject& place) {
  nlohmann::json properties = nlohmann::json::object();
  // The unique id and the map id are left out when there is no value, so an event carries between
  // two and four properties.
  if (place.uniqueId()) properties["Orvane uniqueID"] = *place.uniqueId();
  properties["Orvane mapobj root category id"] = place.mapObjectRootTypeId();
  properties["Orvane mapobj category id"] = place.mapObjectTypeId();
  if (auto map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(place.coordinate())) {
    properties["Orvane mapID"] = map->mapId();
  }
  return properties;
}

// The arrows the place popover may use beside `anchor` within `bounds`. The
// popover wants the whole height: above or below a pin low or in the middle
// of the map it would be squeezed into what is left to the window's foot, so
// there it opens beside the pin, on the side with room for its width.
unsigned placePopoverArrows(const ui::Rect& anchor, const ui::Rect& bounds, double width) {
  // The room needed beside the anchor in addition to the popover's own width: 23 points in all.
  constexpr double kArrowAndMargin = 13 + 10;
  // The larger of the free heights below and above the anchor. In bounds 1000 high, an anchor from
  // 100 to 140 leaves 860 below, which passes the three-quarter limit of 750; one from 480 to 520
  // leaves 480 and goes on to the sides.
  const double vertical = std::max(bounds.maxY() - anchor.maxY(), anchor.minY() - bounds.minY());
  if (vertical >= bounds.height * 0.75) return ui::kPopoverArrowDirectionAny;
  if (bounds.maxX() - anchor.maxX() >= width + kArrowAndMargin) {
    // The arrow names the side it points to, so a left arrow puts the popover to the right of the
    // anchor. A popover 320 wide needs 343 free points there.
    return ui::kPopoverArrowDirectionLeft;
  }
  if (anchor.minX() - bounds.minX() >= width + kArrowAndMargin) {
    return ui::kPopoverArrowDirectionRight;
  }
  // Neither side is wide enough, so the choice is left to the popover.
  return ui::kPopoverArrowDirectionAny;
}

// The place popover stays below the tablet's toolbar (and its search field),
// which stay in use beside it, and inside the window.
ui::EdgeInsets placePopoverMargins(const ui::Toolbar* toolbar) {
  ui::EdgeInsets margins = ui::PopoverHost::kDefaultMargins;
  // A toolbar that is absent, hidden or outside a window takes no room, and the default margins
  // stand.
  if (toolbar && toolbar->window() && !toolbar->isHidden()) {
    // Converting to a null view gives window coordinates, the ones the margins are measured in.
    const ui::Rect bar = toolbar->convertRectToView(toolbar->bounds(), nullptr);
    // The default left margin doubles as the gap under the toolbar. With a bar ending at 64 and a
    // left margin of 10, the top margin becomes 74 unless the default is larger.
    margins.top = std::max(margins.top, bar.maxY() + ui::PopoverHost::kDefaultMargins.left);
  }
  return margins;
}

// The part of `view` (in its coordinates) that the place popover may use.
ui::Rect placePopoverBounds(const ui::View& view, const ui::EdgeInsets& margins) {
  // The window's bounds are brought into the view's coordinates so that they can be compared with
  // the anchor, which uses them too. A view without a window has just its own bounds to offer.
  if (!view.window()) return ui::insetRect(view.bounds(), margins);
  return ui::insetRect(view.convertRectFromView(view.window()->bounds(), nullptr), margins);
}

}  // namespace

void ORVMapViewController::setPinnedPlacesCache(std::shared_ptr<ORVPinnedPlacesCache> cache) {
  installedCache().install(std::move(cache));
}

std::shared_ptr<ORVPinnedPlacesCache> ORVMapViewController::pinnedPlacesCache() {
  // The result may be null while no cache is installed; the callers in this file check for that.
  return installedCache().get();
}

void ORVMapViewController::setNearestPlaces(NearestPlaces nearest) {
  // backgroundSearchForNearest() copies the hook on another thread, so replacing it has to hold
  // the same lock.
  base::LockGuard lock(hooksMutex());
  installedNearest() = std::move(nearest);
}

// --- The user's pins ----------------------------------------------------------

std::vector<std::shared_ptr<ORVGenericMapObject>> ORVMapViewController::pinnedPlaces() const {
  auto cache = pinnedPlacesCache();
  // Without a cache the answer is an empty list, so callers need no null check.
  return cache ? cache->allPinnedMapObjects() : std::vector<std::shared_ptr<ORVGenericMapObject>>{};
}

// Covers both orders of events: a cache that has finished loading is read at once, and the
// observer catches a load that finishes later.
void ORVMapViewController::loadPinnedPlacesAtViewLoading() {
  if (auto cache = pinnedPlacesCache(); cache && cache->hasLoadedObjects()) addAnnotationsAsync();
  // One observer is enough for the life of the screen, even if its view is loaded again.
  if (pinsLoadedObserver_) return;
  // The screen keeps the observer, so a strong reference inside the callback would make the two
  // keep each other alive.
  std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
  pinsLoadedObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      ORVPinnedPlacesCache::kFinishedNotification, nullptr, [weak](const base::Notification&) {
        // The notification may arrive on another thread, so the screen is looked up on the main
        // run loop.
        base::RunLoop::main().post([weak] {
          if (auto s = weak.lock()) s->addAnnotationsAsync();
        });
      });
}

// Reads the pins on a global queue, which keeps a slow cache from holding up the screen, and hands
// the finished list to the main run loop for addAnnotations().
void ORVMapViewController::addAnnotationsAsync() {
  std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
  base::dispatchGlobal(base::QueuePriority::Default, [weak] {
    auto cache = pinnedPlacesCache();
    if (!cache) return;
    auto pins = cache->allPinnedMapObjects();
    base::RunLoop::main().post([weak, pins = std::move(pins)] {
      if (auto s = weak.lock()) s->addAnnotations(pins);
    });
  });
}

// Passes a pin change on to objectDidChange(). The sender is cast without a check, so this must be
// registered just for notifications posted with an annotation record.
void ORVMapViewController::pinnedChangeNotification(std::weak_ptr<ORVMapViewController> screen,
                                                    const base::Notification& notification) {
  if (notification.userInfo && notification.userInfo->is_object()) {
    const auto sender = notification.userInfo->find("sender");
    // Sender 1 marks a pin dropped by dropPinAtCoordinate(), which has already put its marker on
    // the map.
    if (sender != notification.userInfo->end() && sender->is_number() && *sender == 1) return;
  }
  // The poster's annotation record lives while the notification is delivered.
  const auto* record = static_cast<const ORVPlaceAnnotationRecord*>(notification.sender);
  if (!record) return;
  // Records that carry no id of a user's place have nothing to look up in the cache and are
  // ignored.
  const auto* ids = dynamic_cast<const ORVUserPlaceRecordId*>(record);
  const auto id = ids ? ids->mapObjId() : std::nullopt;
  if (!id) return;
  // The id and the flag are copied out now, since the record can't be relied on once the
  // background task runs. A missing pinned value counts as not pinned.
  objectDidChange(std::move(screen), *id, record->pinned().value_or(false));
}

void ORVMapViewController::attributeChangeNotification(std::weak_ptr<ORVMapViewController> screen,
                                                       const base::Notification& notification) {
  // The same unchecked cast as for pin changes, here for notifications posted with an attributes
  // record.
  const auto* record = static_cast<const ORVPlaceAttributesRecord*>(notification.sender);
  if (!record) return;
  const auto* ids = dynamic_cast<const ORVUserPlaceRecordId*>(record);
  if (const auto id = ids ? ids->mapObjId() : std::nullopt) {
    // An attribute change says nothing about the pin, so the empty value makes objectDidChange()
    // ask the place itself.
    objectDidChange(std::move(screen), *id, std::nullopt);
  }
}

// Looks the place up on a global queue, then updates or removes its marker on the main run loop. A
// place the cache doesn't return is left as it is on the map.
void ORVMapViewController::objectDidChange(std::weak_ptr<ORVMapViewController> screen,
                                           std::int64_t mapObjId, std::optional<bool> pinned) {
  base::dispatchGlobal(base::QueuePriority::Default, [screen, mapObjId, pinned] {
    auto cache = pinnedPlacesCache();
    auto place = cache ? cache->getMapObject(mapObjId) : nullptr;
    if (!place) return;
    // The state given by the notification wins over the one read from the place.
    const bool isPinned = pinned ? *pinned : ORVMapAnnotationUtil::isPinned(*place);
    base::RunLoop::main().post([screen, place, isPinned] {
      auto s = screen.lock();
      // Checked on the main run loop, because the screen or its map may have gone while the lookup
      // ran.
      if (!s || !s->mapView_) return;
      if (isPinned) {
        s->mapView_->updateAnnotation(place);
      } else {
        s->mapView_->removeAnnotation(place);
      }
    });
  });
}

// --- Taps on the map ----------------------------------------------------------

bool ORVMapViewController::dissmissOpenCallouts() {
  if (!mapView_) return false;
  for (const auto& sub : mapView_->subviews()) {
    if (auto callout = std::dynamic_pointer_cast<ORVCalloutView>(sub)) {
      // The loop is left straight after this, so it doesn't run on over subviews that deselecting
      // may have changed.
      if (auto parent = callout->parentAnnotationView()) parent->setSelectedAnimated(false, true);
      return true;
    }
  }
  return false;
}

// The larger the scale, the smaller the rectangle. For map bounds of 800 by 600, scale 2 and
// centre (400, 300), it is 400 by 300 with its origin at (200, 150). The map view must exist and
// the scale must not be zero.
ui::Rect ORVMapViewController::zoomRectForScaleWithCenter(float scale,
                                                          const ui::Point& centre) const {
  const ui::Size size = mapView_->mapBounds().size();
  const double w = size.width / scale, h = size.height / scale;
  return {centre.x - w / 2, centre.y - h / 2, w, h};
}

// A tap is tried first as closing a callout, then as hitting a marker, and last as a tap on the
// map itself.
void ORVMapViewController::tapDetectingViewGotSingleTapAtPoint(ORVMapTiledLayerView& view,
                                                               const ui::Point& point) {
  dismissPOISearchKeyboardOnIPad();
  const bool closed = dissmissOpenCallouts();
  if (!mapView_) return;
  // Marker frames are in the map view's coordinates, while the tap comes in those of the tiled
  // layer.
  const ui::Point p = view.convertPointToView(point, mapView_.get());
  for (const auto& sub : mapView_->subviews()) {
    auto marker = std::dynamic_pointer_cast<ORVMarker>(sub);
    // The marker of the user's own position is passed over, so that it doesn't take taps meant for
    // a marker or the map beneath it.
    if (!marker || std::dynamic_pointer_cast<ORVLocationMarker>(sub)) continue;
    if (marker->frame().contains(p)) {
      mapViewDidSelectAnnotationView(*mapView_, *marker);
      return;
    }
  }
  // A tap that closed a callout ends there and doesn't also search for a place. The lookup takes
  // the original layer point, not the converted one.
  if (!closed) mapViewDidTapOnMapAtCoordinate(*mapView_, mapView_->coordinateForPoint(point));
}

// Works out a scale from the distance to the finest resolution and zooms to the matching
// rectangle. Each further level in r halves the scale, and the current zoom and screen scales are
// divided out.
void ORVMapViewController::zoomByTap(const ui::Point& point, double factor, float atOne) {
  if (!mapView_) return;
  const double r = mapView_->maxResolution() - mapView_->resolution();
  const double divisor = mapView_->zoomScale() * mapView_->screenScale();
  auto s = static_cast<float>(factor * std::pow(2.0, -r) / divisor);
  // A scale of exactly 1 would give a rectangle as large as the map bounds, so the tap would not
  // zoom. It becomes 2 for a double tap and 0.5 for a two-finger tap.
  if (s == 1.0f) s = atOne;
  // A double tap that comes out below 1 is worked out again one level lower, which doubles it.
  // With r at 0 and a divisor of 1, 0.8 becomes 1.6. Two-finger taps pass 0.5 as atOne and keep
  // their small scale.
  if (s < 1.0f && atOne > 1.0f) s = static_cast<float>(factor * std::pow(2.0, -(r - 1)) / divisor);
  const bool following =
      locationMode() == kLocationModeFixed || locationMode() == kLocationModeFixedDirection;
  // While the map follows the user, the tapped point is ignored and the centre kept, so zooming
  // doesn't pull the map away from the position.
  const ui::Point centre = following ? mapView_->mapCenter() : point;
  // Set ahead of the zoom, so the map view already knows the cause when the zoom begins.
  mapView_->setUserTapZoomEvent(true);
  mapView_->zoomToRectAnimated(zoomRectForScaleWithCenter(s, centre), true);
}

void ORVMapViewController::tapDetectingViewGotDoubleTapAtPoint(ORVMapTiledLayerView&,
                                                               const ui::Point& point) {
  zoomByTap(point, 0.8, 2.0f);
}

void ORVMapViewController::tapDetectingViewGotTwoFingerTapAtPoint(ORVMapTiledLayerView&,
                                                                  const ui::Point& point) {
  zoomByTap(point, 0.4, 0.5f);
}

// Drops a pin at the held point, unless the point lies on one of the user's markers.
void ORVMapViewController::tapDetectingViewGotSingleLongTapAtPoint(ORVMapTiledLayerView& view,
                                                                   const ui::Point& point) {
  if (!mapView_) return;
  // Read before following stops: if the map turned or moved then, the same point would stand for
  // another coordinate.
  const device::Coordinate coordinate = mapView_->coordinateForPoint(point);
  if (locationMode() == kLocationModeFixedDirection) stopFollowing(true, true);
  const ui::Point p = view.convertPointToView(point, mapView_.get());
  for (const auto& sub : mapView_->subviews()) {
    // Holding an existing user marker must not put a second pin on top of it.
    if (std::dynamic_pointer_cast<ORVUserMarker>(sub) && sub->frame().contains(p)) return;
  }
  mapViewDidTapAndHoldOnMapAtCoordinate(*mapView_, coordinate);
}

void ORVMapViewController::mapViewDidTapOnMapAtCoordinate(ORVMapTiledScrollView& mapView,
                                                          const device::Coordinate& coordinate) {
  // The info marker on tap is a user setting; when it is off, the tap changes nothing here.
  if (!base::UserDefaults::standard().boolForKey(kMapInfoOnMapTapKey)) return;
  // The zoom must be above the minimum, not equal to it. At or below it, a tap takes away the
  // marker found earlier instead of searching.
  if (mapView.zoom() > kInfoMarkerMinimumZoom) {
    device::Location location;
    location.coordinate = coordinate;
    lastTapLocation_ = location;
    // The lookup takes the position by value and holds the screen weakly.
    std::weak_ptr<ORVMapViewController> weak = self<ORVMapViewController>();
    base::dispatchGlobal(base::QueuePriority::Default,
                         [weak, location] { backgroundSearchForNearest(weak, location); });
  } else {
    mapView.removeCurrentFoundMapEntryMarker();
  }
}

// Runs on a global queue and finds the closest place that has a location. Places at equal distance
// keep their order: with 120, 80 and 80, the second one is chosen.
void ORVMapViewController::backgroundSearchForNearest(std::weak_ptr<ORVMapViewController> screen,
                                                      const device::Location& location) {
  auto map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(location.coordinate);
  NearestPlaces nearest;
  {
    // The hook is copied under the lock and called after it is released, so a slow search doesn't
    // block setNearestPlaces().
    base::LockGuard lock(hooksMutex());
    nearest = installedNearest();
  }
  const auto places = nearest ? nearest(location, map) : placesNear(location, map);
  std::shared_ptr<ORVGenericMapObject> best;
  // An upper limit to start from; a place at this distance or beyond is not picked.
  double bestDistance = 100'000'000;
  for (const auto& place : places) {
    if (!place || !place->location()) continue;
    const double d =
        ORVAnalytics::distanceBetween(place->location()->coordinate, location.coordinate);
    if (d < bestDistance) {
      bestDistance = d;
      best = place;
    }
  }
  // If the closest place is pinned, the search ends without a marker; it does not go on to the
  // next closest.
  if (!best || ORVMapAnnotationUtil::isPinned(*best)) return;
  // This thread waits until the main run loop has dealt with the marker. The screen is locked
  // there, as it may have closed during the search.
  base::RunLoop::main().postAndWait([screen, best] {
    if (auto s = screen.lock()) s->showInfoMarkerOnMap(best);
  });
}

void ORVMapViewController::showInfoMarkerOnMap(const std::shared_ptr<ORVGenericMapObject>& place) {
  if (auto a = analytics()) {
    nlohmann::json properties = placeProperties(*place);
    a->trackEventAtLocationProperties("tap: map - info marker shown", place->location(),
                                      &properties);
  }
  if (!mapView_) return;
  // A place that already has a marker of any kind, such as one from an earlier tap, doesn't get a
  // second one.
  for (const auto& sub : mapView_->subviews()) {
    auto marker = std::dynamic_pointer_cast<ORVMarker>(sub);
    if (marker && marker->annotation() &&
        ORVMapAnnotationUtil::isEqual(*marker->annotation(), *place)) {
      return;
    }
  }
  // Places with a Wikipedia abstract get their own marker type. The label stays off, unlike that
  // of a pin just dropped.
  mapView_->addMarkerWithAnnotationTypeShowLabel(place,
                                                 place->hasWikipediaAbstract()
                                                     ? ORVMapTiledScrollView::kTypeFoundWikiArticle
                                                     : ORVMapTiledScrollView::kTypeFoundMapEntry,
                                                 false);
}

// --- Pin drop -------------------------------------------------------------------

void ORVMapViewController::mapViewDidTapAndHoldOnMapAtCoordinate(
    ORVMapTiledScrollView&, const device::Coordinate& coordinate) {
  dropPinAtCoordinate(coordinate);
}

void ORVMapViewController::dropPinAtCenter() {
  dropPinAtCoordinate(centerCoordinate());
}

// Builds the analytics label from the distance to the map's centre: 250,000 gives
// dropped_pin_international, while exactly 200,000 still gives dropped_pin_local. Without a map or
// a known distance the plain label is used.
std::string ORVMapViewController::droppedPinLabel(const std::shared_ptr<ORVMap>& map) {
  std::string label = "dropped_pin";
  if (!map) return label;
  const double distance = map->distanceFromMapCenter();
  // The value -1 stands for no known distance, so it must be caught before the comparison, which
  // would call it local.
  if (distance == -1) return label;
  return label + (distance > 200'000 ? "_international" : "_local");
}

// Creates the place, shows its marker, registers it with the annotation manager and then announces
// it. The marker comes first because this screen ignores its own announcement.
void ORVMapViewController::dropPinAtCoordinate(const device::Coordinate& coordinate) {
  dissmissOpenCallouts();
  auto map = ORVMapDatabasePool::sharedInstance()->mapForCoordinate(coordinate);
  // A pin belongs to an installed map, so a coordinate outside all of them can't take one.
  if (!map || !mapView_) {
    base::logError("map screen") << "no installed map holds the pin at " << coordinate.latitude
                                 << ", " << coordinate.longitude;
    return;
  }
  auto pin =
      ORVPrivateUserMapObject::createOnMap(ORVLocalization::localizedString("My saved place"),
                                           coordinate.latitude, coordinate.longitude, *map);
  if (!pin) return;
  mapView_->addMarkerWithAnnotationTypeShowLabel(pin, ORVMapTiledScrollView::kTypeUserDroppedPinned,
                                                 true);
  if (auto manager = mapView_->annotationManager()) manager->addAnnotations({pin});
  // The mark that pinnedChangeNotification() looks for to skip this change; other observers of the
  // notification still receive it.
  nlohmann::json sender = {{"sender", 1}};
  base::NotificationCenter::defaultCenter().post("pinnedChange", pin->mapObjectAnnotation().get(),
                                                 sender);
  auto a = analytics();
  if (a && a->isTracking()) {
    a->trackWebEventActionLabelValue("pin", droppedPinLabel(map), std::string("My Pin"), -1);
    ORVAnalyticsUtil::logAnalyticsLocationEventPinEventNameUnpinEventNameAddEvent(
        "mapobject-user", "drop_a_pin_location", "", true);
  }
}

// --- Markers and callouts -----------------------------------------------------

void ORVMapViewController::mapViewDidSelectAnnotationView(ORVMapTiledScrollView& mapView,
                                                          ORVMarker& marker) {
  auto place = std::dynamic_pointer_cast<ORVGenericMapObject>(marker.annotation());
  if (ui::isPad()) {
    // The direction lock is released first, so the map doesn't keep turning under the callout or
    // popover.
    if (locationMode() == kLocationModeFixedDirection) stopFollowing(true, true);
    if (!place || std::dynamic_pointer_cast<ORVPrivateUserMapObject>(place)) {
      marker.setSelectedAnimated(true, true);
    } else {
      // The marker's frame is converted to the screen's view, because that is where the popover is
      // anchored.
      didSelectORVMapEntryOnMap(place, mapView.convertRectToView(marker.frame(), view().get()));
    }
  } else {
    marker.setSelectedAnimated(true, true);
  }
  if (place && dynamic_cast<ORVInfoMarker*>(&marker)) {
    if (auto a = analytics()) {
      nlohmann::json properties = placeProperties(*place);
      a->trackEventAtLocationProperties("tap: info marker", place->location(), &properties);
    }
  }
  // Markers whose annotation is not a place object leave no usage record.
  if (place) {
    auto record = ORVDataCollectionMapObject::initWithMapObject(*place);
    record->setType(ORVDataCollectionMapObject::kMarkerSelected);
    storeUsageRecord(record);
  }
}

// The follow-up touch on a marker, which leads to the place page. On the phone it opens the page
// for any place; on the tablet the user's own pins open it here, and other markers go through
// mapViewDidSelectAnnotationView().
void ORVMapViewController::mapViewDidTapAnnotationView(ORVMapTiledScrollView& mapView,
                                                       ORVMarker& marker) {
  auto place = std::dynamic_pointer_cast<ORVGenericMapObject>(marker.annotation());
  if (place && dynamic_cast<ORVInfoMarker*>(&marker)) {
    if (auto a = analytics()) {
      nlohmann::json properties = placeProperties(*place);
      a->trackEventAtLocationProperties("tap: info marker", place->location(), &properties);
    }
  }
  // The change is animated just on the tablet, where the map stays in sight beside the popover.
  if (locationMode() == kLocationModeFixedDirection) stopFollowing(ui::isPad(), true);
  if (ui::isPad()) {
    if (std::dynamic_pointer_cast<ORVPrivateUserMapObject>(place)) {
      // Closes the pin's callout without animation before the popover opens at the same marker.
      marker.setSelectedAnimated(false, false);
      didSelectORVMapEntryOnMap(place, mapView.convertRectToView(marker.frame(), view().get()));
    } else {
      dissmissOpenCallouts();
      mapViewDidSelectAnnotationView(mapView, marker);
    }
  } else if (place) {
    didSelectORVMapEntryOnMap(place, mapView.convertRectToView(marker.frame(), view().get()));
  }
}

// Opens the place page, in a popover on the tablet and on the navigation stack on the phone.
// markerRect must be in the coordinates of the screen's view; it matters only for the popover.
void ORVMapViewController::didSelectORVMapEntryOnMap(
    const std::shared_ptr<ORVGenericMapObject>& place, const ui::Rect& markerRect) {
  auto entry = std::make_shared<ORVMapEntryViewController>(ORVMapEntryViewController::kNibName,
                                                           place, mapView_);
  if (ui::isPad()) {
    // The earlier popover is closed without animation before its reference is replaced below, so
    // two are not open at once.
    if (auto old = popoverController()) old->dismissPopoverAnimated(false);
    entry->setMapViewPresentationDelegate(self<ORVMapViewController>());
    entry->setPopoverAndWikiViewDelegate(self<ORVMapViewController>());
    // The page is shown over the map already, so it needs no button leading there.
    entry->setShowMapButton(false);
    auto nav = std::make_shared<ORVUINavigationController>(entry);
    // The popover asks for the view's full height; the navigation controller and the popover are
    // given the same size so that they agree.
    const ui::Size size{kPopoverWidth, view()->bounds().height};
    nav->setPreferredContentSize(size);
    auto popover = std::make_shared<ui::PopoverController>(nav);
    popover->setPopoverContentSize(size);
    popover->setDelegate(self<ORVMapViewController>());
    popover->setBackgroundColor(ui::Color{239.0 / 255, 239.0 / 255, 244.0 / 255, 1});
    setPopoverController(popover);
    // Integral, with even width and height.
    ui::Rect anchor{std::floor(markerRect.x), std::floor(markerRect.y),
                    std::ceil(markerRect.x + markerRect.width) - std::floor(markerRect.x),
                    std::ceil(markerRect.y + markerRect.height) - std::floor(markerRect.y)};
    // Rounding outwards can leave an odd size. An anchor at 10.3 with a width of 30 runs from 10
    // to 41, so 31 is cut to 30.
    anchor.width = std::floor(anchor.width / 2) * 2;
    anchor.height = std::floor(anchor.height / 2) * 2;
    // The same margins go to the popover and into the arrow choice, so the room that is measured
    // matches the room it may use.
    const ui::EdgeInsets margins = placePopoverMargins(toolbar().get());
    popover->setPopoverLayoutMargins(margins);
    popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        anchor, *view(),
        placePopoverArrows(anchor, placePopoverBounds(*view(), margins), kPopoverWidth), true);
  } else if (auto* nav = navigationController()) {
    entry->setHidesBottomBarWhenPushed(true);
    entry->setMapViewPresentationDelegate(self<ORVMapViewController>());
    // The back button shown on a pushed page is taken from the item of the screen beneath it, so
    // the title is set here and before the push.
    auto back = ui::BarButtonItem::withTitle(ORVLocalization::localizedString("Map"),
                                             ui::BarButtonItemStyle::Bordered, ui::Action{});
    navigationItem()->setBackBarButtonItem(back);
    nav->pushViewControllerAnimated(entry, true);
  }
  // Recorded for both ways of opening the page.
  auto record = ORVDataCollectionMapObject::initWithMapObject(*place);
  record->setType(ORVDataCollectionMapObject::kOpenedFromMap);
  storeUsageRecord(record);
}

// --- The place popover ----------------------------------------------------------

void ORVMapViewController::saveMapEntryNoteChangesIfNeeded() {
  auto popover = popoverController();
  if (!popover) return;
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
  if (!nav || nav->viewControllers().empty()) return;
  auto entry = std::dynamic_pointer_cast<ORVMapEntryViewController>(nav->viewControllers().back());
  if (!entry || !entry->noteTextView()->isFirstResponder()) return;
  std::weak_ptr<ORVMapEntryViewController> weak = entry;
  // A delay of 0 puts the work on a later turn of the run loop, after the current event. The page
  // is held weakly, since the popover may be gone by then.
  base::RunLoop::main().performAfter("ORVMapViewController.saveNote", 0, [weak] {
    if (auto e = weak.lock()) e->doneToolbarButtonPressed();
  });
}

// Shows the popover kept across a device rotation again, with its anchor, size and margins worked
// out anew for the turned screen.
void ORVMapViewController::showCachedPlacePopoverAfterRotation() {
  auto popover = popoverCachedForDeviceRotation();
  // Cleared before any of the checks, so a popover that can't be shown is dropped and not tried
  // again later.
  setPopoverCachedForDeviceRotation(nullptr);
  if (!popover || !mapView_) return;
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
  if (!nav || nav->viewControllers().empty()) return;
  // The place page is the first controller, as didSelectORVMapEntryOnMap() makes it the root;
  // pages opened from it may lie on top.
  auto entry = std::dynamic_pointer_cast<ORVMapEntryViewController>(nav->viewControllers().front());
  if (!entry || !entry->mapEntry()) return;
  // The old anchor no longer fits after the rotation, so the position comes from the place's
  // coordinate.
  const ui::Point p = mapView_->pointForCoordinate(entry->mapEntry()->coordinate());
  // A square of 40 points around the place stands in for the marker's frame: a point at (200, 300)
  // gives the area from (180, 280) to (220, 320).
  const ui::Rect around = mapView_->convertRectToView({p.x - 20, p.y - 20, 40, 40}, view().get());
  const ui::Size size{kPopoverWidth, view()->bounds().height};
  nav->setPreferredContentSize(size);
  popover->setPopoverContentSize(size);
  const ui::EdgeInsets margins = placePopoverMargins(toolbar().get());
  popover->setPopoverLayoutMargins(margins);
  popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
      around, *view(),
      placePopoverArrows(around, placePopoverBounds(*view(), margins), kPopoverWidth), true);
}
