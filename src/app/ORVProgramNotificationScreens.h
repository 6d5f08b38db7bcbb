#pragma once

#include <string>

#include "app/ORVMissingFeatureLog.h"
#include "social/notifications/ORVNotificationScreens.h"

// The screens an opened push leads to, in the program: the notification
// list and the opt-in page are not built yet, so a push that asks for one
// shows nothing, logged once per screen. Main thread.
class ORVProgramNotificationScreens final : public ORVNotificationScreens {
 public:
  void showNotificationListWithActivityIndicator(bool showActivityIndicator) override;
  void showOptInScreenIfRequiredFromSource(int source, const std::string& customURL) override;

 private:
  ORVMissingFeatureLog missing_{"ORVHubNotificationPushController"};
};
