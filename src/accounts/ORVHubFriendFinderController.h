#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubAccountServices.h"

// Asks the Hub which of the user's contacts have accounts: by e-mail
// addresses, by a microblog screen name, or by a social-network access
// token. Class operations only, synchronous on the caller's thread (the data
// facade's worker), waiting up to the Hub's usual 10 s.
//
// Each is a gzip-compressed JSON POST: "find/friends/email" {"emails": the
// addresses joined with ","}, "find/friends/twitter" {"screen_name"},
// "find/friends/facebook" {"auth_token"}. On success the users are the
// values of "return"."users" (an object keyed by the server), read as the
// active user's own list; none without "users". A refusal carries the
// server's message and code, a transport failure -5.
class ORVHubFriendFinderController {
 public:
  ORVHubFriendFinderController() = delete;

  // A blocked or deleted account answers no users, no success and no code:
  // the data facade has logged out already, exactly once.
  static ORVHubUsersResponse findFriendsForEmail(const std::vector<std::string>& emails);
  static ORVHubUsersResponse findFriendsForTwitter(const std::string& screenName);
  static ORVHubUsersResponse findFriendsForFB(const std::string& accessToken);
  // The shared request; nothing when the account is blocked or deleted
  // (then handed to the data facade, which logs out).
  static std::optional<ORVHubUsersResponse> getResultUrl(const nlohmann::json& body,
                                                         const std::string& path);
};
