/*
 * Passes the sync sequence's requests on to the shared object controller, the image controller and
 * the legacy importer, and keeps no state of its own. Replies that report a failure come in
 * through handleResponse, which hands a blocked or deleted account to the object controller.
 * syncWillStart and syncDidEnd belong around the other calls of one sync, so that several such
 * replies log out only once. The photo steps first ask the object controller for the pending
 * photos and then send them.
 */
#include "hub/sync/ORVHubFacadeNeighbours.h"

#include "hub/ORVHubImageController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Log.h"
#include "userdata/ORVLegacyMapObjectImporter.h"

namespace {

constexpr const char* kNeighboursLog = "ORVHubController";

}  // namespace

ORVHubSyncUser ORVHubFacadeNeighbours::activeUser() {
  ORVHubSyncUser answer;
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // With no active user the caller gets the defaults: no Hub id, an empty name, not the main user
  // and 0 devices.
  if (!user) return answer;
  answer.hubId = user->hubID();
  answer.name = user->name().value_or("");
  answer.mainUser = user->mainUser();
  answer.noOfDevices = user->noOfDevices().value_or(0);
  return answer;
}

bool ORVHubFacadeNeighbours::updateActiveProfile() {
  return ORVHubObjectController::sharedInstance()->updateActiveProfile();
}

void ORVHubFacadeNeighbours::handleResponse(const ORVHubResponse& response) {
  if (response.success()) return;
  // Without a Hub address nothing was sent; that has been said once.
  if (OrvHubCommunicationModel::getServerString()) {
    base::logInfo(kNeighboursLog) << "a sync request failed: " << response.description();
  }
  // Checked apart from the logging above, so the account is handled even when that message was
  // left out.
  if (response.userIsBlockedOrDeleted()) {
    ORVHubObjectController::sharedInstance()->handleBlockedorDeletedUser(response);
  }
}

void ORVHubFacadeNeighbours::setActiveUserHubId(std::optional<std::int64_t> hubId) {
  // A missing id is ignored, so this call can set or replace the stored Hub id but cannot clear
  // it.
  if (!hubId) return;
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // An unchanged id returns here, which spares a database write when the same id is reported
  // again.
  if (!user || user->hubID() == hubId) return;
  user->setHubID(hubId);
  ORVHubPersistController::sharedInstance()->persist(*user);
}

void ORVHubFacadeNeighbours::syncWillStart() {
  ORVHubObjectController::sharedInstance()->syncWillStart();
}

void ORVHubFacadeNeighbours::syncDidEnd() {
  ORVHubObjectController::sharedInstance()->syncDidEnd();
}

void ORVHubFacadeNeighbours::mergeKeptChanges() {
  ORVHubObjectController::sharedInstance()->mergeKeptChangesOfActiveUser();
}

bool ORVHubFacadeNeighbours::getFollowingUserAndUpdateLocalDB() {
  return ORVHubObjectController::getFollowingUserAndUpdateLocalDB();
}

void ORVHubFacadeNeighbours::recommendUsersOfMapFromHub() {
  ORVHubObjectController::recommendUsersOfMapFromHub();
}

void ORVHubFacadeNeighbours::updateFollowStat() {
  ORVHubObjectController::sharedInstance()->updateFollowStat();
}

void ORVHubFacadeNeighbours::fetchPromotions() {
  ORVHubObjectController::getFreeAppADay();
  ORVHubObjectController::getThirdPartyPromo();
}

void ORVHubFacadeNeighbours::pushReadMarks() {
  ORVHubObjectController::pushRedNotificationsToHub();
}

bool ORVHubFacadeNeighbours::uploadImages() {
  const auto photos = ORVHubObjectController::getAllPOIImagesForUpload();
  // Without photos the right side is not evaluated: no request goes out and the step counts as
  // done. Otherwise the reply decides. The two methods below work the same way.
  return !photos || ORVHubImageController::uploadImages(*photos).success();
}

bool ORVHubFacadeNeighbours::deleteImages() {
  const auto photos = ORVHubObjectController::getAllDeletedPOIImages();
  return !photos || ORVHubImageController::deleteImages(*photos).success();
}

bool ORVHubFacadeNeighbours::changedImages() {
  const auto photos = ORVHubObjectController::getChangedImages();
  return !photos || ORVHubImageController::likesForPhotos(*photos).success();
}

bool ORVHubFacadeNeighbours::reportAbusePhotos() {
  return ORVHubObjectController::sendPhotoAbuseReports();
}

// The background flag has no effect here; the import is started the same way for both kinds of
// sync.
void ORVHubFacadeNeighbours::legacyImport(bool) {
  ORVLegacyMapObjectImporter::legacyImport(nullptr);
}
