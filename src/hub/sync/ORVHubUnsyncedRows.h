#pragma once

#include "hub/ORVHubUnsyncedData.h"

// Whether any row of the Hub database waits to be pushed: users, ratings,
// abuse reports, follows, annotations, places and notification read marks,
// and also lists, list memberships, notes and colours and photos, so that
// the reminder, the push on leaving the foreground and the log-out warning
// cover every kind of unsent change.
//
// Threads: any thread but the Hub database queue's.
class ORVHubUnsyncedRows final : public ORVHubUnsyncedData {
 public:
  bool unsyncedData() override;
};
