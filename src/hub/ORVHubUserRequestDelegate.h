#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ORVHubUser;

// Users a Hub read answered; nothing when the read failed.
using ORVHubUsers = std::optional<std::vector<std::shared_ptr<ORVHubUser>>>;

// The receiver of the data facade's user reads (ORVHubObjectController).
// Every answer arrives on the main thread; `errorCode` is the response's
// error code, 0 when it carries none. Each operation does nothing unless
// overridden.
class ORVHubUserRequestDelegate {
 public:
  virtual ~ORVHubUserRequestDelegate() = default;

  // The user search.
  virtual void userRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode);
  // One page of a user's followers.
  virtual void followersRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode);
  // One page of the users a user follows, from the Hub.
  virtual void followingRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode);
  // The main user's follows from the local store, when the Hub could not be
  // reached.
  virtual void followingRetrievedFromDB(const std::vector<std::shared_ptr<ORVHubUser>>& users);
  // The places a user rated, by city.
  virtual void locationsWithRatingsRetrieved(const nlohmann::json& places, bool success,
                                             std::int32_t errorCode);
  // A user's ratings of one place were stored.
  virtual void ratingsRetrieved(bool success, std::int32_t errorCode);
  // Another user's profile (null when the reply held none).
  virtual void userProfileRetrieved(const std::shared_ptr<ORVHubUser>& user, bool success,
                                    std::int32_t errorCode);
};

// The receiver of the friend finder's answers. Main thread.
class ORVHubFFUserRequestDelegate {
 public:
  virtual ~ORVHubFFUserRequestDelegate() = default;
  virtual void userFFRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) = 0;
};
