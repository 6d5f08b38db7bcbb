// The analytics facade's Hub-only events: the per-name counter, the location
// keys and the hand-over to the Hub store.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/analytics/ORVHubEventStore.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/UserDefaults.h"

namespace {

// Stores events at once on the calling thread, despite the asynchronous name, so tests can read
// them right after tracking and in call order. The vector has no lock: this store is for events
// tracked from one thread.
class RecordingStore : public ORVHubEventStore {
 public:
  void persistEventAsync(const std::string& name, const nlohmann::json& properties) override {
    events.push_back({name, properties});
  }
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

// In metres. It is used to turn a distance into degrees of longitude, so it has to agree with the
// radius the facade measures with, or the distances below would not come back.
constexpr double kMeanRadius = 6371008.8;

// A position on the equator `metres` east of longitude 0.
device::Location eastOfOrigin(double metres) {
  device::Location l;
  // The distance divided by the radius is the angle in radians, then converted to degrees: 1000
  // metres give about 0.008993 degrees. The equator is a great circle, so the distance to
  // longitude 0 is again `metres`.
  l.coordinate = {0, metres / kMeanRadius * 180 / std::numbers::pi};
  l.horizontalAccuracy = 10;
  return l;
}

class AnalyticsTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // The factory has to be set before sharedInstance() is called below, because that call makes
    // the facade and its clients.
    ORVAnalytics::setClientFactory([](const std::string& token) {
      return ORVAnalytics::Clients{
          std::make_shared<analytics::RecordingEventAnalyticsClient>(token),
          std::make_shared<analytics::RecordingWebAnalyticsClient>()};
    });
    ORVAnalytics::resetSharedInstanceForTesting();
    store_ = std::make_shared<RecordingStore>();
    ORVAnalytics::sharedInstance()->setHubEventStore(store_);
  }
  void TearDown() override {
    ORVAnalytics::resetSharedInstanceForTesting();
    ORVAnalytics::setClientFactory({});
    HubTest::TearDown();
  }
  // The device's position.
  void locate(const device::Location& where) { position_.locate(where); }

  // Until a test calls locate(), the device has no position and events say that no location is
  // available.
  hubtest::TestPosition position_;
  std::shared_ptr<RecordingStore> store_;
};

TEST_F(AnalyticsTest, HubOnlyEventIsCountedEnrichedAndStored) {
  auto analytics = ORVAnalytics::sharedInstance();
  nlohmann::json properties = {{"Orvane mapID", 42}};
  const nlohmann::json sent = analytics->trackEventOnlyOnHubAtLocationProperties(
      "tap: pin button", std::nullopt, &properties);
  const nlohmann::json expected = {
      {"Orvane mapID", 42}, {"Orvane location available", false}, {"Orvane event count new", 1}};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(properties, expected) << "the caller's map is enriched";
  ASSERT_EQ(store_->events.size(), 1u);
  EXPECT_EQ(store_->events[0].first, "tap: pin button");
  EXPECT_EQ(store_->events[0].second, expected);

  // The counter is per name, includes this event, and survives a restart.
  analytics->trackEventOnlyOnHubAtLocationProperties("tap: pin button", std::nullopt, nullptr);
  analytics->trackEventOnlyOnHubAtLocationProperties("tap: share", std::nullopt, nullptr);
  EXPECT_EQ(store_->events[1].second["Orvane event count new"], 2);
  EXPECT_EQ(store_->events[2].second["Orvane event count new"], 1);
  // Reopens the defaults from their file, which stands for a restart of the app: the count of 2
  // has to come from there.
  base::UserDefaults::standard().open(temp_.file("defaults.json"));
  EXPECT_EQ(base::UserDefaults::standard().integerForKey("tap: pin button"), 2);
  // The static function returns the count after the increment, here 2 + 1, and works without
  // tracking an event.
  EXPECT_EQ(ORVAnalytics::incrementEventCounter("tap: pin button"), 3);
}

TEST_F(AnalyticsTest, ScreenEventsAreCountedAndCarryNoLocationOrOtherProperties) {
  // Uses the interface type, so the calls go the way of a caller that knows only the screen event
  // sink.
  ORVScreenEventSink& sink = *ORVAnalytics::sharedInstance();
  sink.trackScreenEvent("open_screen: Places");
  sink.trackScreenEvent("close_screen: Places");
  sink.trackScreenEvent("open_screen: Places");

  ASSERT_EQ(store_->events.size(), 3u);
  const nlohmann::json first = {{"Orvane location available", false},
                                {"Orvane event count new", 1}};
  EXPECT_EQ(store_->events[0].second, first);
  EXPECT_EQ(store_->events[1].second["Orvane event count new"], 1)
      << "close_screen has a counter of its own";
  EXPECT_EQ(store_->events[2].first, "open_screen: Places");
  EXPECT_EQ(store_->events[2].second["Orvane event count new"], 2);
}

