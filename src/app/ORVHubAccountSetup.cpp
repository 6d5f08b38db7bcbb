#include "app/ORVHubAccountSetup.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ORVProgramServices.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubSyncNeighbours.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "social/events/ORVHubEvent.h"
#include "userdata/ORVHubListService.h"

ORVHubResponse ORVProgramAccountServices::missingRequest(const char* what) {
  missing_.note(what);
  ORVHubResponse response;
  response.setMsg(std::string(what) + " is not available");
  return response;
}

ORVHubUserResponse ORVProgramAccountServices::getUserProfile() {
  return {missingRequest("the profile request"), nullptr};
}

ORVHubResponse ORVProgramAccountServices::updateProfile(ORVHubUser&) {
  return missingRequest("the profile upload");
}

ORVHubResponse ORVProgramAccountServices::updateUserPicture(ORVHubUser&) {
  return missingRequest("the picture upload");
}

ORVHubResponse ORVProgramAccountServices::getUserPicture(ORVHubUser&, int) {
  return missingRequest("the picture download");
}

ORVHubResponse ORVProgramAccountServices::deleteUser(std::int64_t) {
  return missingRequest("the account deletion");
}

void ORVProgramAccountServices::facebookLogout() {
  missing_.note("the social-network log-out");
}

ORVHubUsersResponse ORVProgramAccountServices::findFriendsForEmail(
    const std::vector<std::string>&) {
  return {missingRequest("the friend finder"), {}};
}

ORVHubUsersResponse ORVProgramAccountServices::findFriendsForFB(const std::string&) {
  return {missingRequest("the friend finder"), {}};
}

ORVHubUsersResponse ORVProgramAccountServices::findFriendsForTwitter(const std::string&) {
  return {missingRequest("the friend finder"), {}};
}

// Another user's ratings of a city are stored as that user's temporary
// records, outside the user-content index.
void ORVProgramAccountServices::applyTemporaryChangeSet(const ORVHubResponse& response) {
  ORVHubChangeSet::getSynResult(response.hubResponseObject(), response.whoAmI(), true);
}

ORVHubResponse ORVProgramAccountServices::removeDevice(const std::string&) {
  return missingRequest("the device removal");
}

void ORVProgramAccountServices::initEmptyNotificationSettings() {
  missing_.note("the notification settings");
}

void ORVProgramAccountServices::setSyncInterval(const ORVHubUser& user) {
  const auto controller = ORVProgramServices::hubController();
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
  base::RunLoop::main().post([] {
    if (const auto event = ORVHubEvent::initWithCurrentLocation()) event->persistEventAsync();
  });
}

namespace orvapp {

namespace {

class AlertPresenter final : public ORVHubAlertPresenter {
 public:
  void showAlert(const std::string& title, const std::string& message,
                 const std::string& button) override {
    ORVUserInterfaceUtil::
        showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
            title, message, {}, 0, button, {});
  }
};

}  // namespace

void installHubAccountServices() {
  ORVHubAccountServices::install(std::make_shared<ORVProgramAccountServices>());
  ORVHubAlertPresenter::install(std::make_shared<AlertPresenter>());
}

}  // namespace orvapp
