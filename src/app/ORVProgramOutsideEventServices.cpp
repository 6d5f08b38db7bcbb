/*
 * Carries out what the outside event handling asks for: Hub requests, syncs, a fixed location,
 * alerts and the device token. The sync methods look up the shared controller anew on each call
 * through syncController, so none of them depends on a controller kept from earlier. Alerts are
 * the only part with state here: showAlert stores a delegate in alertDelegates_, and the
 * delegate's dismissal callback removes it again.
 */
#include "app/ORVProgramOutsideEventServices.h"

#include <algorithm>
#include <utility>

#include "hub/ORVHubDeviceToken.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubResponse.h"
#include "hub/sync/ORVHubController.h"
#include "platform/base/Log.h"
#include "platform/ui/AlertView.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

constexpr const char* kEventServicesLog = "app";

// Returns the running controller or null, and logs the null case, so callers need only test the
// pointer. The text in what serves the log line alone. The shared pointer returned keeps the
// controller alive during the caller's request.
std::shared_ptr<ORVHubController> syncController(const char* what) {
  auto controller = ORVHubController::sharedInstance();
  if (!controller)
    base::logWarning(kEventServicesLog) << "no Hub sync is running: " << what << " is skipped";
  return controller;
}

}  // namespace

class ORVProgramOutsideEventServices::AlertDelegate final : public ui::AlertViewDelegate {
 public:
  AlertDelegate(std::function<void(int)> clicked, std::function<void(AlertDelegate*)> dismissed)
      : clicked_(std::move(clicked)), dismissed_(std::move(dismissed)) {}

  void alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) override {
    if (clicked_) clicked_(buttonIndex);
  }
  // The exchange empties the member before the call, so a second dismissal would do nothing. It
  // also moves the callback into a local, which stays valid while the owner erases this delegate.
  void alertViewDidDismissWithButtonIndex(ui::AlertView&, int) override {
    // The last call this delegate gets: the owner lets it go afterwards.
    if (auto dismissed = std::exchange(dismissed_, nullptr)) dismissed(this);
  }

 private:
  std::function<void(int)> clicked_;
  std::function<void(AlertDelegate*)> dismissed_;
};

ORVProgramOutsideEventServices::ORVProgramOutsideEventServices() = default;
ORVProgramOutsideEventServices::~ORVProgramOutsideEventServices() = default;

bool ORVProgramOutsideEventServices::emailRecommendation(const std::string& query) {
  return ORVHubRecommendationController::emailRecommendation(query).success();
}

void ORVProgramOutsideEventServices::manualAsyncWithHub() {
  if (auto controller = syncController("the manual sync")) controller->manualAsyncWithHub();
}

bool ORVProgramOutsideEventServices::syncNotification() {
  // With no controller the result is false, the same answer as a request the controller turned
  // down.
  auto controller = syncController("the notification fetch");
  // No type: the follow statistics are refreshed with the notifications.
  return controller && controller->syncNotification(0);
}

bool ORVProgramOutsideEventServices::pushToIOSBackgroundSync() {
  auto controller = syncController("the background sync");
  return controller && controller->pushToIOSBackgroundSync();
}

void ORVProgramOutsideEventServices::setFixedLocation(const device::Coordinate& coordinate) {
  ORVCLLocation::sharedInstance()->setFixedLocation(coordinate);
}

void ORVProgramOutsideEventServices::showAlert(const std::string& title, const std::string& message,
                                               const std::string& cancelButtonTitle,
                                               const std::vector<std::string>& otherButtonTitles,
                                               std::function<void(int buttonIndex)> clicked) {
  // The alert holds its delegate while it calls it, so letting it go from
  // inside its last call is safe.
  auto delegate = std::make_shared<AlertDelegate>(std::move(clicked), [this](AlertDelegate* done) {
    // Matches by address, so with two alerts open, dismissing one removes its own delegate and
    // leaves the other in place.
    std::erase_if(alertDelegates_, [done](const auto& d) { return d.get() == done; });
  });
  // Stored before the alert is shown, so that the entry already exists when the dismissal callback
  // looks for it. The local pointer ends with this method and could not keep the delegate for the
  // alert's lifetime.
  alertDelegates_.push_back(delegate);
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      title, message, delegate, 0, cancelButtonTitle, otherButtonTitles);
}

std::optional<std::string> ORVProgramOutsideEventServices::storedDeviceToken() {
  return ORVHubDeviceToken::stored();
}

void ORVProgramOutsideEventServices::storeDeviceToken(const std::string& token) {
  ORVHubDeviceToken::store(token);
}

std::string ORVProgramOutsideEventServices::currentUserLanguageString() {
  return ORVDeviceInformationSingleton::currentUserLanguageString();
}
