#include "userdata/ORVLegacyMapObjectImporter.h"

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
      const auto place = places->getMapObject(placeId);
      if (!place) continue;
      if (const auto annotation = place->mapObjectAnnotation()) annotation->setPinned(true);
    }
  }
}
