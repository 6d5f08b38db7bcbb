// The analytics facade against the real Hub store: its events become tracked
// events in the Hub database with every property it added.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/base/Database.h"
#include "platform/base/SerialQueue.h"

namespace {

// Sets neither a client factory nor an event store, so the events take the facade's own way into
// the Hub database.
class AnalyticsHubTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    ORVAnalytics::resetSharedInstanceForTesting();
  }
  void TearDown() override {
    // Hub writes still waiting must finish before the facade is dropped and the base fixture is
    // torn down.
    base::drainGlobalQueues();
    ORVAnalytics::resetSharedInstanceForTesting();
    HubTest::TearDown();
  }
};

TEST_F(AnalyticsHubTest, HubOnlyEventIsStoredWithTheFacadesProperties) {
  nlohmann::json properties = {{"Orvane mapID", 42}};
  ORVAnalytics::sharedInstance()->trackEventOnlyOnHubAtLocationProperties(
      "tap: pin button", std::nullopt, &properties);
  ORVAnalytics::sharedInstance()->trackScreenEvent("open_screen: POI Detail");
  // The events are stored in the background, so the query has to wait for the queues.
  base::drainGlobalQueues();

  auto db = openHubDatabase();
  std::vector<std::string> stored;
  // The join gives one row per property: two for the screen event and three for the tap, five in
  // all. Sorting by event and then property fixes their order. Values are read as text, so false
  // appears as "0" and 42 as "42".
  auto rows = db->query(
      "select en.ev_name, ep.ep_name, ep.ep_valueString from EventName en INNER JOIN "
      "EventProperties ep ON en.ev_uuid=ep.ep_uuid order by en.ev_name, ep.ep_name");
  while (rows.next()) {
    stored.push_back(rows.textValue("ev_name") + ": " + rows.textValue("ep_name") + "=" +
                     rows.textValue("ep_valueString"));
  }
  EXPECT_EQ(stored, (std::vector<std::string>{
                        "open_screen: POI Detail: Orvane event count new=1",
                        "open_screen: POI Detail: Orvane location available=0",
                        "tap: pin button: Orvane event count new=1",
                        "tap: pin button: Orvane location available=0",
                        "tap: pin button: Orvane mapID=42",
                    }));
}

}  // namespace
