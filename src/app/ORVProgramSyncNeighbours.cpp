#include "app/ORVProgramSyncNeighbours.h"

#include <array>
#include <cstdint>
#include <utility>

#include "accounts/ORVHubReportAbuseController.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubNotificationSetting.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/sync/ORVHubSyncMarks.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Log.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "social/usage/ORVHubUsageUserList.h"
#include "social/usage/ORVHubUserUsageController.h"

ORVProgramSyncNeighbours::ORVProgramSyncNeighbours(std::shared_ptr<ORVAnalytics> analytics)
    : analytics_(std::move(analytics)) {}

void ORVProgramSyncNeighbours::setAnalyticsUserName(const std::string& name) {
  if (analytics_) analytics_->setUserName(name);
}

namespace {

constexpr const char* kNeighboursLog = "ORVHubController";

// The seven values of the settings record, to tell whether a setting
// changed while it was being sent.
std::array<std::int32_t, 7> settingValues(const ORVHubNotificationSetting& settings) {
  return {settings.newFollower(), settings.ratingAgree(), settings.fbJoined(),
          settings.twJoined(),    settings.newsLetter(),  settings.newsPromotion(),
          settings.likePhoto()};
}

}  // namespace

void ORVProgramSyncNeighbours::uploadDevice(const std::string& token) {
  const ORVHubResponse response = ORVHubNotificationController::uploadDevice(
      token, ORVDeviceInformationSingleton::getSupportedLanguageString());
  // The token addresses pushes to this device: never in a log line.
  if (!response.success()) {
    base::logWarning(kNeighboursLog) << "the Hub did not take the device token (code "
                                     << response.errorCode().value_or(0) << ")";
  }
}

bool ORVProgramSyncNeighbours::getNotification(std::int64_t since) {
  return ORVHubNotificationController::getNotification(since).success();
}

bool ORVProgramSyncNeighbours::getSingleNotification(std::int64_t notificationId) {
  return ORVHubNotificationController::getSingleNotification(notificationId).success();
}

void ORVProgramSyncNeighbours::syncNotificationSettings() {
  const auto settings = ORVHubNotificationSetting::sharedInstance();
  if (settings->currentState() == 0) {
    ORVHubNotificationController::getNotificationSetting();
    return;
  }
  const auto sent = settingValues(*settings);
  if (!ORVHubNotificationController::updateNotificationSetting().success()) return;
  // A switch pressed while the values were on their way changed the record
  // again: it stays changed, so the next sync sends the new values.
  if (settingValues(*settings) != sent) return;
  // In sync with the Hub: the state alone changes, with no write mark that
  // would start another sync; the row is stored so that the next start
  // does not send the same values again.
  settings->setPersisted(true);
  settings->setCurrentState(0);
  settings->setPersisted(false);
  ORVHubPersistController::sharedInstance()->persist(*settings);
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
