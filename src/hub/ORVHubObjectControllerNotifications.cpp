// The data facade's notifications: the stored list, the badge of unread
// ones, read marks and their push to the Hub.
#include <algorithm>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubNotification.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubTransaction.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"

namespace {

constexpr const char* kNotificationsLog = "hub.notifications";
// A read mark still to be pushed.
constexpr int kReadMarkPending = 3;

// After a local read mark: the badge and "notifChange" on the main run loop,
// then a push of the marks.
void afterReadMark() {
  base::RunLoop::main().post([] {
    ORVHubObjectController::sharedInstance()->resetHasNewNotification();
    base::NotificationCenter::defaultCenter().post("notifChange");
  });
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

}  // namespace

std::vector<std::shared_ptr<ORVHubNotification>> ORVHubObjectController::notifications() {
  std::vector<std::shared_ptr<ORVHubNotification>> result;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(
        "select n.*,u.* from Notification n LEFT JOIN user u ON n.notif_userId=u.user_id order "
        "by n.notif_created desc");
    while (rows.next()) {
      auto notification = ORVHubNotification::initWithResultSet(rows);
      // A sender that is not stored gives a user with empty fields.
      notification->setUser(ORVHubUser::initWithResultSet(rows));
      result.push_back(std::move(notification));
    }
  });
  return result;
}

bool ORVHubObjectController::hasNewNotifications() const {
  return ORVHubAccountServices::shared()->badgeNumber() != 0;
}

void ORVHubObjectController::resetHasNewNotification() {
  const auto stored = notifications();
  const auto unread =
      std::count_if(stored.begin(), stored.end(), [](const auto& n) { return n->status() == 0; });
  ORVHubAccountServices::shared()->setBadgeNumber(unread);
}

void ORVHubObjectController::markAllNotificationsAsRed() {
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update Notification set notif_status=1, notif_persistState=? where notif_status=0",
      {kReadMarkPending});
  afterReadMark();
}

void ORVHubObjectController::markSingleNotificationsAsRed(std::int64_t hubId) {
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update Notification set notif_status=1, notif_persistState=? where notif_hub_id=? ",
      {kReadMarkPending, hubId});
  afterReadMark();
}

bool ORVHubObjectController::pushRedNotificationsToHub() {
  const auto hub = ORVHubPersistController::sharedInstance();
  std::vector<std::int64_t> sent;
  hub->inDatabase([&](base::Database& db) {
    auto rows = db.query(
        "select notif_hub_id from Notification where notif_persistState >0 AND notif_status = 1");
    while (rows.next()) {
      if (const auto id = rows.getInt64(0)) sent.push_back(*id);
    }
  });
  if (sent.empty()) return true;
  const auto response = ORVHubNotificationController::markNotificationAsRed(sent);
  if (!response.success()) {
    base::logWarning(kNotificationsLog) << "read marks not accepted (" << response.description()
                                        << "); " << sent.size() << " stay pending";
    return false;
  }
  // Only the ids that were sent: a mark made while the request was on its way
  // stays pending.
  hub->inDatabase([&](base::Database& db) {
    ORVHubTransaction transaction(db);
    for (const auto id : sent) {
      db.update(
          "update Notification set notif_persistState=? where notif_persistState >0 AND "
          "notif_status = 1 AND notif_hub_id=?",
          {0, id});
    }
    transaction.commit();
  });
  return true;
}
