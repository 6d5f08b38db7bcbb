/*
 * Answers the map screen's pin queries by forwarding them to the shared ORVMapObjectSingleton, and
 * keeps no places of its own.
 */
#include "mapview/screen/ORVSavedPlacesPinCache.h"

#include "mapview/screen/ORVMapViewController.h"
#include "places/ORVMapObject.h"
#include "userdata/ORVMapObjectSingleton.h"

void ORVSavedPlacesPinCache::install() {
  ORVMapViewController::setPinnedPlacesCache(std::make_shared<ORVSavedPlacesPinCache>());
}

bool ORVSavedPlacesPinCache::hasLoadedObjects() {
  return ORVMapObjectSingleton::sharedInstance()->hasLoadedObjects();
}

std::vector<std::shared_ptr<ORVGenericMapObject>> ORVSavedPlacesPinCache::allPinnedMapObjects() {
  std::vector<std::shared_ptr<ORVGenericMapObject>> pins;
  // The result is rebuilt one element at a time, each pointer converting to the
  // ORVGenericMapObject pointer that the interface returns.
  for (auto& place : ORVMapObjectSingleton::sharedInstance()->allPinnedMapObjects()) {
    pins.push_back(std::move(place));
  }
  return pins;
}

std::shared_ptr<ORVGenericMapObject> ORVSavedPlacesPinCache::getMapObject(std::int64_t mapObjId) {
  return ORVMapObjectSingleton::sharedInstance()->getMapObject(mapObjId);
}
