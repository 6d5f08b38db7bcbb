// The analytics facade with recording clients on a fresh Hub store: the
// clients it makes and their settings, the super properties, the event
// paths with their counters, consent, the tracker and page views, the flush
// under each policy, the old store deleted once and the download
// controller's reports.
#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/analytics/ORVAnalyticsHubUser.h"
#include "menu/analytics/ORVAnalyticsUtil.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVDocumentStorage.h"

namespace {

using analytics::RecordingEventAnalyticsClient;
using analytics::RecordingWebAnalyticsClient;

// Answers the feature question from the fixed list given at construction, so a test decides by
// itself whether the facade finds the feature. Names must match exactly, and an empty list answers
// false for every feature.
class FeatureUser : public ORVAnalyticsHubUser {
 public:
  explicit FeatureUser(std::vector<std::string> features) : features_(std::move(features)) {}
  bool activeUserHasUserStringFeature(const std::string& feature) override {
    for (const auto& f : features_) {
      if (f == feature) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> features_;
};

// Installs a client factory that keeps a second owner of the recording clients it makes, so a test
// can look at what the facade did to them. The members token_, events_ and web_ are filled only
// when the factory runs, so a test has to call facade() before it uses events_ or web_; until then
// both are null.
class AnalyticsFacadeTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // Drops an instance left by an earlier test, which would still hold that test's clients. No
    // new instance is asked for here: the first facade() call in a test does that, which leaves
    // room to prepare user defaults beforehand.
    ORVAnalytics::resetSharedInstanceForTesting();
    // The lambda writes into this fixture through its captured pointer, so it must not be called
    // once the fixture is gone. TearDown replaces it with an empty factory for that reason.
    ORVAnalytics::setClientFactory([this](const std::string& token) {
      token_ = token;
      events_ = std::make_shared<RecordingEventAnalyticsClient>(token);
      web_ = std::make_shared<RecordingWebAnalyticsClient>();
      return ORVAnalytics::Clients{events_, web_};
    });
  }
  void TearDown() override {
    // The facade goes first and the base fixture last, so the facade is released before the base
    // environment it was used with is torn down.
    ORVAnalytics::resetSharedInstanceForTesting();
    ORVAnalytics::setClientFactory({});
    HubTest::TearDown();
  }

  static std::shared_ptr<ORVAnalytics> facade() { return ORVAnalytics::sharedInstance(); }
  // Writes the stored flag directly instead of going through the facade, so a test can change
  // consent before the facade exists or while it is running.
  static void consent(bool yes) {
    base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, yes);
  }
  // The names of the Hub events stored so far, in name order.
  std::vector<std::string> hubEventNames() {
    // Hub events are written in the background. Without draining the queues first, the query could
    // run before an event just tracked has been stored.
    base::drainGlobalQueues();
    std::vector<std::string> names;
    auto db = openHubDatabase();
    // Sorting by name makes the result independent of the order of storing: "open_screen: Map" is
    // listed before "tap: pin button" even when it was stored later.
    auto rows = db->query("select ev_name from EventName order by ev_name");
    while (rows.next()) names.push_back(rows.textValue("ev_name"));
    return names;
  }

  std::string token_;
  std::shared_ptr<RecordingEventAnalyticsClient> events_;
  std::shared_ptr<RecordingWebAnalyticsClient> web_;
};

