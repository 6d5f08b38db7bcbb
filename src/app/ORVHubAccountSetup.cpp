#include "app/ORVHubAccountSetup.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubResponse.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "platform/ui/Application.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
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
}

}  // namespace orvapp
