#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "hub/ORVHubObject.h"
#include "platform/base/Mutex.h"

class ORVGenericMapObject;

// An abuse report of a rating, a place or a user, one row of "ReportAbuse"
// ("ra_id" the reported object's local id, "type", "persistState"; the two
// first are the row's key, as the local ids of ratings, places and users
// overlap). A report is stored in state 1 (pending) and sent with the next
// sync, which then marks it 0 (sent); the row stays. Reporting the same
// object again replaces its row.
//
// The Hub knows the reported object by its Hub id, not by the local id the
// row keeps: the id sent is looked up when the report is loaded for sending
// (lookUpReportedHubID), and a report whose object has no Hub id yet stays
// pending until it has one.
//
// Threads: a record is changed by one thread at a time; the write and the
// lookup run on the Hub database queue.
class ORVHubReportAbuse : public ORVHubObject {
 public:
  static constexpr std::int32_t kTypeRating = 1;
  static constexpr std::int32_t kTypePlace = 2;
  static constexpr std::int32_t kTypeUser = 3;

  // A new report (state 1) of the object of local id `objId`.
  static std::shared_ptr<ORVHubReportAbuse> initWithTypeObjID(std::int32_t type,
                                                              std::int64_t objId);
  // A new report (state 1) of a place: writes the place into the Hub place
  // cache first (it gets its local id there when it had none), then takes
  // its local id. Null when the place has no local id afterwards. Not on the
  // Hub database queue.
  static std::shared_ptr<ORVHubReportAbuse> initWithMapObjectType(ORVGenericMapObject& place,
                                                                  std::int32_t type);

  std::int32_t type() const;
  void setType(std::int32_t type);

  // A copy of the ids, state and type; the copy is not loading.
  std::shared_ptr<ORVHubReportAbuse> copyToObject() const;

  // The Hub id of the reported object as the Hub database holds it now
  // (Recommendation.hub_id, MapObject.Hub_MapObj_ID or User.user_hub_id by
  // type); nothing when the row has none or the type is unknown. On the
  // queue, with its database.
  std::optional<std::int64_t> lookUpReportedHubID(base::Database& db) const;

  // With `deleteMode` and state 2 the row is deleted; otherwise it is
  // inserted or replaced with the id, type and state. kPersistFailed
  // without an id or when the statement fails.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Loads nothing: a report is only written and listed.
  void refresh(base::Database& db) override;
  // "ra_id", "type" and "persistState", without writing the record.
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  mutable base::Mutex typeMutex_;
  std::int32_t type_ ORV_GUARDED_BY(typeMutex_) = 0;
};
