/*
 * Passes each Hub question unchanged to the facade it was built over and returns that answer as it
 * comes. A derived layer overrides the questions it answers itself and can reach the wrapped
 * facade through below(). The layer adds no lock, cache or thread change, so the callers' duties
 * about the Hub queue and map locks stay the same.
 */
#include "places/ORVHubPlaceFacade.h"

// The facade given must not be null: the forwarding methods use it without a check, and it cannot
// be replaced later.
ORVHubPlaceFacadeLayer::ORVHubPlaceFacadeLayer(std::shared_ptr<ORVHubPlaceFacade> below)
    : below_(std::move(below)) {}

std::shared_ptr<ORVActiveUser> ORVHubPlaceFacadeLayer::activeUser() {
  return below_->activeUser();
}

std::optional<std::int64_t> ORVHubPlaceFacadeLayer::getLocalMapIDFromUniqueID(
    std::optional<std::int64_t> uniqueId) {
  return below_->getLocalMapIDFromUniqueID(uniqueId);
}

std::optional<std::int64_t> ORVHubPlaceFacadeLayer::getLocalMapIDFromOrvaneID(
    std::optional<std::int64_t> orvaneId) {
  return below_->getLocalMapIDFromOrvaneID(orvaneId);
}

ORVRatingList ORVHubPlaceFacadeLayer::recommendationsForLocalMapObject(const ORVMapObject& place) {
  return below_->recommendationsForLocalMapObject(place);
}

ORVPersonalListsById ORVHubPlaceFacadeLayer::listsForMapObject(const ORVMapObject& place) {
  return below_->listsForMapObject(place);
}

std::string ORVHubPlaceFacadeLayer::sqlStringForRatings() {
  return below_->sqlStringForRatings();
}

std::shared_ptr<ORVMapObject> ORVHubPlaceFacadeLayer::getMapObjectByResultSet(
    const base::ResultSet& row) {
  return below_->getMapObjectByResultSet(row);
}

std::optional<std::vector<std::shared_ptr<ORVMapObject>>>
ORVHubPlaceFacadeLayer::getMapObjectsFromCacheByResultSet(base::ResultSet& rows) {
  return below_->getMapObjectsFromCacheByResultSet(rows);
}

std::shared_ptr<ORVHubUserRecord> ORVHubPlaceFacadeLayer::userWithResultSet(
    const base::ResultSet& row) {
  return below_->userWithResultSet(row);
}
