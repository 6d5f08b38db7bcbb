/*
 * Turns one user action on a notification into a row of Notification_step and reads such rows
 * back. record() builds a step with initFunnelStep and gives it to the persist controller;
 * persistDeleteModeLastDBCommand does the insert, provided usage recording is enabled.
 * initWithResultSet goes the other way, from row to object.
 */
#include "hub/ORVHubNotificationFunnelStep.h"

#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUsageRecording.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"

ORVHubNotificationFunnelStep::ORVHubNotificationFunnelStep() = default;

std::shared_ptr<ORVHubNotificationFunnelStep> ORVHubNotificationFunnelStep::initWithResultSet(
    const base::ResultSet& row) {
  auto step = std::make_shared<ORVHubNotificationFunnelStep>();
  step->setValuesFromResultSet(row);
  return step;
}

void ORVHubNotificationFunnelStep::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  // NULL stays none, as for the step of the opened list.
  notificationID_ = row.getInt64("notifstep_id");
  type_ = static_cast<std::int32_t>(row.int64Value("notifstep_step_id"));
  created_ = row.doubleValue("notifstep_created");
  setCurrentState(static_cast<std::int32_t>(row.int64Value("notifstep_persistState")));
  setPersisted(false);
}

std::shared_ptr<ORVHubNotificationFunnelStep> ORVHubNotificationFunnelStep::initFunnelStep(
    std::optional<std::int64_t> notificationHubId, std::int32_t stepID) {
  auto step = std::make_shared<ORVHubNotificationFunnelStep>();
  // created_ stays 0 in a step made here; only a step read from its row carries a time.
  step->setPersisted(true);
  step->type_ = stepID;
  step->notificationID_ = notificationHubId;
  step->setCurrentState(1);
  step->setPersisted(false);
  return step;
}

std::shared_ptr<ORVHubNotificationFunnelStep>
ORVHubNotificationFunnelStep::initNotificationTrayOpen() {
  return initFunnelStep(std::nullopt, kTrayOpen);
}

void ORVHubNotificationFunnelStep::record(std::optional<std::int64_t> notificationHubId,
                                          std::int32_t stepID) {
  // The step lives only for this call, and the outcome of the write is not passed on.
  const auto step = initFunnelStep(notificationHubId, stepID);
  ORVHubPersistController::sharedInstance()->persist(*step);
}

int ORVHubNotificationFunnelStep::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  // With recording off no row is written and nothing is logged; the caller gets the same code as
  // for a database error.
  if (!ORVHubUsageRecording::isEnabled()) return kPersistFailed;  // not recorded
  // Step 7 for Hub id 900 binds 900, 7 and 1; the time comes from SQLite as whole seconds, not
  // from created_.
  if (!db.update("insert or replace into Notification_step (notifstep_id, notifstep_step_id, "
                 "notifstep_persistState, notifstep_created  )  values (?,?,?, "
                 "strftime('%s','now'))",
                 {notificationID_, type_, currentState()})) {
    base::logWarning("hub.notifications")
        << "notification step " << type_ << " not stored: " << db.lastErrorMessage();
    return kPersistFailed;
  }
  return kPersistInserted;
}
