/*
 * Builds the synchronous conveniences on the virtual send(), so they work with any client, and
 * creates the process-wide one.
 */
#include "platform/net/HttpClient.h"

#include "platform/base/Log.h"
#include "platform/net/CurlHttpClient.h"

namespace net {

HttpResponse HttpClient::head(const std::string& url, double timeoutSeconds) {
  HttpRequest request = HttpRequest::head(url, timeoutSeconds);
  request.ignoreCache = true;
  return send(request);
}

std::optional<std::string> HttpClient::fetchData(const std::string& url, double timeoutSeconds) {
  HttpResponse response = send(HttpRequest::get(url, timeoutSeconds));
  // Both branches return nothing; they are separate so that the log line names either the
  // transport's text or the status.
  if (response.error) {
    base::logError("http") << "cannot read " << url << ": " << response.error->message;
    return std::nullopt;
  }
  if (!response.ok()) {
    base::logError("http") << "cannot read " << url << ": HTTP status " << response.status;
    return std::nullopt;
  }
  return std::move(response.body);
}

std::shared_ptr<HttpClient> sharedHttpClient() {
  // A function-local static is initialised once even when several threads make the first call
  // together.
  static const std::shared_ptr<HttpClient> client = std::make_shared<CurlHttpClient>();
  return client;
}

}  // namespace net
