#include "store/ORVStoreServices.h"

#include <utility>

#include "booking/ORVThirdPartyPromoManager.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Mutex.h"
#include "social/sharing/ORVInviteFriendsController.h"

namespace {

base::Mutex& storeServicesMutex() {
  static base::Mutex mutex;
  return mutex;
}

ORVStoreServices& installedStoreServices() {
  static ORVStoreServices services;
  return services;
}

// The defaults of the members left empty.
ORVStoreServices withStoreDefaults(ORVStoreServices services) {
  if (!services.trackWebEvent) {
    services.trackWebEvent = [](const std::string& category, const std::string& action,
                                const std::optional<std::string>& label, std::int64_t value) {
      ORVAnalytics::sharedInstance()->trackWebEventActionLabelValue(category, action, label, value);
    };
  }
  if (!services.trackPageView) {
    services.trackPageView = [](const std::string& page) {
      ORVAnalytics::sharedInstance()->trackPageView(page);
    };
  }
  if (!services.hubEnabled) {
    services.hubEnabled = [] { return ORVHubSyncPolicyController::sharedInstance()->hubEnabled(); };
  }
  if (!services.freeAppPromoTime) {
    services.freeAppPromoTime = [] { return ORVInviteFriendsController::checkIfPromoTime(); };
  }
  if (!services.thirdPartyPromoTime) {
    services.thirdPartyPromoTime = [] { return ORVThirdPartyPromoManager::checkIfPromoTime(); };
  }
  return services;
}

}  // namespace

ORVStoreServices ORVStoreServices::current() {
  base::MutexLock lock(storeServicesMutex());
  return withStoreDefaults(installedStoreServices());
}

void ORVStoreServices::install(ORVStoreServices services) {
  base::MutexLock lock(storeServicesMutex());
  installedStoreServices() = std::move(services);
}

void ORVStoreServices::reset() {
  install({});
}
