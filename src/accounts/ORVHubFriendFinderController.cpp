#include "accounts/ORVHubFriendFinderController.h"

#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/OrvHubCommunicationModel.h"

namespace {

// The answer to a blocked or deleted account: the facade logged out already,
// so no users, no success and no code (0 for the receiver).
ORVHubUsersResponse blockedAnswer() {
  return {};
}

ORVHubUsersResponse answerOf(std::optional<ORVHubUsersResponse> result) {
  return result ? std::move(*result) : blockedAnswer();
}

}  // namespace

ORVHubUsersResponse ORVHubFriendFinderController::findFriendsForEmail(
    const std::vector<std::string>& emails) {
  std::string joined;
  for (std::size_t i = 0; i < emails.size(); ++i) joined += (i ? "," : "") + emails[i];
  return answerOf(getResultUrl({{"emails", joined}}, "find/friends/email"));
}

ORVHubUsersResponse ORVHubFriendFinderController::findFriendsForTwitter(
    const std::string& screenName) {
  return answerOf(getResultUrl({{"screen_name", screenName}}, "find/friends/twitter"));
}

ORVHubUsersResponse ORVHubFriendFinderController::findFriendsForFB(const std::string& accessToken) {
  return answerOf(getResultUrl({{"auth_token", accessToken}}, "find/friends/facebook"));
}

std::optional<ORVHubUsersResponse> ORVHubFriendFinderController::getResultUrl(
    const nlohmann::json& body, const std::string& path) {
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(path));
  request.body = body.dump();
  ORVHubUsersResponse result;
  result.response = ORVHubObjectController::sendRequest(request);
  if (result.response.userIsBlockedOrDeleted()) {
    ORVHubObjectController::sharedInstance()->handleBlockedorDeletedUser(result.response);
    return std::nullopt;
  }
  if (!result.response.success()) return result;
  const nlohmann::json& payload = result.response.hubResponseObject();
  const auto users = payload.is_object() ? payload.find("users") : payload.end();
  if (users == payload.end()) return result;
  // An object keyed by the server (its values are the users, in no order of
  // their own); an array is taken as it stands.
  nlohmann::json entries = nlohmann::json::array();
  if (users->is_object()) {
    for (const auto& entry : users->items()) entries.push_back(entry.value());
  } else if (users->is_array()) {
    entries = *users;
  }
  result.users = ORVHubRecommendationController::getUsersFromResult(entries, true);
  return result;
}
