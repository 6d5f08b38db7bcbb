#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/EventAnalyticsClient.h"
#include "platform/base/Mutex.h"

namespace net {
class HttpClient;
}

namespace analytics {

// The event-analytics client of this platform: events queue in memory (at
// most `maxQueueLength`, the oldest dropped first), each as
//   {"event": name, "time": whole seconds since 1970,
//    "properties": super properties, then "name_tag" when set, then the
//                  event's own properties (which win)}.
// archive() writes the queue atomically to kArchiveFileName in the storage
// directory; a new client reads it back (a damaged file is logged and
// ignored). flush() posts the queue as one JSON document
//   {"token": project token, "events": [...]}
// to the endpoint and drops what it sent only on a 2xx answer; after a
// successful flush an existing archive is rewritten, so that the next start
// does not send the events again. Without an endpoint nothing is sent.
// Flushing by itself is not built: the program sets the interval to 0.
//
// Threads: any thread; flushes run one at a time, tracking goes on during one.
class HttpEventAnalyticsClient final : public EventAnalyticsClient {
 public:
  static constexpr const char* kArchiveFileName = "event-analytics-queue.json";
  static constexpr std::size_t kDefaultMaxQueueLength = 500;

  struct Options {
    std::string projectToken;
    // Where the archive lives.
    std::string storageDirectory;
    // An http or https address; nothing (or another scheme): nothing is sent.
    std::optional<std::string> endpoint;
    // Null: curl.
    std::shared_ptr<net::HttpClient> httpClient;
    std::size_t maxQueueLength = kDefaultMaxQueueLength;
    double timeoutSeconds = 30;
  };

  explicit HttpEventAnalyticsClient(Options options);
  ~HttpEventAnalyticsClient() override;

  void setFlushInterval(double seconds) override;
  void setFlushOnBackground(bool flush) override;
  void setShowNetworkActivityIndicator(bool show) override;
  void registerSuperProperties(const nlohmann::json& properties) override;
  void setNameTag(const std::string& nameTag) override;
  void track(const std::string& event, const nlohmann::json& properties) override;
  void archive() override;
  void flush() override;

  double flushInterval() const;
  bool flushOnBackground() const;
  bool showNetworkActivityIndicator() const;
  // The queued events (oldest first).
  nlohmann::json queuedEvents() const;
  std::string archivePath() const;

 private:
  bool writeArchive(const nlohmann::json& events);

  const Options options_;
  const std::optional<std::string> endpoint_;
  std::shared_ptr<net::HttpClient> http_;

  base::Mutex flushMutex_;  // one flush at a time
  mutable base::Mutex mutex_;
  AnalyticsQueue queue_ ORV_GUARDED_BY(mutex_);
  nlohmann::json superProperties_ ORV_GUARDED_BY(mutex_) = nlohmann::json::object();
  std::optional<std::string> nameTag_ ORV_GUARDED_BY(mutex_);
  double flushInterval_ ORV_GUARDED_BY(mutex_) = 60;
  bool flushOnBackground_ ORV_GUARDED_BY(mutex_) = true;
  bool showNetworkActivityIndicator_ ORV_GUARDED_BY(mutex_) = true;
};

// The endpoint when it is an http or https address; otherwise nothing, with
// one logged line naming `what` when an address was given.
std::optional<std::string> usableEndpoint(const std::optional<std::string>& address,
                                          const char* what);

}  // namespace analytics
