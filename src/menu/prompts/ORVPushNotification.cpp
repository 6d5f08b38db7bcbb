#include "menu/prompts/ORVPushNotification.h"

std::shared_ptr<ORVPushNotification> ORVPushNotification::sharedInstance() {
  static const auto instance = std::make_shared<ORVPushNotification>();
  return instance;
}

ORVPushNotification::ORVPushNotification() = default;
ORVPushNotification::~ORVPushNotification() = default;

void ORVPushNotification::trigger() {}

void ORVPushNotification::showPushNotificationPreAskIfNecessary() {}
