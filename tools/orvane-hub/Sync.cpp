/*
 * Runs one sync of the local Hub store in the mode the arguments choose and prints, per table, how
 * many rows waited before and after it. The store and the rating sync are set up and the maps
 * opened before the controller starts. It is then stopped and the queues drained before the second
 * count. The exit code follows the sync result, not the rows left over.
 */
#include "orvane-hub/Sync.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVHubReportAbuseController.h"
#include "app/ORVProgramServices.h"
#include "common/InstalledMaps.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "hub/sync/ORVHubUnsyncedRows.h"
#include "orvane-hub/ToolSync.h"
#include "platform/base/Database.h"
#include "platform/base/SerialQueue.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/HttpClient.h"
#include "ratings/ORVHubRecommendationSync.h"
#include "ratings/ORVRecommendationSingleton.h"

namespace orvhubtool {
namespace {

// Each entry pairs a table with its state column. The names go into the SQL text as they stand, so
// an entry must be a plain identifier.
constexpr const char* kTables[][2] = {
    {"MapObject", "persistState"},       {"Annotation", "persistState"},
    {"mapObjAttribute", "persistState"}, {"lists", "persistState"},
    {"list_mapobj", "persistState"},     {"FollowingUser", "persistState"},
    {"Recommendation", "persistState"},  {"ReportAbuse", "persistState"},
};

// Rows still to push, per table.
std::map<std::string, long long> unsentRows() {
  std::map<std::string, long long> counts;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    for (const auto& table : kTables) {
      // Every table gets an entry, with 0 when nothing waits, so the at() lookups in
      // runSyncCommand do not throw.
      counts[table[0]] = db.queryInt64(std::string("select count(*) from ") + table[0] + " where " +
                                       table[1] + ">0")
                             .value_or(0);
    }
  });
  return counts;
}

}  // namespace

bool isSyncCommand(const std::vector<std::string>& words) {
  return words.size() == 1 && words[0] == "sync";
}

int runSyncCommand(const base::CommandLine& args) {
  ORVProgramServices::installHubStore();
  // Ratings are pushed and applied, and the index rebuilt after an apply, as
  // in the program.
  ORVRecommendationSingleton::install();
  ORVHubChangeSet::setRatingSync(std::make_shared<ORVHubRecommendationSync>());
  if (!orvtools::openInstalledMaps("orvane-hub")) return 1;
  const auto before = unsentRows();
  auto controller = startToolSyncController();
  bool synced = false;
  // With both options given, push wins over manual.
  if (args.has("push")) {
    synced = controller->forcePushToHub();
  } else if (args.has("manual")) {
    synced = controller->manualSyncWithHub();
  } else {
    synced = controller->syncCallWithExceptionHandling(true, false, false, false);
  }
  controller->stop();
  ORVHubController::setSharedInstance(nullptr);
  base::drainGlobalQueues();

  std::printf("sync: %s\n", synced ? "done" : "failed");
  // Counted after the drain so that late background writes are included. The difference is a net
  // one: 3 before and 1 after means two fewer rows wait.
  const auto after = unsentRows();
  for (const auto& table : kTables) {
    const long long was = before.at(table[0]);
    const long long left = after.at(table[0]);
    std::printf("%s: %lld to push before, %lld after\n", table[0], was, left);
  }
  const auto model = ORVHubSyncPolicyController::sharedInstance()->model();
  // A missing model or a missing stamp prints as 0.
  const long long stamp = model ? static_cast<long long>(model->lastOnline().value_or(0)) : 0;
  std::printf("stored time stamp: %lld\n", stamp);
  // No return lies between the start of the controller and this line, so the clean-up also runs
  // after a failed sync.
  ORVHubObjectController::setHttpClient(nullptr);
  return synced ? 0 : 1;
}

}  // namespace orvhubtool
