#pragma once

#include "menu/usage/ORVDataCollectionList.h"

// The notification funnel steps waiting for the upload: every
// Notification_step row in state 1, as ORVHubNotificationFunnelStep records.
class ORVDataCollectionNotificationStepList : public ORVDataCollectionList {
 public:
  void refresh(base::Database& db) override;
};
