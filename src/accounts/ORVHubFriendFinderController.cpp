// Placeholder of the friend-finder requests; E1 replaces this file.
#include "accounts/ORVHubFriendFinderController.h"

#include <nlohmann/json.hpp>

ORVHubUsersResponse ORVHubFriendFinderController::findFriendsForEmail(
    const std::vector<std::string>&) {
  return {};
}
ORVHubUsersResponse ORVHubFriendFinderController::findFriendsForTwitter(const std::string&) {
  return {};
}
ORVHubUsersResponse ORVHubFriendFinderController::findFriendsForFB(const std::string&) {
  return {};
}
std::optional<ORVHubUsersResponse> ORVHubFriendFinderController::getResultUrl(const nlohmann::json&,
                                                                              const std::string&) {
  return std::nullopt;
}
