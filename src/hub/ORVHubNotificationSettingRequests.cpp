// The notification settings' requests of ORVHubNotificationController.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubNotificationSetting.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kSettingRequestLog = "hub.notifications";

using SettingSetter = void (ORVHubNotificationSetting::*)(std::int32_t);

// The settings the Hub reports, by reply key; the newsletter is not reported.
struct FetchedSetting {
  // Must match the key that hubValues uses for the same setting, as both directions share these
  // names.
  const char* key;
  // Going through the setter means that a fetched value is compared, locked and stored just like a
  // local change.
  SettingSetter setter;
};

constexpr FetchedSetting kFetchedSettings[] = {
    {"newFollower", &ORVHubNotificationSetting::setNewFollower},
    {"ratAgree", &ORVHubNotificationSetting::setRatingAgree},
    {"FBJoin", &ORVHubNotificationSetting::setFbJoined},
    {"TWJoin", &ORVHubNotificationSetting::setTwJoined},
    {"newspromotion", &ORVHubNotificationSetting::setNewsPromotion},
    {"imageLike", &ORVHubNotificationSetting::setLikePhoto},
};

// A setting of the reply: an integer holding only the two bits; anything
// else leaves the local value (logged).
std::optional<std::int32_t> fetchedValue(const nlohmann::json& values, const char* key) {
  // A reply that is no object, or lacks the key, gives nothing and logs nothing; only a present
  // but unusable value is logged.
  if (!values.is_object()) return std::nullopt;
  const auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  const auto number = ORVHubObject::cNumber(*found);
  // The upper bound is 1 | 2 = 3. So 0 to 3 pass, and 2.0 passes as 2 because cNumber takes whole
  // floats, while 4, -1 and the text "3" are refused.
  if (!number || *number < 0 ||
      *number > (ORVHubNotificationSetting::kEmail | ORVHubNotificationSetting::kPhone)) {
    base::logWarning(kSettingRequestLog)
        << "notification setting \"" << key << "\" of the Hub is not a setting; kept";
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

}  // namespace

ORVHubResponse ORVHubNotificationController::getNotificationSetting() {
  const net::HttpRequest request = ORVHubObjectController::createGetRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath("user/notification/setting/get"));
  ORVHubReplyReading reading;
  reading.whoAmI = false;
  ORVHubResponse response = ORVHubObjectController::sendRequest(request, reading);
  // A failed request returns before the record is touched, so the local settings stay as they
  // were.
  if (!response.success()) return response;
  const auto setting = ORVHubNotificationSetting::sharedInstance();
  const nlohmann::json& values = response.hubResponseObject();
  for (const auto& fetched : kFetchedSettings) {
    // An absent or refused value skips only its own setting; the others in the reply are still
    // applied.
    if (const auto value = fetchedValue(values, fetched.key)) {
      ((*setting).*(fetched.setter))(*value);
    }
  }
  // The setters write only when a value differs; this call hands the record to the controller in
  // either case.
  ORVHubPersistController::sharedInstance()->persist(*setting);
  // Comes after the last use of values, which may refer into the response.
  response.setHubResponseObject(nullptr);
  return response;
}

ORVHubResponse ORVHubNotificationController::updateNotificationSetting() {
  // The body is a snapshot taken under the record's lock. The reply goes back to the caller as it
  // is, and the record's state is not changed here.
  return ORVHubRecommendationController::postJson(
      "user/notification/setting/set", ORVHubNotificationSetting::sharedInstance()->hubValues());
}
