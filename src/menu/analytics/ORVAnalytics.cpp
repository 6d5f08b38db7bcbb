/*
 * Turns usage calls into events and screen views and hands them to an event client, a Hub store
 * and a web client. An event with properties gets its location keys and its name's count added to
 * one JSON object, which then goes to the event client, the Hub store or both. Screen views need
 * the user's consent and run on the tracker queue, behind the tracker's start. Queued events wait
 * in their client until checkTransmitSynchronously flushes or archives them. sharedMutex guards
 * the shared facade and the client factory, counterMutex the counts and storeMutex_ the Hub store.
 */
#include "menu/analytics/ORVAnalytics.h"

#include <cstdlib>
#include <ctime>
#include <exception>

#include <nlohmann/json.hpp>

#include "hub/ORVHubSyncPolicyController.h"
#include "menu/analytics/ORVAnalyticsHubUser.h"
#include "menu/analytics/ORVHubEventStore.h"
#include "platform/analytics/EventAnalyticsClient.h"
#include "platform/analytics/HttpEventAnalyticsClient.h"
#include "platform/analytics/HttpWebAnalyticsClient.h"
#include "platform/analytics/WebAnalyticsClient.h"
#include "platform/base/Dates.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVAppType.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVDeviceInformationSingleton.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVGuideConfigurationFactory.h"
#include "social/events/ORVHubEvent.h"

namespace {

constexpr const char* kAnalyticsLog = "analytics";
constexpr const char* kLocationAvailableKey = "Orvane location available";
constexpr const char* kDistanceKey = "Orvane distance";
constexpr const char* kDistance200kmKey = "Orvane distance 200km";
constexpr const char* kEventCountKey = "Orvane event count new";
constexpr double kFarDistance = 200000;

base::Mutex sharedMutex;
ORVAnalytics::ClientFactory clientFactory ORV_GUARDED_BY(sharedMutex);

// The shared facade. Never destroyed: it lives until the process ends, so
// that no static destruction at exit ends its tracker queue after the run
// loops' own statics (tests drop it with resetSharedInstanceForTesting).
std::shared_ptr<ORVAnalytics>& sharedFacade() {  // guarded by sharedMutex
  static auto* facade = new std::shared_ptr<ORVAnalytics>();
  return *facade;
}

// Set the first time a facade of this process made the web tracker.
std::atomic<bool> trackerCreated{false};

// Read, add and write of a counter happen under this lock, so that two
// threads counting the same event do not lose one.
base::Mutex counterMutex;

// The caller's object, or a new one when the caller passed none (or a value
// that is not an object).
nlohmann::json& target(nlohmann::json* properties, nlohmann::json& own) {
  // The result refers to one of the two arguments, so own must live as long as the map is used;
  // the callers keep it as a local. An array or string passed by the caller is replaced in place
  // by an empty object.
  nlohmann::json& map = properties ? *properties : own;
  if (!map.is_object()) map = nlohmann::json::object();
  return map;
}

// The facade's own Hub store: each event becomes a tracked event written
// through the Hub database queue off the calling thread.
class HubEventWriter final : public ORVHubEventStore {
 public:
  void persistEventAsync(const std::string& name, const nlohmann::json& properties) override {
    ORVHubEvent::init(name, properties)->persistEventAsync();
  }
};

}  // namespace

ORVAnalytics::Clients ORVAnalytics::standInClients(const std::string& eventProjectToken) {
  analytics::HttpEventAnalyticsClient::Options events;
  events.projectToken = eventProjectToken;
  events.storageDirectory = ORVDocumentStorage::storagePath();
  events.endpoint = ORVApplicationBundle::stringForInfoDictionaryKey("EVENT_ANALYTICS_URL");
  analytics::HttpWebAnalyticsClient::Options web;
  web.endpoint = ORVApplicationBundle::stringForInfoDictionaryKey("WEB_ANALYTICS_URL");
  return {std::make_shared<analytics::HttpEventAnalyticsClient>(std::move(events)),
          std::make_shared<analytics::HttpWebAnalyticsClient>(std::move(web))};
}

namespace {

// The current locale's identifier from the environment ("de_AT.UTF-8" ->
// "de_AT"); the POSIX locale is "en_US_POSIX".
std::string localeIdentifier() {
  // The first variable that is set and not empty decides. The suffix is cut before the comparison,
  // so "C.UTF-8" becomes "C" and gives "en_US_POSIX"; an identifier without a suffix is kept
  // whole.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string id(value);
    id = id.substr(0, id.find_first_of(".@"));
    if (id == "C" || id == "POSIX") return "en_US_POSIX";
    return id;
  }
  return "en_US_POSIX";
}