TEST_F(AnalyticsFacadeTest, MakesTheClientsAndRegistersTheSuperProperties) {
  auto& defaults = base::UserDefaults::standard();
  // Both values have to be in the defaults before facade() is called, because the super properties
  // checked below are registered while the facade is made.
  defaults.setInteger(ORVAnalytics::kAppStartsKey, 7);
  defaults.setDate(ORVAnalytics::kInstallDateKey, 1'700'000'000);  // 2023-11-14 22:13:20 UTC
  setenv("TZ", "UTC", 1);
  // Makes the C library read TZ again, so a conversion to local time also gives UTC. The expected
  // day, hour and month then do not depend on the zone of the machine that runs the test.
  tzset();
  facade();

  EXPECT_EQ(token_, ORVAppConfigurationFactory::eventAnalyticsTrackingID());
  EXPECT_EQ(events_->flushInterval(), 0);
  EXPECT_FALSE(events_->flushOnBackground());
  EXPECT_FALSE(events_->showNetworkActivityIndicator());
  const nlohmann::json super = events_->superProperties();
  EXPECT_EQ(super["Orvane app name"], "Wendora");
  EXPECT_EQ(super["Orvane # app starts"], 7);
  EXPECT_EQ(super["Orvane install date"], "2023-11-14T22:13:20Z");
  EXPECT_EQ(super["Orvane install month"], "2023-11");
  EXPECT_TRUE(super["Orvane device language"].is_string());
  EXPECT_TRUE(super["Orvane device locale"].is_string());
  EXPECT_EQ(facade()->appversion(), "1.0");
  EXPECT_TRUE(web_->calls().empty()) << "the tracker waits for consent";
}

TEST_F(AnalyticsFacadeTest, EventCountsGoWithTheirEventsAcrossARestart) {
  nlohmann::json first = {{"Orvane mapID", 3}};
  facade()->trackEventProperties("app: start", &first);
  nlohmann::json second = nlohmann::json::object();
  const nlohmann::json returned = facade()->trackEventProperties("app: start", &second);
  EXPECT_EQ(returned["Orvane event count new"], 2);
  EXPECT_EQ(second, returned) << "the caller's map is enriched";
  // This is an ASSERT because the next check indexes the queue; going on with an empty queue would
  // be undefined behaviour.
  ASSERT_EQ(events_->queue().size(), 2u);
  EXPECT_EQ(events_->queue()[0].properties,
            (nlohmann::json{{"Orvane mapID", 3}, {"Orvane event count new", 1}}));

  // A new process: the counter is in the stored user defaults.
  ORVAnalytics::resetSharedInstanceForTesting();
  base::UserDefaults::standard().open(base::UserDefaults::standard().path());
  nlohmann::json third = nlohmann::json::object();
  // This call makes a second facade and so runs the factory again: events_ now points to a new
  // client with a queue of its own. The count is therefore checked in the map, where the two
  // events before the restart and this one give 3.
  facade()->trackEventProperties("app: start", &third);
  EXPECT_EQ(third["Orvane event count new"], 3);
}

TEST_F(AnalyticsFacadeTest, WithoutAMapTheEventIsCountedAndTrackedBare) {
  // A null map pointer is not replaced by a new map on this path: the result is JSON null and the
  // queued event has null properties. The count then shows only in the user defaults.
  EXPECT_TRUE(facade()->trackEventProperties("tap: menu", nullptr).is_null());
  ASSERT_EQ(events_->queue().size(), 1u);
  EXPECT_TRUE(events_->queue()[0].properties.is_null());
  // The event name itself is the key of its counter in the user defaults.
  EXPECT_EQ(base::UserDefaults::standard().integerForKey("tap: menu"), 1);
}

TEST_F(AnalyticsFacadeTest, HubCopyOnlyWhenAsked) {
  nlohmann::json properties = {{"Orvane mapID", 9}};
  // The last argument asks for the Hub copy. The missing location still adds a key, "available" as
  // false, so the one property passed in comes back as three.
  const nlohmann::json sent = facade()->trackEventAtLocationPropertiesTrackOnHub(
      "tap: pin button", std::nullopt, &properties, true);
  const nlohmann::json expected = {
      {"Orvane mapID", 9}, {"Orvane location available", false}, {"Orvane event count new", 1}};
  EXPECT_EQ(sent, expected);
  // The same call without a map and without the Hub copy: the event client gets the event, while
  // its name must be missing from the Hub list below.
  facade()->trackEventAtLocationPropertiesTrackOnHub("tap: share", std::nullopt, nullptr, false);
  EXPECT_EQ(events_->count("track tap: pin button"), 1);
  EXPECT_EQ(events_->count("track tap: share"), 1);
  EXPECT_EQ(hubEventNames(), std::vector<std::string>{"tap: pin button"});

  // The Hub-only path reaches the Hub and not the event client.
  facade()->trackEventOnlyOnHubAtLocationProperties("open_screen: Map", std::nullopt, nullptr);
  EXPECT_EQ(events_->count("track open_screen: Map"), 0);
  EXPECT_EQ(hubEventNames(), (std::vector<std::string>{"open_screen: Map", "tap: pin button"}));
}

TEST_F(AnalyticsFacadeTest, WithoutConsentEventsAreKeptAndNothingIsSent) {
  consent(false);
  facade()->trackPageView("Map");
  nlohmann::json properties = nlohmann::json::object();
  facade()->trackEventProperties("app: start", &properties);
  facade()->trackEventOnlyOnHubAtLocationProperties("open_screen: Map", std::nullopt, nullptr);
  // The missing consent is reported as a result of its own, and the transmission ends before the
  // event client is asked to archive or flush, as the zero counts below show.
  EXPECT_EQ(facade()->checkTransmitSynchronously(), ORVAnalytics::FlushResult::NoConsent);
  // Tracker work runs on a queue of its own. Without this wait, an empty call list could just mean
  // that the work had not run yet.
  facade()->waitForTrackerQueue();

  EXPECT_TRUE(web_->calls().empty());
  EXPECT_EQ(events_->count("archive"), 0);
  EXPECT_EQ(events_->count("flush"), 0);
  EXPECT_EQ(events_->queue().size(), 1u) << "still queued";
  EXPECT_EQ(properties["Orvane event count new"], 1) << "still counted";
  EXPECT_EQ(hubEventNames(), std::vector<std::string>{"open_screen: Map"}) << "still stored";
}

TEST_F(AnalyticsFacadeTest, FlushFollowsTheSyncPolicyWhileTheHubIsOn) {
  consent(true);
  // Consent is given and the user has the feature, so the sync policy is the one condition left
  // that can hold the events back.
  facade()->setHubUser(std::make_shared<FeatureUser>(
      std::vector<std::string>{ORVAnalytics::kEventAnalyticsUserFeature}));
  auto& defaults = base::UserDefaults::standard();
  defaults.setInteger(ORVHubSyncPolicyController::kHubSyncMethodKey,
                      ORVHubSyncPolicyController::kSyncMethodManualOnly);
  EXPECT_EQ(facade()->checkTransmitSynchronously(), ORVAnalytics::FlushResult::ArchivedByPolicy);
  facade()->waitForTrackerQueue();
  // Events held back by the policy are archived, and nothing is called on the event client after
  // that.
  EXPECT_EQ(events_->calls().back(), "archive");
  EXPECT_EQ(events_->count("flush"), 0);
  EXPECT_TRUE(web_->calls().empty()) << "no tracker start, no dispatch";

  // With the Hub off the user's sync method does not restrict sending.
  defaults.setBool(ORVHubSyncPolicyController::kHubSyncEnabledKey, false);
  EXPECT_EQ(facade()->checkTransmitSynchronously(), ORVAnalytics::FlushResult::Sent);
  EXPECT_EQ(events_->count("flush"), 1);
}

TEST_F(AnalyticsFacadeTest, EventsLeaveOnlyForAUserWithTheFeature) {
  consent(true);
  // With the Hub off the sync method no longer matters, so the results below depend on the user
  // alone.
  base::UserDefaults::standard().setBool(ORVHubSyncPolicyController::kHubSyncEnabledKey, false);
  // The cases run one after the other on the same facade and clients, so the recorded calls add up
  // from case to case.
  const struct {
    const char* what;
    std::shared_ptr<ORVAnalyticsHubUser> user;
    ORVAnalytics::FlushResult result;
  } cases[] = {
      {"no active user", nullptr, ORVAnalytics::FlushResult::Archived},
      {"a user without the feature",
       std::make_shared<FeatureUser>(std::vector<std::string>{"other"}),
       ORVAnalytics::FlushResult::Archived},
      {"a user with the feature",
       std::make_shared<FeatureUser>(
           std::vector<std::string>{"other", ORVAnalytics::kEventAnalyticsUserFeature}),
       ORVAnalytics::FlushResult::Sent},
  };
  for (const auto& c : cases) {
    facade()->setHubUser(c.user);
    // The counts before the call are kept so that each case is judged by its own change. The first
    // two cases add an archive and no flush, the third a flush and no archive, and all three add
    // one dispatch: the feature gates the events, not the web tracker.
    const int flushes = events_->count("flush");
    const int archives = events_->count("archive");
    const int dispatches = web_->count("dispatch");
    EXPECT_EQ(facade()->checkTransmitSynchronously(), c.result) << c.what;
    const bool sent = c.result == ORVAnalytics::FlushResult::Sent;
    EXPECT_EQ(events_->count("flush"), flushes + (sent ? 1 : 0)) << c.what;
    EXPECT_EQ(events_->count("archive"), archives + (sent ? 0 : 1)) << c.what;
    EXPECT_EQ(web_->count("dispatch"), dispatches + 1) << c.what;
  }
  facade()->waitForTrackerQueue();
  // The recording covers all three transmissions, so a count of 1 shows that the second and third
  // did not make another tracker.
  EXPECT_EQ(web_->count("tracker " + ORVAppConfigurationFactory::webAnalyticsTrackingID()), 1)
      << "the first flush started the tracker, once";
}

TEST_F(AnalyticsFacadeTest, AFailingFlushIsCaughtAndArchives) {
  consent(true);
  facade()->setHubUser(std::make_shared<FeatureUser>(
      std::vector<std::string>{ORVAnalytics::kEventAnalyticsUserFeature}));
  // Throws from inside the client's flush. Consent and the user feature are set above so that the
  // transmission really gets that far; otherwise it would archive without ever calling the hook.
  events_->onFlush = [] { throw std::runtime_error("socket gone"); };
  // Takes log messages with a handler that does nothing, so the provoked failure does not clutter
  // the test output while this object is in scope.
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  // The exception does not reach the caller. It sees the same result as for a user without the
  // feature, and the events are archived instead.
  EXPECT_EQ(facade()->checkTransmitSynchronously(), ORVAnalytics::FlushResult::Archived);
  EXPECT_EQ(events_->calls().back(), "archive");
  // The dispatch follows the flush in a transmission, so an exception in the flush leaves it out.
  EXPECT_EQ(web_->count("dispatch"), 0) << "the failure ended the transmission";
}

TEST_F(AnalyticsFacadeTest, PageViewsStartTheTrackerAndWaitForIt) {
  consent(true);
  // A slow tracker start: a screen view issued meanwhile must wait, not drop.
  facade();
  std::promise<void> release;
  // A shared future can be copied, which keeps the lambda that captures it copyable; a plain
  // std::future could only be moved.
  std::shared_future<void> released = release.get_future().share();
  // Set after the facade has made web_ and before the first page view, because that view starts
  // the tracker. The hook then holds the tracker queue until the promise is fulfilled.
  web_->onCreateTracker = [released] { released.wait(); };
  facade()->trackPageView("Map");
  facade()->trackPageView("Settings");
  // Has to come after both page views. If it came earlier, the tracker could already have started
  // when "Settings" is tracked, and the "optOut 0" expected below might be missing.
  release.set_value();
  facade()->waitForTrackerQueue();
  const std::string tracker = "tracker " + ORVAppConfigurationFactory::webAnalyticsTrackingID();
  // The second view came before the tracker had started, so it asked for a
  // start too: that one only clears the opt-out.
  EXPECT_EQ(web_->calls(),
            (std::vector<std::string>{"exceptions 1", "dispatchInterval", "logLevel", tracker,
                                      "screenView Map", "optOut 0", "screenView Settings"}));
  EXPECT_EQ(web_->dispatchInterval(), 0);
  EXPECT_EQ(web_->logLevel(), analytics::WebAnalyticsClient::LogLevel::None);
  ASSERT_EQ(web_->queue().size(), 2u);
  EXPECT_EQ(web_->queue()[0].appName, "Wendora");
  EXPECT_EQ(web_->queue()[0].appVersion, "1.0");
  EXPECT_TRUE(facade()->trackerStarted());
  EXPECT_TRUE(base::UserDefaults::standard().boolForKey(ORVAnalytics::kUsageTrackingFirstStartKey));

  // Consent withdrawn: opted out at once; given again: the opt-out is cleared,
  // the tracker is not made again.
  facade()->stopTracking();
  EXPECT_FALSE(facade()->trackerStarted());
  facade()->trackPageView("Places");
  facade()->waitForTrackerQueue();
  // One local copy supplies both iterators below, so they belong to the same vector whatever
  // calls() returns.
  const auto calls = web_->calls();
  // The first seven calls are those compared above, so the comparison starts at the eighth. The
  // screen view after the stop is still recorded, after the opt-out has been cleared.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 7, calls.end()),
            (std::vector<std::string>{"optOut 1", "optOut 0", "screenView Places"}));
  EXPECT_FALSE(facade()->trackerStarted()) << "stays off; later starts only clear the opt-out";
}

