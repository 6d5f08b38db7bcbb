/*
 * Carries a tap on a place from the screen to the MDC table and from there to its upload text. A
 * record starts either from a place, with the time and distance of that moment, or from a stored
 * row, whose values replace the fresh ones. Writing and reading must agree on the column names.
 */
#include "menu/usage/ORVDataCollectionMapObject.h"

#include "hub/ORVHubUsageRecording.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/Database.h"

ORVDataCollectionMapObject::ORVDataCollectionMapObject() = default;

std::shared_ptr<ORVDataCollectionMapObject> ORVDataCollectionMapObject::initWithMapObject(
    const ORVGenericMapObject& place) {
  auto tap = std::make_shared<ORVDataCollectionMapObject>();
  tap->uniqueID_ = place.uniqueId();
  tap->orvaneID_ = place.orvaneId();
  tap->setDistanceForMapObject(place);
  return tap;
}

std::shared_ptr<ORVDataCollectionMapObject> ORVDataCollectionMapObject::initWithResultSet(
    const base::ResultSet& row) {
  auto tap = std::make_shared<ORVDataCollectionMapObject>();
  tap->setValuesFromResultSet(row);
  return tap;
}

// The delete flag and last command are ignored: a call inserts or fails. The bound values follow
// the column order, and the final 1 is the state that the list's refresh() selects by.
int ORVDataCollectionMapObject::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  if (!ORVHubUsageRecording::isEnabled()) return kPersistFailed;  // not recorded
  const bool ok = db.update(
      "insert or replace into MDC (orvaneID, uniqueID, d, t, st, ts, persistState   )  values "
      "(?,?,?,?,?,?,?)",
      {orvaneID_, uniqueID_, distance(), type_, searchTerm_, tappedTimeStamp(), 1});
  return ok ? kPersistInserted : kPersistFailed;
}

void ORVDataCollectionMapObject::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  orvaneID_ = row.getInt64("orvaneID");
  uniqueID_ = row.getInt64("uniqueID");
  type_ = static_cast<std::int32_t>(row.int64Value("t"));
  setDistance(row.getDouble("d"));
  // Replaces the construction time with that of the tap.
  setTappedTimeStamp(row.doubleValue("ts"));
  searchTerm_ = row.getText("st");
  setCurrentState(static_cast<std::int32_t>(row.int64Value("persistState")));
  setPersisted(false);
}

// A tap at 1000.5 of type 1 with unique id 7 and no distance gives
// {"tt":1000.5,"t":1,"s":null,"ui":7}. A record read from MDC has no "lp", as no column fills it.
std::optional<std::string> ORVDataCollectionMapObject::serializeObject() {
  std::vector<std::pair<std::string, UploadValue>> members = {
      {"tt", tappedTimeStamp()},
      {"t", static_cast<std::int64_t>(type_)},
      {"s", distance() ? UploadValue(*distance()) : UploadValue()},
  };
  if (uniqueID_) members.emplace_back("ui", *uniqueID_);
  if (orvaneID_) members.emplace_back("orvi", *orvaneID_);
  if (listPosition_) members.emplace_back("lp", *listPosition_);
  if (searchTerm_) members.emplace_back("st", *searchTerm_);
  return uploadObject(members);
}
