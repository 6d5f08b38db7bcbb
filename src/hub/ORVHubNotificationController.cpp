#include "hub/ORVHubNotificationController.h"

#include <charconv>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "hub/ORVHubNotification.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/net/Http.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

constexpr const char* kNotifRequestsLog = "hub.notifications";

base::InstalledService<ORVHubPromotionAlert>& notifPromotionAlertSlot() {
  static base::InstalledService<ORVHubPromotionAlert> slot;
  return slot;
}

// A coordinate with one decimal, "41.1", whatever the locale.
std::string notifOneDecimal(double degrees) {
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, degrees, std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// A JSON POST of `body` (none: an empty body) to the Hub path, with the
// client's default time-out.
ORVHubResponse notifPost(const std::string& path, const nlohmann::json& body) {
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(path));
  if (!body.is_null()) request.body = body.dump();
  return ORVHubObjectController::sendRequest(request);
}

const nlohmann::json& notifMember(const nlohmann::json& object, const char* key) {
  static const nlohmann::json kNull;
  if (!object.is_object()) return kNull;
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

std::int64_t notifNumber(const nlohmann::json& element, const char* key) {
  return ORVHubObject::cNumber(notifMember(element, key)).value_or(0);
}

// The users of a reply, stored before its notifications so that these find
// the users they are about. The main user is the facade's own record.
void storeNotifUsers(const nlohmann::json& users) {
  const auto hub = ORVHubPersistController::sharedInstance();
  for (const auto& user : ORVHubRecommendationController::getUsersFromResult(users, true)) {
    if (user->mainUser()) continue;
    user->changeCurrentStateToUnchanged();
    hub->persist(*user);
  }
}

// Builds the record of one reply element and stores it, unless it is on the
// device already: a stored notification is never updated from the Hub, so a
// local read mark stays. An unread promotion goes to the promotion alert.
void storeNotifElement(const nlohmann::json& element) {
  const auto hub = ORVHubPersistController::sharedInstance();
  const auto hubId = ORVHubObject::cHubId(notifMember(element, "id"));
  if (!hubId) {
    base::logWarning(kNotifRequestsLog) << "a notification without a usable id is not stored";
    return;
  }
  auto notification = ORVHubNotification::init();
  notification->setHubID(hubId);
  hub->refresh(*notification);
  if (notification->id()) return;
  // notif_message is NOT NULL: such an element cannot be stored.
  const auto message =
      ORVHubObject::cStr(notifMember(element, "message"), ORVHubObject::kMaxMessageLength);
  if (!message) {
    base::logWarning(kNotifRequestsLog)
        << "notification " << *hubId << " has no message and is not stored";
    return;
  }

  // Filled as the Hub's copy: the values go in without change marks, so no
  // delayed write of the record follows (it could bring back a row the
  // expiry deletes at the end of this fetch).
  notification->setPersisted(true);
  notification->setMessage(*message);
  notification->setMapObjId(notifNumber(element, "mapobjId"));
  notification->setCreated(notifNumber(element, "createdOn"));
  notification->setStatus(notifNumber(element, "status"));
  if (const auto about = ORVHubObject::cNumber(notifMember(element, "userIdAbout"))) {
    const auto user = ORVHubUser::initWithHubID(*about);
    user->changeCurrentStateToUnchanged();
    notification->setUserId(user->id());
  }
  notification->setTextId(notifNumber(element, "textId"));
  notification->setType(static_cast<std::int32_t>(notifNumber(element, "type")));
  notification->setPictureURL(
      ORVHubObject::cStr(notifMember(element, "picUrl"), ORVHubObject::kMaxURLLength));
  notification->setBtnCancelText(
      ORVHubObject::cStr(notifMember(element, "btn1Text"), ORVHubObject::kMaxNameLength));
  notification->setBtnOKText(
      ORVHubObject::cStr(notifMember(element, "btn2Text"), ORVHubObject::kMaxNameLength));
  notification->setBtnOKURL(
      ORVHubObject::cStr(notifMember(element, "btn2Url"), ORVHubObject::kMaxURLLength));
  notification->setExpiresOn(ORVHubObject::cNumber(notifMember(element, "expiresOn")));
  notification->setCurrentState(0);
  notification->setPersisted(false);

  if (!notification->read() && notification->type() == ORVHubNotification::kPromotion) {
    if (const auto alert = ORVHubNotificationController::promotionAlert()) {
      alert->showPromoNotification(notification, false);
    }
  }
  hub->persistDataComesFromHubStoreInBackupDBIsUserTemporary(*notification, true, false, false);
}

}  // namespace

