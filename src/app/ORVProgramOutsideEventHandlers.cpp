#include "app/ORVProgramOutsideEventHandlers.h"

#include "accounts/ORVHubAuthController.h"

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

bool ORVProgramOutsideEventHandlers::uploadDevice(const std::string&, const std::string&) {
  missing_.note("the device token upload");
  return false;
}

void ORVProgramOutsideEventHandlers::handleNotification(std::int64_t, std::int64_t) {
  missing_.note("the notification screen");
}

void ORVProgramOutsideEventHandlers::hideProgressBar() {
  if (const auto delegate = ORVHubAuthController::sharedInstance()->delegate()) {
    delegate->hideProgressBar();
  }
}