TEST_F(AnalyticsFacadeTest, NameTagArchiveAndWebEventsHaveTheirEffects) {
  facade()->setUserName("17 - Ana");
  // The archive count is read below without waiting for a queue, so archiving has to be finished
  // when this call returns.
  facade()->didEnterBackground();
  facade()->trackWebEventActionLabelValue("mapdownload", "start", "Vienna", 1);
  facade()->trackErrorActionLabelValue("map_files", "error", std::nullopt, 2);
  EXPECT_EQ(events_->nameTag(), "17 - Ana");
  EXPECT_EQ(events_->count("archive"), 1);
  EXPECT_TRUE(web_->calls().empty()) << "web events have no effect";
}

TEST_F(AnalyticsFacadeTest, DownloadReportsAreEventsWithLocationKeys) {
  // The calls go through the interface type, so the test covers the functions as the download
  // controller reaches them.
  ORVDownloadAnalytics& reports = *facade();
  reports.trackEventAtLocationProperties("tap: map downloadload successfull", std::nullopt,
                                         {{"Orvane mapID", 1}});
  // Has no effect on either client: the event queue still holds just the event before it, and the
  // web client has no calls.
  reports.trackWebEventActionLabelValue("map_files", "start_download", "Vienna", 0);
  ASSERT_EQ(events_->queue().size(), 1u);
  EXPECT_EQ(events_->queue()[0].properties, (nlohmann::json{{"Orvane mapID", 1},
                                                            {"Orvane location available", false},
                                                            {"Orvane event count new", 1}}));
  EXPECT_TRUE(web_->calls().empty());
}