ORVHubResponse ORVHubNotificationController::getNotification(
    std::optional<std::int64_t> timestamp) {
  nlohmann::json body = {{"timestamp", timestamp.value_or(0)},
                         {"language", ORVDeviceInformationSingleton::currentUserLanguageString()}};
  // The location service keeps a copy of the position for other threads.
  if (const auto location = ORVCLLocation::sharedInstance()->currentLocationCopy()) {
    body["lat"] = notifOneDecimal(location->coordinate.latitude);
    body["lon"] = notifOneDecimal(location->coordinate.longitude);
  }
  return getNotificationWithURL("user/notification/get", body);
}

ORVHubResponse ORVHubNotificationController::getSingleNotification(std::int64_t hubId) {
  // The path holds decimal digits only.
  if (hubId <= 0) {
    base::logWarning(kNotifRequestsLog) << "no notification is fetched for the id " << hubId;
    return {};
  }
  return getNotificationWithURL(
      "user/notification/" + std::to_string(hubId) + "/get",
      {{"language", ORVDeviceInformationSingleton::currentUserLanguageString()}});
}

ORVHubResponse ORVHubNotificationController::getNotificationWithURL(const std::string& path,
                                                                    const nlohmann::json& body) {
  ORVHubResponse response = notifPost(path, body);
  if (!response.success()) {
    // Without a Hub address nothing was sent; that has been said once.
    if (OrvHubCommunicationModel::getServerString()) {
      base::logWarning(kNotifRequestsLog)
          << "notifications not fetched: " << response.description();
    }
    return response;
  }
  storeNotificationsReply(response.hubResponseObject());
  return response;
}

void ORVHubNotificationController::storeNotificationsReply(const nlohmann::json& payload) {
  // The whole reply in one transaction, not one commit (and disk sync) per element.
  ORVHubPersistController::Batch batch(ORVHubPersistController::sharedInstance());
  storeNotifUsers(notifMember(payload, "users"));
  const auto& notifications = notifMember(payload, "notifications");
  if (notifications.is_array()) {
    for (const auto& element : notifications) storeNotifElement(element);
  }
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "delete from Notification where notif_expires NOT NULL AND "
      "notif_expires<strftime('%s','now')",
      {});
  batch.end();
  base::RunLoop::main().post([] {
    ORVHubObjectController::sharedInstance()->resetHasNewNotification();
    base::NotificationCenter::defaultCenter().post("notifChange");
  });
}

ORVHubResponse ORVHubNotificationController::markNotificationAsRed(
    const std::vector<std::int64_t>& hubIds) {
  std::string ids;
  for (const auto id : hubIds) {
    if (!ids.empty()) ids += ',';
    ids += std::to_string(id);
  }
  return ORVHubRecommendationController::postJson("user/notification/red", {{"notifIds", ids}});
}

ORVHubResponse ORVHubNotificationController::uploadDevice(const std::string& token,
                                                          const std::string& language) {
  return notifPost("user/profile/device/info", {{"token", token}, {"lang", language}});
}

std::optional<ORVHubResponse> ORVHubNotificationController::removeDevice(
    const std::optional<std::string>& token) {
  if (!token || token->empty()) return std::nullopt;
  return notifPost("user/profile/device/remove", {{"token", *token}});
}

void ORVHubNotificationController::setPromotionAlert(std::shared_ptr<ORVHubPromotionAlert> alert) {
  notifPromotionAlertSlot().install(std::move(alert));
}

std::shared_ptr<ORVHubPromotionAlert> ORVHubNotificationController::promotionAlert() {
  return notifPromotionAlertSlot().get();
}
