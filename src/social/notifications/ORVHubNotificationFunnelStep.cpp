/*
 * Fills a notification step from its database row: initWithResultSet makes an empty step and
 * setValuesFromResultSet reads the columns into it.
 */
#include "social/notifications/ORVHubNotificationFunnelStep.h"

#include "platform/base/Database.h"

ORVHubNotificationFunnelStep::ORVHubNotificationFunnelStep() = default;

std::shared_ptr<ORVHubNotificationFunnelStep> ORVHubNotificationFunnelStep::initWithResultSet(
    const base::ResultSet& row) {
  auto step = std::make_shared<ORVHubNotificationFunnelStep>();
  step->setValuesFromResultSet(row);
  return step;
}

void ORVHubNotificationFunnelStep::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  // Read as an optional, because a step need not belong to a notification.
  notificationID_ = row.getInt64("notifstep_id");
  type_ = static_cast<std::int32_t>(row.int64Value("notifstep_step_id"));
  created_ = row.doubleValue("notifstep_created");
  // Set before setPersisted(false), so that reading a row does not mark the step as changed.
  setCurrentState(static_cast<std::int32_t>(row.int64Value("notifstep_persistState")));
  setPersisted(false);
}
