#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/WebAnalyticsClient.h"
#include "platform/base/Mutex.h"

namespace net {
class HttpClient;
}

namespace analytics {

// The web-analytics client of this platform: screen views of the default
// tracker queue in memory as hits (at most `maxQueueLength`, the oldest
// dropped first), each as
//   {"tid": property id, "t": "screenview", "cd": screen name,
//    "av": application version, "an": application name (when given),
//    "ts": whole seconds since 1970};
// dispatch() posts them as {"hits": [...]} to the endpoint and drops what it
// sent only on a 2xx answer. Opting out drops the queued hits and every new
// one. The exception-reporting setting is kept and has no effect; the client
// writes no file. Without an endpoint nothing is sent.
//
// Threads: any thread; dispatches run one at a time.
class HttpWebAnalyticsClient final : public WebAnalyticsClient {
 public:
  static constexpr std::size_t kDefaultMaxQueueLength = 500;

  struct Options {
    // An http or https address; nothing (or another scheme): nothing is sent.
    std::optional<std::string> endpoint;
    // Null: curl.
    std::shared_ptr<net::HttpClient> httpClient;
    std::size_t maxQueueLength = kDefaultMaxQueueLength;
    double timeoutSeconds = 30;
  };

  explicit HttpWebAnalyticsClient(Options options);
  ~HttpWebAnalyticsClient() override;

  void setOptOut(bool optOut) override;
  bool optOut() const override;
  void setTrackUncaughtExceptions(bool track) override;
  void setDispatchInterval(double seconds) override;
  void setLogLevel(LogLevel level) override;
  void createDefaultTracker(const std::string& propertyId) override;
  void sendScreenView(const ScreenView& view) override;
  void dispatch() override;

  bool trackUncaughtExceptions() const;
  double dispatchInterval() const;
  LogLevel logLevel() const;
  // The queued hits (oldest first).
  nlohmann::json queuedHits() const;

 private:
  const Options options_;
  const std::optional<std::string> endpoint_;
  std::shared_ptr<net::HttpClient> http_;

  base::Mutex dispatchMutex_;  // one dispatch at a time
  mutable base::Mutex mutex_;
  AnalyticsQueue queue_ ORV_GUARDED_BY(mutex_);
  std::optional<std::string> propertyId_ ORV_GUARDED_BY(mutex_);
  bool optOut_ ORV_GUARDED_BY(mutex_) = false;
  bool trackUncaughtExceptions_ ORV_GUARDED_BY(mutex_) = false;
  double dispatchInterval_ ORV_GUARDED_BY(mutex_) = 120;
  LogLevel logLevel_ ORV_GUARDED_BY(mutex_) = LogLevel::Warning;
};

}  // namespace analytics