// "yyyy-MM" of a time in the device's time zone.
std::string yearMonth(double secondsSince1970) {
  // The cast drops the fraction of a second. The zone can change the month: 0 gives "1970-01" in
  // UTC but "1969-12" five hours west of it.
  const auto t = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m", &local);
  return text;
}

}  // namespace

// Affects only clients made afterwards; an existing shared facade keeps its own. The factory is
// called with sharedMutex held, so it must not call sharedInstance or setClientFactory itself. An
// empty factory brings back standInClients.
void ORVAnalytics::setClientFactory(ClientFactory factory) {
  base::LockGuard lock(sharedMutex);
  clientFactory = std::move(factory);
}

std::shared_ptr<ORVAnalytics> ORVAnalytics::sharedInstance() {
  base::LockGuard lock(sharedMutex);
  auto& facade = sharedFacade();
  if (!facade) {
    const std::string token = ORVAppConfigurationFactory::eventAnalyticsTrackingID();
    // The clients are made here and passed in, because the constructor locks sharedMutex when it
    // gets none, and this thread already holds that lock.
    facade = std::make_shared<ORVAnalytics>(clientFactory ? clientFactory(token)
                                                          : standInClients(token));
  }
  return facade;
}

void ORVAnalytics::resetSharedInstanceForTesting() {
  std::shared_ptr<ORVAnalytics> old;
  {
    base::LockGuard lock(sharedMutex);
    old = std::move(sharedFacade());
  }
  old.reset();  // outside the lock: its tracker queue finishes first
  // Cleared after the old facade is released, since a start task still in its queue sets this mark
  // while the queue finishes.
  trackerCreated.store(false);
}

ORVAnalytics::ORVAnalytics(std::optional<Clients> clients)
    : hubEventStore_(std::make_shared<HubEventWriter>()) {
  app_ = ORVAppType::isGuideApp() ? ORVGuideConfigurationFactory::rootTile() : kMultiCityAppName;
  appversion_ =
      ORVApplicationBundle::stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
  installDate_ = base::UserDefaults::standard().dateForKey(kInstallDateKey);
  if (!clients) {
    const std::string token = ORVAppConfigurationFactory::eventAnalyticsTrackingID();
    base::LockGuard lock(sharedMutex);
    clients = clientFactory ? clientFactory(token) : standInClients(token);
  }
  eventClient_ = std::move(clients->eventClient);
  webClient_ = std::move(clients->webClient);
  eventClient_->setFlushInterval(0);
  eventClient_->setFlushOnBackground(false);
  eventClient_->setShowNetworkActivityIndicator(false);
  // Comes last because it reads app_ and installDate_ and needs eventClient_ to be set.
  registerSuperProperties();
}

ORVAnalytics::~ORVAnalytics() = default;

// Called from the constructor only, so the values are those of the moment the facade is made; a
// later change of the start counter or the language does not reach them. Without an install date
// both install keys are left out.
void ORVAnalytics::registerSuperProperties() {
  nlohmann::json properties = {
      {"Orvane app name", app_},
      {"Orvane # app starts", base::UserDefaults::standard().integerForKey(kAppStartsKey)},
      {"Orvane device language", ORVDeviceInformationSingleton::currentUserLanguageString()},
      {"Orvane device locale", localeIdentifier()},
  };
  if (installDate_) {
    properties["Orvane install date"] = base::dates::formatIso8601(*installDate_);
    properties["Orvane install month"] = yearMonth(*installDate_);
  }
  eventClient_->registerSuperProperties(properties);
}

void ORVAnalytics::setHubEventStore(std::shared_ptr<ORVHubEventStore> store) {
  base::LockGuard lock(storeMutex_);
  hubEventStore_ = std::move(store);
}

void ORVAnalytics::setHubUser(std::shared_ptr<ORVAnalyticsHubUser> user) {
  hubUser_.install(std::move(user));
}

// Returns a copy of the pointer, so that storeOnHub calls the store without holding storeMutex_
// and a store replaced meanwhile lives until that call ends.
std::shared_ptr<ORVHubEventStore> ORVAnalytics::hubEventStore() const {
  base::LockGuard lock(storeMutex_);
  return hubEventStore_;
}

void ORVAnalytics::storeOnHub(const std::string& eventName, const nlohmann::json& properties) {
  if (auto store = hubEventStore()) {
    store->persistEventAsync(eventName, properties);
    return;
  }
  base::LockGuard lock(storeMutex_);
  // The flag is tested and set under the lock, so threads that arrive together still log one line
  // for this facade. It is not reset when a store is installed and removed again.
  if (!warnedNoStore_) {
    warnedNoStore_ = true;
    base::logWarning(kAnalyticsLog) << "no Hub event store installed; Hub events are counted only";
  }
}

