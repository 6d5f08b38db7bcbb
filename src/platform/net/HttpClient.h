#pragma once

#include <memory>

#include "platform/net/Http.h"

namespace net {

class DownloadTask;
struct DownloadCallbacks;

// The HTTP client of the program. Only http and https addresses are fetched
// (redirects included; a request may refuse to follow any); certificates are
// verified.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends one request and waits for the whole answer; blocks the calling
  // thread. A POST or PUT sends the request's body (gzip-compressed with
  // "Content-Encoding: gzip" when asked). Never throws: a transport failure is
  // HttpResponse::error, a non-2xx answer is a response with that status.
  // Any thread.
  virtual HttpResponse send(const HttpRequest& request) = 0;

  // Starts fetching a file and returns at once; the transfer runs on a thread
  // of the client. Data goes to the request's partial-data path while it
  // arrives and is renamed to the destination when complete. When partial
  // data of an earlier transfer of the same URL exists, and the server gave a
  // validator (ETag or Last-Modified) for it, the transfer continues it with a
  // range request that names the validator (If-Range); a server whose file
  // changed answers with the whole file, which replaces the partial data.
  // A non-2xx answer fails with BadServerResponse and leaves partial data as
  // it was. Any thread.
  virtual std::shared_ptr<DownloadTask> startDownload(DownloadRequest request,
                                                      DownloadCallbacks callbacks) = 0;

  // Synchronous HEAD that asks caches on the way for a fresh answer.
  HttpResponse head(const std::string& url, double timeoutSeconds);
  // Synchronous read of a whole small file: the body of a 2xx answer, or
  // nothing (with a logged line) on any failure.
  std::optional<std::string> fetchData(const std::string& url, double timeoutSeconds = 60.0);
};

// The process's client (libcurl), made on first use.
std::shared_ptr<HttpClient> sharedHttpClient();

}  // namespace net
