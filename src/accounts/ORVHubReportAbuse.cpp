/*
 * Builds abuse reports, stores them and finds the Hub id of what they report. The local id and the
 * type together identify a report, in the row's key as well as in the lookup, where the type picks
 * the table. Records are filled with setPersisted(true) around the setters, so that filling one
 * does not count as a change. A new report only becomes a row when its caller persists it.
 */
#include "accounts/ORVHubReportAbuse.h"

#include "hub/ORVHubPersistController.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"

std::shared_ptr<ORVHubReportAbuse> ORVHubReportAbuse::initWithTypeObjID(std::int32_t type,
                                                                        std::int64_t objId) {
  auto report = std::make_shared<ORVHubReportAbuse>();
  report->setPersisted(true);
  report->setId(objId);
  report->setType(type);
  report->setCurrentState(kStateNew);
  report->setPersisted(false);
  return report;
}

std::shared_ptr<ORVHubReportAbuse> ORVHubReportAbuse::initWithMapObjectType(
    ORVGenericMapObject& place, std::int32_t type) {
  ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelStoreInBackupDB(
      place, false, true);
  // Read only after the store above, because a place new to the cache has no local id before it.
  const auto localId = place.localMapObjectId();
  if (!localId) {
    base::logWarning("hub") << "a place that the place cache did not store cannot be reported";
    return nullptr;
  }
  return initWithTypeObjID(type, *localId);
}

std::int32_t ORVHubReportAbuse::type() const {
  base::LockGuard lock(typeMutex_);
  return type_;
}

void ORVHubReportAbuse::setType(std::int32_t type) {
  base::LockGuard lock(typeMutex_);
  type_ = type;
}

std::shared_ptr<ORVHubReportAbuse> ORVHubReportAbuse::copyToObject() const {
  auto copy = std::make_shared<ORVHubReportAbuse>();
  copy->setPersisted(true);
  copy->setId(id());
  copy->setHubID(hubID());
  copy->setType(type());
  copy->setCurrentState(currentState());
  // The state goes in before the old state, so the copy ends with the source's old state whatever
  // setCurrentState() does to it.
  copy->setOldState(oldState());
  copy->setDelay(delay());
  copy->setPersisted(false);
  return copy;
}

std::optional<std::int64_t> ORVHubReportAbuse::lookUpReportedHubID(base::Database& db) const {
  const auto objId = id();
  if (!objId) return std::nullopt;
  // The same number means different objects by type: id 17 with type 2 reads MapObject row 17,
  // with type 3 User row 17. An unknown type yields nothing, so such a report never gets an id to
  // send.
  switch (type()) {
    case kTypeRating:
      return db.queryInt64("select hub_id from Recommendation where r_id=?", {*objId});
    case kTypePlace:
      return db.queryInt64("select Hub_MapObj_ID from MapObject where Local_MapObj_ID=?", {*objId});
    case kTypeUser:
      return db.queryInt64("select user_hub_id from User where user_id=?", {*objId});
    default:
      return std::nullopt;
  }
}

int ORVHubReportAbuse::persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode, int) {
  const auto objId = id();
  if (!objId) return kPersistFailed;
  // Both conditions are needed: delete mode on a report in another state falls through and writes
  // the row.
  if (deleteMode && currentState() == kStateDeleted) {
    return db.update("Delete from reportAbuse where ra_id=? and type=?",
                     {*objId, static_cast<std::int64_t>(type())})
               ? kPersistDeleted
               : kPersistFailed;
  }
  return db.update(
             "insert or replace into reportAbuse (ra_id, type, persistState) values (?,?,?)",
             {*objId, static_cast<std::int64_t>(type()), static_cast<std::int64_t>(currentState())})
             ? kPersistInserted
             : kPersistFailed;
}

void ORVHubReportAbuse::refresh(base::Database&) {}

void ORVHubReportAbuse::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  // A NULL type becomes 0, which is none of the three known types, so the lookup finds no Hub id
  // for it.
  setType(static_cast<std::int32_t>(row.getInt64("type").value_or(0)));
  setId(row.getInt64("ra_id"));
  setCurrentState(static_cast<std::int32_t>(row.getInt64("persistState").value_or(0)));
  setPersisted(false);
}
