/*
 * Turns the distance to the active map's centre into an analytics label and value. Both public
 * calls go through one helper, so -1 means unknown in either, and an event's label and value come
 * from a single reading.
 */
#include "menu/analytics/ORVAnalyticsUtil.h"

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "menu/analytics/ORVAnalytics.h"

namespace {

constexpr double kRemoteDistance = 200000;

// The active map's distance in metres, -1 when unknown.
double activeMapDistance() {
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  return map ? map->distanceFromMapCenter() : -1;
}

}  // namespace

std::optional<ORVAnalyticsUtil::LocationLabel>
ORVAnalyticsUtil::logAnalyticsLocationEventPinEventNameUnpinEventNameAddEvent(
    const std::string& category, const std::string& pinEventName, const std::string& unpinEventName,
    bool addEvent) {
  auto analytics = ORVAnalytics::sharedInstance();
  if (!analytics->isTracking()) return std::nullopt;
  const double metres = activeMapDistance();
  LocationLabel result{"unknown", static_cast<std::int64_t>(metres)};
  // Unknown is ruled out first because -1 would otherwise pass as "local". The limit itself is
  // still local: 200000 gives "local", 200000.5 gives "remote".
  if (metres != -1) result.label = metres > kRemoteDistance ? "remote" : "local";
  analytics->trackWebEventActionLabelValue(category, addEvent ? pinEventName : unpinEventName,
                                           result.label, result.value);
  return result;
}

std::int64_t ORVAnalyticsUtil::distance() {
  return static_cast<std::int64_t>(activeMapDistance());
}
