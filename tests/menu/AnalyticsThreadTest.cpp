// The analytics thread: the first flush 15 s after the start and each next
// one 30 s after the previous ended (a client whose dispatch takes 5 s of the
// virtual clock), the thread's name, a failing flush that does not end the
// schedule, and stop().
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "menu/analytics/ORVAnalytics.h"
#include "menu/analytics/ORVAnalyticsThread.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"

namespace {

class AnalyticsThreadTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    ORVAnalytics::resetSharedInstanceForTesting();
    web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
    ORVAnalytics::setClientFactory([this](const std::string& token) {
      return ORVAnalytics::Clients{
          std::make_shared<analytics::RecordingEventAnalyticsClient>(token), web_};
    });
    auto& defaults = base::UserDefaults::standard();
    defaults.setBool(ORVAnalytics::kUsageTrackingKey, true);
    defaults.setBool(ORVHubSyncPolicyController::kHubSyncEnabledKey, false);
  }
  void TearDown() override {
    ORVAnalytics::resetSharedInstanceForTesting();
    ORVAnalytics::setClientFactory({});
    HubTest::TearDown();
  }

  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
};

TEST_F(AnalyticsThreadTest, FirstFlushAfter15sThen30sAfterEachEnded) {
  base::VirtualClock clock(1000);
  base::ScopedClockOverride useClock(clock);
  std::vector<double> starts;
  web_->onDispatch = [&] {
    starts.push_back(clock.now());
    clock.advance(5);  // a slow transmission
  };
  ORVAnalyticsThread thread;  // the shared facade's flush
  base::RunLoop loop;
  thread.scheduleOn(loop);

  const struct {
    double at;
    std::vector<double> starts;
  } steps[] = {
      {1014.9, {}},
      {1015, {1015}},
      {1049.9, {1015}},  // 30 s after the end at 1020, not after the start
      {1050, {1015, 1050}},
      {1084.9, {1015, 1050}},
      {1085, {1015, 1050, 1085}},
  };
  for (const auto& step : steps) {
    clock.setNow(step.at);
    loop.pump();
    EXPECT_EQ(starts, step.starts) << "at " << step.at;
  }
}

TEST_F(AnalyticsThreadTest, RunsOnThreadAnAndSurvivesAFailingFlush) {
  base::VirtualClock clock(1000);
  base::ScopedClockOverride useClock(clock);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> seen;
  ORVAnalyticsThread thread([&] {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard lock(mutex);
    seen.push_back(name);
    changed.notify_all();
    if (seen.size() == 1) throw std::runtime_error("first flush fails");
  });
  // A deadline on the system clock: ThreadSanitizer of clang 14 misses the
  // wake-ups of waits on the steady clock (pthread_cond_clockwait).
  auto waitFor = [&](std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_until(lock, std::chrono::system_clock::now() + std::chrono::seconds(10),
                              [&] { return seen.size() >= count; });
  };

  int errors = 0;
  base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string&) {
    errors += level == base::LogLevel::Error ? 1 : 0;
  });
  thread.start();
  EXPECT_TRUE(thread.isRunning());
  clock.advance(15);
  ASSERT_TRUE(waitFor(1));
  thread.waitUntilIdleForTesting();  // the next flush is scheduled from the end of this one
  clock.advance(30);
  ASSERT_TRUE(waitFor(2)) << "the schedule goes on after a failing flush";
  thread.stop();
  EXPECT_FALSE(thread.isRunning());
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, (std::vector<std::string>{"Thread An", "Thread An"}));
  EXPECT_EQ(errors, 1);
}

}  // namespace