// The counter goes up even without properties, although the count is then not sent. After three
// such calls for a new name, a fourth call with properties carries the count 4. A count already in
// the caller's object is overwritten.
nlohmann::json ORVAnalytics::trackEventProperties(const std::string& eventName,
                                                  nlohmann::json* properties) {
  const std::int64_t count = incrementEventCounter(eventName);
  if (!properties) {
    eventClient_->track(eventName, nullptr);
    return nullptr;
  }
  if (!properties->is_object()) *properties = nlohmann::json::object();
  (*properties)[kEventCountKey] = count;
  eventClient_->track(eventName, *properties);
  return *properties;
}

nlohmann::json ORVAnalytics::trackEventAtLocationProperties(
    const std::string& eventName, const std::optional<device::Location>& location,
    nlohmann::json* properties) {
  nlohmann::json own;
  nlohmann::json& map = target(properties, own);
  // The map is never null here, so the event goes out with at least the location flag and its
  // count, even when the caller passed no properties.
  addLocationToProperties(location, &map);
  return trackEventProperties(eventName, &map);
}

nlohmann::json ORVAnalytics::trackEventAtLocationPropertiesTrackOnHub(
    const std::string& eventName, const std::optional<device::Location>& location,
    nlohmann::json* properties, bool trackOnHub) {
  nlohmann::json own;
  nlohmann::json& map = target(properties, own);
  // The returned copy is not needed, as map itself is enriched. The Hub store below therefore gets
  // the same keys and the same count as the event client, and the event is counted once.
  trackEventAtLocationProperties(eventName, location, &map);
  if (trackOnHub) storeOnHub(eventName, map);
  return map;
}

nlohmann::json ORVAnalytics::trackEventOnlyOnHubAtLocationProperties(
    const std::string& eventName, const std::optional<device::Location>& location,
    nlohmann::json* properties) {
  nlohmann::json own;
  nlohmann::json& map = target(properties, own);
  addLocationToProperties(location, &map);
  // Counted here because this path does not go through trackEventProperties. Both paths share the
  // counter of a name: one event sent there and one stored here give the counts 1 and 2.
  map[kEventCountKey] = incrementEventCounter(eventName);
  storeOnHub(eventName, map);
  return map;
}

void ORVAnalytics::trackScreenEvent(const std::string& eventName) {
  trackEventOnlyOnHubAtLocationProperties(eventName, std::nullopt, nullptr);
}

void ORVAnalytics::trackEventAtLocationProperties(const std::string& name,
                                                  const std::optional<device::Location>& location,
                                                  const nlohmann::json& properties) {
  nlohmann::json copy = properties;
  // Passing the address selects the overload that takes a pointer; passing the copy itself would
  // call this method again without end. The added keys stay in the copy, so the caller's object is
  // unchanged.
  trackEventAtLocationProperties(name, location, &copy);
}

nlohmann::json ORVAnalytics::addLocationToProperties(
    const std::optional<device::Location>& location, nlohmann::json* properties) {
  nlohmann::json own;
  nlohmann::json& map = target(properties, own);
  const auto& current = ORVCLLocation::sharedInstance()->currentLocation();
  // Tells whether the device's position is known, whatever the event's own location is.
  map[kLocationAvailableKey] = current.has_value();
  // Without both positions the distance keys are not written, and any already in the caller's
  // object stay as they are. With both, 150000 m apart gives the distance 150000 and false for the
  // 200 km key.
  if (current && location) {
    const double distance = distanceBetween(current->coordinate, location->coordinate);
    map[kDistanceKey] = distance;
    map[kDistance200kmKey] = distanceIsBeyond200km(distance);
  }
  return map;
}

bool ORVAnalytics::distanceIsBeyond200km(double metres) {
  return metres > kFarDistance;
}

// The event name is used as the defaults key as it stands, so it must not equal the key of a
// setting: an event named like kAppStartsKey would raise the count of app starts.
std::int64_t ORVAnalytics::incrementEventCounter(const std::string& eventName) {
  base::LockGuard lock(counterMutex);
  auto& defaults = base::UserDefaults::standard();
  const std::int64_t count = defaults.integerForKey(eventName) + 1;
  defaults.setInteger(eventName, count);
  return count;
}

double ORVAnalytics::distanceBetween(const device::Coordinate& a, const device::Coordinate& b) {
  return device::distanceBetween(a, b);
}

void ORVAnalytics::trackPageView(const std::string& screenName) {
  if (!isTracking()) return;
  // trackerStarted_ is set by the queued task, so calls made before that task has run queue
  // further starts. Those find trackerCreated set and do not make a second tracker.
  if (!trackerStarted_.load()) startTracking();
  analytics::ScreenView view{screenName, appversion_, std::nullopt};
  if (!app_.empty()) view.appName = app_;
  // The task holds its own copies of the client pointer and the view, so it depends neither on the
  // caller's string nor on later changes. Being queued after the start, it finds the tracker made.
  trackerQueue_.async([client = webClient_, view] { client->sendScreenView(view); });
}

