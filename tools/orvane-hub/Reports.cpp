/*
 * Records an abuse report on a stored rating or user, then prints the reports that still wait to
 * be sent. The command words must have passed the well-formed check before the run, which reads
 * them and unwraps the parsed id without testing again. The target row is looked up in the local
 * store before a report is built, so an unknown id ends with exit code 1 and no new report.
 */
#include "orvane-hub/Reports.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "accounts/ORVHubReportAbuse.h"
#include "accounts/ORVHubReportAbuseList.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/Database.h"

namespace orvhubtool {

namespace {

const char* reportTypeName(std::int32_t type) {
  switch (type) {
    case ORVHubReportAbuse::kTypeRating:
      return "rating";
    case ORVHubReportAbuse::kTypePlace:
      return "place";
    case ORVHubReportAbuse::kTypeUser:
      return "user";
    default:
      return "unknown";
  }
}

// The size test also guards the access to words[2]; any other word count gives nullopt.
std::optional<std::int64_t> reportedId(const std::vector<std::string>& words) {
  if (words.size() != 3) return std::nullopt;
  return base::CommandLine::parseWholeNumber(words[2]);
}

}  // namespace

bool isReportsCommand(const std::vector<std::string>& words) {
  return !words.empty() && words[0] == "report";
}

bool reportsCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine&) {
  // The size test stands first so that words[1] is not read from a shorter list. "report place 5"
  // is refused here, although reportTypeName can print a place.
  return words.size() == 3 && (words[1] == "rating" || words[1] == "user") &&
         reportedId(words).has_value();
}

int runReportsCommand(const std::vector<std::string>& words, const base::CommandLine&) {
  const bool rating = words[1] == "rating";
  const std::int64_t id = *reportedId(words);
  const auto hub = ORVHubPersistController::sharedInstance();

  // Like the data facade: the report names a stored rating or user by its local id.
  std::optional<std::int64_t> found;
  hub->inDatabase([&](base::Database& db) {
    found = db.queryInt64(rating ? "select r_id from Recommendation where r_id=?"
                                 : "select user_id from User where user_id=?",
                          {id});
  });
  if (!found) {
    std::fprintf(stderr, "orvane-hub: no %s of local id %lld\n", words[1].c_str(),
                 static_cast<long long>(id));
    return 1;
  }
  const auto report = ORVHubReportAbuse::initWithTypeObjID(
      rating ? ORVHubReportAbuse::kTypeRating : ORVHubReportAbuse::kTypeUser, id);
  hub->persist(*report);

  ORVHubReportAbuseList pending;
  hub->refresh(pending);
  std::printf("pending reports: %zu\n", pending.result().size());
  for (const auto& each : pending.result()) {
    const auto hubId = each->hubID();
    // The temporary strings live until the printf call ends, so their c_str pointers stay valid
    // while it reads them.
    std::printf("  %s %lld: %s\n", reportTypeName(each->type()),
                static_cast<long long>(each->id().value_or(0)),
                hubId ? ("Hub id " + std::to_string(*hubId)).c_str() : "no Hub id yet");
  }
  return 0;
}

}  // namespace orvhubtool
