/*
 * Makes the tool's Hub syncs visible: one part wraps an HTTP client and prints a line for each
 * request sent, the other assembles a sync controller for the tool. The wrapper is installed on
 * the object controller first, then the policy controller gets its unsynced rows and network
 * state, and only then is the sync controller made, installed and started. The client and the
 * controller are both installed process-wide, so they outlast the call that set them up.
 */
#include "orvane-hub/ToolSync.h"

#include <cstdio>
#include <utility>

#include "accounts/ORVHubReportAbuseController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "hub/sync/ORVHubUnsyncedRows.h"
#include "platform/net/DownloadTask.h"

namespace orvhubtool {

namespace {

// The data facade's neighbours with the abuse reports sent, as in the program.
class ToolSyncNeighbours final : public ORVHubFacadeNeighbours {
 public:
  std::optional<bool> reportAbuse() override { return ORVHubReportAbuseController::reportAbuse(); }
  void setAbusesToUnchanged() override { ORVHubReportAbuseController::setAbusesToUnchanged(); }
};

}  // namespace

PrintingHttpClient::PrintingHttpClient(std::shared_ptr<net::HttpClient> inner, BodyText bodyText)
    : inner_(std::move(inner)), bodyText_(std::move(bodyText)) {}

net::HttpResponse PrintingHttpClient::send(const net::HttpRequest& request) {
  net::HttpResponse response = inner_->send(request);
  std::string path = request.url.substr(0, request.url.find('?'));
  if (const auto host = path.find("://"); host != std::string::npos) {
    const auto slash = path.find('/', host + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  const char* method = request.method == net::Method::Post ? "POST" : "GET";
  // Parsed for the printed line alone; the caller gets the response as the inner client returned
  // it.
  const ORVHubResponse read = ORVHubResponse::fromReply(response);
  std::string outcome;
  if (response.error) {
    outcome = "no answer (" + read.msg().value_or("") + ")";
  } else {
    outcome =
        "HTTP " + std::to_string(response.status) + (read.success() ? ", success" : ", failure");
    if (read.errorCode()) outcome += ", code " + std::to_string(*read.errorCode());
  }
  const std::string body = bodyText_ ? bodyText_(request.body) : std::string();
  // Taken only once the reply is in and the text is built, so requests on several threads can
  // overlap; lines come in the order of printing, not of sending.
  base::LockGuard lock(printMutex_);
  std::printf("%s %s%s%s -> %s\n", method, path.c_str(), body.empty() ? "" : " ", body.c_str(),
              outcome.c_str());
  std::fflush(stdout);
  return response;
}

std::shared_ptr<net::DownloadTask> PrintingHttpClient::startDownload(
    net::DownloadRequest request, net::DownloadCallbacks callbacks) {
  return inner_->startDownload(std::move(request), std::move(callbacks));
}

std::shared_ptr<ORVHubController> startToolSyncController(PrintingHttpClient::BodyText bodyText) {
  ORVHubObjectController::setHttpClient(
      std::make_shared<PrintingHttpClient>(net::sharedHttpClient(), std::move(bodyText)));
  auto policy = ORVHubSyncPolicyController::sharedInstance();
  ORVHubSyncPolicyController::setUnsyncedData(std::make_shared<ORVHubUnsyncedRows>());
  policy->setNetStatus(ORVHubSyncPolicyController::kNetWifi);
  auto controller = std::make_shared<ORVHubController>(std::make_shared<ORVHubChangeSetRecords>(),
                                                       std::make_shared<ToolSyncNeighbours>());
  // Installed before it starts, so code that looks up the shared instance once the background task
  // runs finds this controller.
  ORVHubController::setSharedInstance(controller);
  controller->initBackgroundTask(true);
  return controller;
}

}  // namespace orvhubtool
