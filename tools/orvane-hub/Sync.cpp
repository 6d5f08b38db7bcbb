#include "orvane-hub/Sync.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVHubReportAbuseController.h"
#include "common/InstalledMaps.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubServices.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "hub/sync/ORVHubUnsyncedRows.h"
#include "platform/base/Database.h"
#include "platform/base/SerialQueue.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/HttpClient.h"
#include "ratings/ORVHubRecommendationSync.h"
#include "ratings/ORVRecommendationSingleton.h"
#include "userdata/ORVUserDataServices.h"

namespace orvhubtool {
namespace {

// Prints every Hub request with its outcome, without the query (it holds the
// access token).
class PrintingHttpClient final : public net::HttpClient {
 public:
  explicit PrintingHttpClient(std::shared_ptr<net::HttpClient> inner) : inner_(std::move(inner)) {}

  net::HttpResponse send(const net::HttpRequest& request) override {
    net::HttpResponse response = inner_->send(request);
    std::string path = request.url.substr(0, request.url.find('?'));
    if (const auto host = path.find("://"); host != std::string::npos) {
      const auto slash = path.find('/', host + 3);
      path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    const char* method = request.method == net::Method::Post ? "POST" : "GET";
    const ORVHubResponse read = ORVHubResponse::fromReply(response);
    std::string outcome;
    if (response.error) {
      outcome = "no answer (" + read.msg().value_or("") + ")";
    } else {
      outcome =
          "HTTP " + std::to_string(response.status) + (read.success() ? ", success" : ", failure");
      if (read.errorCode()) outcome += ", code " + std::to_string(*read.errorCode());
    }
    std::printf("%s %s -> %s\n", method, path.c_str(), outcome.c_str());
    return response;
  }
  std::shared_ptr<net::DownloadTask> startDownload(net::DownloadRequest request,
                                                   net::DownloadCallbacks callbacks) override {
    return inner_->startDownload(std::move(request), std::move(callbacks));
  }

 private:
  std::shared_ptr<net::HttpClient> inner_;
};

// The data facade's neighbours with the abuse reports sent, as in the program.
class ToolSyncNeighbours final : public ORVHubFacadeNeighbours {
 public:
  std::optional<bool> reportAbuse() override { return ORVHubReportAbuseController::reportAbuse(); }
  void setAbusesToUnchanged() override { ORVHubReportAbuseController::setAbusesToUnchanged(); }
};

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
  ORVHubServices::install();
  ORVUserDataServices::install();
  // Ratings are pushed and applied, and the index rebuilt after an apply, as
  // in the program.
  ORVRecommendationSingleton::install();
  ORVHubChangeSet::setRatingSync(std::make_shared<ORVHubRecommendationSync>());
  if (!orvtools::openInstalledMaps("orvane-hub")) return 1;
  ORVHubObjectController::setHttpClient(
      std::make_shared<PrintingHttpClient>(net::sharedHttpClient()));
  auto policy = ORVHubSyncPolicyController::sharedInstance();
  ORVHubSyncPolicyController::setUnsyncedData(std::make_shared<ORVHubUnsyncedRows>());
  // The tool syncs whenever it is asked, whatever the network looks like.
  policy->setNetStatus(ORVHubSyncPolicyController::kNetWifi);

  const auto before = unsentRows();
  auto controller = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                       std::make_shared<ToolSyncNeighbours>());
  ORVHubController::setSharedInstance(controller);
  controller->initBackgroundTask(true);
  bool synced = false;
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
  const auto after = unsentRows();
  for (const auto& table : kTables) {
    const long long was = before.at(table[0]);
    const long long left = after.at(table[0]);
    std::printf("%s: %lld to push before, %lld after\n", table[0], was, left);
  }
  const auto model = policy->model();
  const long long stamp = model ? static_cast<long long>(model->lastOnline().value_or(0)) : 0;
  std::printf("stored time stamp: %lld\n", stamp);
  ORVHubObjectController::setHttpClient(nullptr);
  return synced ? 0 : 1;
}

}  // namespace orvhubtool
