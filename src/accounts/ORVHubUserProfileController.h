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
// not the Hub database queue) and waits up to the Hub's usual 10 s.
//
// URLs are the Hub address, the path and the token query; POSTs other than
// the picture upload are gzip-compressed JSON. A transport failure is
// success NO, code -5 and the transport's text (the picture upload: no
// code). A refusal carries the server's "errorMessage"; its "errorCode" only
// for the profile read, the profile update and the password reset.
class ORVHubUserProfileController {
 public:
  ORVHubUserProfileController() = delete;

  // The information file's setting of the client secret that the password
  // reset and the account deletion carry under "secret"; unset (or empty),
  // the key is left out and one line is logged per request kind.
  static constexpr const char* kClientSecretSetting = "HUB_CLIENT_SECRET";
  // The user default of the first start (a date), sent as "fid".
  static constexpr const char* kFirstAppStartKey = "frstappstart";

  // The own profile: GET "user/profile/<language code>" with the token query
  // and "&fid=<first start, seconds since 1970, six decimals; 0.000000 without
  // one>&l=<the current locale's identifier, percent-encoded>". On success a
  // new user (the Hub's copy: nothing marked changed, nothing written) filled
  // from "return" with "whoami" as its Hub id; a successful reply without
  // "whoami" hands on no user.
  static ORVHubUserResponse getUserProfile();
  // Maps a profile reply onto the user through the user's own setters, so
  // its change rules apply: copied keys take the reply's value (absent and
  // null clear); "newsletter" and "gender" are false and 0 when absent and
  // left alone when null; "deleted" changes nothing (a user refuses state
  // 2); the Hub id becomes `whoAmI` (none keeps it); a non-empty "features" list replaces
  // the features, an empty or absent one keeps them.
  static void setUserValuesValuesWhoAmI(ORVHubUser& user, const nlohmann::json& values,
                                        std::optional<std::int64_t> whoAmI);
  // POST "user/profile" with the profile (absent texts and avatar as null,
  // "meta" as a JSON text and left out without meta); on success the user's
  // lastSyncTime becomes "return"."updated".
  static ORVHubResponse updateProfile(ORVHubUser& user);
  // A custom-picture user's original picture as a plain POST of "image/png"
  // to "user/profile/picture"; on success lastSyncTime becomes
  // "return"."timestamp". Without such a picture nothing is sent: success
  // NO, code -5, "No user picture exists".
  static ORVHubResponse updateUserPicture(ORVHubUser& user);
  // The large picture, then the normal one, whatever size is asked; each is
  // stored only from a 2xx answer that decodes. success YES once the large
  // address exists; without one nothing is fetched and success is NO.
  static ORVHubResponse getUserPicturePictureSize(ORVHubUser& user, int pictureSize);
  // POST "user/profile/forgotpassword/<language code>" with "email",
  // "emailtemplate" "1" and "secret"; the payload is "whoami".
  static ORVHubResponse forgotPwd(const std::string& email);
  // POST "user/delete" with "userId" and "secret"; the payload is "whoami".
  static ORVHubResponse deleteUser(std::int64_t hubId);
  // GET "user/whoami"; the payload is "whoami".
  static ORVHubResponse whoAmI();
  // POST "/user/profile/verifyemail" with "email", "language" and "appname".
  static ORVHubResponse verifyEmail(const std::string& email);
};
