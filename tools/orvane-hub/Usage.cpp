/*
 * Optionally counts one use of the application through the data facade, then reads the daily usage
 * rows back from the Hub store and prints them. The count comes first, so the listing can show its
 * effect; the bare command changes nothing here and only prints.
 */
#include "orvane-hub/Usage.h"

#include <cstdint>
#include <cstdio>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/RunLoop.h"
#include "shell/ORVCLLocation.h"

namespace orvhubtool {

bool isUsageCommand(const std::vector<std::string>& words) {
  return !words.empty() && words[0] == "usage";
}

// Checks only the words after the first, which isUsageCommand has matched: "usage foo" is claimed
// by that test and refused by this one.
bool usageCommandWellFormed(const std::vector<std::string>& words) {
  return words.size() == 1 || (words.size() == 2 && (words[1] == "active" || words[1] == "hotel"));
}

int runUsageCommand(const std::vector<std::string>& words) {
  const auto facade = ORVHubObjectController::sharedInstance();
  if (words.size() == 2) {
    // The position of --location arrives on the main run loop.
    const auto location = ORVCLLocation::sharedInstance();
    location->startUpdatingLocation();
    // Handles what the location start has posted before the use is counted; without it the count
    // would run ahead of the position.
    base::RunLoop::main().pump();
    if (words[1] == "active") {
      facade->addDailyUserUsage(true);
    } else {
      facade->logOpenAccomendation();
    }
  }
  bool read = false;
  bool oldTable = false;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(
        "select cast(timestamp as integer) as day, lat, lon, duration, accUse from usage_user2 "
        "order by day");
    while (rows.next()) {
      const std::int64_t day = rows.int64Value("day");
      std::printf("%s (%lld): position %s, %lld s, hotel search %lld\n",
                  base::dates::formatUtc(static_cast<double>(day), "%Y-%m-%d").c_str(),
                  static_cast<long long>(day),
                  rows.isNull("lat")
                      ? "unknown"
                      : (rows.textValue("lat") + "," + rows.textValue("lon")).c_str(),
                  static_cast<long long>(rows.int64Value("duration")),
                  static_cast<long long>(rows.int64Value("accUse")));
    }
    // Stays false when the callback never runs, and turns false when stepping through the rows
    // fails, even if some were already printed. An empty table is a success with no day lines.
    read = !rows.failed() && rows.valid();
    oldTable = db.tableExists("usage_user");
  });
  if (!read) {
    std::fprintf(stderr, "orvane-hub: the daily usage could not be read\n");
    return 1;
  }
  std::printf("older usage table: %s\n", oldTable ? "present" : "none");
  return 0;
}

}  // namespace orvhubtool
