/*
 * Connects the Hub's data facade to the controllers that do the account work, so that the facade
 * depends only on the service interfaces it calls. Most methods forward one call to a profile,
 * friend finder, notification, list or application object and hold no state of their own. Where
 * types differ, as with the sync user, the fields are converted on the way.
 * installHubAccountServices puts the services, the alert presenter and the social network session
 * in place, and has to run before the facade needs them.
 */
#include "app/ORVHubAccountSetup.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ORVFacebookManager.h"
#include "accounts/ORVHubAuthController.h"
#include "accounts/ORVHubFriendFinderController.h"
#include "accounts/ORVHubUserProfileController.h"
#include "app/ORVProgramServices.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubNotificationSetting.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubSyncNeighbours.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "social/events/ORVHubEvent.h"
#include "social/sharing/ORVKitFacebookManager.h"
#include "userdata/ORVHubListService.h"

ORVHubUserResponse ORVProgramAccountServices::getUserProfile() {
  return ORVHubUserProfileController::getUserProfile();
}

ORVHubResponse ORVProgramAccountServices::updateProfile(ORVHubUser& user) {
  return ORVHubUserProfileController::updateProfile(user);
}

ORVHubResponse ORVProgramAccountServices::updateUserPicture(ORVHubUser& user) {
  return ORVHubUserProfileController::updateUserPicture(user);
}

ORVHubResponse ORVProgramAccountServices::getUserPicture(ORVHubUser& user, int pictureSize) {
  return ORVHubUserProfileController::getUserPicturePictureSize(user, pictureSize);
}

ORVHubResponse ORVProgramAccountServices::deleteUser(std::int64_t hubId) {
  return ORVHubUserProfileController::deleteUser(hubId);
}

void ORVProgramAccountServices::facebookLogout() {
  ORVHubAuthController::sharedInstance()->facebookLogout();
}

ORVHubUsersResponse ORVProgramAccountServices::findFriendsForEmail(
    const std::vector<std::string>& emails) {
  return ORVHubFriendFinderController::findFriendsForEmail(emails);
}

ORVHubUsersResponse ORVProgramAccountServices::findFriendsForFB(const std::string& accessToken) {
  return ORVHubFriendFinderController::findFriendsForFB(accessToken);
}

ORVHubUsersResponse ORVProgramAccountServices::findFriendsForTwitter(
    const std::string& screenName) {
  return ORVHubFriendFinderController::findFriendsForTwitter(screenName);
}

// Another user's ratings of a city are stored as that user's temporary
// records, outside the user-content index.
void ORVProgramAccountServices::applyTemporaryChangeSet(const ORVHubResponse& response) {
  // The final `true` marks the change set as temporary; the records are filed under the user given
  // by whoAmI(), taken from the response and not from the signed-in account.
  ORVHubChangeSet::getSynResult(response.hubResponseObject(), response.whoAmI(), true);
}

ORVHubResponse ORVProgramAccountServices::removeDevice(const std::string& token) {
  // With a token the request is always made, so there is always a reply.
  return ORVHubNotificationController::removeDevice(token).value_or(ORVHubResponse());
}

void ORVProgramAccountServices::initEmptyNotificationSettings() {
  ORVHubNotificationSetting::initEmptySettings();
}

// Copies the user into the smaller record that the sync controller takes. An absent name becomes
// an empty string and an absent device count becomes 0, so a user with only an id still gives a
// complete record.
void ORVProgramAccountServices::setSyncInterval(const ORVHubUser& user) {
  const auto controller = ORVProgramServices::hubController();
  // The controller exists only while syncing is set up; without one the call has no effect and the
  // interval is not kept for later.
  if (!controller) return;
  ORVHubSyncUser syncUser;
  syncUser.hubId = user.hubID();
  syncUser.name = user.name().value_or("");
  syncUser.mainUser = user.mainUser();
  syncUser.noOfDevices = user.noOfDevices().value_or(0);
  controller->setSyncInterval(syncUser);
}

bool ORVProgramAccountServices::hasPersonalLists() {
  return !ORVHubListService::sharedInstance()->allLists().empty();
}

// Both the lists and the separately held last list are reset, through the same service instance.
void ORVProgramAccountServices::resetLists() {
  const auto lists = ORVHubListService::sharedInstance();
  lists->resetLists();
  lists->resetLastList();
}

void ORVProgramAccountServices::setBadgeNumber(std::int64_t number) {
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(number);
}

std::int64_t ORVProgramAccountServices::badgeNumber() {
  return ui::Application::sharedApplication().applicationIconBadgeNumber();
}

bool ORVProgramAccountServices::applicationIsActive() {
  return ui::Application::sharedApplication().applicationState() == ui::ApplicationState::Active;
}

// The event reads the location service, which lives on the main thread.
void ORVProgramAccountServices::recordLocationEvent() {
  // Posting returns at once, so the caller neither waits for the event nor learns whether one was
  // recorded. The lambda captures nothing and so does not depend on this object still being alive
  // when it runs. When no event can be made from the current location, nothing is persisted.
  base::RunLoop::main().post([] {
    if (const auto event = ORVHubEvent::initWithCurrentLocation()) event->persistEventAsync();
  });
}

namespace orvapp {

namespace {

// Shows the facade's alerts through the common alert utility.
class AlertPresenter final : public ORVHubAlertPresenter {
 public:
  void showAlert(const std::string& title, const std::string& message,
                 const std::string& button) override {
    // The caller's button is passed as the cancel button, with no delegate, tag 0 and no other
    // buttons, so the alert can only be dismissed and no answer comes back.
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            title, message, {}, 0, button, {});
  }
};

}  // namespace

void installHubAccountServices() {
  // Each install hands over an object made here; the shared pointer passed in is the only
  // reference this function creates, so the installed side has to keep it.
  ORVHubAccountServices::install(std::make_shared<ORVProgramAccountServices>());
  ORVHubAlertPresenter::install(std::make_shared<AlertPresenter>());
  // The social network's session over the platform's kit (on this system
  // the kit's stand-in keeps the session invalid and ends every login
  // unfinished); it also serves the invitations. The device's account store
  // stays the system's (unavailable here).
  ORVFacebookManager::install(ORVKitFacebookManager::sharedKitInstance());
}

}  // namespace orvapp
