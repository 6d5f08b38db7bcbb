#pragma once

#include <cstdint>
#include <optional>

#include "hub/ORVHubObject.h"

// One step by which the user reached or acted on a Hub notification (opened
// from the notification centre, shown, tapped, read, a button pressed, the
// notification list opened): a row of the Hub table Notification_step, sent
// with the usage statistics and then deleted by the sync. A step is written
// once, in state 1, at the moment of the event; the usage upload's step list
// reads them back.
//
// Threads: made on any thread; written and read on the Hub database queue.
class ORVHubNotificationFunnelStep : public ORVHubObject {
 public:
  // Step ids.
  static constexpr std::int32_t kOpenedFromMessageCenter = 3;
  static constexpr std::int32_t kShownAfterMessageCenter = 4;
  static constexpr std::int32_t kTappedInList = 5;
  static constexpr std::int32_t kTrayOpen = 6;
  static constexpr std::int32_t kRead = 7;
  static constexpr std::int32_t kTappedButton1 = 8;
  static constexpr std::int32_t kTappedButton2 = 9;
  static constexpr std::int32_t kShownAfterSync = 10;

  ORVHubNotificationFunnelStep();
  // A step of `stepID` for the notification of that Hub id, state 1.
  static std::shared_ptr<ORVHubNotificationFunnelStep> initFunnelStep(
      std::optional<std::int64_t> notificationHubId, std::int32_t stepID);
  // The step of the opened notification list (6), no notification.
  static std::shared_ptr<ORVHubNotificationFunnelStep> initNotificationTrayOpen();
  // Writes the step at once (state 1); a failed write is logged, never shown.
  // Any thread but the Hub database queue's.
  static void record(std::optional<std::int64_t> notificationHubId, std::int32_t stepID);
  static std::shared_ptr<ORVHubNotificationFunnelStep> initWithResultSet(
      const base::ResultSet& row);

  // The step id (3 to 10).
  std::int32_t type() const { return type_; }
  // The notification's Hub id; none for the step of the opened list (6).
  const std::optional<std::int64_t>& notificationID() const { return notificationID_; }
  // Seconds since 1970.
  double created() const { return created_; }

  // Always inserts a row; its creation time is the database's clock.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Reads notifstep_id (when not NULL), notifstep_step_id, notifstep_created
  // and notifstep_persistState, without marking anything changed.
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  std::int32_t type_ = 0;
  std::optional<std::int64_t> notificationID_;
  double created_ = 0;
};
