/*
 * Puts each screen test in a closed world, with a test location provider, a virtual clock and
 * service hooks that record into the fixture. SetUp() lays these down before a test shows a
 * screen, and TearDown() takes them away after dropping the window. Helpers that change something
 * on screen end by pumping the main loop, so a test can assert straight after the call. push() and
 * snapshot() need an earlier show(), which creates the navigation controller and the window they
 * use.
 */
#include "guide/ListScreenTestSupport.h"

#include "guide/ORVGuideServices.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVShellSetup.h"
#include "support/TempDir.h"

namespace guidetest {

void ListScreenTest::SetUp() {
  GuideTest::SetUp();
  ui::testing::resetForTesting();
  useClock_.emplace(clock_);
  location_ = std::make_shared<device::TestLocationProvider>();
  // The test provider goes in before updates start on the shared location object, so positions
  // come from the test and not from the device.
  ORVShellSetup::setLocationProviderForTesting(location_);
  ORVCLLocation::sharedInstance()->startUpdatingLocation();
  installServices();
}

void ListScreenTest::TearDown() {
  // The screens go first, while the clock, the location provider and the services they may use are
  // still in place.
  window_.reset();
  navigation_.reset();
  ui::testing::resetForTesting();
  ORVShellSetup::setLocationProviderForTesting(nullptr);
  useClock_.reset();
  GuideTest::TearDown();
}

void ListScreenTest::installServices() {
  // Starts from the current services, so hooks not replaced here keep their values. The lambdas
  // capture this and write into the fixture's own vectors.
  ORVGuideServices services = ORVGuideServices::current();
  services.trackEvent = [this](const std::string& name, const nlohmann::json& properties) {
    // Sent without a location, so nullopt marks the event apart from one sent through
    // trackEventAtLocation.
    events_.push_back({name, std::nullopt, properties});
  };
  services.trackEventAtLocation = [this](const std::string& name,
                                         const std::optional<device::Location>& location,
                                         const nlohmann::json& properties) {
    events_.push_back({name, location, properties});
  };
  services.trackWebEvent = [this](const std::string& category, const std::string& action,
                                  const std::string& label, std::int64_t value) {
    webEvents_.push_back(category + "/" + action + "/" + label + "/" + std::to_string(value));
  };
  services.trackPageView = [this](const std::string& page) { pageViews_.push_back(page); };
  services.syncController = sync_;
  services.hubEnabled = [this] { return hubEnabled_; };
  services.syncAllowed = [this] { return syncAllowed_; };
  ORVGuideServices::install(std::move(services));
}

void ListScreenTest::show(const std::shared_ptr<ui::ViewController>& screen) {
  navigation_ = std::make_shared<ui::NavigationController>(screen);
  window_ = ui::testing::showInWindow(navigation_);
  ui::testing::pump();
}

void ListScreenTest::push(const std::shared_ptr<ui::ViewController>& screen) {
  navigation_->pushViewControllerAnimated(screen, false);
  ui::testing::pump();
}

void ListScreenTest::advance(double seconds) {
  clock_.advance(seconds);
  ui::testing::pump();
}

void ListScreenTest::givePosition(double latitude, double longitude, double accuracy) {
  device::Location here;
  here.coordinate = {latitude, longitude};
  here.horizontalAccuracy = accuracy;
  location_->deliverLocation(here);
  ui::testing::pump();
}

void ListScreenTest::losePosition() {
  device::LocationError error;
  location_->deliverError(error);
  ui::testing::pump();
}

std::vector<SentEvent> ListScreenTest::eventsNamed(const std::string& name) const {
  std::vector<SentEvent> found;
  for (const auto& event : events_) {
    if (event.name == name) found.push_back(event);
  }
  return found;
}

void ListScreenTest::snapshot(const std::string& name) {
  // A failed write is reported with its path, and the test goes on.
  const std::string path = orvtest::outputDirectory("guide") + "/" + name;
  EXPECT_TRUE(window_->writeSnapshot(path)) << path;
}

}  // namespace guidetest
