#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "catalogue/controller/ORVDownloadAnalytics.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Mutex.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/Location.h"
#include "shell/ui/ORVScreenEventSink.h"

class ORVAnalyticsHubUser;
class ORVHubEventStore;
namespace analytics {
class EventAnalyticsClient;
class WebAnalyticsClient;
}  // namespace analytics

// The analytics facade: the one object through which the program reports
// usage. It feeds three sinks: the event-analytics client (named events with
// a property object; super properties attached by the client), the
// web-analytics client (screen views only) and the Hub (selected events are
// stored as tracked events and travel with the usage statistics).
//
// Every event is counted per name in the user defaults (the key is the event
// name) and its count goes with it. The user's consent ("usagetrnew", no when
// absent) gates the screen views and the transmission of both clients'
// queues, not the counting, queueing or storing of events.
//
// Property keys it adds:
//   "Orvane location available"  whether the location service has a position;
//   "Orvane distance"            metres from that position to the event's
//                                location, when both are known;
//   "Orvane distance 200km"      whether that distance exceeds 200000 m;
//   "Orvane event count new"     the event name's counter after this event.
// A caller's properties object is enriched in place and returned; a null
// pointer stands for no properties.
//
// Threads: tracking from any thread that may read the location service (the
// main thread) or passes no location; the flush on the analytics thread. The
// web tracker's start and the screen views run in call order on one serial
// queue, so a screen view issued while the tracker starts waits for it.
class ORVAnalytics : public ORVScreenEventSink, public ORVDownloadAnalytics {
 public:
  // User defaults.
  static constexpr const char* kUsageTrackingKey = "usagetrnew";
  static constexpr const char* kUsageTrackingFirstStartKey = "usagetrFirstStart";
  static constexpr const char* kInstallDateKey = "frstappstart";
  static constexpr const char* kAppStartsKey = "noappstarts";
  // Set once the old web-analytics store was deleted.
  static constexpr const char* kWebAnalyticsStoreDeletedKey = "webAnalyticsStoreDeleted";
  // The store file of earlier versions' web-analytics client, in the
  // storage directory; no client of this version writes it.
  static constexpr const char* kOldWebAnalyticsStoreFileName = "webanalytics-v2.sql";
  // The Hub user feature that lets the event-analytics queue be sent.
  static constexpr const char* kEventAnalyticsUserFeature = "eventAnalytics";
  // The application name of the multi-city editions.
  static constexpr const char* kMultiCityAppName = "Wendora";

  // What a flush did.
  enum class FlushResult {
    NoConsent,         // nothing sent or archived
    ArchivedByPolicy,  // the Hub's sync policy forbids sending now: events archived
    Archived,          // web hits dispatched, events archived (no user with the feature)
    Sent,              // events flushed and web hits dispatched
  };

  struct Clients {
    std::shared_ptr<analytics::EventAnalyticsClient> eventClient;
    std::shared_ptr<analytics::WebAnalyticsClient> webClient;
  };
  // Makes the clients of a new facade from the edition's event project
  // token. The default makes the stand-ins with the "EVENT_ANALYTICS_URL"
  // and "WEB_ANALYTICS_URL" settings of Info.json.
  using ClientFactory = std::function<Clients(const std::string& eventProjectToken)>;
  static void setClientFactory(ClientFactory factory);
  // The stand-ins the default factory makes (the event queue's archive in
  // the storage directory).
  static Clients standInClients(const std::string& eventProjectToken);

  // The one facade, created on first use (after the shell is configured).
  static std::shared_ptr<ORVAnalytics> sharedInstance();
  // Forgets the shared facade and the process-wide tracker mark (tests).
  static void resetSharedInstanceForTesting();

  // Reads the application name, version and install date, takes the clients
  // (the event client is set to never flush by itself, not on entering the
  // background, without activity indicator) and registers the super
  // properties. `clients`: those of the installed factory when absent.
  explicit ORVAnalytics(std::optional<Clients> clients = std::nullopt);
  ~ORVAnalytics() override;
  ORVAnalytics(const ORVAnalytics&) = delete;
  ORVAnalytics& operator=(const ORVAnalytics&) = delete;

  const std::string& app() const { return app_; }
  const std::string& appversion() const { return appversion_; }
  bool trackerStarted() const { return trackerStarted_.load(); }

  // The Hub store that receives the Hub events: by default each becomes an
  // ORVHubEvent written through the Hub database queue. Tests install their
  // own; with none, events are counted but not stored, with one logged line.
  void setHubEventStore(std::shared_ptr<ORVHubEventStore> store);
  // The Hub's active user (none until installed).
  void setHubUser(std::shared_ptr<ORVAnalyticsHubUser> user);

  // --- Events ------------------------------------------------------------------

