/*
 * Collects events in a bounded in-memory queue, posts them as one JSON document on request and can
 * keep them in a file between runs. The constructor refills the queue from that file, track
 * appends to it, and a successful flush removes what it sent. Two locks divide the work: mutex_
 * guards the queue and settings for short moments, while flushMutex_ keeps flushes and archive
 * writes apart. Where both are needed, flushMutex_ is taken first, and that order must stay to
 * avoid a deadlock.
 */
#include "platform/analytics/HttpEventAnalyticsClient.h"

#include <cmath>
#include <tuple>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/Http.h"

namespace analytics {

namespace {

constexpr const char* kHttpEventAnalyticsClientLog = "analytics";
// The queue holds at most a few hundred events of a few hundred bytes each.
constexpr std::size_t kMaxArchiveBytes = 16u << 20;

}  // namespace

std::optional<std::string> usableEndpoint(const std::optional<std::string>& address,
                                          const char* what) {
  if (!address || address->empty()) return std::nullopt;
  if (address->rfind("https://", 0) == 0 || address->rfind("http://", 0) == 0) return address;
  base::logError(kHttpEventAnalyticsClientLog)
      << what << ": the address is not an http or https address; nothing is sent";
  return std::nullopt;
}

// The other initialisers read options_, so it has to be declared before those members. Archived
// entries that are not objects are skipped, and push applies the length limit: with a limit of 3,
// an archive of 5 events leaves the newest 3.
HttpEventAnalyticsClient::HttpEventAnalyticsClient(Options options)
    : options_(std::move(options)),
      endpoint_(usableEndpoint(options_.endpoint, "event analytics")),
      http_(options_.httpClient ? options_.httpClient : std::make_shared<net::CurlHttpClient>()),
      queue_(options_.maxQueueLength) {
  const auto archived =
      base::readStoredJson(archivePath(), {.maxBytes = kMaxArchiveBytes,
                                           .isArray = true,
                                           .component = kHttpEventAnalyticsClientLog,
                                           .what = "the archived event queue",
                                           .consequence = "its events are dropped"});
  if (!archived) return;
  base::LockGuard lock(mutex_);
  for (const auto& event : *archived) {
    if (event.is_object()) queue_.push(event);
  }
}

HttpEventAnalyticsClient::~HttpEventAnalyticsClient() = default;

std::string HttpEventAnalyticsClient::archivePath() const {
  return base::files::join(options_.storageDirectory, kArchiveFileName);
}

void HttpEventAnalyticsClient::setFlushInterval(double seconds) {
  base::LockGuard lock(mutex_);
  flushInterval_ = seconds;
}

void HttpEventAnalyticsClient::setFlushOnBackground(bool flush) {
  base::LockGuard lock(mutex_);
  flushOnBackground_ = flush;
}

void HttpEventAnalyticsClient::setShowNetworkActivityIndicator(bool show) {
  base::LockGuard lock(mutex_);
  showNetworkActivityIndicator_ = show;
}

double HttpEventAnalyticsClient::flushInterval() const {
  base::LockGuard lock(mutex_);
  return flushInterval_;
}

bool HttpEventAnalyticsClient::flushOnBackground() const {
  base::LockGuard lock(mutex_);
  return flushOnBackground_;
}

bool HttpEventAnalyticsClient::showNetworkActivityIndicator() const {
  base::LockGuard lock(mutex_);
  return showNetworkActivityIndicator_;
}

void HttpEventAnalyticsClient::registerSuperProperties(const nlohmann::json& properties) {
  if (!properties.is_object()) return;
  base::LockGuard lock(mutex_);
  // Keys already present take the new value. Queued events hold their own copy and do not change.
  superProperties_.update(properties);
}

void HttpEventAnalyticsClient::setNameTag(const std::string& nameTag) {
  base::LockGuard lock(mutex_);
  nameTag_ = nameTag;
}

void HttpEventAnalyticsClient::track(const std::string& event, const nlohmann::json& properties) {
  // Taken before the lock, so waiting for it does not shift the event's time; the fraction is cut,
  // 12.9 giving 12.
  const auto time = static_cast<std::int64_t>(std::floor(base::clock().now()));
  base::LockGuard lock(mutex_);
  // Later steps win: the name tag replaces a registered "name_tag", and the event's own properties
  // replace both.
  nlohmann::json all = superProperties_;
  if (nameTag_) all["name_tag"] = *nameTag_;
  if (properties.is_object()) all.update(properties);
  queue_.push({{"event", event}, {"time", time}, {"properties", std::move(all)}});
}

nlohmann::json HttpEventAnalyticsClient::queuedEvents() const {
  base::LockGuard lock(mutex_);
  return queue_.snapshot().first;
}

bool HttpEventAnalyticsClient::writeArchive(const nlohmann::json& events) {
  // The directory must exist before the file can be written, and a failure there skips the write.
  if (!base::files::createDirectories(options_.storageDirectory,
                                      base::files::kOwnerOnlyDirectoryMode) ||
      // Events carry the user's positions: the owner's only.
      !base::files::writeFileAtomically(archivePath(), events.dump(),
                                        base::files::kOwnerOnlyFileMode)) {
    base::logError(kHttpEventAnalyticsClientLog)
        << "could not archive the event queue to " << archivePath();
    return false;
  }
  return true;
}

void HttpEventAnalyticsClient::archive() {
  // Under the flush lock, so that an archive never races a flush's rewrite.
  base::LockGuard flushing(flushMutex_);
  // queuedEvents takes mutex_ and releases it again, so tracking can go on during the file write.
  writeArchive(queuedEvents());
}

void HttpEventAnalyticsClient::flush() {
  // Held through the whole transfer; otherwise two flushes could send the same events twice.
  base::LockGuard flushing(flushMutex_);
  if (!endpoint_) return;
  nlohmann::json events;
  std::uint64_t lastSent = 0;
  {
    // This lock ends before the request, so track does not wait for the network.
    base::LockGuard lock(mutex_);
    if (queue_.empty()) return;
    std::tie(events, lastSent) = queue_.snapshot();
  }
  const nlohmann::json document = {{"token", options_.projectToken}, {"events", events}};
  auto request = net::HttpRequest::post(*endpoint_, document.dump(), options_.timeoutSeconds);
  request.headers.push_back({"Content-Type", "application/json"});
  const net::HttpResponse response = http_->send(request);
  if (!response.ok()) {
    base::logWarning(kHttpEventAnalyticsClientLog)
        << "event analytics flush failed (status " << response.status << "); " << events.size()
        << " events stay queued";
    return;
  }
  // Only the events sent leave the queue; events tracked meanwhile stay.
  base::LockGuard lock(mutex_);
  // If serials 0 to 4 were sent and 5 was tracked meanwhile, 5 stays, even when a full queue has
  // already dropped 0.
  queue_.dropThrough(lastSent);
  // Read directly from the queue, because queuedEvents would take mutex_, which is already held
  // here.
  const nlohmann::json remaining = queue_.snapshot().first;
  // An existing archive is rewritten so that the next start does not load the sent events again;
  // without one, none is created.
  if (base::files::exists(archivePath())) writeArchive(remaining);
}

}  // namespace analytics
