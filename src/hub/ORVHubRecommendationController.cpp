#include "hub/ORVHubRecommendationController.h"

#include <nlohmann/json.hpp>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"

namespace {

std::optional<std::string> textOf(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found == entry.end() ? std::nullopt : ORVHubObject::cStr(*found);
}

std::optional<std::int64_t> numberOf(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found == entry.end() ? std::nullopt : ORVHubObject::cNumber(*found);
}

std::optional<bool> flagOf(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || found->is_null()) return std::nullopt;
  if (found->is_boolean()) return found->get<bool>();
  if (found->is_number()) return found->get<double>() != 0;
  return std::nullopt;
}

}  // namespace

ORVHubResponse ORVHubRecommendationController::postJson(const std::string& path,
                                                        const nlohmann::json& body) {
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(path));
  request.timeoutSeconds = kPostTimeout;
  request.body = body.dump();
  return ORVHubObjectController::sendRequest(request);
}

ORVHubResponse ORVHubRecommendationController::get(const std::string& path) {
  return ORVHubObjectController::sendRequest(ORVHubObjectController::createGetRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(path)));
}

std::shared_ptr<ORVHubUser> ORVHubRecommendationController::userFromJson(
    const nlohmann::json& entry, bool isMainUser) {
  if (!entry.is_object()) return nullptr;
  const auto hubId = numberOf(entry, "id");
  if (hubId) {
    if (const auto active = ORVHubObjectController::sharedInstance()->activeUser();
        active && active->hubID() == hubId) {
      return active;
    }
  }
  auto user = ORVHubUser::create();
  // Filled as the Hub's copy: no change marks while the values go in.
  user->setPersisted(true);
  user->setHubID(hubId);
  user->setAbout(textOf(entry, "about"));
  user->setName(textOf(entry, "name"));
  user->setLocation(textOf(entry, "location"));
  user->setWebsite(textOf(entry, "website"));
  if (const auto picture = numberOf(entry, "standardPicture")) user->setStandardPicture(picture);
  user->setAuthenticated(numberOf(entry, "authenticated"));
  if (const auto found = entry.find("score"); found != entry.end() && found->is_number()) {
    user->setScore(found->get<double>());
  }
  user->setTopScore(numberOf(entry, "topScore"));
  user->setFacebookName(textOf(entry, "facebookName"));
  user->setTwitterName(textOf(entry, "twitterName"));
  if (const auto gender = numberOf(entry, "gender")) user->setGender(static_cast<int>(*gender));
  if (const auto followed = flagOf(entry, "isFollowed")) {
    user->setIAmFollowingThisUser(isMainUser && *followed);
  }
  user->setImageURLString(textOf(entry, "pic"));
  user->setImageLargeURLString(textOf(entry, "picL"));
  user->setImageOriginalURLString(textOf(entry, "picO"));
  if (const auto changed = flagOf(entry, "changedUserPicture")) {
    user->setChangedUserPicture(*changed);
    user->setChangedUserLargePicture(*changed);
    user->setChangedUserOriginalPicture(*changed);
  }
  user->setPersisted(false);
  user->changeCurrentStateToUnchanged();
  if (flagOf(entry, "deleted").value_or(false)) user->markDeletedByHub();
  return user;
}

std::vector<std::shared_ptr<ORVHubUser>> ORVHubRecommendationController::getUsersFromResult(
    const nlohmann::json& users, bool isMainUser) {
  std::vector<std::shared_ptr<ORVHubUser>> result;
  if (!users.is_array()) return result;
  for (const auto& entry : users) {
    if (auto user = userFromJson(entry, isMainUser)) result.push_back(std::move(user));
  }
  return result;
}

ORVHubUserResponse ORVHubRecommendationController::getAnyUserProfile(std::int64_t hubId) {
  ORVHubUserResponse result;
  result.response = get("user/" + std::to_string(hubId));
  if (!result.response.success()) return result;
  const auto& payload = result.response.hubResponseObject();
  if (payload.is_object()) {
    if (const auto user = payload.find("user"); user != payload.end()) {
      result.user = userFromJson(*user, result.response.whoAmI() == hubId);
    }
  }
  return result;
}

ORVHubFollowStatsResponse ORVHubRecommendationController::getUserFollowStats(
    const std::vector<std::int64_t>& hubIds) {
  std::string joined;
  for (const auto id : hubIds) joined += (joined.empty() ? "" : ",") + std::to_string(id);
  ORVHubFollowStatsResponse result;
  result.response = postJson("user/stats", {{"user", joined}});
  if (!result.response.success()) return result;
  const auto& rows = result.response.hubResponseObject();
  if (!rows.is_array()) return result;
  for (const auto& row : rows) {
    if (!row.is_object()) continue;
    result.stats.push_back({numberOf(row, "id"), numberOf(row, "followers"),
                            numberOf(row, "following"), numberOf(row, "ratings")});
  }
  return result;
}
