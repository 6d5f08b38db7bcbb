#include "app/ORVProgramSyncNeighbours.h"

#include <utility>

#include "accounts/ORVHubReportAbuseController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/sync/ORVHubSyncMarks.h"
#include "menu/analytics/ORVAnalytics.h"
#include "social/usage/ORVHubUsageUserList.h"
#include "social/usage/ORVHubUserUsageController.h"

ORVProgramSyncNeighbours::ORVProgramSyncNeighbours(std::shared_ptr<ORVAnalytics> analytics)
    : analytics_(std::move(analytics)) {}

void ORVProgramSyncNeighbours::setAnalyticsUserName(const std::string& name) {
  if (analytics_) analytics_->setUserName(name);
}

// Until the notifications come, the sync asks the Hub for none and sends no
// device token.

void ORVProgramSyncNeighbours::uploadDevice(const std::string& token) {
  missing_.note("the device token upload");
  ORVHubFacadeNeighbours::uploadDevice(token);
}

bool ORVProgramSyncNeighbours::getNotification(std::int64_t since) {
  missing_.note("the notifications");
  return ORVHubFacadeNeighbours::getNotification(since);
}

bool ORVProgramSyncNeighbours::getSingleNotification(std::int64_t notificationId) {
  missing_.note("the notifications");
  return ORVHubFacadeNeighbours::getSingleNotification(notificationId);
}

void ORVProgramSyncNeighbours::syncNotificationSettings() {
  missing_.note("the notification settings");
  ORVHubFacadeNeighbours::syncNotificationSettings();
}

bool ORVProgramSyncNeighbours::appUsage(bool backgroundSync) {
  sentUsage_.reset();
  auto list = std::make_shared<ORVHubUsageUserList>();
  ORVHubPersistController::sharedInstance()->refresh(*list);
  if (backgroundSync) list->addBackgroundData();
  const auto response = ORVHubUserUsageController().appUsage(*list);
  if (!response || !response->success()) return false;
  sentUsage_ = std::move(list);
  return true;
}

void ORVProgramSyncNeighbours::setUsageUserToUnchanged() {
  if (!sentUsage_) return;
  ::setUsageUserToUnchanged(sentUsage_->rowsRead());
  sentUsage_.reset();
}

std::optional<bool> ORVProgramSyncNeighbours::reportAbuse() {
  return ORVHubReportAbuseController::reportAbuse();
}

void ORVProgramSyncNeighbours::setAbusesToUnchanged() {
  ORVHubReportAbuseController::setAbusesToUnchanged();
}
