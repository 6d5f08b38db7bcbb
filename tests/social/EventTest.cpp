// Tracked events: how an event and its properties are stored, the values'
// texts, names that look like numbers, the location event's interval, and
// the rows read back.
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVCLLocation.h"
#include "social/events/ORVHubEvent.h"
#include "social/events/ORVHubEventProperty.h"

namespace {

// Fixture for the event tests. The tests build events through the ORVHubEvent factories, persist
// them and then query the tables with SQL, so a wrong row can't be hidden by the classes that
// wrote it.
class EventTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    position_ = std::make_unique<hubtest::TestPosition>();
    ORVHubPersistController::sharedInstance();  // the database exists from here on
  }
  void TearDown() override {
    // Released before the base class tears down, the reverse of SetUp; left to the destructor, it
    // would outlive HubTest::TearDown.
    position_.reset();
    HubTest::TearDown();
  }

  // Every stored property of the event `uuid`, "name=value" (value "NULL"
  // for no value), in name order.
  std::vector<std::string> storedProperties(const std::string& uuid) {
    std::vector<std::string> out;
    auto db = openHubDatabase();
    // The explicit order makes the result independent of insertion order, so tests can compare
    // whole vectors.
    auto rows = db->query(
        "select ep_name, ep_valueString, ep_persistState from EventProperties where ep_uuid=? "
        "order by ep_name",
        {uuid});
    while (rows.next()) {
      EXPECT_EQ(rows.int64Value("ep_persistState"), 1);
      // An empty text gives "name=" and SQL NULL gives "name=NULL", which keeps the two apart.
      out.push_back(rows.textValue("ep_name") + "=" +
                    rows.getText("ep_valueString").value_or("NULL"));
    }
    return out;
  }

  std::int64_t count(const std::string& table) {
    // The -1 stands for a query without a value, so it can't pass for the 0 that several tests
    // expect. The table name is concatenated because SQL can't bind one as a parameter.
    return openHubDatabase()->queryInt64("select count(*) from " + table).value_or(-1);
  }

  std::unique_ptr<hubtest::TestPosition> position_;
};