  // Counts the event, puts the count into *properties and queues the event
  // with the event-analytics client; returns the properties. Without
  // properties the event is counted and queued without any; returns null.
  nlohmann::json trackEventProperties(const std::string& eventName, nlohmann::json* properties);
  // The location keys (addLocationToProperties), then trackEventProperties.
  nlohmann::json trackEventAtLocationProperties(const std::string& eventName,
                                                const std::optional<device::Location>& location,
                                                nlohmann::json* properties);
  // trackEventAtLocationProperties; with `trackOnHub` the event with the
  // same enriched properties is also stored as a Hub event.
  nlohmann::json trackEventAtLocationPropertiesTrackOnHub(
      const std::string& eventName, const std::optional<device::Location>& location,
      nlohmann::json* properties, bool trackOnHub);
  // Stores a Hub-only event: the location keys and the count are added to
  // the properties (to *properties when given, else to a new object), and
  // the event goes to the Hub store only.
  nlohmann::json trackEventOnlyOnHubAtLocationProperties(
      const std::string& eventName, const std::optional<device::Location>& location,
      nlohmann::json* properties);

  // A screen's appearance event: a Hub-only event without location or
  // properties of its own.
  void trackScreenEvent(const std::string& eventName) override;

  // Sets "Orvane location available" and, when the location service has a
  // position and `location` is given, "Orvane distance" and "Orvane distance
  // 200km" in *properties (or in a new object) and returns the result.
  nlohmann::json addLocationToProperties(const std::optional<device::Location>& location,
                                         nlohmann::json* properties);

  // "Orvane distance 200km": the distance is strictly greater than 200000 m.
  static bool distanceIsBeyond200km(double metres);

  // Adds one to the integer user default named by the event (0 when absent)
  // and returns the new value. Atomic within the process.
  static std::int64_t incrementEventCounter(const std::string& eventName);

  // Great-circle distance in metres between two coordinates, on a sphere of
  // the Earth's mean radius.
  static double distanceBetween(const device::Coordinate& a, const device::Coordinate& b);

  // --- Web analytics ---------------------------------------------------------------

  // With consent: starts the tracker unless this facade started it, then
  // queues a screen view of `screenName` with the version and application
  // name. Without consent nothing happens.
  void trackPageView(const std::string& screenName);
  // The web-event hooks: no effect (the web-analytics service gets screen
  // views only).
  void trackWebEventActionLabelValue(const std::string& category, const std::string& action,
                                     const std::optional<std::string>& label,
                                     std::int64_t value) override;
  void trackErrorActionLabelValue(const std::string& category, const std::string& action,
                                  const std::optional<std::string>& label, std::int64_t value);
  // The consent "usagetrnew".
  bool isTracking() const;
  // On the tracker queue: the first time in the process the tracker is made
  // (exception reports on, no automatic dispatch, no logging, the edition's
  // property id) and trackerStarted set; later only the opt-out is cleared.
  // Then trackInstalledApps.
  void startTracking();
  // Opts the web client out (on the tracker queue); trackerStarted is
  // cleared at once. The event client is not touched.
  void stopTracking();
  // Marks "usagetrFirstStart" once.
  void trackInstalledApps();

  // --- Transmission ------------------------------------------------------------------

  // The flush the analytics thread runs: see FlushResult. Without consent
  // nothing; when the Hub is enabled but its sync policy forbids syncing now,
  // the event queue is archived; otherwise the tracker is started if need
  // be, the event queue is flushed when the active Hub user has
  // kEventAnalyticsUserFeature, the web hits are dispatched, and an event
  // queue that was not flushed is archived. A failure of the clients is
  // logged and ends in the archive.
  FlushResult checkTransmitSynchronously();
  // Archives the event queue (the program goes to the background).
  void didEnterBackground();
  // The event client's name tag (the sync thread: the Hub id and name).
  void setUserName(const std::string& name);

  // Deletes the old web-analytics store once per installation.
  static void deleteWebAnalyticsStoreOnlyOnce();
  // Removes the old store file; a missing file or a failure is ignored.
  static void deleteWebAnalyticsStore();

  // --- ORVDownloadAnalytics ---------------------------------------------------------

  void trackEventAtLocationProperties(const std::string& name,
                                      const std::optional<device::Location>& location,
                                      const nlohmann::json& properties) override;

  // Returns once the tracker queue has run what was queued before (tests,
  // tools). Not on the tracker queue.
  void waitForTrackerQueue();

 private:
  std::shared_ptr<ORVHubEventStore> hubEventStore() const;
  void storeOnHub(const std::string& eventName, const nlohmann::json& properties);
  void registerSuperProperties();

  std::string app_;
  std::string appversion_;
  std::optional<double> installDate_;
  std::shared_ptr<analytics::EventAnalyticsClient> eventClient_;
  std::shared_ptr<analytics::WebAnalyticsClient> webClient_;
  std::atomic<bool> trackerStarted_{false};

  mutable base::Mutex storeMutex_;
  std::shared_ptr<ORVHubEventStore> hubEventStore_ ORV_GUARDED_BY(storeMutex_);
  base::InstalledService<ORVAnalyticsHubUser> hubUser_;
  bool warnedNoStore_ ORV_GUARDED_BY(storeMutex_) = false;

  // Last, so that it ends (and finishes its work) before the fields above.
  base::SerialQueue trackerQueue_{"analytics.tracker"};
};
