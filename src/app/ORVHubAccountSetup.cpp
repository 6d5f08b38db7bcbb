#include "app/ORVHubAccountSetup.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "social/events/ORVHubEvent.h"
#include "userdata/ORVHubListService.h"

namespace orvapp {

namespace {

class AccountServices final : public ORVHubAccountServices {
 public:
  bool hasPersonalLists() override {
    return !ORVHubListService::sharedInstance()->allLists().empty();
  }
  void resetLists() override {
    const auto lists = ORVHubListService::sharedInstance();
    lists->resetLists();
    lists->resetLastList();
  }
  void setBadgeNumber(std::int64_t number) override {
    ui::Application::sharedApplication().setApplicationIconBadgeNumber(number);
  }
  std::int64_t badgeNumber() override {
    return ui::Application::sharedApplication().applicationIconBadgeNumber();
  }
  bool applicationIsActive() override {
    return ui::Application::sharedApplication().applicationState() == ui::ApplicationState::Active;
  }
  // The event reads the location service, which lives on the main thread.
  void recordLocationEvent() override {
    base::RunLoop::main().post([] {
      if (const auto event = ORVHubEvent::initWithCurrentLocation()) event->persistEventAsync();
    });
  }
  // Another user's ratings of a city are stored as that user's temporary
  // records, outside the user-content index.
  void applyTemporaryChangeSet(const ORVHubResponse& response) override {
    ORVHubChangeSet::getSynResult(response.hubResponseObject(), response.whoAmI(), true);
  }
};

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
  ORVHubAccountServices::install(std::make_shared<AccountServices>());
  ORVHubAlertPresenter::install(std::make_shared<AlertPresenter>());
  // Foreground time is counted from each activation to the next resignation.
  auto& centre = base::NotificationCenter::defaultCenter();
  static base::ObserverToken activated = centre.addObserver(
      ui::Application::kDidBecomeActiveNotification, nullptr, [](const base::Notification&) {
        ORVHubObjectController::sharedInstance()->addDailyUserUsage(true);
      });
  static base::ObserverToken resigning = centre.addObserver(
      ui::Application::kWillResignActiveNotification, nullptr, [](const base::Notification&) {
        ORVHubObjectController::sharedInstance()->addDailyUserUsage(false);
      });
}

}  // namespace orvapp
