#pragma once

#include <memory>

#include "hub/sync/ORVHubChangeSetSteps.h"

// The change-set steps over the Hub database's push lists: places,
// annotations, notes and colours, lists, memberships, follows, and the
// ratings' part (ORVHubChangeSet::ratingSync). Each pass reads its lists
// once, sends them and marks in sync only the rows the Hub accepted that
// still hold what was sent.
//
// Threads: the thread that runs the sync.
class ORVHubChangeSetRecords final : public ORVHubChangeSetSteps {
 public:
  ORVHubResponse pull() override;
  std::unique_ptr<ORVHubSyncPass> beginPass() override;
  ORVHubResponse getMapObjects() override;
};
