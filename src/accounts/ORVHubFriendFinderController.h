#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubAccountServices.h"

// Asks the Hub which of the user's contacts have accounts: by e-mail
// addresses, by a microblog screen name, or by a social-network access
// token. Class operations only, synchronous on the caller's thread (the data
// facade's worker).
class ORVHubFriendFinderController {
 public:
  ORVHubFriendFinderController() = delete;

  static ORVHubUsersResponse findFriendsForEmail(const std::vector<std::string>& emails);
  static ORVHubUsersResponse findFriendsForTwitter(const std::string& screenName);
  static ORVHubUsersResponse findFriendsForFB(const std::string& accessToken);
  // The shared request; nothing when the account is blocked or deleted
  // (then handed to the data facade, which logs out).
  static std::optional<ORVHubUsersResponse> getResultUrl(const nlohmann::json& body,
                                                         const std::string& path);
};