TEST_F(AnalyticsTest, WithoutAMapANewOneIsMade) {
  const nlohmann::json sent =
      ORVAnalytics::sharedInstance()->trackEventOnlyOnHubAtLocationProperties(
          "open_screen: Settings", std::nullopt, nullptr);
  EXPECT_EQ(sent,
            (nlohmann::json{{"Orvane location available", false}, {"Orvane event count new", 1}}));
  // A JSON value that is not an object cannot take keys by name, so it has to be replaced and not
  // extended.
  nlohmann::json notAMap = nlohmann::json::array({1, 2});
  const nlohmann::json replaced =
      ORVAnalytics::sharedInstance()->addLocationToProperties(std::nullopt, &notAMap);
  EXPECT_TRUE(replaced.is_object());
}

TEST_F(AnalyticsTest, LocationKeysNeedBothPositions) {
  auto analytics = ORVAnalytics::sharedInstance();
  const device::Location there = eastOfOrigin(1000);

  // No position yet: only "available", even with an event location.
  EXPECT_EQ(analytics->addLocationToProperties(there, nullptr),
            (nlohmann::json{{"Orvane location available", false}}));

  // The device now has a position, but the event has none: "available" speaks of the device alone,
  // and no distance is added.
  locate(eastOfOrigin(0));
  EXPECT_EQ(analytics->addLocationToProperties(std::nullopt, nullptr),
            (nlohmann::json{{"Orvane location available", true}}));

  // The cases near the limit keep a small margin, 1 mm below and 1 m above, since the way through
  // degrees and back brings rounding. The exact limit is tested on the plain number in the next
  // test.
  const struct {
    double metres;
    bool far;
  } cases[] = {{1000, false}, {199999.999, false}, {200001, true}, {5'000'000, true}};
  for (const auto& c : cases) {
    const nlohmann::json keys = analytics->addLocationToProperties(eastOfOrigin(c.metres), nullptr);
    EXPECT_EQ(keys["Orvane location available"], true);
    EXPECT_NEAR(keys["Orvane distance"].get<double>(), c.metres, 1e-3) << c.metres;
    EXPECT_EQ(keys["Orvane distance 200km"], c.far) << c.metres;
  }
}

TEST_F(AnalyticsTest, FarMeansStrictlyBeyond200000Metres) {
  // std::nextafter gives the smallest double above 200000. Together with 200000 itself, which is
  // not far, it pins the comparison to "greater than" with no gap between.
  const struct {
    double metres;
    bool far;
  } cases[] = {{0, false},
               {199999, false},
               {200000, false},
               {std::nextafter(200000.0, 1e9), true},
               {200001, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(ORVAnalytics::distanceIsBeyond200km(c.metres), c.far) << c.metres;
  }
}

TEST_F(AnalyticsTest, DistanceIsTheGreatCircleOnTheMeanEarth) {
  // One degree along the equator is 6371008.8 * pi / 180, about 111195.08 metres.
  EXPECT_NEAR(ORVAnalytics::distanceBetween({0, 0}, {0, 1}), 111195.08, 0.01);
  EXPECT_NEAR(ORVAnalytics::distanceBetween({48.2082, 16.3738}, {47.8095, 13.0550}), 249'000,
              2'000);
  // Compared exactly: for equal points, rounding must not leave a tiny distance or a NaN.
  EXPECT_EQ(ORVAnalytics::distanceBetween({10, 20}, {10, 20}), 0);
}

TEST_F(AnalyticsTest, WithoutAStoreEventsAreStillCounted) {
  auto analytics = ORVAnalytics::sharedInstance();
  // Takes the store away from the facade, while the fixture still holds it and can check that
  // nothing arrives.
  analytics->setHubEventStore(nullptr);
  for (int i = 0; i < 3; ++i) {
    analytics->trackEventOnlyOnHubAtLocationProperties("app: start", std::nullopt, nullptr);
  }
  EXPECT_TRUE(store_->events.empty());
  EXPECT_EQ(base::UserDefaults::standard().integerForKey("app: start"), 3);
}

TEST_F(AnalyticsTest, CounterLosesNoIncrementAcrossThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      // Four threads with 50 increments each make 200. If reading and writing the counter were
      // separate steps, two threads could store the same value and the total would fall short.
      for (int i = 0; i < 50; ++i) ORVAnalytics::incrementEventCounter("tap: from threads");
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(base::UserDefaults::standard().integerForKey("tap: from threads"), 200);
}

}  // namespace
