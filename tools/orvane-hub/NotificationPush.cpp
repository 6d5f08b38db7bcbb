/*
 * Plays one notification push through the program's push handling and prints what it opens or
 * shows. The run first installs its own HTTP client, sync policy data, Hub controller and screens
 * as shared objects, then hands over the push and turns the main run loop until the completion
 * block runs or the time limit passes. It then prints the alerts, the opened addresses, the funnel
 * steps and the stored row, dismisses the alerts and takes its client, controller and screens out
 * again.
 */
#include "orvane-hub/NotificationPush.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "hub/sync/ORVHubUnsyncedRows.h"
#include "orvane-hub/ToolSync.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "social/notifications/ORVHubNotificationPushController.h"
#include "social/notifications/ORVNotificationScreens.h"

namespace orvhubtool {
namespace {

// A push has at most this long (seconds) to be fetched and shown.
constexpr double kPushTimeout = 120;

// The data facade's neighbours with the single notification fetched, as in
// the program.
class PushNeighbours final : public ORVHubFacadeNeighbours {
 public:
  // The caller learns just whether the fetch succeeded; the rest of the response is dropped here.
  bool getSingleNotification(std::int64_t notificationId) override {
    return ORVHubNotificationController::getSingleNotification(notificationId).success();
  }
};

// The screens a push opens, printed instead of shown.
class PrintingScreens final : public ORVNotificationScreens {
 public:
  void showNotificationListWithActivityIndicator(bool showActivityIndicator) override {
    std::printf("opened: the notification list%s\n",
                showActivityIndicator ? " with the activity indicator" : "");
  }
  void showOptInScreenIfRequiredFromSource(int source, const std::string& customURL) override {
    std::printf("opened: the opt-in page (source %d) %s\n", source, customURL.c_str());
  }
};

void printAlerts() {
  for (const auto& alert : ui::AlertView::visibleAlerts()) {
    std::printf("alert: %s\n", alert->message().c_str());
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
      std::printf("  button %d: %s%s\n", i, alert->buttonTitleAtIndex(i).c_str(),
                  i == alert->cancelButtonIndex() ? " (cancel)" : "");
    }
  }
}

// The funnel steps of notification `hubId` in the order recorded, and
// whether the notification is stored, with its read state.
bool printStepsAndRow(std::int64_t hubId) {
  // The values are copied out of the result sets inside the database block, so that they can be
  // printed once it has ended.
  std::string steps;
  std::optional<std::int64_t> status;
  std::optional<std::int64_t> state;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(
        "select notifstep_step_id from Notification_step where notifstep_id=? order by rowid",
        {hubId});
    while (rows.next()) {
      if (!steps.empty()) steps += ", ";
      steps += std::to_string(rows.int64Value("notifstep_step_id"));
    }
    auto row = db.query(
        "select notif_status, notif_persistState from Notification where notif_hub_id=?", {hubId});
    if (row.next()) {
      status = row.int64Value("notif_status");
      state = row.int64Value("notif_persistState");
    }
  });
  std::printf("steps: %s\n", steps.empty() ? "none" : steps.c_str());
  // The status is set only together with the state, so this one test also covers reading *state
  // below.
  if (!status) {
    std::printf("notification %lld: not stored\n", static_cast<long long>(hubId));
    return false;
  }
  // A status of 1 prints as read and any other value as unread. A persist state above 0 means that
  // the mark still has to go to the Hub.
  std::printf("notification %lld: %s, %s\n", static_cast<long long>(hubId),
              *status == 1 ? "read" : "unread", *state > 0 ? "mark to push" : "in sync");
  return true;
}

}  // namespace

bool isNotificationPushCommand(const std::vector<std::string>& words) {
  return !words.empty() && words[0] == "push";
}

bool notificationPushCommandWellFormed(const std::vector<std::string>& words) {
  if (words.size() != 3) return false;
  // The notification id must be above 0, while the type only has to parse. The run dereferences
  // both without a test.
  const auto id = base::CommandLine::parseWholeNumber(words[1]);
  return id && *id > 0 && base::CommandLine::parseWholeNumber(words[2]).has_value();
}

int runNotificationPushCommand(const std::vector<std::string>& words) {
  const std::int64_t hubId = *base::CommandLine::parseWholeNumber(words[1]);
  const std::int64_t type = *base::CommandLine::parseWholeNumber(words[2]);

  // This and the other shared objects must be in place before handleNotification is called,
  // because the handling of the push works through them.
  ORVHubObjectController::setHttpClient(
      std::make_shared<PrintingHttpClient>(net::sharedHttpClient()));
  auto policy = ORVHubSyncPolicyController::sharedInstance();
  ORVHubSyncPolicyController::setUnsyncedData(std::make_shared<ORVHubUnsyncedRows>());
  // The tool states the network as Wi-Fi itself; otherwise the policy would go on with whatever
  // status it had.
  policy->setNetStatus(ORVHubSyncPolicyController::kNetWifi);
  // The local pointer is kept besides the shared instance because the controller is stopped
  // through it at the end.
  auto controller = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                       std::make_shared<PushNeighbours>());
  ORVHubController::setSharedInstance(controller);
  ORVHubNotificationPushController::install();
  ORVNotificationScreens::install(std::make_shared<PrintingScreens>());

  bool handled = false;
  ORVHubNotificationPushController::handleNotification(type, hubId, true,
                                                       [&handled] { handled = true; });
  // The loop has to turn here for work posted to the main thread to run. The wait ends as soon as
  // the flag is set, or after kPushTimeout, and the report is printed in both cases.
  base::RunLoop::main().runUntil([&handled] { return handled; }, kPushTimeout);
  // The badge and "notifChange" come after.
  base::RunLoop::main().pump();
  if (!handled) std::printf("the push was not handled within %.0f s\n", kPushTimeout);

  printAlerts();
  for (const auto& url : ui::Application::sharedApplication().openedURLs()) {
    std::printf("opened: %s\n", url.c_str());
  }
  const bool stored = printStepsAndRow(hubId);

  // The alerts are closed after printAlerts has listed them, since it reads the visible ones. Each
  // is answered with its cancel button, so no other choice is made for the user.
  for (const auto& alert : ui::AlertView::visibleAlerts()) {
    alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), false);
  }
  // The controller is stopped while it is still the shared instance; the shared objects are
  // cleared after that.
  controller->stop();
  ORVHubController::setSharedInstance(nullptr);
  ORVHubNotificationController::setPromotionAlert(nullptr);
  ORVNotificationScreens::install(nullptr);
  ORVHubObjectController::setHttpClient(nullptr);
  // Success needs both a completed push and a stored row: a push handled in time that left no
  // Notification row still gives 1.
  return handled && stored ? 0 : 1;
}

}  // namespace orvhubtool
