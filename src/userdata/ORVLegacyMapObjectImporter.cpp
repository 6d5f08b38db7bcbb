#include "userdata/ORVLegacyMapObjectImporter.h"

#include "hub/ORVHubObjectController.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVListMapObjectSingelton.h"
#include "userdata/ORVMapObjectSingleton.h"

void ORVLegacyMapObjectImporter::convertBookmarkListToPins() {
  const auto members = ORVListMapObjectSingelton::sharedInstance();
  const auto places = ORVMapObjectSingleton::sharedInstance();
  for (const auto& list : ORVHubListService::sharedInstance()->allLists()) {
    for (const std::int64_t placeId :
         members->getListMapObjectForListId(list->id()).value_or(std::vector<std::int64_t>{})) {
      // This runs on a background queue: a cached place may be read on other
      // threads meanwhile, so its own copy is pinned, and the "pinnedChange"
      // that follows puts the copy in the cache.
      if (!places->hasLocalId(placeId)) continue;
      const auto place = ORVHubObjectController::getMapObjectForLocalMapObjectID(placeId);
      if (!place) continue;
      if (const auto annotation = place->mapObjectAnnotation()) annotation->setPinned(true);
    }
  }
}
