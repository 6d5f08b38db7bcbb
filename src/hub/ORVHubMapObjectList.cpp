/*
 * Reads the rows to push, then asks separately for new ones: a row in state 2 with a Hub id is
 * listed without setting the flag.
 */
#include "hub/ORVHubMapObjectList.h"

#include "hub/ORVHubObjectController.h"
#include "platform/base/Database.h"

void ORVHubMapObjectList::refresh(base::Database& db) {
  auto rows = db.query("select * from MapObject where persistState>0 or Hub_MapObj_ID is null");
  result_ =
      ORVHubObjectController::getMapObjectsFromCacheByResultSet(rows, true).value_or(Places{});
  auto fresh =
      db.query("select * from MapObject where persistState=? or Hub_MapObj_ID is null", {1});
  hasNewObjects_ = fresh.next();
}
