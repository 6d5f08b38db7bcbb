#include "app/ORVProgramSyncNeighbours.h"

#include <utility>

#include "accounts/ORVHubReportAbuseController.h"
#include "menu/analytics/ORVAnalytics.h"

ORVProgramSyncNeighbours::ORVProgramSyncNeighbours(std::shared_ptr<ORVAnalytics> analytics)
    : analytics_(std::move(analytics)) {}

void ORVProgramSyncNeighbours::setAnalyticsUserName(const std::string& name) {
  if (analytics_) analytics_->setUserName(name);
}

// Until the notifications come, the sync asks the Hub for none and sends no
// device token; until the usage upload comes, there is nothing to send and
// nothing to mark sent.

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
  missing_.note("the usage upload");
  return ORVHubFacadeNeighbours::appUsage(backgroundSync);
}

void ORVProgramSyncNeighbours::setUsageUserToUnchanged() {
  missing_.note("the usage upload");
  ORVHubFacadeNeighbours::setUsageUserToUnchanged();
}

std::optional<bool> ORVProgramSyncNeighbours::reportAbuse() {
  return ORVHubReportAbuseController::reportAbuse();
}

void ORVProgramSyncNeighbours::setAbusesToUnchanged() {
  ORVHubReportAbuseController::setAbusesToUnchanged();
}
