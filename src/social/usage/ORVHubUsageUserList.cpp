/*
 * Collects the days of use and four further lists from one database, and remembers which rows they
 * came from. refresh() fills the records and daysRead_ side by side, and rowsRead() joins
 * daysRead_ with the ids of the four lists. addBackgroundData() touches the records only.
 * refresh() adds to the days already held and does not clear them first.
 */
#include "social/usage/ORVHubUsageUserList.h"

#include <charconv>
#include <cstdio>

#include "menu/usage/ORVDataCollectionEventStepList.h"
#include "menu/usage/ORVDataCollectionMapObjectList.h"
#include "menu/usage/ORVDataCollectionNotificationStepList.h"
#include "menu/usage/ORVDataCollectionRecommendationList.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "shell/ORVCLLocation.h"
#include "social/usage/ORVHubUsageUser.h"

namespace {

constexpr std::int64_t kUsageListSecondsPerDay = 86400;

// A coordinate with one decimal, "41.1", whatever the locale.
std::string usageListOneDecimal(double degrees) {
  // The value is rounded, so 41.06 gives "41.1". A number too long for the buffer gives an empty
  // text.
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, degrees, std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

ORVHubUsageUserList::ORVHubUsageUserList() = default;
ORVHubUsageUserList::~ORVHubUsageUserList() = default;

std::vector<std::shared_ptr<ORVHubUsageUser>> ORVHubUsageUserList::days() const {
  std::vector<std::shared_ptr<ORVHubUsageUser>> out;
  for (const auto& record : result_) {
    // Null records and records of another class, which setResult() can bring in, are passed over.
    if (auto day = std::dynamic_pointer_cast<ORVHubUsageUser>(record)) out.push_back(day);
  }
  return out;
}

void ORVHubUsageUserList::refresh(base::Database& db) {
  auto rows = db.query("select * from Usage_user2");
  while (rows.next()) {
    auto day = std::make_shared<ORVHubUsageUser>();
    day->setPersisted(true);
    day->date = rows.textValue("timestamp");
    day->lat = rows.getText("lat");
    day->lon = rows.getText("lon");
    // Kept as an optional: a missing value stays absent in the record but counts as 0 in
    // daysRead_.
    const auto duration = rows.getInt64("duration");
    if (duration) day->duration = std::to_string(*duration);
    day->accUse = rows.getText("accUse");
    day->setPersisted(false);
    daysRead_.push_back({day->date, duration.value_or(0), rows.getInt64("accUse").value_or(0)});
    result_.push_back(day);
  }
  mapObjList_ = std::make_shared<ORVDataCollectionMapObjectList>();
  recList_ = std::make_shared<ORVDataCollectionRecommendationList>();
  notificationStepList_ = std::make_shared<ORVDataCollectionNotificationStepList>();
  eventList_ = std::make_shared<ORVDataCollectionEventStepList>();
  mapObjList_->refresh(db);
  recList_->refresh(db);
  notificationStepList_->refresh(db);
  eventList_->refresh(db);
}

void ORVHubUsageUserList::addBackgroundData() {
  const auto now = static_cast<std::int64_t>(base::clock().now());
  // Integer division drops the time of day: 1765800000 / 86400 is 20437, and times 86400 that is
  // 1765756800.
  const std::int64_t dayStart = now / kUsageListSecondsPerDay * kUsageListSecondsPerDay;
  auto day = std::make_shared<ORVHubUsageUser>();
  char text[40];
  std::snprintf(text, sizeof text, "%lld.000000", static_cast<long long>(dayStart));
  day->date = text;
  if (const auto location = ORVCLLocation::sharedInstance()->currentLocationCopy()) {
    day->lat = usageListOneDecimal(location->coordinate.latitude);
    day->lon = usageListOneDecimal(location->coordinate.longitude);
  }
  day->backgroundSync = true;
  // No table row stands behind this day, so it is not entered in daysRead_ and rowsRead() does not
  // report it.
  result_.push_back(day);
}

ORVUsageRowsRead ORVHubUsageUserList::rowsRead() const {
  ORVUsageRowsRead read;
  read.days = daysRead_;
  // The four lists are null until refresh() makes them; their parts of the answer then stay empty.
  if (mapObjList_) read.mapObjectRows = mapObjList_->rowIds();
  if (recList_) read.ratingRows = recList_->rowIds();
  if (notificationStepList_) read.stepRows = notificationStepList_->rowIds();
  if (eventList_) read.eventUuids = eventList_->uuids();
  return read;
}

int ORVHubUsageUserList::persistDeleteModeLastDBCommand(base::Database&, bool, int) {
  return kPersistFailed;
}

void ORVHubUsageUserList::setValuesFromResultSet(const base::ResultSet&) {}

std::shared_ptr<QXIndexable> ORVHubUsageUserList::getIndexable() {
  return nullptr;
}
