#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "hub/ORVHubNotificationController.h"

class ORVHubNotification;

// What happens with a Hub notification the user opened from a push or that
// a sync fetched: the named notification is fetched when it is not stored
// yet; a promotion (type 7) shows its alert, an opt-in notification (10)
// its opt-in page on a phone, any other type opens the notification list.
// Installed as the fetch's promotion alert (install()).
//
// A push of type 7 or 10 is fetched on a background queue; its funnel step
// and its alert or opt-in page follow on the main queue, so the main thread
// never waits for the Hub. While a push fetches its notification, the fetch
// does not hand that promotion to the alert as one a sync brought: the push
// shows it itself, once.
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
  // or received while running. Main thread. `completion` (may be empty)
  // runs on the main queue once the push was handled: after the alert or
  // opt-in page (types 7 and 10), or after the fetch (other types).
  static void handleNotification(std::int64_t type, std::int64_t messageId,
                                 bool openedFromMessageCenter,
                                 std::function<void()> completion = {});
  // The stored notification of that Hub id, fetched from the Hub first when
  // it is not stored; after a failed fetch it carries only id and type.
  // Not on the main thread.
  static std::shared_ptr<ORVHubNotification> syncNotificationWithHub(std::int64_t hubId,
                                                                     std::int32_t type);
  // A promotion's alert, then the record marked read and stored. Runs on
  // the main queue (called elsewhere, it is queued there).
  static void showPromotion(const std::shared_ptr<ORVHubNotification>& notification,
                            bool openedFromMessageCenter);
  // An opt-in notification's page (phones), then the record marked read.
  // Runs on the main queue (called elsewhere, it is queued there).
  static void showArventoNotification(const std::shared_ptr<ORVHubNotification>& notification,
                                      bool openedFromMessageCenter);

  // ORVHubPromotionAlert: showPromotion on the main queue, unless a push is
  // fetching that notification.
  void showPromoNotification(const std::shared_ptr<ORVHubNotification>& notification,
                             bool openedFromMessageCenter) override;
};
