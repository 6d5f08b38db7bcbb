#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubResponse.h"

class ORVHubUser;

// The Hub requests of the account's profile: read and write it, upload and
// download profile pictures, start a password reset, delete the account,
// ask who this installation is, and send the verification e-mail; and the
// mapping of a profile reply onto a user record. Class operations only;
// every request is synchronous on the caller's thread (not the main thread,
// not the Hub database queue).
class ORVHubUserProfileController {
 public:
  ORVHubUserProfileController() = delete;

  // The information file's setting of the client secret that the password
  // reset and the account deletion carry; unset, the key is left out.
  static constexpr const char* kClientSecretSetting = "HUB_CLIENT_SECRET";

  // The own profile: on success a new user filled from "return" with
  // "whoami" as its Hub id.
  static ORVHubUserResponse getUserProfile();
  // Maps a profile reply onto the user through the user's own setters.
  static void setUserValuesValuesWhoAmI(ORVHubUser& user, const nlohmann::json& values,
                                        std::optional<std::int64_t> whoAmI);
  static ORVHubResponse updateProfile(ORVHubUser& user);
  static ORVHubResponse updateUserPicture(ORVHubUser& user);
  // The large picture, then the normal one, whatever size is asked.
  static ORVHubResponse getUserPicturePictureSize(ORVHubUser& user, int pictureSize);
  static ORVHubResponse forgotPwd(const std::string& email);
  static ORVHubResponse deleteUser(std::int64_t hubId);
  static ORVHubResponse whoAmI();
  static ORVHubResponse verifyEmail(const std::string& email);
};
