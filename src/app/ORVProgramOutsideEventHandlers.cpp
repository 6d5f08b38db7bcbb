#include "app/ORVProgramOutsideEventHandlers.h"

#include "accounts/ORVHubAuthController.h"
#include "hub/ORVHubNotificationController.h"
#include "social/notifications/ORVHubNotificationPushController.h"

bool ORVProgramOutsideEventHandlers::isFacebookLoginReply(const std::string&) {
  return false;
}

void ORVProgramOutsideEventHandlers::handleFaceBookLogin(const std::string&) {
  missing_.note("the social-network login");
}

void ORVProgramOutsideEventHandlers::startInviteFriendsDialog(
    const std::shared_ptr<ui::ViewController>&) {
  missing_.note("the invitation dialog");
}

bool ORVProgramOutsideEventHandlers::uploadDevice(const std::string& token,
                                                  const std::string& language) {
  return ORVHubNotificationController::uploadDevice(token, language).success();
}

void ORVProgramOutsideEventHandlers::handleNotification(std::int64_t type, std::int64_t messageId) {
  ORVHubNotificationPushController::handleNotification(type, messageId, true);
}

void ORVProgramOutsideEventHandlers::hideProgressBar() {
  if (const auto delegate = ORVHubAuthController::sharedInstance()->delegate()) {
    delegate->hideProgressBar();
  }
}
