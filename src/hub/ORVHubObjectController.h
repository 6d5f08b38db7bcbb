#pragma once

#include <memory>
#include <string>

#include "hub/ORVHubResponse.h"
#include "platform/net/Http.h"

namespace net {
class HttpClient;
}

// The Hub data facade. This part holds what every Hub request shares: the
// request forms and the one way a request is run and its reply read.
//
// Requests run synchronously on the calling thread (never the main thread's
// business: the sync and the facade call them on background threads).
class ORVHubObjectController {
 public:
  ORVHubObjectController() = delete;

  // The time-out of a Hub request that sets none of its own (seconds).
  static constexpr double kRequestTimeout = 10.0;

  // A POST to `url`: "User-Agent" the device's user agent (when there is
  // one), "Content-Type" "application/json", the body gzip-compressed with
  // "Content-Encoding: gzip", kRequestTimeout. The caller sets the body.
  static net::HttpRequest createPostRequest(const std::string& url);
  // A GET of `url` with the user agent and kRequestTimeout.
  static net::HttpRequest createGetRequest(const std::string& url);

  // Runs the request with the Hub's HTTP client and reads the reply
  // (ORVHubResponse::fromReply). A request without a URL (no usable server
  // address) fails with the transport code at once.
  static ORVHubResponse sendRequest(const net::HttpRequest& request,
                                    const ORVHubReplyReading& reading = {});

  // The client Hub requests use: the process's unless one is installed (tests).
  static std::shared_ptr<net::HttpClient> httpClient();
  static void setHttpClient(std::shared_ptr<net::HttpClient> client);
};
