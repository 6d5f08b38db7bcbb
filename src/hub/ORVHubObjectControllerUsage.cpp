// The data facade's daily usage: foreground seconds, the day's first known
// position and the hotel search openings, one row of Usage_user2 per UTC day.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUsageRecording.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVCLLocation.h"

namespace {

constexpr const char* kUsageLog = "hub.usage";
constexpr std::int64_t kSecondsPerDay = 86400;

// The one-time repairs of older usage tables, in the order they run.
constexpr const char* kMoveOldTableKey = "ADUUFix455";
constexpr const char* kDropEmptyDaysKey = "ADUUFix551";
constexpr const char* kZeroDurationsKey = "ADUUFix55";

std::int64_t nowInWholeSeconds() {
  return static_cast<std::int64_t>(base::clock().now());
}

// The start of the UTC day of `seconds`.
std::int64_t dayStart(std::int64_t seconds) {
  return seconds / kSecondsPerDay * kSecondsPerDay;
}

// A "yyyy-MM-dd" text read as the start of that day in UTC, seconds since
// 1970; nothing for any other text or a date that does not exist. Neither
// the time zone nor the locale of the process plays a part.
std::optional<std::int64_t> utcDayOfText(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
    int value = 0;
    const char* first = text.data() + at;
    const char* last = first + length;
    for (const char* c = first; c != last; ++c) {
      if (*c < '0' || *c > '9') return std::nullopt;
    }
    std::from_chars(first, last, value);
    return value;
  };
  const auto year = number(0, 4);
  const auto month = number(5, 2);
  const auto day = number(8, 2);
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date}.time_since_epoch().count() * kSecondsPerDay;
}

// A coordinate with one decimal, "41.1", whatever the locale.
std::string oneDecimal(double degrees) {
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, degrees, std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The device's position, coarsely, or nothing when none is known. The
// location service keeps a copy of it for other threads.
std::optional<ORVLocationAsString> coarsePosition() {
  const auto location = ORVCLLocation::sharedInstance()->currentLocationCopy();
  if (!location) return std::nullopt;
  return ORVLocationAsString{oneDecimal(location->coordinate.latitude),
                             oneDecimal(location->coordinate.longitude)};
}

// Moves the days of the older usage table (days as "yyyy-MM-dd" texts) into
// Usage_user2, keeping a day that is there already, then drops the table.
// Without the older table its statements fail, quietly.
void moveOldUsageTable(base::Database& db) {
  const bool logged = db.logsErrors();
  db.setLogsErrors(false);
  db.update("update usage_user set duration=0");
  struct OldDay {
    std::int64_t day;
    std::optional<double> lat, lon;
    std::int64_t accUse;
  };
  std::vector<OldDay> days;
  {
    auto rows = db.query("select timestamp, lat,lon, accUse from usage_user");
    while (rows.next()) {
      const auto text = rows.getText(0).value_or("");
      const auto day = utcDayOfText(text);
      if (!day) {
        // Such a row would become a day of 1970; it is left out.
        base::logWarning(kUsageLog) << "an old usage day \"" << text << "\" is not a date; dropped";
        continue;
      }
      days.push_back({*day, rows.getDouble(1), rows.getDouble(2), rows.getInt64(3).value_or(0)});
    }
  }
  for (const OldDay& old : days) {
    auto found = db.query("select * from usage_user2 where timestamp=?", {old.day});
    const bool there = found.next();
    found = {};
    if (there) continue;
    db.update("insert into usage_user2 (timestamp, lat, lon,accUse) values (?,?,?,?);",
              {old.day, old.lat, old.lon, old.accUse});
  }
  db.update("drop table usage_user");
  db.setLogsErrors(logged);
}

// The one-time repairs whose mark is not yet set, each in its own pass of
// the Hub queue and marked done after it.
void runUsageRepairs(ORVHubPersistController& hub) {
  auto& defaults = base::UserDefaults::standard();
  if (!defaults.boolForKey(kMoveOldTableKey)) {
    hub.inDatabase(moveOldUsageTable);
    defaults.setBool(kMoveOldTableKey, true);
  }
  if (!defaults.boolForKey(kDropEmptyDaysKey)) {
    hub.executeUpdateWithArgs("delete from usage_user2 where duration=0;", {});
    defaults.setBool(kDropEmptyDaysKey, true);
  }
  if (!defaults.boolForKey(kZeroDurationsKey)) {
    hub.executeUpdateWithArgs("update usage_user2 set duration=0;", {});
    defaults.setBool(kZeroDurationsKey, true);
  }
}

}  // namespace

void ORVHubObjectController::observeLocation() {
  locationObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      "newLocation", nullptr, [weak = weak_from_this()](const base::Notification&) {
        if (const auto facade = weak.lock()) facade->locationDidUpdate();
      });
}

void ORVHubObjectController::addDailyUserUsage(bool newPeriod) {
  countUsage(newPeriod);
}

std::int64_t ORVHubObjectController::countUsage(bool newPeriod) {
  const auto hub = ORVHubPersistController::sharedInstance();
  if (newPeriod) runUsageRepairs(*hub);
  const std::int64_t now = nowInWholeSeconds();
  if (!ORVHubUsageRecording::isEnabled()) return dayStart(now);
  std::int64_t seconds = 0;
  {
    base::LockGuard lock(usageMutex_);
    if (!newPeriod && startDateAppUsageCounter_ > 0) {
      seconds = now - static_cast<std::int64_t>(startDateAppUsageCounter_);
    }
    startDateAppUsageCounter_ = static_cast<double>(now);
  }
  // A slice that spans midnight goes to the day on which it ends.
  const std::int64_t day = dayStart(now);
  const auto position = coarsePosition();
  hub->inDatabase([&](base::Database& db) {
    auto row = db.query("select duration, accUse,lat from usage_user2 where timestamp=?", {day});
    const bool there = row.next();
    const bool withoutPosition = there && row.isNull(2);
    const std::int64_t accUse = there ? row.getInt64(1).value_or(0) : 0;
    row = {};
    if (!there) {
      db.update("insert into usage_user2 (timestamp, lat, lon,accUse) values (?,?,?,?);",
                {day, position ? base::SqlValue(position->lat) : base::SqlValue(),
                 position ? base::SqlValue(position->lon) : base::SqlValue(), 0});
    } else if (withoutPosition && position) {
      db.update("update usage_user2 set lat=?, lon=?,accUse=? where timestamp=?;",
                {position->lat, position->lon, accUse, day});
    }
    db.update("update usage_user2 set duration=duration+? where timestamp=?", {seconds, day});
  });
  return day;
}

void ORVHubObjectController::logOpenAccomendation() {
  // The opening goes to the row the count just made sure of, also when the
  // count ran just before midnight.
  const std::int64_t day = countUsage(false);
  if (!ORVHubUsageRecording::isEnabled()) return;
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update usage_user2 set accUse=accUse+1 where timestamp=?", {day});
}

void ORVHubObjectController::locationDidUpdate() {
  // The application's state is read where it lives, on the main thread.
  const auto services = ORVHubAccountServices::shared();
  if (!services->applicationIsActive()) return;
  base::dispatchGlobal(base::QueuePriority::Background, [weak = weak_from_this(), services] {
    const auto facade = weak.lock();
    if (!facade) return;
    facade->addDailyUserUsage(false);
    services->recordLocationEvent();
  });
}
