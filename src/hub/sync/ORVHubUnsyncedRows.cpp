/*
 * Answers whether the Hub database holds at least one row with an unsent change, by running a
 * single union query inside the persist controller's database block.
 */
#include "hub/sync/ORVHubUnsyncedRows.h"

#include "hub/ORVHubPersistController.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"

namespace {

// The first row from any branch settles the answer, hence the limit of 1; the id itself is not
// read. Notification and poi_image carry the state column under a prefixed name.
constexpr const char* kUnsyncedQuery =
    "select user_id from user where persistState>0"
    " union select r_id from Recommendation where persistState>0"
    " union select ra_id from ReportAbuse where persistState>0"
    " union select followedUserID from FollowingUser where persistState>0"
    " union select anno_id from Annotation where persistState>0"
    " union select Local_MapObj_ID from MapObject where persistState>0"
    " union select notif_id from notification where notif_persistState>0"
    " union select list_id from lists where persistState>0"
    " union select list_id from list_mapobj where persistState>0"
    " union select attr_map_obj_id from mapObjAttribute where persistState>0"
    " union select poiimageid from poi_image where poi_image_persistState>0"
    " limit 1";

}  // namespace

bool ORVHubUnsyncedRows::unsyncedData() {
  bool unsynced = false;
  ORVHubPersistController::sharedInstance()->inDatabase([&unsynced](base::Database& db) {
    base::ResultSet rows = db.query(kUnsyncedQuery);
    if (!rows.valid()) {
      // A failed query leaves the answer false, the same as having nothing to push; only the log
      // tells the two apart.
      base::logError("ORVHubUnsyncedRows") << "unsynced rows not read: " << db.lastErrorMessage();
      return;
    }
    unsynced = rows.next();
  });
  return unsynced;
}