void ORVAnalytics::trackWebEventActionLabelValue(const std::string&, const std::string&,
                                                 const std::optional<std::string>&, std::int64_t) {}

void ORVAnalytics::trackErrorActionLabelValue(const std::string& category,
                                              const std::string& action,
                                              const std::optional<std::string>& label,
                                              std::int64_t value) {
  trackWebEventActionLabelValue(category, action, label, value);
}

bool ORVAnalytics::isTracking() const {
  return base::UserDefaults::standard().boolForKey(kUsageTrackingKey);
}

void ORVAnalytics::startTracking() {
  // The task may use this because trackerQueue_ is the last field and finishes its work before the
  // other fields are destroyed. A field added below it would break that.
  trackerQueue_.async([this] {
    if (trackerCreated.load()) {
      webClient_->setOptOut(false);
    } else {
      webClient_->setTrackUncaughtExceptions(true);
      webClient_->setDispatchInterval(0);
      webClient_->setLogLevel(analytics::WebAnalyticsClient::LogLevel::None);
      webClient_->createDefaultTracker(ORVAppConfigurationFactory::webAnalyticsTrackingID());
      trackerCreated.store(true);
      trackerStarted_.store(true);
    }
    trackInstalledApps();
  });
}

void ORVAnalytics::stopTracking() {
  // Screen views queued earlier still reach the client before the opt-out, because the queue runs
  // in order.
  trackerQueue_.async([client = webClient_] { client->setOptOut(true); });
  trackerStarted_.store(false);
}

// Records nothing but the mark. startTracking calls it on each start, and once the mark is set it
// returns at the first test.
void ORVAnalytics::trackInstalledApps() {
  auto& defaults = base::UserDefaults::standard();
  if (defaults.boolForKey(kUsageTrackingFirstStartKey)) return;
  defaults.setBool(kUsageTrackingFirstStartKey, true);
  defaults.synchronize();
}

ORVAnalytics::FlushResult ORVAnalytics::checkTransmitSynchronously() {
  if (!isTracking()) return FlushResult::NoConsent;
  auto policy = ORVHubSyncPolicyController::sharedInstance();
  // The policy counts only while the Hub is enabled. With the Hub disabled and syncing not
  // allowed, the transmission below is still tried. In the archiving case the web hits are not
  // dispatched either.
  if (!policy->syncAllowed() && policy->hubEnabled()) {
    eventClient_->archive();
    return FlushResult::ArchivedByPolicy;
  }
  // Set only after flush() has returned. If flush() throws, the events are archived and the result
  // is Archived; if dispatch() throws after a flush, the failure is logged and the result is still
  // Sent.
  bool flushed = false;
  try {
    if (!trackerStarted_.load()) startTracking();
    const auto user = hubUser_.get();
    if (user && user->activeUserHasUserStringFeature(kEventAnalyticsUserFeature)) {
      eventClient_->flush();
      flushed = true;
    }
    webClient_->dispatch();
  } catch (const std::exception& error) {
    base::logWarning(kAnalyticsLog) << "analytics transmission failed: " << error.what();
  } catch (...) {
    base::logWarning(kAnalyticsLog) << "analytics transmission failed";
  }
  if (flushed) return FlushResult::Sent;
  eventClient_->archive();
  return FlushResult::Archived;
}

// Does not ask for the consent, unlike checkTransmitSynchronously; events are queued without
// consent too.
void ORVAnalytics::didEnterBackground() {
  eventClient_->archive();
}

void ORVAnalytics::setUserName(const std::string& name) {
  eventClient_->setNameTag(name);
}

void ORVAnalytics::deleteWebAnalyticsStoreOnlyOnce() {
  auto& defaults = base::UserDefaults::standard();
  // Tests for the key's presence, not its value. The mark is written after the deletion, so a run
  // that ends in between tries again next time, while a removal that failed quietly is not
  // repeated.
  if (defaults.has(kWebAnalyticsStoreDeletedKey)) return;
  deleteWebAnalyticsStore();
  defaults.setBool(kWebAnalyticsStoreDeletedKey, true);
}

void ORVAnalytics::deleteWebAnalyticsStore() {
  const std::string path =
      base::files::join(ORVDocumentStorage::storagePath(), kOldWebAnalyticsStoreFileName);
  if (base::files::exists(path)) base::files::removeAll(path);
}

void ORVAnalytics::waitForTrackerQueue() {
  // The empty task runs after all work queued before it, and sync returns when it is done.
  trackerQueue_.sync([] {});
}
