/*
 * Routes events from outside the program to the feature that answers them. Most calls are plain
 * hand-offs to shared controllers; the login reply is posted to the main run loop, and the
 * invitation dialog is the one object this class owns.
 */
#include "app/ORVProgramOutsideEventHandlers.h"

#include "accounts/ORVHubAuthController.h"
#include "hub/ORVHubNotificationController.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "social/notifications/ORVHubNotificationPushController.h"
#include "social/sharing/ORVInviteFriendsController.h"
#include "social/sharing/ORVKitFacebookManager.h"

bool ORVProgramOutsideEventHandlers::isFacebookLoginReply(const std::string& url) {
  return ORVKitFacebookManager::sharedKitInstance()->isLoginReplyURL(url);
}

// The lambda copies the URL because it may run after this call has returned and the caller's
// string is gone.
void ORVProgramOutsideEventHandlers::handleFaceBookLogin(const std::string& url) {
  // The session and its listeners live on the main thread.
  base::RunLoop::main().post(
      [url] { ORVKitFacebookManager::sharedKitInstance()->handleOpenFacebookCallbackURL(url); });
}

void ORVProgramOutsideEventHandlers::startInviteFriendsDialog(
    const std::shared_ptr<ui::ViewController>& root) {
  auto dialog = std::make_shared<ORVInviteFriendsController>();
  // Without a root the dialog still starts, but with no presenting controller and no element to
  // anchor its sheet.
  if (root) {
    dialog->setViewControllerDelegate(root);
    dialog->setActionSheetShowFromElement(root->view());
  }
  // The alerts and sheets hold the dialog weakly: it stays here while it runs.
  inviteFriends_ = dialog;
  dialog->startInviteFriendsDialog();
}

bool ORVProgramOutsideEventHandlers::uploadDevice(const std::string& token,
                                                  const std::string& language) {
  return ORVHubNotificationController::uploadDevice(token, language).success();
}

void ORVProgramOutsideEventHandlers::handleNotification(std::int64_t type, std::int64_t messageId) {
  ORVHubNotificationPushController::handleNotification(type, messageId, true);
}

void ORVProgramOutsideEventHandlers::hideProgressBar() {
  // A missing delegate means no screen is waiting, so nothing happens.
  if (const auto delegate = ORVHubAuthController::sharedInstance()->delegate()) {
    delegate->hideProgressBar();
  }
}
