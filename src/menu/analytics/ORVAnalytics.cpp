#include "menu/analytics/ORVAnalytics.h"

#include <nlohmann/json.hpp>

#include "menu/analytics/ORVHubEventStore.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVCLLocation.h"
#include "social/events/ORVHubEvent.h"

namespace {

constexpr const char* kLocationAvailableKey = "Orvane location available";
constexpr const char* kDistanceKey = "Orvane distance";
constexpr const char* kDistance200kmKey = "Orvane distance 200km";
constexpr const char* kEventCountKey = "Orvane event count new";
constexpr double kFarDistance = 200000;

std::mutex sharedMutex;
std::shared_ptr<ORVAnalytics> sharedFacade;  // guarded by sharedMutex

// Read, add and write of a counter happen under this lock, so that two
// threads counting the same event do not lose one.
std::mutex counterMutex;

// The caller's object, or a new one when the caller passed none (or a value
// that is not an object).
nlohmann::json& target(nlohmann::json* properties, nlohmann::json& own) {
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

std::shared_ptr<ORVAnalytics> ORVAnalytics::sharedInstance() {
  std::lock_guard lock(sharedMutex);
  if (!sharedFacade) sharedFacade = std::make_shared<ORVAnalytics>();
  return sharedFacade;
}

void ORVAnalytics::resetSharedInstanceForTesting() {
  std::lock_guard lock(sharedMutex);
  sharedFacade.reset();
}

ORVAnalytics::ORVAnalytics() : hubEventStore_(std::make_shared<HubEventWriter>()) {}
ORVAnalytics::~ORVAnalytics() = default;

void ORVAnalytics::setHubEventStore(std::shared_ptr<ORVHubEventStore> store) {
  std::lock_guard lock(storeMutex_);
  hubEventStore_ = std::move(store);
}

std::shared_ptr<ORVHubEventStore> ORVAnalytics::hubEventStore() const {
  std::lock_guard lock(storeMutex_);
  return hubEventStore_;
}

nlohmann::json ORVAnalytics::trackEventOnlyOnHubAtLocationProperties(
    const std::string& eventName, const std::optional<device::Location>& location,
    nlohmann::json* properties) {
  nlohmann::json own;
  nlohmann::json& map = target(properties, own);
  addLocationToProperties(location, &map);
  map[kEventCountKey] = incrementEventCounter(eventName);
  if (auto store = hubEventStore()) {
    store->persistEventAsync(eventName, map);
  } else {
    std::lock_guard lock(storeMutex_);
    if (!warnedNoStore_) {
      warnedNoStore_ = true;
      base::logWarning("analytics") << "no Hub event store installed; Hub events are counted only";
    }
  }
  return map;
}

void ORVAnalytics::trackScreenEvent(const std::string& eventName) {
  trackEventOnlyOnHubAtLocationProperties(eventName, std::nullopt, nullptr);
}

nlohmann::json ORVAnalytics::addLocationToProperties(
    const std::optional<device::Location>& location, nlohmann::json* properties) {
  nlohmann::json own;
  nlohmann::json& map = target(properties, own);
  const auto& current = ORVCLLocation::sharedInstance()->currentLocation();
  map[kLocationAvailableKey] = current.has_value();
  if (current && location) {
    const double distance = distanceBetween(current->coordinate, location->coordinate);
    map[kDistanceKey] = distance;
    map[kDistance200kmKey] = distance > kFarDistance;
  }
  return map;
}

std::int64_t ORVAnalytics::incrementEventCounter(const std::string& eventName) {
  std::lock_guard lock(counterMutex);
  auto& defaults = base::UserDefaults::standard();
  const std::int64_t count = defaults.integerForKey(eventName) + 1;
  defaults.setInteger(eventName, count);
  return count;
}

double ORVAnalytics::distanceBetween(const device::Coordinate& a, const device::Coordinate& b) {
  return device::distanceBetween(a, b);
}
