#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// One own rating or agreement to push, as the rating push list delivers it.
// States are those of every Hub record: 1 new, 2 deleted, 3 changed.
struct ORVHubSyncRating {
  // Local id ("clientId" of a new rating) and Hub id.
  std::optional<std::int64_t> id;
  std::optional<std::int64_t> hubID;
  std::int32_t currentState = 1;
  // Seconds since 1970, as stored.
  double dateNumber = 0;
  std::optional<std::string> languageDetected;
  // The agreed rating's Hub id: the record is an agreement.
  std::optional<std::int64_t> recommendationID;
  std::optional<std::int32_t> rating;
  std::optional<double> price;
  // The place's Hub id.
  std::optional<std::int64_t> mapObjId;
  std::optional<std::string> message;
};

// A direct recipient of a rating: a Hub user or an e-mail address.
struct ORVHubDirectUserEmail {
  std::optional<std::int64_t> directUserID;
  std::optional<std::string> directEmail;
};

// A follow to push: the followed user's Hub id, state 1 (follow) or 2
// (unfollow).
struct ORVHubFollowingUser {
  std::int64_t followingUserID = 0;
  std::int32_t currentState = 0;
};

// The ratings' part of the sync: their push list with the recipients, the
// apply of the ratings a change set carries and the marks of pushed ratings.
// Ratings are not kept on this device yet, so the default pushes and applies
// nothing; the ratings module installs its own (ORVHubChangeSet::setRatingSync).
//
// Threads: the thread that runs the sync (or a query's worker for the apply).
class ORVHubRatingSync {
 public:
  virtual ~ORVHubRatingSync() = default;
  // Own ratings and agreements in a state other than 0.
  virtual std::vector<ORVHubSyncRating> pushList() { return {}; }
  // Recipients by the rating's local id.
  virtual std::map<std::int64_t, std::vector<ORVHubDirectUserEmail>> directUsersOrEmail() {
    return {};
  }
  // Writes the "recommendations" entries of a change set (acknowledgements
  // and full ratings); answers whether a full rating was written.
  virtual bool applyRatings(const nlohmann::json& /*entries*/,
                            std::optional<std::int64_t> /*whoAmI*/, bool /*userIsTemp*/) {
    return false;
  }
  // Marks the pushed ratings in sync; removes pushed deletions.
  virtual void setRecommendationToUnchanged(const std::vector<ORVHubSyncRating>& /*ratings*/) {}
};