TEST_F(AnalyticsFacadeTest, OldWebStoreIsDeletedOncePerInstallation) {
  const std::string store = base::files::join(ORVDocumentStorage::storagePath(),
                                              ORVAnalytics::kOldWebAnalyticsStoreFileName);
  ORVAnalytics::deleteWebAnalyticsStoreOnlyOnce();  // no file: nothing to delete, still done
  // Without the file, the last check that it is gone would pass even if nothing had been deleted.
  ASSERT_TRUE(base::files::writeFileAtomically(store, "old"));
  ORVAnalytics::deleteWebAnalyticsStoreOnlyOnce();
  EXPECT_TRUE(base::files::exists(store)) << "only once, even if there was no file";

  // Removing the mark puts the installation back to the state before the first deletion, so the
  // next call really deletes the file and sets the mark again.
  base::UserDefaults::standard().removeObjectForKey(ORVAnalytics::kWebAnalyticsStoreDeletedKey);
  ORVAnalytics::deleteWebAnalyticsStoreOnlyOnce();
  EXPECT_FALSE(base::files::exists(store));
  EXPECT_TRUE(
      base::UserDefaults::standard().boolForKey(ORVAnalytics::kWebAnalyticsStoreDeletedKey));
}

TEST_F(AnalyticsFacadeTest, LocationLabelWithoutAnActiveMapIsUnknown) {
  consent(false);
  // Without consent there is no label at all, which differs from the "unknown" label returned once
  // consent is given.
  EXPECT_EQ(ORVAnalyticsUtil::logAnalyticsLocationEventPinEventNameUnpinEventNameAddEvent(
                "pin", "pin add", "pin remove", true),
            std::nullopt);
  consent(true);
  const auto label = ORVAnalyticsUtil::logAnalyticsLocationEventPinEventNameUnpinEventNameAddEvent(
      "pin", "pin add", "pin remove", true);
  // The label is dereferenced below, so an empty optional has to end the test here.
  ASSERT_TRUE(label);
  EXPECT_EQ(label->label, "unknown");
  EXPECT_EQ(label->value, -1);
  // The distance is also -1 without an active map; 0 would read as a real distance.
  EXPECT_EQ(ORVAnalyticsUtil::distance(), -1);
}

