#pragma once

#include <cstdint>
#include <memory>

#include "hub/ORVHubNotificationController.h"

class ORVHubNotification;

// What happens with a Hub notification the user opened from a push or that
// a sync fetched: the named notification is fetched when it is not stored
// yet; a promotion (type 7) shows its alert, an opt-in notification (10)
// its opt-in page on a phone, any other type opens the notification list.
// Installed as the fetch's promotion alert (install()).
class ORVHubNotificationPushController : public ORVHubPromotionAlert {
 public:
  // User-defaults key: when an in-app message was last shown by itself
  // (seconds since 2001-01-01 UTC), shared with the in-app prompts.
  static constexpr const char* kLastMessageShownKey = "lastnotifmsgdispl";
  // The least time between two promotions a sync brought.
  static constexpr double kPromotionInterval = 43200;

  // Makes the fetch hand unread promotions to this controller.
  static void install();

  // A push opened from the notification centre (`openedFromMessageCenter`)
  // or received while running. Main thread.
  static void handleNotification(std::int64_t type, std::int64_t messageId,
                                 bool openedFromMessageCenter);
  // The stored notification of that Hub id, fetched from the Hub first when
  // it is not stored; after a failed fetch it carries only id and type.
  // Not on the main thread.
  static std::shared_ptr<ORVHubNotification> syncNotificationWithHub(std::int64_t hubId,
                                                                     std::int32_t type);
  // A promotion's alert, then the record marked read and stored.
  static void showPromotion(const std::shared_ptr<ORVHubNotification>& notification,
                            bool openedFromMessageCenter);
  // An opt-in notification's page (phones), then the record marked read.
  static void showArventoNotification(const std::shared_ptr<ORVHubNotification>& notification,
                                      bool openedFromMessageCenter);

  // ORVHubPromotionAlert: showPromotion.
  void showPromoNotification(const std::shared_ptr<ORVHubNotification>& notification,
                             bool openedFromMessageCenter) override {
    showPromotion(notification, openedFromMessageCenter);
  }
};
