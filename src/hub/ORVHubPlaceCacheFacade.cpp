/*
 * Id lookups and the turning of rows into places go straight to static functions of
 * ORVHubObjectController, while the active user and the user rows are first asked of the layer
 * below. The code here keeps no data of its own; what it answers comes from that layer or the
 * controller.
 */
#include "hub/ORVHubPlaceCacheFacade.h"

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "places/ORVMapObject.h"

ORVHubPlaceCacheFacade::ORVHubPlaceCacheFacade(std::shared_ptr<ORVHubPlaceFacade> rest)
    : ORVHubPlaceFacadeLayer(std::move(rest)) {}

std::shared_ptr<ORVActiveUser> ORVHubPlaceCacheFacade::activeUser() {
  if (auto user = below().activeUser()) return user;
  return ORVHubObjectController::sharedInstance()->activeUser();
}

std::optional<std::int64_t> ORVHubPlaceCacheFacade::getLocalMapIDFromUniqueID(
    std::optional<std::int64_t> uniqueId) {
  return ORVHubObjectController::getLocalMapIDFromUniqueID(uniqueId);
}

std::optional<std::int64_t> ORVHubPlaceCacheFacade::getLocalMapIDFromOrvaneID(
    std::optional<std::int64_t> orvaneId) {
  return ORVHubObjectController::getLocalMapIDFromOrvaneID(orvaneId);
}

std::shared_ptr<ORVMapObject> ORVHubPlaceCacheFacade::getMapObjectByResultSet(
    const base::ResultSet& row) {
  return ORVHubObjectController::getMapObjectByResultSet(row);
}

std::optional<std::vector<std::shared_ptr<ORVMapObject>>>
ORVHubPlaceCacheFacade::getMapObjectsFromCacheByResultSet(base::ResultSet& rows) {
  return ORVHubObjectController::getMapObjectsFromCacheByResultSet(rows);
}

std::shared_ptr<ORVHubUserRecord> ORVHubPlaceCacheFacade::userWithResultSet(
    const base::ResultSet& row) {
  // A null from below means it does not answer user rows, and only then is a record made from the
  // row. The order lets a layer below put its own user in place of the plain record.
  if (auto user = below().userWithResultSet(row)) return user;
  return ORVHubUser::initWithResultSet(row);
}
