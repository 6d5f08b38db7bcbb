#include "userdata/ORVUserContentCaches.h"

#include "places/ORVMapObject.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVListMapObjectSingelton.h"
#include "userdata/ORVMapAttributeSingleton.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/ORVUserSingleton.h"

void ORVUserContentCaches::loadAtStart() {
  // The first load makes places available before ratings and attributes are read, and the last one
  // lets them pick those up. With true instead of false, both reloads in between would load the
  // place cache again, four times in total instead of two.
  const auto places = ORVMapObjectSingleton::sharedInstance();
  places->reloadMapObjectList();
  ORVUserDataServices::ratingCache()->reloadRecommendationListCascadingReloadToMapObjectSingleton(
      false);
  const auto attributes = ORVMapAttributeSingleton::sharedInstance();
  attributes->setReloadAllowed(true);
  attributes->reloadAttributeListCascadingReloadToMapObjectSingleton(false);
  places->reloadMapObjectList();
}

void ORVUserContentCaches::resetForTesting() {
  ORVMapObjectSingleton::resetSharedInstanceForTesting();
  ORVMapAttributeSingleton::resetSharedInstanceForTesting();
  ORVListMapObjectSingelton::resetSharedInstanceForTesting();
  ORVUserSingleton::resetSharedInstanceForTesting();
  ORVHubListService::resetSharedInstanceForTesting();
}

std::shared_ptr<ORVMapObject> ORVUserContentCaches::getMapObject(std::int64_t localMapObjectId) {
  return ORVMapObjectSingleton::sharedInstance()->getMapObject(localMapObjectId);
}

ORVPlaceList ORVUserContentCaches::allMapObjectForMap(const ORVMap& map) {
  return ORVMapObjectSingleton::sharedInstance()->allMapObjectForMap(map);
}

ORVPlaceList ORVUserContentCaches::filterMapObjectsPredicateUsers(const ORVMap* map,
                                                                  const Predicate& predicate,
                                                                  ORVHubUserList& users) {
  return ORVMapObjectSingleton::sharedInstance()->filterMapObjectsPredicateUsers(map, predicate,
                                                                                 &users);
}

std::optional<std::vector<std::int64_t>> ORVUserContentCaches::getListMapObjectForListId(
    std::int64_t listId) {
  return ORVListMapObjectSingelton::sharedInstance()->getListMapObjectForListId(listId);
}

std::optional<std::vector<std::int64_t>> ORVUserContentCaches::getAllListMapObjects() {
  const auto lists = ORVListMapObjectSingelton::sharedInstance()->getAllListMapObjects();
  // No lists at all gives nothing, while lists that exist but have no members give an empty
  // vector. Members are joined in list order and duplicates stay: lists {4, 7} and {7, 9} give 4,
  // 7, 7, 9.
  if (lists.empty()) return std::nullopt;
  std::vector<std::int64_t> all;
  for (const auto& members : lists) all.insert(all.end(), members.begin(), members.end());
  return all;
}

void ORVUserContentCaches::handleMapObject(const std::shared_ptr<ORVMapObject>& place) {
  ORVMapObjectSingleton::sharedInstance()->handleMapObject(place);
}

std::shared_ptr<ORVPlaceAttributesRecord> ORVUserContentCaches::getMapAttributes(
    const ORVMapObject& place) {
  return ORVMapAttributeSingleton::sharedInstance()->getMapAttributes(place);
}
