#include "app/ORVProgramServices.h"

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ORVHubAccountSetup.h"
#include "app/ORVOutsideEventHandlers.h"
#include "catalogue/controller/ORVDownloadController.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/sync/ORVHubController.h"
#include "hub/sync/ORVHubFacadeNeighbours.h"
#include "mapview/screen/ORVSavedPlacesPinCache.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Log.h"
#include "platform/ui/SystemURLOpener.h"
#include "shell/ui/ORVScreenAppearanceTracking.h"
#include "shell/ui/ORVWebBrowserViewController.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/ui/ORVHubGuideUser.h"
#include "userdata/ui/ORVLegacyImportOverlay.h"

namespace {

// The browser's events go to the analytics facade without location or
// properties; its page views as the facade's.
class BrowserAnalytics : public ORVWebBrowserAnalytics {
 public:
  explicit BrowserAnalytics(std::shared_ptr<ORVAnalytics> analytics)
      : analytics_(std::move(analytics)) {}
  void trackEvent(const std::string& eventName) override {
    analytics_->trackEventAtLocationProperties(eventName, std::nullopt, nlohmann::json());
  }
  void trackPageView(const std::string& pageName) override { analytics_->trackPageView(pageName); }

 private:
  std::shared_ptr<ORVAnalytics> analytics_;
};

// The features behind the outside events are not part of the program yet.
class NoOutsideEventHandlers final : public ORVOutsideEventHandlers {
 public:
  bool isFacebookLoginReply(const std::string&) override { return false; }
  void handleFaceBookLogin(const std::string&) override {}
  void startInviteFriendsDialog(const std::shared_ptr<ui::ViewController>&) override {}
  bool uploadDevice(const std::string&, const std::string&) override { return false; }
  void handleNotification(std::int64_t, std::int64_t) override {}
  void hideProgressBar() override {}
};

}  // namespace

void ORVProgramServices::installBeforeStart(const std::shared_ptr<ORVAnalytics>& analytics) {
  // Maps of version 40 and above are searched through their place index.
  ORVQuarrixIndexFactory::install();
  // The facade takes the screens' appearance events, the download reports
  // and the browser's events.
  ORVScreenAppearanceTracking::setEventSink(analytics);
  ORVDownloadController::setAnalytics(analytics);
  ORVWebBrowserViewController::setAnalytics(std::make_shared<BrowserAnalytics>(analytics));
  // Pages opened outside go to the desktop's browser (http and https only).
  ui::setSystemURLOpener(
      [](const std::string& url) { return ui::openURLWithDesktopProgram(url).ok(); });
  // The guide's lists report their sort choices, taps and pages to the same
  // facade and ask the Hub's sync policy.
  ORVGuideServices guideServices;
  // The authors the guide's friend bar shows are the Hub's user records.
  guideServices.guideUser = &ORVHubGuideUser::forUser;
  guideServices.trackEvent = [analytics](const std::string& name,
                                         const nlohmann::json& properties) {
    analytics->trackEventAtLocationProperties(name, std::nullopt, properties);
  };
  guideServices.trackEventAtLocation = [analytics](const std::string& name,
                                                   const std::optional<device::Location>& location,
                                                   const nlohmann::json& properties) {
    nlohmann::json copy = properties;
    analytics->trackEventAtLocationProperties(name, location, &copy);
  };
  guideServices.trackWebEvent = [analytics](const std::string& category, const std::string& action,
                                            const std::string& label, std::int64_t value) {
    analytics->trackWebEventActionLabelValue(category, action, label, value);
  };
  guideServices.trackPageView = [analytics](const std::string& page) {
    analytics->trackPageView(page);
  };
  guideServices.hubEnabled = [] {
    return ORVHubSyncPolicyController::sharedInstance()->hubEnabled();
  };
  guideServices.syncAllowed = [] {
    return ORVHubSyncPolicyController::sharedInstance()->syncAllowed();
  };
  ORVGuideServices::install(std::move(guideServices));
}

void ORVProgramServices::installWithHubStore() {
  // Pins, notes, colours and lists of places are the saved-places records.
  ORVUserDataServices::install();
  // The legacy import's progress overlay on the program's windows.
  ORVLegacyImportOverlay::install();
  // The data facade's lists, badge and blocked-account alert.
  orvapp::installHubAccountServices();
  // The map screen's pins come from the place cache.
  ORVSavedPlacesPinCache::install();
}

std::shared_ptr<ORVHubSyncNeighbours> ORVProgramServices::syncNeighbours() {
  return std::make_shared<ORVHubFacadeNeighbours>();
}

void ORVProgramServices::installHubSync(const std::shared_ptr<ORVHubController>&) {}

void ORVProgramServices::uninstallHubSync() {}

std::shared_ptr<ORVOutsideEventHandlers> ORVProgramServices::outsideEventHandlers() {
  static const auto handlers = std::make_shared<NoOutsideEventHandlers>();
  return handlers;
}
