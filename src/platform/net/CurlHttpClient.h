#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Mutex.h"
#include "platform/net/HttpClient.h"

namespace net {

// The HttpClient on libcurl.
//
// Time-outs: connecting may take the request's time-out, and so may any pause
// in which no byte arrives; a long transfer that keeps receiving times out
// only when it goes slower than the request's minimum rate.
//
// Each download runs on a thread of its own that the client owns. Destroying
// the client stops every download without a further report and joins the
// threads. Any thread may call every member.
class CurlHttpClient final : public HttpClient {
 public:
  // `trustedCertificates`: a PEM file of the certificate authorities that https
  // servers must be signed by (a private server), instead of the system's.
  explicit CurlHttpClient(std::string trustedCertificates = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResponse send(const HttpRequest& request) override;
  std::shared_ptr<DownloadTask> startDownload(DownloadRequest request,
                                              DownloadCallbacks callbacks) override;

  // The failure code for a transfer that libcurl ended with `curlCode` (a
  // CURLcode) and the system's `osErrno`. A host that cannot be found or
  // reached while no network interface is up means "not connected".
  static ErrorCode errorCodeForTransferFailure(int curlCode, int osErrno, bool networkInterfaceUp);
  // Whether an interface other than loopback is up, running and has an address.
  static bool hasActiveNetworkInterface();

 private:
  struct Worker;
  // Joins the threads of downloads that have ended. Caller holds workersMutex_.
  void reapFinishedWorkersLocked() ORV_REQUIRES(workersMutex_);

  const std::string trustedCertificates_;
  base::Mutex workersMutex_;
  std::vector<std::unique_ptr<Worker>> workers_ ORV_GUARDED_BY(workersMutex_);
};

}  // namespace net
