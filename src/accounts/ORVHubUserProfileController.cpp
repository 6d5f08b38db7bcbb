// Placeholder of the profile requests; E1 replaces this file.
#include "accounts/ORVHubUserProfileController.h"

#include <nlohmann/json.hpp>

ORVHubUserResponse ORVHubUserProfileController::getUserProfile() {
  return {};
}
void ORVHubUserProfileController::setUserValuesValuesWhoAmI(ORVHubUser&, const nlohmann::json&,
                                                            std::optional<std::int64_t>) {}
ORVHubResponse ORVHubUserProfileController::updateProfile(ORVHubUser&) {
  return {};
}
ORVHubResponse ORVHubUserProfileController::updateUserPicture(ORVHubUser&) {
  return {};
}
ORVHubResponse ORVHubUserProfileController::getUserPicturePictureSize(ORVHubUser&, int) {
  return {};
}
ORVHubResponse ORVHubUserProfileController::forgotPwd(const std::string&) {
  return {};
}
ORVHubResponse ORVHubUserProfileController::deleteUser(std::int64_t) {
  return {};
}
ORVHubResponse ORVHubUserProfileController::whoAmI() {
  return {};
}
ORVHubResponse ORVHubUserProfileController::verifyEmail(const std::string&) {
  return {};
}
