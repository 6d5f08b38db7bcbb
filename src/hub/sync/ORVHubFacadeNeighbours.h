#pragma once

#include "hub/sync/ORVHubSyncNeighbours.h"

// The sync's neighbours as far as they exist: the data facade's active user,
// its profile sync, its handling of a blocked or deleted account (once per
// sync) and the merge of what a forced log-out kept aside, the follow
// reload and counts, the recommended users, the promotion windows and the
// notifications' read marks, the photo steps, the legacy import. The other operations keep the
// defaults of ORVHubSyncNeighbours until their modules install their own.
//
// Threads: the thread that runs the sync.
class ORVHubFacadeNeighbours : public ORVHubSyncNeighbours {
 public:
  ORVHubSyncUser activeUser() override;
  bool updateActiveProfile() override;
  // A reply that finds the account blocked or deleted logs out (with the
  // alert); other failures only go to the log.
  void handleResponse(const ORVHubResponse& response) override;
  void setActiveUserHubId(std::optional<std::int64_t> hubId) override;
  void syncWillStart() override;
  void syncDidEnd() override;
  // The active user's kept unsent changes (ORVHubObjectController::
  // mergeKeptChangesOfActiveUser).
  void mergeKeptChanges() override;
  bool getFollowingUserAndUpdateLocalDB() override;
  void recommendUsersOfMapFromHub() override;
  void updateFollowStat() override;
  void fetchPromotions() override;
  void pushReadMarks() override;
  bool uploadImages() override;
  bool deleteImages() override;
  bool changedImages() override;
  bool reportAbusePhotos() override;
  // The one-time import of older saved places (ORVLegacyMapObjectImporter).
  void legacyImport(bool background) override;
};
