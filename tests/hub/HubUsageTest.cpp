// Daily usage: foreground seconds per UTC day with the day's first position
// and the hotel search openings, counted from activations, position updates
// and openings; the one-time repairs of older usage tables; orvane-hub usage.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubFacadeFakes.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubNotificationFunnelStep.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUsageRecording.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "support/ProgramRun.h"

namespace {

// 2023-11-14 22:13:20 UTC, already 2023-11-15 in the zone of the tests.
constexpr double kStart = 1'700'000'000.0;
constexpr std::int64_t kDay = 1'699'920'000;  // 2023-11-14 00:00 UTC
constexpr std::int64_t kDaySeconds = 86400;

// The account services with the application's state set by the test; the
// location events are noted as "location event".
class UsageServices : public hubtest::RecordingAccountServices {
 public:
  bool applicationIsActive() override { return active; }
  void recordLocationEvent() override { note("location event"); }
  std::atomic<bool> active = false;
};

// Runs with TZ set to a zone 14 hours ahead of UTC, where the local date of
// kStart is a day later, so that a day taken from local time shows.
class HubUsageTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    usage_ = std::make_shared<UsageServices>();
    ORVHubAccountServices::install(usage_);
    if (const char* zone = std::getenv("TZ")) oldZone_ = zone;
    setenv("TZ", "ORV-14", 1);
    tzset();
    const auto start = static_cast<std::time_t>(kStart);
    std::tm local{};
    std::tm utc{};
    localtime_r(&start, &local);
    gmtime_r(&start, &utc);
    ASSERT_NE(local.tm_mday, utc.tm_mday) << "the zone is not in effect";
  }
  void TearDown() override {
    if (oldZone_) {
      setenv("TZ", oldZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    FacadeTest::TearDown();
  }
  // "day lat lon duration accUse" of every row, by day; "n" for NULL.
  std::string rows() {
    return text(
        "select group_concat(line, '; ') from (select timestamp || ' ' || ifnull(lat, 'n') || ' ' "
        "|| ifnull(lon, 'n') || ' ' || duration || ' ' || accUse as line from usage_user2 order "
        "by cast(timestamp as integer))");
  }
  int locationEvents() const {
    const auto calls = usage_->calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "location event"));
  }
  static std::string day(std::int64_t start, const std::string& rest) {
    return std::to_string(start) + " " + rest;
  }

  base::VirtualClock clock_{kStart};
  base::ScopedClockOverride clockGuard_{clock_};
  std::shared_ptr<UsageServices> usage_;
  std::optional<std::string> oldZone_;
};

TEST_F(HubUsageTest, CountsForegroundSlicesIntoTheUtcDayWithItsFirstPosition) {
  hubtest::TestPosition position;
  facade()->addDailyUserUsage(true);
  EXPECT_EQ(rows(), day(kDay, "n n 0 0")) << "no position yet";
  // The position is filled in once known; each opening adds the seconds since
  // the last count.
  position.locate(41.1496, -8.6109);
  clock_.advance(100);
  facade()->logOpenAccomendation();
  clock_.advance(20);
  facade()->logOpenAccomendation();
  EXPECT_EQ(rows(), day(kDay, "41.1 -8.6 120 2"));
  // A later position does not replace the day's first one.
  position.locate(48.2082, 16.3738);
  // Resigning, then an hour away: the time between is never counted.
  clock_.advance(30);
  facade()->addDailyUserUsage(false);
  clock_.advance(3600);
  facade()->addDailyUserUsage(true);
  EXPECT_EQ(rows(), day(kDay, "41.1 -8.6 150 2"));
  // Active from 23:30 to 00:30 UTC: the hour goes to the day on which it ends.
  clock_.setNow(static_cast<double>(kDay + kDaySeconds - 1800));
  facade()->addDailyUserUsage(true);
  clock_.advance(3600);
  facade()->addDailyUserUsage(false);
  EXPECT_EQ(rows(),
            day(kDay, "41.1 -8.6 150 2") + "; " + day(kDay + kDaySeconds, "48.2 16.4 3600 0"));
}

TEST_F(HubUsageTest, AFirstCountOfTheProcessWithoutActivationAddsNothing) {
  // The repairs ran in an earlier process; this one starts counting with a
  // resignation or a hotel search.
  for (const char* key : {"ADUUFix455", "ADUUFix551", "ADUUFix55"}) {
    base::UserDefaults::standard().setBool(key, true);
  }
  ASSERT_TRUE(run("insert into usage_user2 (timestamp, duration, accUse) values (" +
                  std::to_string(kDay) + ", 70, 1)"));
  clock_.advance(500);
  facade()->logOpenAccomendation();
  EXPECT_EQ(rows(), day(kDay, "n n 70 2"));
  clock_.advance(5);
  facade()->addDailyUserUsage(false);
  EXPECT_EQ(rows(), day(kDay, "n n 75 2"));
}

