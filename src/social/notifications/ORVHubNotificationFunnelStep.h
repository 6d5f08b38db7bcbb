#pragma once

#include <cstdint>
#include <optional>

#include "hub/ORVHubObject.h"

// One step by which the user reached or acted on a Hub notification (opened
// from the notification centre, shown, tapped, read, a button pressed, the
// notification list opened): a row of the Hub table Notification_step, sent
// with the usage statistics and then deleted by the sync. Here: its fields
// and the reading of its row (the usage upload's step list reads them).
//
// Threads: filled on the Hub database queue, then read by one thread.
class ORVHubNotificationFunnelStep : public ORVHubObject {
 public:
  ORVHubNotificationFunnelStep();
  static std::shared_ptr<ORVHubNotificationFunnelStep> initWithResultSet(
      const base::ResultSet& row);

  // The step id (3 to 10).
  std::int32_t type() const { return type_; }
  // The notification's Hub id; none for the step of the opened list (6).
  const std::optional<std::int64_t>& notificationID() const { return notificationID_; }
  // Seconds since 1970.
  double created() const { return created_; }

  // Reads notifstep_id (when not NULL), notifstep_step_id, notifstep_created
  // and notifstep_persistState, without marking anything changed.
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  std::int32_t type_ = 0;
  std::optional<std::int64_t> notificationID_;
  double created_ = 0;
};