TEST_F(EventTest, EventIsStoredWithItsPropertiesAsText) {
  // The fraction .75 tells truncation from rounding: 1700000000 is expected below, where rounding
  // would give 1700000001. The clock is declared before its override and so outlives it.
  base::VirtualClock clock(1'700'000'000.75);
  base::ScopedClockOverride useClock(clock);
  auto policy = ORVHubSyncPolicyController::sharedInstance();
  // Cleared first, so that a set flag after building could only come from the building.
  policy->setHasChangedData(false);

  // One value for each conversion rule: booleans become 1 and 0, null stays without a value, 0.1
  // keeps its short form. The unsigned number is 2^64 - 1, which a detour through a signed 64-bit
  // integer would turn into -1.
  const nlohmann::json properties = {{"yes", true},  {"no", false},
                                     {"three", 3},   {"x", "x"},
                                     {"half", 2.5},  {"nothing", nullptr},
                                     {"big", 1e21},  {"negative", -42},
                                     {"tenth", 0.1}, {"unsigned", 18446744073709551615ull}};
  auto event = ORVHubEvent::init("tap: pin button", properties);
  EXPECT_EQ(event->currentState(), 1);
  EXPECT_EQ(event->createdOn(), 1'700'000'000) << "whole seconds";
  EXPECT_TRUE(
      std::regex_match(event->uuid(), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")))
      << event->uuid();
  EXPECT_EQ(event->properties().size(), properties.size());

  // Draining first gives a write queued by init the chance to land; without it the zero count
  // could pass too early.
  base::drainGlobalQueues();
  EXPECT_EQ(count("EventName"), 0) << "building writes nothing";
  EXPECT_FALSE(policy->hasChangedData()) << "building marks nothing changed";

  event->persistEventAsync();
  // The asynchronous write has to finish before the rows are read.
  base::drainGlobalQueues();
  auto db = openHubDatabase();
  auto row = db->query("select * from EventName");
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.textValue("ev_uuid"), event->uuid());
  EXPECT_EQ(row.textValue("ev_name"), "tap: pin button");
  EXPECT_EQ(row.int64Value("ev_created"), 1'700'000'000);
  EXPECT_EQ(row.int64Value("ev_persistState"), 1);
  EXPECT_FALSE(row.next());
  EXPECT_EQ(storedProperties(event->uuid()),
            (std::vector<std::string>{"big=1e+21", "half=2.5", "negative=-42", "no=0",
                                      "nothing=NULL", "tenth=0.1", "three=3",
                                      "unsigned=18446744073709551615", "x=x", "yes=1"}));
}

TEST_F(EventTest, EventsOfOneNameAreKeptApart) {
  // Name and properties are equal, so the uuid is what separates the two events and their property
  // rows.
  auto first = ORVHubEvent::init("app: start", {{"a", 1}});
  auto second = ORVHubEvent::init("app: start", {{"a", 1}});
  EXPECT_NE(first->uuid(), second->uuid());
  first->persistEvent();
  second->persistEvent();
  EXPECT_EQ(count("EventName"), 2);
  EXPECT_EQ(count("EventProperties"), 2);
}

TEST_F(EventTest, AnEventWithoutPropertiesHasItsRowOnly) {
  // An empty object and a null are both accepted as "no properties".
  ORVHubEvent::init("open_screen: Map", nlohmann::json::object())->persistEvent();
  ORVHubEvent::init("open_screen: Map", nullptr)->persistEvent();
  EXPECT_EQ(count("EventName"), 2);
  EXPECT_EQ(count("EventProperties"), 0);
}

TEST_F(EventTest, NamesThatLookLikeNumbersReadBackUnchanged) {
  // ev_name is declared INTEGER: SQLite would turn "1.0" into 1.
  const std::vector<std::string> names = {"123", "1.0", "0123",       " 7 ", "1e3",
                                          "-5",  "+.5", "app: start", "",    "12 apples"};
  // Filled in step with names, so index i finds the row of names[i] without searching by the very
  // column under test.
  std::vector<std::string> uuids;
  for (const auto& name : names) {
    auto event = ORVHubEvent::init(name, {{"n", name}});
    event->persistEvent();
    uuids.push_back(event->uuid());
  }
  auto db = openHubDatabase();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // As numbers, "0123" would come back as 123 and "1e3" as 1000; "12 apples" and the empty name
    // are not numbers and check that plain text survives as well.
    auto rows = db->query("select * from EventName where ev_uuid=?", {uuids[i]});
    ASSERT_TRUE(rows.next()) << names[i];
    auto read = ORVHubEvent::initWithResultSet(rows);
    EXPECT_EQ(read->name(), names[i]);
    EXPECT_EQ(read->uuid(), uuids[i]);
    EXPECT_EQ(read->currentState(), 1);
    EXPECT_EQ(storedProperties(uuids[i]), std::vector<std::string>{"n=" + names[i]})
        << "property values are text";
  }
}

TEST_F(EventTest, UnsupportedValueThrowsAndWritesNothing) {
  for (const nlohmann::json& value : {nlohmann::json::array({1}), nlohmann::json::object()}) {
    try {
      // The supported property beside the bad one would show up in the counts below if part of the
      // event were written.
      ORVHubEvent::init("tap: share", {{"ok", 1}, {"bad", value}});
      ADD_FAILURE() << "no exception for " << value.type_name();
    } catch (const ORVHubEventUnsupportedValue& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Unsupported: ") + value.type_name());
      EXPECT_STREQ(ORVHubEventUnsupportedValue::name(), "Not supported ");
    }
  }
  // A write queued before the exception would be missed without this.
  base::drainGlobalQueues();
  EXPECT_EQ(count("EventName"), 0);
  EXPECT_EQ(count("EventProperties"), 0);
}

TEST_F(EventTest, TimestampEventCarriesTheTimeInWholeSeconds) {
  // With .9 the expected 1700000123 again shows truncation; rounding would end in 124.
  base::VirtualClock clock(1'700'000'123.9);
  base::ScopedClockOverride useClock(clock);
  auto event = ORVHubEvent::initWithCurrentTimestampProperty(ORVHubEvent::kAppStartEvent);
  event->persistEvent();
  EXPECT_EQ(storedProperties(event->uuid()),
            std::vector<std::string>{"HUB_USER_USAGE_EVENT_ATTR_TIME=1700000123"});
}

TEST_F(EventTest, LocationEventAtMostEveryHalfHour) {
  base::VirtualClock clock(1'700'000'000);
  base::ScopedClockOverride useClock(clock);
  auto& defaults = base::UserDefaults::standard();

  EXPECT_EQ(ORVHubEvent::initWithCurrentLocation(), nullptr) << "no position";
  // A failed attempt leaves no time stamp, so it doesn't start the half-hour interval.
  EXPECT_FALSE(defaults.has(ORVHubEvent::kLocationTimeStampKey));

  position_->locate(48.2082, 16.3738);
  auto first = ORVHubEvent::initWithCurrentLocation();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name(), "HUB_USER_USAGE_EVENT_LOCATION");
  first->persistEvent();
  // The coordinates are stored with two decimals: 48.2082 becomes 48.21 and 16.3738 becomes 16.37.
  EXPECT_EQ(storedProperties(first->uuid()),
            (std::vector<std::string>{"HUB_USER_USAGE_EVENT_ATTR_LAT=48.21",
                                      "HUB_USER_USAGE_EVENT_ATTR_LON=16.37"}));
  EXPECT_EQ(defaults.doubleForKey(ORVHubEvent::kLocationTimeStampKey), 1'700'000'000);

  // The edge is strict: at exactly 1800 s there is still no event, one second later there is.
  clock.advance(1800);
  EXPECT_EQ(ORVHubEvent::initWithCurrentLocation(), nullptr) << "1800 s is not more than 1800 s";
  clock.advance(1);
  EXPECT_NE(ORVHubEvent::initWithCurrentLocation(), nullptr);
  // This second event was never persisted, yet the stamp moved to 1700000000 + 1801, so creating
  // the event sets it.
  EXPECT_EQ(defaults.doubleForKey(ORVHubEvent::kLocationTimeStampKey), 1'700'001'801);

  ORVCLLocation::sharedInstance()->stopUpdatingLocation();
  // An hour is well past the interval, so the null below comes from the missing position alone,
  // and the stamp stays as it was.
  clock.advance(3600);
  EXPECT_EQ(ORVHubEvent::initWithCurrentLocation(), nullptr) << "position gone";
  EXPECT_EQ(defaults.doubleForKey(ORVHubEvent::kLocationTimeStampKey), 1'700'001'801);
}

TEST_F(EventTest, PropertyRowReadsBack) {
  auto event = ORVHubEvent::init("tap: share", {{"kind", "mail"}, {"none", nullptr}});
  event->persistEvent();
  auto db = openHubDatabase();
  // Sorted by name, "kind" is the first row and "none" the second; the checks below depend on that
  // order.
  auto rows = db->query("select * from EventProperties order by ep_name");
  ASSERT_TRUE(rows.next());
  auto kind = ORVHubEventProperty::initWithResultSet(rows);
  EXPECT_EQ(kind->ev_uuid(), event->uuid());
  EXPECT_EQ(kind->ep_name(), "kind");
  EXPECT_EQ(kind->ep_valueString(), "mail");
  EXPECT_EQ(kind->description(), "name: kind value: mail");
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(ORVHubEventProperty::initWithResultSet(rows)->ep_valueString(), std::nullopt);
}

}  // namespace
