/*
 * Turns screen views into JSON hits, holds them in memory and posts them to the endpoint when
 * dispatch() is called. Two locks share the work: dispatchMutex_ covers a whole dispatch and
 * mutex_ covers the queue and the settings, always taken in that order when both are held. mutex_
 * is free while the request is under way, so sendScreenView() does not wait for the network. The
 * interval, the log level and the exception flag are only stored and handed back; dispatch() reads
 * none of them.
 */
#include "platform/analytics/HttpWebAnalyticsClient.h"

#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

#include "platform/analytics/HttpEventAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/Http.h"

namespace analytics {

namespace {

constexpr const char* kHttpWebAnalyticsClientLog = "analytics";

}  // namespace

// endpoint_, http_ and queue_ are built from options_, not from the moved-from argument, so
// options_ has to stay declared before them in the class.
HttpWebAnalyticsClient::HttpWebAnalyticsClient(Options options)
    : options_(std::move(options)),
      endpoint_(usableEndpoint(options_.endpoint, "web analytics")),
      http_(options_.httpClient ? options_.httpClient : std::make_shared<net::CurlHttpClient>()),
      queue_(options_.maxQueueLength) {}

HttpWebAnalyticsClient::~HttpWebAnalyticsClient() = default;

void HttpWebAnalyticsClient::setOptOut(bool optOut) {
  base::LockGuard lock(mutex_);
  optOut_ = optOut;
  if (optOut) queue_.clear();
}

bool HttpWebAnalyticsClient::optOut() const {
  base::LockGuard lock(mutex_);
  return optOut_;
}

void HttpWebAnalyticsClient::setTrackUncaughtExceptions(bool track) {
  base::LockGuard lock(mutex_);
  trackUncaughtExceptions_ = track;
}

bool HttpWebAnalyticsClient::trackUncaughtExceptions() const {
  base::LockGuard lock(mutex_);
  return trackUncaughtExceptions_;
}

void HttpWebAnalyticsClient::setDispatchInterval(double seconds) {
  base::LockGuard lock(mutex_);
  dispatchInterval_ = seconds;
}

double HttpWebAnalyticsClient::dispatchInterval() const {
  base::LockGuard lock(mutex_);
  return dispatchInterval_;
}

void HttpWebAnalyticsClient::setLogLevel(LogLevel level) {
  base::LockGuard lock(mutex_);
  logLevel_ = level;
}

WebAnalyticsClient::LogLevel HttpWebAnalyticsClient::logLevel() const {
  base::LockGuard lock(mutex_);
  return logLevel_;
}

// Each hit copies the property id when it is queued, so a later call changes new hits only.
void HttpWebAnalyticsClient::createDefaultTracker(const std::string& propertyId) {
  base::LockGuard lock(mutex_);
  propertyId_ = propertyId;
}

void HttpWebAnalyticsClient::sendScreenView(const ScreenView& view) {
  // Rounded down to whole seconds: 1700000000.9 becomes 1700000000. The time is read before the
  // lock is taken, so mutex_ is not held while asking the clock.
  const auto time = static_cast<std::int64_t>(std::floor(base::clock().now()));
  base::LockGuard lock(mutex_);
  if (optOut_ || !propertyId_) return;
  nlohmann::json hit = {{"tid", *propertyId_},
                        {"t", "screenview"},
                        {"cd", view.screenName},
                        {"av", view.appVersion},
                        {"ts", time}};
  if (view.appName) hit["an"] = *view.appName;
  queue_.push(std::move(hit));
}

nlohmann::json HttpWebAnalyticsClient::queuedHits() const {
  base::LockGuard lock(mutex_);
  return queue_.snapshot().first;
}

void HttpWebAnalyticsClient::dispatch() {
  // Held until the answer has been handled; otherwise a second dispatch could take the same hits
  // and send them twice.
  base::LockGuard dispatching(dispatchMutex_);
  if (!endpoint_) return;
  nlohmann::json hits;
  std::uint64_t lastSent = 0;
  {
    // The hits are copied under the lock and sent without it. An opt-out during the request
    // empties the queue but does not call back this copy.
    base::LockGuard lock(mutex_);
    if (queue_.empty()) return;
    std::tie(hits, lastSent) = queue_.snapshot();
  }
  auto request = net::HttpRequest::post(*endpoint_, nlohmann::json{{"hits", hits}}.dump(),
                                        options_.timeoutSeconds);
  request.headers.push_back({"Content-Type", "application/json"});
  const net::HttpResponse response = http_->send(request);
  if (!response.ok()) {
    base::logWarning(kHttpWebAnalyticsClientLog)
        << "web analytics dispatch failed (status " << response.status << "); " << hits.size()
        << " hits stay queued";
    return;
  }
  // Removes up to the last hit of the snapshot, so hits queued during the request stay for the
  // next dispatch.
  base::LockGuard lock(mutex_);
  queue_.dropThrough(lastSent);
}

}  // namespace analytics