TEST_F(AnalyticsFacadeTest, EightThreadsTrackingOneNameCountExactly) {
  // Eight threads with 40 calls each make 320 events. The Hub copy is asked for at i = 0, 8, 16,
  // 24 and 32, which is 5 per thread and 40 in all, or 320 / 8. That division is exact only while
  // kEach is a multiple of 8.
  constexpr int kThreads = 8;
  constexpr int kEach = 40;
  auto analytics = facade();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Captures the shared pointer by value, so each thread keeps the facade alive by itself.
    threads.emplace_back([analytics] {
      for (int i = 0; i < kEach; ++i) {
        // A new map for each call, because the facade writes its keys into the caller's map and
        // threads must not share one.
        nlohmann::json properties = {{"i", i}};
        analytics->trackEventAtLocationPropertiesTrackOnHub("tap: busy", std::nullopt, &properties,
                                                            i % 8 == 0);
      }
    });
  }
  // The flush runs meanwhile, as the analytics thread would.
  consent(true);
  // No Hub user is set in this test, so these calls archive rather than flush, and the queue can
  // be checked for all 320 events afterwards.
  for (int i = 0; i < 20; ++i) analytics->checkTransmitSynchronously();
  // Counter, queue and Hub are read only after this point, when no thread is tracking any more.
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(base::UserDefaults::standard().integerForKey("tap: busy"), kThreads * kEach);
  std::vector<std::int64_t> counts;
  for (const auto& event : events_->queue())
    counts.push_back(event.properties["Orvane event count new"]);
  // Threads can queue their events in another order than they got their counts. Once sorted, the
  // counts must be 1 to 320, so a duplicate or a gap shows up at the first index where the value
  // is not i + 1.
  std::sort(counts.begin(), counts.end());
  ASSERT_EQ(counts.size(), static_cast<std::size_t>(kThreads * kEach));
  for (std::size_t i = 0; i < counts.size(); ++i) {
    ASSERT_EQ(counts[i], static_cast<std::int64_t>(i + 1)) << "every count once";
  }
  // The Hub keeps a row for each event and not for each name: 40 rows are expected although there
  // is a single name.
  EXPECT_EQ(hubEventNames().size(), static_cast<std::size_t>(kThreads * kEach / 8));
}

}  // namespace
