#include "hub/ORVHubObjectController.h"

#include <mutex>

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/net/HttpClient.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

struct InstalledClient {
  base::Mutex mutex;
  std::shared_ptr<net::HttpClient> client ORV_GUARDED_BY(mutex);
};

InstalledClient& installedClient() {
  static InstalledClient value;
  return value;
}

net::HttpRequest withUserAgent(net::HttpRequest request) {
  if (const auto agent = ORVDeviceInformationSingleton::UserAgent()) {
    request.headers.emplace_back("User-Agent", *agent);
  }
  return request;
}

}  // namespace

net::HttpRequest ORVHubObjectController::createPostRequest(const std::string& url) {
  net::HttpRequest request = withUserAgent(net::HttpRequest::post(url, {}, kRequestTimeout));
  request.headers.emplace_back("Content-Type", "application/json");
  request.compressBody = true;
  return request;
}

net::HttpRequest ORVHubObjectController::createGetRequest(const std::string& url) {
  return withUserAgent(net::HttpRequest::get(url, kRequestTimeout));
}

ORVHubResponse ORVHubObjectController::sendRequest(const net::HttpRequest& request,
                                                   const ORVHubReplyReading& reading) {
  if (request.url.empty()) {
    return ORVHubResponse::transportFailure("no usable Hub address");
  }
  const auto mark = request.url.find('?');
  const std::string query = mark == std::string::npos ? "" : request.url.substr(mark + 1);
  return ORVHubResponse::fromReply(httpClient()->send(request), reading, query);
}

std::shared_ptr<net::HttpClient> ORVHubObjectController::httpClient() {
  {
    base::LockGuard lock(installedClient().mutex);
    if (installedClient().client) return installedClient().client;
  }
  return net::sharedHttpClient();
}

void ORVHubObjectController::setHttpClient(std::shared_ptr<net::HttpClient> client) {
  base::LockGuard lock(installedClient().mutex);
  installedClient().client = std::move(client);
}
