/*
 * Loads the notification steps still in the new state, adding each row's rowid and record in the
 * same pass so both sequences keep one order.
 */
#include "menu/usage/ORVDataCollectionNotificationStepList.h"

#include "hub/ORVHubNotificationFunnelStep.h"
#include "platform/base/Database.h"

void ORVDataCollectionNotificationStepList::refresh(base::Database& db) {
  auto rows = db.query("select rowid, * from Notification_step where notifstep_persistState=?",
                       {kNewState});
  while (rows.next()) {
    appendRowId(rows.int64Value("rowid"));
    append(ORVHubNotificationFunnelStep::initWithResultSet(rows));
  }
}
