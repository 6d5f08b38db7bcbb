/*
 * Holds the replaceable set of functions through which the store's screens reach analytics,
 * location, search and one another. Installed services sit in one process-wide slot, and reading
 * them returns a copy whose empty members are filled with defaults. The defaults look up their
 * shared objects only when called, so reading the services starts none of those modules.
 */
#include "store/ORVStoreServices.h"

#include <utility>

#include "booking/ORVThirdPartyPromoManager.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVExtendedSearchThread.h"
#include "places/ORVSearchThreadDelegate.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ServiceSlot.h"
#include "shell/ORVCLLocation.h"
#include "social/sharing/ORVInviteFriendsController.h"
#include "store/ORVDownloadMapsTableViewController.h"
#include "store/ORVMapDetailTableViewController.h"
#include "store/ORVNearbyViewController.h"

namespace {

// A static inside the function is built on first use, so the slot does not depend on the order in
// which other files' globals are initialised.
base::ServiceSlot<ORVStoreServices>& installedStoreServices() {
  static base::ServiceSlot<ORVStoreServices> services;
  return services;
}

// The defaults of the members left empty.
ORVStoreServices withStoreDefaults(ORVStoreServices services) {
  // Each member is tested on its own, so a caller can install a single function and keep the
  // defaults for the rest.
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
  if (!services.mapDetailScreen) {
    services.mapDetailScreen = [](const ORVMapDetailRequest& request) {
      return ORVMapDetailTableViewController::create(request);
    };
  }
  if (!services.currentLocation) {
    services.currentLocation = [] { return ORVCLLocation::sharedInstance()->currentLocation(); };
  }
  if (!services.startUpdatingLocation) {
    services.startUpdatingLocation = [] {
      ORVCLLocation::sharedInstance()->startUpdatingLocation();
    };
  }
  if (!services.findNearbyMaps) {
    services.findNearbyMaps = [](std::weak_ptr<ORVSearchThreadDelegate> delegate) {
      // The cast gives null both when there is no shared thread and when it is of another kind;
      // either way there is no nearby search to run.
      const auto thread =
          std::dynamic_pointer_cast<ORVExtendedSearchThread>(ORVSearchThread::sharedInstance());
      if (!thread) {
        // Without the catalogue search thread the search fails at once.
        base::logError("store") << "no catalogue search thread runs";
        // Posted rather than called directly, so the delegate is answered after this function has
        // returned. The weak pointer lets the screen go away in the meantime, and the answer is
        // then dropped.
        base::RunLoop::main().post([delegate] {
          if (const auto receiver = delegate.lock()) {
            receiver->getNearbyMapSearchResultsFromThread(std::nullopt);
          }
        });
        return;
      }
      // The delegate is set before the search starts, so the results have a receiver.
      thread->setDelegate(std::move(delegate));
      thread->performFindNearbyMaps();
    };
  }
  if (!services.downloadMapsScreen) {
    services.downloadMapsScreen = [] {
      return std::make_shared<ORVDownloadMapsTableViewController>();
    };
  }
  if (!services.nearbyScreen) {
    services.nearbyScreen = [] {
      return std::make_shared<ORVNearbyViewController>(ORVNearbyViewController::kNibName);
    };
  }
  // settingsScreen gets no default and can still be empty, so a caller has to test it before
  // calling it.
  return services;
}

}  // namespace

ORVStoreServices ORVStoreServices::current() {
  // Defaults go into the copy and not into the slot, so copies handed out earlier do not change
  // after install() or reset().
  return withStoreDefaults(installedStoreServices().get());
}

void ORVStoreServices::install(ORVStoreServices services) {
  installedStoreServices().install(std::move(services));
}

void ORVStoreServices::reset() {
  installedStoreServices().reset();
}
