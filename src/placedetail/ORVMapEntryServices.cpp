/*
 * Holds one set of services for the whole program and completes it on reading. install() stores
 * the set as given; current() fills the empty functions in its own copy, so callers can call those
 * without a test. The module pointers get no default and may be null.
 */
#include "placedetail/ORVMapEntryServices.h"

#include <nlohmann/json.hpp>

#include "hub/ORVHubPersistController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/usage/ORVDataCollectionRecommendation.h"
#include "platform/base/ServiceSlot.h"

namespace {

base::ServiceSlot<ORVMapEntryServices>& installed() {
  // A static inside the function is made on first use, so it does not depend on the order of
  // static initialization.
  static base::ServiceSlot<ORVMapEntryServices> services;
  return services;
}

}  // namespace

ORVMapEntryServices ORVMapEntryServices::current() {
  ORVMapEntryServices services = installed().get();
  if (!services.trackWebEvent) {
    services.trackWebEvent = [](const std::string& category, const std::string& action,
                                const std::optional<std::string>& label, std::int64_t value) {
      // The analytics instance is looked up at each event; while there is none, events are
      // dropped.
      if (auto a = ORVAnalytics::sharedInstance()) {
        a->trackWebEventActionLabelValue(category, action, label, value);
      }
    };
  }
  if (!services.trackEvent) {
    services.trackEvent = [](const std::string& name,
                             const std::optional<device::Location>& location,
                             const nlohmann::json& properties) {
      if (auto a = ORVAnalytics::sharedInstance()) {
        // The callee takes a pointer to changeable properties, so it gets a copy and the caller's
        // stay untouched.
        nlohmann::json copy = properties;
        a->trackEventAtLocationProperties(name, location, &copy);
      }
    };
  }
  if (!services.trackPageView) {
    services.trackPageView = [](const std::string& page) {
      if (auto a = ORVAnalytics::sharedInstance()) a->trackPageView(page);
    };
  }
  if (!services.storeRecommendationRecord) {
    services.storeRecommendationRecord =
        [](const std::shared_ptr<ORVDataCollectionRecommendation>& record) {
          if (auto store = ORVHubPersistController::sharedInstance()) store->persistAsync(record);
        };
  }
  return services;
}

void ORVMapEntryServices::install(ORVMapEntryServices services) {
  installed().install(std::move(services));
}

void ORVMapEntryServices::reset() {
  installed().reset();
}
