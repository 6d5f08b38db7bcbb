#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubResponse.h"

class ORVHubNotification;

// Shows a fetched notification's promotion alert; the notifications module
// installs it (ORVHubNotificationController::setPromotionAlert). Without one
// a fetched unread promotion is only stored. Called on the fetching thread.
class ORVHubPromotionAlert {
 public:
  virtual ~ORVHubPromotionAlert() = default;
  virtual void showPromoNotification(const std::shared_ptr<ORVHubNotification>& notification,
                                     bool openedFromMessageCenter) = 0;
};

// The Hub requests about notifications: the fetch (by time stamp or of one
// notification) and the storing of its reply, the read report, the push
// device token's upload and removal, and the notification settings' fetch
// and upload. Requests run synchronously on the calling thread; none shows a
// message, the sync decides what a failure means.
class ORVHubNotificationController {
 public:
  ORVHubNotificationController() = delete;

  // The notifications since `timestamp` (seconds since 1970; none counts as
  // 0): a POST to "user/notification/get" with "timestamp", "language" and,
  // when the position is known, "lat" and "lon" (one decimal, a '.' in any
  // locale). On success the reply is stored (storeNotificationsReply).
  static ORVHubResponse getNotification(std::optional<std::int64_t> timestamp);
  // One notification: a POST to "user/notification/<id>/get" with
  // "language"; its reply is stored the same way. An id that is not positive
  // sends nothing and fails (logged).
  static ORVHubResponse getSingleNotification(std::int64_t hubId);
  // Sends the request and, on success, stores its reply.
  static ORVHubResponse getNotificationWithURL(const std::string& path, const nlohmann::json& body);
  // Stores a successful reply's "return": its users, then each notification
  // not stored yet (an unread promotion goes to the promotion alert; one
  // without id or message cannot be stored and is skipped, logged), then
  // deletes the expired ones; then the badge and "notifChange" on the main
  // run loop. The records are filled as the Hub's copy, so none of them
  // writes itself again later. Not on the Hub queue.
  static void storeNotificationsReply(const nlohmann::json& payload);

  // Tells the Hub that the notifications of those Hub ids were read: a POST
  // to "user/notification/red" whose JSON body holds "notifIds", the ids
  // joined with ",".
  static ORVHubResponse markNotificationAsRed(const std::vector<std::int64_t>& hubIds);

  // The push device token with a language: POST "user/profile/device/info".
  static ORVHubResponse uploadDevice(const std::string& token, const std::string& language);
  // Asks the Hub to forget the token: POST "user/profile/device/remove";
  // without a token nothing is sent and nothing is returned.
  static std::optional<ORVHubResponse> removeDevice(const std::optional<std::string>& token);

  // The Hub's settings (GET "user/notification/setting/get") written into
  // the settings record, which is then stored; the newsletter is kept.
  static ORVHubResponse getNotificationSetting();
  // Sends the settings record's seven values: POST
  // "user/notification/setting/set". Marking it unchanged is the sync's work.
  static ORVHubResponse updateNotificationSetting();

  // The promotion alert the fetch hands unread promotions to (null: none).
  // Any thread.
  static void setPromotionAlert(std::shared_ptr<ORVHubPromotionAlert> alert);
  static std::shared_ptr<ORVHubPromotionAlert> promotionAlert();
};
