#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "hub/sync/ORVHubSyncRecords.h"

// The ratings' part of the sync on the rating records of the Hub database:
// the push list of own ratings and agreements with their recipients, the
// apply of the ratings a change set carries, and the marks of the ratings
// a push carried once the Hub has accepted it.
//
// Installed with
//   ORVHubChangeSet::setRatingSync(std::make_shared<ORVHubRecommendationSync>());
// it keeps no state, so one instance serves every sync.
//
// Threads: the thread that runs the sync (or a rating query's worker for the
// apply); every operation enters the Hub database queue, so none may be
// called on it.
class ORVHubRecommendationSync final : public ORVHubRatingSync {
 public:
  // Own ratings and agreements in a state other than 0, in the order the
  // rating push list reads them; own ratings carry their place's Hub id,
  // agreements 0. An own rating whose place has no cache row is not listed.
  std::vector<ORVHubSyncRating> pushList() override;
  // The recipients of the ratings still to push, by the rating's local id.
  std::map<std::int64_t, std::vector<ORVHubDirectUserEmail>> directUsersOrEmail() override;
  // Writes the entries as the Hub sent them: an acknowledgement ("clientId"
  // with "id") stores only the Hub id on the local rating; a full rating is
  // inserted or updated in sync, or removed when "deleted" is true. The
  // author's Hub id becomes the local user id (none for a user the device
  // does not know). `userIsTemp`: the ratings belong to another user's view
  // and stay out of the user-content index. Entries must have been checked
  // (ids are integers); one that is not an object is skipped. Answers
  // whether a full rating was written; the caller then gives agreements
  // their places and posts "recChangeBackend".
  bool applyRatings(const nlohmann::json& entries, std::optional<std::int64_t> whoAmI,
                    bool userIsTemp) override;
  // Puts the pushed ratings in sync: a pushed deletion (state 2) loses its
  // row, any other rating goes to state 0 unless it was deleted locally
  // meanwhile (its row keeps state 2 for the next push). Posts
  // "recChangeBackend" once, on the calling thread, when a row was deleted.
  void setRecommendationToUnchanged(const std::vector<ORVHubSyncRating>& ratings) override;
};
