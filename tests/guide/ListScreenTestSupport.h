#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "guide/GuideTestSupport.h"
#include "guide/ORVHubRecommendation.h"
#include "guide/ORVHubSyncController.h"
#include "guide/ORVHubUser.h"
#include "guide/ORVRootTableViewController.h"
#include "places/ORVHubUserRecord.h"
#include "places/ORVRatingRecord.h"
#include "platform/base/Clock.h"
#include "platform/device/TestLocationProvider.h"

namespace ui {
class NavigationController;
class Window;
}  // namespace ui

namespace guidetest {

// A Hub user as both the place model and the lists see one.
class ListUser : public ORVHubUserRecord, public ORVHubUser {
 public:
  explicit ListUser(std::string name, bool me = false, bool followed = false)
      : name_(std::move(name)), me_(me), followed_(followed) {}
  std::optional<std::int64_t> id() const override { return std::nullopt; }
  std::optional<std::int64_t> hubID() const override { return std::nullopt; }
  std::optional<std::string> name() const override { return name_; }
  bool mainUser() const override { return me_; }
  ui::Image userImage() const override { return {}; }
  bool following() const override { return followed_; }

 private:
  std::string name_;
  bool me_;
  bool followed_;
};

// A rating of a place, possibly agreeing with another one.
class ListRating : public ORVRatingRecord, public ORVHubRecommendation {
 public:
  ListRating(std::shared_ptr<ListUser> author, std::int64_t rating,
             std::optional<std::string> message, std::shared_ptr<ListRating> agreedTo = nullptr)
      : author_(std::move(author)),
        rating_(rating),
        message_(std::move(message)),
        agreedTo_(std::move(agreedTo)) {}
  std::int32_t currentState() const override { return kStateInSync; }
  void setCurrentState(std::int32_t) override {}
  void setPersisted(bool) override {}
  std::optional<std::int64_t> hubID() const override { return std::nullopt; }
  std::shared_ptr<ORVHubUserRecord> author() const override { return author_; }
  void setLanguageDetected(std::optional<std::string>) override {}
  void setDirectRecommendation(bool) override {}
  std::int64_t rating() const override { return rating_; }
  std::optional<std::string> message() const override { return message_; }
  std::shared_ptr<ORVHubUser> listAuthor() const override { return author_; }
  bool agreedRecommendation() const override { return agreedTo_ != nullptr; }
  std::shared_ptr<ORVHubRecommendation> agreedToRecommendation() const override {
    return agreedTo_;
  }

 private:
  std::shared_ptr<ListUser> author_;
  std::int64_t rating_;
  std::optional<std::string> message_;
  std::shared_ptr<ListRating> agreedTo_;
};

// A sync controller that runs nothing by itself: tests say whether a sync
// (a major one) runs and count the requests.
class FakeSyncController : public ORVHubSyncController {
 public:
  bool running = false;
  bool major = false;
  int requests = 0;
  bool syncIsRunning() override { return running; }
  bool majorSyncIsRunning() override { return major; }
  void manualAsyncWithHubImmediate() override { ++requests; }
};

// One event sent to the analytics services.
struct SentEvent {
  std::string name;
  std::optional<device::Location> location;
  nlohmann::json properties;
};

// Guide tests with screens: a window, a navigation controller on a phone (or
// a tablet), a virtual clock, a location service on a test provider, and
// recording analytics, sync controller and sync policy.
class ListScreenTest : public GuideTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the services again after changing hubEnabled_ or syncAllowed_.
  void installServices();
  // Shows `screen` as the root of a navigation controller in a window.
  void show(const std::shared_ptr<ui::ViewController>& screen);
  // Pushes `screen` onto the shown navigation controller.
  void push(const std::shared_ptr<ui::ViewController>& screen);
  // Runs the main loop after moving the virtual clock on.
  void advance(double seconds);
  void givePosition(double latitude, double longitude, double accuracy = 10);
  void losePosition();
  // The events sent under that name, in order.
  std::vector<SentEvent> eventsNamed(const std::string& name) const;
  // Writes the window into build/test-output/guide/<name>.
  void snapshot(const std::string& name);

  base::VirtualClock clock_;
  std::optional<base::ScopedClockOverride> useClock_;
  std::shared_ptr<device::TestLocationProvider> location_;
  std::shared_ptr<FakeSyncController> sync_ = std::make_shared<FakeSyncController>();
  bool hubEnabled_ = true;
  bool syncAllowed_ = true;
  std::vector<SentEvent> events_;
  std::vector<std::string> webEvents_;
  std::vector<std::string> pageViews_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
};

}  // namespace guidetest