TEST_F(HubUsageTest, WithRecordingOffNoDayPositionOrNotificationStepIsWritten) {
  hubtest::TestPosition position;
  position.locate(41.1496, -8.6109);
  ORVHubUsageRecording::setEnabled(false);
  facade()->addDailyUserUsage(true);
  clock_.advance(100);
  facade()->logOpenAccomendation();
  facade()->addDailyUserUsage(false);
  ORVHubNotificationFunnelStep::record(7, 1);
  EXPECT_EQ(text("select count(*) from usage_user2"), "0");
  EXPECT_EQ(text("select count(*) from Notification_step"), "0");
  // Turned on again, the same calls record as before.
  ORVHubUsageRecording::setEnabled(true);
  facade()->addDailyUserUsage(true);
  ORVHubNotificationFunnelStep::record(7, 1);
  EXPECT_EQ(rows(), day(kDay, "41.1 -8.6 0 0"));
  EXPECT_EQ(text("select count(*) from Notification_step"), "1");
}

// The upload needs both a Hub and a pass phrase to encrypt under.
TEST_F(HubUsageTest, TheUploadIsConfiguredOnlyWithAHubAndAPassPhrase) {
  struct Case {
    const char* infoKeys;
    std::optional<std::string> hubForTheRun;
    bool configured;
  };
  const Case cases[] = {
      {"", std::nullopt, false},
      {"\"HUB_URL\": \"\", \"USAGE_UPLOAD_PASSPHRASE\": \"p\"", std::nullopt, false},
      {"\"HUB_URL\": \"http://127.0.0.1:9\"", std::nullopt, false},
      {"\"HUB_URL\": \"http://127.0.0.1:9\", \"USAGE_UPLOAD_PASSPHRASE\": \"\"", std::nullopt,
       false},
      {"\"HUB_URL\": \"http://127.0.0.1:9\", \"USAGE_UPLOAD_PASSPHRASE\": \"p\"", std::nullopt,
       true},
      {"\"USAGE_UPLOAD_PASSPHRASE\": \"p\"", "http://127.0.0.1:9", true},
  };
  for (const Case& c : cases) {
    writeInfo("com.orvane.citymaps", c.infoKeys);
    OrvHubCommunicationModel::setServerAddress(c.hubForTheRun);
    EXPECT_EQ(ORVHubUsageRecording::uploadConfigured(), c.configured) << c.infoKeys;
  }
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
}

TEST_F(HubUsageTest, PositionUpdatesCountOnlyWhileTheApplicationIsActive) {
  hubtest::TestPosition position;
  facade()->addDailyUserUsage(true);
  clock_.advance(40);
  position.locate(41.1496, -8.6109);
  base::drainGlobalQueues();
  EXPECT_EQ(rows(), day(kDay, "n n 0 0")) << "in the background nothing is counted";
  EXPECT_EQ(locationEvents(), 0);

  usage_->active = true;
  position.locate(41.16, -8.62);
  base::drainGlobalQueues();
  EXPECT_EQ(rows(), day(kDay, "41.2 -8.6 40 0"));
  EXPECT_EQ(locationEvents(), 1);
  // Without the facade nothing observes the position any more.
  ORVHubObjectController::resetSharedInstanceForTesting();
  position.locate(41.3, -8.7);
  base::drainGlobalQueues();
  EXPECT_EQ(locationEvents(), 1);
}

TEST_F(HubUsageTest, SlicesCountedFromTwoThreadsAddUpToTheTimeActive) {
  facade()->addDailyUserUsage(true);
  std::atomic<bool> done = false;
  // At most 3000 s, so that the day does not change.
  std::thread ticking([&] {
    for (int tick = 0; tick < 3000 && !done; ++tick) {
      clock_.advance(1);
      std::this_thread::yield();
    }
  });
  const auto countSlices = [&] {
    for (int i = 0; i < 200; ++i) facade()->addDailyUserUsage(false);
  };
  std::thread position(countSlices);
  countSlices();
  position.join();
  done = true;
  ticking.join();
  const auto active = static_cast<std::int64_t>(clock_.now() - kStart);
  ASSERT_LT(active, kDay + kDaySeconds - static_cast<std::int64_t>(kStart)) << "one day only";
  facade()->addDailyUserUsage(false);
  EXPECT_EQ(count("select duration from usage_user2"), active)
      << "every second counted once, none twice";
}

