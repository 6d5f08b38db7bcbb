#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/Mutex.h"
#include "platform/net/HttpClient.h"

class ORVHubController;

namespace orvhubtool {

// An HTTP client that prints every Hub request with its outcome ("POST
// /user/push -> HTTP 200, success"), without the query (it holds the access
// token); with `bodyText`, also the body as that function writes it (empty:
// none). Any thread; lines are printed whole.
class PrintingHttpClient final : public net::HttpClient {
 public:
  using BodyText = std::function<std::string(const std::string& body)>;

  explicit PrintingHttpClient(std::shared_ptr<net::HttpClient> inner, BodyText bodyText = {});

  net::HttpResponse send(const net::HttpRequest& request) override;
  std::shared_ptr<net::DownloadTask> startDownload(net::DownloadRequest request,
                                                   net::DownloadCallbacks callbacks) override;

 private:
  const std::shared_ptr<net::HttpClient> inner_;
  const BodyText bodyText_;
  base::Mutex printMutex_;
};

// Sets the tool up to sync as the program does once the maps are open: Hub
// requests printed through a PrintingHttpClient (with `bodyText`), the
// unsynced rows counted, the network taken as Wi-Fi whatever it looks like,
// and a sync controller sending abuse reports installed as the process's and
// started without its own sync. The caller stops it and removes it.
std::shared_ptr<ORVHubController> startToolSyncController(
    PrintingHttpClient::BodyText bodyText = {});

}  // namespace orvhubtool