// The repairs of older usage tables on the first activation: the older
// table's days move in as UTC days (a day already there is kept, a text that
// is not a date is dropped) and the table goes; then days without time are
// deleted and every duration is set to 0. Each runs once.
TEST_F(HubUsageTest, OlderUsageTablesAreRepairedOnceOnTheFirstActivation) {
  const std::string oldTable =
      "create table Usage_user (timestamp TEXT PRIMARY KEY, lat TEXT, lon TEXT, duration "
      "INTEGER, accUse INTEGER)";
  const std::string usage2 = "insert into usage_user2 (timestamp, lat, lon, duration, accUse) ";
  struct Case {
    const char* name;
    bool laterRepairsDone;  // the two later repairs already ran
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"only the move is left", true,
       day(kDay - 3 * kDaySeconds, "1 1 0 1") + "; " + day(kDay - 2 * kDaySeconds, "n n 0 0") +
           "; " + day(kDay - kDaySeconds, "41.2 -8.6 0 3") + "; " + day(kDay, "n n 90 7")},
      {"all three", false, day(kDay, "n n 0 7")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run("delete from usage_user2"));
    ASSERT_TRUE(run(oldTable));
    ASSERT_TRUE(
        run("insert into Usage_user values ('2023-11-13', '41.2', '-8.6', 500, 3), "
            "('2023-11-14', '1.0', '2.0', 9, 9), ('today', NULL, NULL, 5, 5), "
            "('2023-02-30', NULL, NULL, 5, 5), ('2023-11-12', NULL, NULL, 0, 0)"));
    ASSERT_TRUE(run(usage2 + "values (" + std::to_string(kDay) + ", NULL, NULL, 90, 7), (" +
                    std::to_string(kDay - 3 * kDaySeconds) + ", '1', '1', 0, 1)"));
    auto& defaults = base::UserDefaults::standard();
    defaults.removeObjectForKey("ADUUFix455");
    defaults.setBool("ADUUFix551", c.laterRepairsDone);
    defaults.setBool("ADUUFix55", c.laterRepairsDone);

    facade()->addDailyUserUsage(true);
    EXPECT_EQ(rows(), c.expected);
    EXPECT_EQ(count("select count(*) from sqlite_master where name='Usage_user'"), 0);
    for (const char* key : {"ADUUFix455", "ADUUFix551", "ADUUFix55"}) {
      EXPECT_TRUE(defaults.boolForKey(key)) << key;
    }
    // A second activation repairs nothing again: a table of that name stays.
    ASSERT_TRUE(run(oldTable));
    ASSERT_TRUE(run("insert into Usage_user values ('2023-11-10', NULL, NULL, 1, 1)"));
    clock_.advance(10);
    facade()->addDailyUserUsage(true);
    EXPECT_EQ(rows(), c.expected);
    EXPECT_EQ(count("select count(*) from Usage_user"), 1);
    ASSERT_TRUE(run("drop table Usage_user"));
  }
}

TEST_F(HubUsageTest, WithoutTheOlderTableTheRepairsChangeOnlyTheirOwnRows) {
  ASSERT_TRUE(run("insert into usage_user2 (timestamp, duration, accUse) values (" +
                  std::to_string(kDay - kDaySeconds) + ", 30, 2)"));
  facade()->addDailyUserUsage(true);
  EXPECT_EQ(rows(), day(kDay - kDaySeconds, "n n 0 2") + "; " + day(kDay, "n n 0 0"));
  EXPECT_TRUE(base::UserDefaults::standard().boolForKey("ADUUFix455"));
}

using HubUsageToolTest = hubtest::HubToolRunTest;

TEST_F(HubUsageToolTest, CountsAnActivationAndAHotelSearchAndPrintsTheDays) {
  const auto initdb = hub({"initdb"});
  ASSERT_EQ(initdb.exitStatus, 0) << initdb.output;
  {
    base::Database db;
    ASSERT_TRUE(db.open(databasePath(initdb.output))) << initdb.output;
    ASSERT_TRUE(db.execute(
        "create table Usage_user (timestamp TEXT PRIMARY KEY, lat TEXT, lon TEXT, duration "
        "INTEGER, accUse INTEGER);"
        "insert into Usage_user values ('2019-05-01', '41.1', '-8.6', 60, 2);"
        "insert into usage_user2 (timestamp, duration, accUse) values (1556755200, 30, 1)"));
  }
  const auto before = hub({"usage"});
  EXPECT_EQ(before.exitStatus, 0) << before.output;
  expectIn(before,
           "2019-05-02 (1556755200): position unknown, 30 s, hotel search 1\n"
           "older usage table: present\n");

  const auto active = hub({"--location", "41.1496,-8.6109", "usage", "active"});
  EXPECT_EQ(active.exitStatus, 0) << active.output;
  expectIn(active, "2019-05-02 (1556755200): position unknown, 0 s, hotel search 1\n");
  expectIn(active, "): position 41.1,-8.6, 0 s, hotel search 0\nolder usage table: none\n");
  const auto hotel = hub({"--location", "41.1496,-8.6109", "usage", "hotel"});
  EXPECT_EQ(hotel.exitStatus, 0) << hotel.output;
  expectIn(hotel, "): position 41.1,-8.6, 0 s, hotel search 1\n");
  EXPECT_EQ(hub({"usage", "resign"}).exitStatus, 2);
}

}  // namespace
