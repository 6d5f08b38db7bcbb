// Place and rating taps: the rows they write, their upload forms (compared
// after parsing, and the number texts), and the four lists of the usage
// upload with the identities of the rows they read.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubNotificationFunnelStep.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPersistID.h"
#include "hub/ORVHubUsageRecording.h"
#include "menu/usage/ORVDataCollectionEventStepList.h"
#include "menu/usage/ORVDataCollectionMapObject.h"
#include "menu/usage/ORVDataCollectionMapObjectList.h"
#include "menu/usage/ORVDataCollectionNotificationStepList.h"
#include "menu/usage/ORVDataCollectionRecommendation.h"
#include "menu/usage/ORVDataCollectionRecommendationList.h"
#include "menu/usage/ORVRatingHubIDs.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/SerialQueue.h"
#include "social/events/ORVHubEvent.h"
#include "social/events/ORVHubEventProperty.h"

namespace {

// A rating reduced to its local id. hubID() is always empty and setHubID() drops its argument, so
// a hub id that shows up in an upload must come from the Recommendation table or from the
// installed ORVRatingHubIDs, never from this object.
struct StoredRating : ORVHubPersistID {
  explicit StoredRating(std::optional<std::int64_t> localId) : localId_(localId) {}
  std::optional<std::int64_t> id() const override { return localId_; }
  void setId(std::optional<std::int64_t> id) override { localId_ = id; }
  std::optional<std::int64_t> hubID() const override { return std::nullopt; }
  void setHubID(std::optional<std::int64_t>) override {}
  std::optional<std::int64_t> localId_;
};

class UsageRecordsTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    position_ = std::make_unique<hubtest::TestPosition>();
    controller_ = ORVHubPersistController::sharedInstance();
  }
  // The lookup set by setRatingHubIDs belongs to the class, not to one record, so it would outlast
  // the test that installs it and change the hub ids of later tests. The position and the
  // controller are let go before the base fixture takes down what lies under them.
  void TearDown() override {
    ORVDataCollectionRecommendation::setRatingHubIDs(nullptr);
    position_.reset();
    controller_.reset();
    HubTest::TearDown();
  }

  // Either id and the location may be missing. setLocation is called only when a coordinate is
  // given, so an empty one leaves the place without a location instead of putting it at 0, 0.
  static std::shared_ptr<ORVPublicMapObject> place(std::optional<std::int64_t> uniqueId,
                                                   std::optional<std::int64_t> orvaneId,
                                                   std::optional<device::Coordinate> at) {
    auto p = std::make_shared<ORVPublicMapObject>();
    p->setUniqueId(uniqueId);
    p->setOrvaneId(orvaneId);
    if (at) {
      device::Location location;
      location.coordinate = *at;
      p->setLocation(location);
    }
    return p;
  }
  // The list refreshed on the Hub queue, as the usage upload does.
  template <class List>
  std::shared_ptr<List> read() {
    auto list = std::make_shared<List>();
    // The block fills the list by reference and the tests look at result() right after, so this
    // relies on inDatabase having run the block by the time it returns.
    controller_->inDatabase([&](base::Database& db) { list->refresh(db); });
    return list;
  }
  // Comparing parsed JSON leaves key order and the spelling of numbers out of the check;
  // NumbersAreWrittenWithSeventeenDigits looks at the text itself. A record that gives no text
  // fails here, and the parsed "null" then lets the test go on without an exception.
  static nlohmann::json upload(ORVDataCollectionSerializer& record) {
    const auto text = record.serializeObject();
    EXPECT_TRUE(text);
    return nlohmann::json::parse(text.value_or("null"));
  }

  std::unique_ptr<hubtest::TestPosition> position_;
  std::shared_ptr<ORVHubPersistController> controller_;
};

TEST_F(UsageRecordsTest, PlaceTapsAreStoredAndUploadedAsTheyWereMade) {
  // The clock never moves in this test, so each tap carries the same "tt". The fraction .25 is
  // exact in binary, which allows comparing it without a tolerance.
  base::VirtualClock clock(1'700'000'000.25);
  base::ScopedClockOverride useClock(clock);

  // No position: no distance.
  auto search = ORVDataCollectionMapObject::initWithMapObject(
      *place(77, 12, device::Coordinate{48.2, 16.37}));
  search->setType(ORVDataCollectionMapObject::kSearchResult);
  search->setSearchTerm("Café 1");
  search->setListPosition(3);
  // An unknown distance is still written, as a null "s". A missing id, search term or list
  // position is left out with its key, as the uploads further down show.
  EXPECT_EQ(upload(*search), (nlohmann::json{{"tt", 1'700'000'000.25},
                                             {"t", 4},
                                             {"s", nullptr},
                                             {"ui", 77},
                                             {"orvi", 12},
                                             {"lp", 3},
                                             {"st", "Café 1"}}));
  // The tap is stored on another queue. Draining the queues before going on makes it row 1;
  // without that the order of the rows, on which uploads[0] to uploads[3] depend, would be open.
  controller_->persistAsync(search);  // as the screens store them
  base::drainGlobalQueues();

  // From here on the user's position is known, so a tap gets a distance: a measured one if the
  // place has a location, and 1e8 if it has none. That value keeps this case apart from the null
  // of the tap above.
  position_->locate(48.2, 16.37);
  auto nowhere =
      ORVDataCollectionMapObject::initWithMapObject(*place(std::nullopt, 5, std::nullopt));
  nowhere->setType(ORVDataCollectionMapObject::kMarkerSelected);
  EXPECT_EQ(nowhere->distance(), 1e8) << "a place without a location";
  controller_->persist(*nowhere);
  auto near = ORVDataCollectionMapObject::initWithMapObject(
      *place(9, std::nullopt, device::Coordinate{48.2, 16.38}));
  near->setType(ORVDataCollectionMapObject::kOpenedFromMap);
  ASSERT_TRUE(near->distance());
  // The two points differ by 0.01 degrees of longitude. That is about 1112 m at the equator, and
  // times cos(48.2°), about 0.667, it gives roughly 741 m.
  EXPECT_NEAR(*near->distance(), 741.3, 1);
  controller_->persist(*near);
  controller_->persist(*near);  // two taps, two rows

  auto list = read<ORVDataCollectionMapObjectList>();
  // In order: the search tap, the place without a location, and the near place twice.
  ASSERT_EQ(list->result().size(), 4u);
  EXPECT_EQ(list->rowIds(), (std::vector<std::int64_t>{1, 2, 3, 4}));
  std::vector<nlohmann::json> uploads;
  for (const auto& record : list->result()) {
    uploads.push_back(upload(*std::dynamic_pointer_cast<ORVDataCollectionMapObject>(record)));
  }
  EXPECT_EQ(uploads[0], (nlohmann::json{{"tt", 1'700'000'000.25},
                                        {"t", 4},
                                        {"s", nullptr},
                                        {"ui", 77},
                                        {"orvi", 12},
                                        {"st", "Café 1"}}))
      << "read back without the list position";
  EXPECT_EQ(uploads[1],
            (nlohmann::json{{"tt", 1'700'000'000.25}, {"t", 5}, {"s", 1e8}, {"orvi", 5}}))
      << "no unique id: no \"ui\"";
  EXPECT_EQ(uploads[2]["s"], *near->distance()) << "the distance read back unchanged";
  EXPECT_FALSE(uploads[2].contains("orvi"));
  EXPECT_EQ(uploads[3], uploads[2]);
}

TEST_F(UsageRecordsTest, NumbersAreWrittenWithSeventeenDigits) {
  // 0.1 has no exact binary form, so seventeen significant digits show it as 0.10000000000000001.
  // 123.456 still comes out short, because its seventeen digits end in zeros and those are
  // dropped; 1e8 is written out as 100000000, without an exponent.
  base::VirtualClock clock(0.1);
  base::ScopedClockOverride useClock(clock);
  auto tap = ORVDataCollectionMapObject::initWithMapObject(*place(1, 2, std::nullopt));
  tap->setType(1);
  tap->setDistance(123.456);
  // Comparing the text also fixes the order of the keys: tt, t, s, ui, orvi, and st at the end
  // when there is a search term.
  EXPECT_EQ(tap->serializeObject(),
            "{\"tt\":0.10000000000000001,\"t\":1,\"s\":123.456,\"ui\":1,\"orvi\":2}");
  tap->setDistance(1e8);
  tap->setSearchTerm("\"quoted\"");
  EXPECT_EQ(tap->serializeObject(),
            "{\"tt\":0.10000000000000001,\"t\":1,\"s\":100000000,\"ui\":1,\"orvi\":2,"
            "\"st\":\"\\\"quoted\\\"\"}");
}

TEST_F(UsageRecordsTest, RatingTapsUploadTheRatingsHubId) {
  base::VirtualClock clock(1'700'000'000.5);
  base::ScopedClockOverride useClock(clock);
  auto db = openHubDatabase();
  // Rating 4 has a hub id, rating 5 has a row but no hub id yet, and rating 6, used below, has no
  // row at all.
  ASSERT_TRUE(db->update(
      "insert into Recommendation (r_id, hub_id, date, lastUpdated) values (4, 9001, 0, 0), (5, "
      "NULL, 0, 0)"));

  // Without a hub id only the time is uploaded, and even a known distance of 12.5 is left out.
  // With one, a missing distance is written as an empty string, unlike the null of a place tap.
  const struct {
    std::optional<std::int64_t> localId;
    std::optional<double> distance;
    nlohmann::json expected;
  } cases[] = {
      {4, std::nullopt, {{"tt", 1'700'000'000.5}, {"r", 9001}, {"s", ""}}},
      {4, 12.5, {{"tt", 1'700'000'000.5}, {"r", 9001}, {"s", 12.5}}},
      {5, 12.5, {{"tt", 1'700'000'000.5}}},  // not synchronised yet
      {6, 12.5, {{"tt", 1'700'000'000.5}}},  // not stored
  };
  for (const auto& c : cases) {
    auto tap = ORVDataCollectionRecommendation::initWithRecommendation(StoredRating(c.localId));
    tap->setDistance(c.distance);
    // The type goes into the row, where it is read back as 2 below, but it is not part of the
    // upload form.
    tap->setType(ORVDataCollectionRecommendation::kAuthorNotFollowed);
    EXPECT_EQ(upload(*tap), c.expected) << c.expected.dump();
    controller_->persist(*tap);
  }
  auto list = read<ORVDataCollectionRecommendationList>();
  ASSERT_EQ(list->result().size(), 4u);
  auto first = std::dynamic_pointer_cast<ORVDataCollectionRecommendation>(list->result()[0]);
  // The row keeps the local id and the hub id is looked up when the record is serialized. That is
  // why the same record gives 9001 here and 40 once the lookup is exchanged.
  EXPECT_EQ(first->ratingLocalID(), 4);
  EXPECT_EQ(first->type(), 2);
  EXPECT_EQ(first->distance(), std::nullopt);
  EXPECT_EQ(upload(*first), cases[0].expected);

  // The ratings subsystem's lookup replaces the table read.
  struct Fixed : ORVRatingHubIDs {
    std::optional<std::int64_t> hubIDForRatingLocalID(std::int64_t localID) override {
      return localID * 10;
    }
  };
  // The record was read before this call and still follows the new lookup: local id 4 times 10
  // gives 40.
  ORVDataCollectionRecommendation::setRatingHubIDs(std::make_shared<Fixed>());
  EXPECT_EQ(upload(*first)["r"], 40);
}

TEST_F(UsageRecordsTest, WithRecordingOffNoTapOrEventIsStored) {
  ORVHubUsageRecording::setEnabled(false);
  controller_->persist(
      *ORVDataCollectionMapObject::initWithMapObject(*place(1, 2, device::Coordinate{41.1, -8.6})));
  controller_->persist(*ORVDataCollectionRecommendation::initWithRecommendation(StoredRating(4)));
  ORVHubEvent::init("tap: share", {{"a", 1}})->persistEvent();
  auto db = openHubDatabase();
  // An event spreads over two tables, its name and its properties, so both have to stay empty.
  for (const char* table : {"MDC", "RDC", "EventName", "EventProperties"}) {
    EXPECT_EQ(db->queryInt64(std::string("select count(*) from ") + table), 0) << table;
  }
  // The same event is stored once recording is on again, which shows that the zeros above came
  // from the switch and not from a failing write.
  ORVHubUsageRecording::setEnabled(true);
  ORVHubEvent::init("tap: share", {{"a", 1}})->persistEvent();
  EXPECT_EQ(db->queryInt64("select count(*) from EventProperties"), 1);
}

TEST_F(UsageRecordsTest, EventListGathersEachEventWithItsProperties) {
  auto three = ORVHubEvent::init("tap: share", {{"a", 1}, {"b", "x"}, {"c", nullptr}});
  three->persistEvent();
  ORVHubEvent::init("open_screen: Map", {{"a", 2}})->persistEvent();
  ORVHubEvent::init("no properties", nlohmann::json::object())->persistEvent();
  auto sent = ORVHubEvent::init("already sent", {{"a", 3}});
  sent->persistEvent();
  // State 0 marks an event as sent. The list must pass over it, so three of the four stored events
  // remain.
  openHubDatabase()->update("update EventName set ev_persistState=0 where ev_uuid=?",
                            {sent->uuid()});

  auto list = read<ORVDataCollectionEventStepList>();
  // The event without properties is read too, so that it is sent and deleted.
  ASSERT_EQ(list->result().size(), 3u);
  ASSERT_EQ(list->uuids().size(), 3u);
  std::shared_ptr<ORVHubEvent> found;
  std::shared_ptr<ORVHubEvent> bare;
  // The events are found by uuid and by name, as this test does not count on any order in the
  // list.
  for (const auto& record : list->result()) {
    auto event = std::dynamic_pointer_cast<ORVHubEvent>(record);
    if (event->uuid() == three->uuid()) found = event;
    if (event->name() == "no properties") bare = event;
  }
  ASSERT_TRUE(found);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->properties().empty());
  EXPECT_EQ(found->name(), "tap: share");
  EXPECT_EQ(found->createdOn(), three->createdOn());
  ASSERT_EQ(found->properties().size(), 3u);
  EXPECT_EQ(found->properties().at("b")->ep_valueString(), "x");
  // A property with a null value is kept as a property without a string; it is not dropped, so the
  // count above is three.
  EXPECT_EQ(found->properties().at("c")->ep_valueString(), std::nullopt);
  // Events are identified by uuids(), and rowIds() stays empty for this list.
  EXPECT_TRUE(list->rowIds().empty());
}

TEST_F(UsageRecordsTest, StepListReadsNewStepsOnly) {
  auto db = openHubDatabase();
  // The second step has no notification id, and the third has state 0, so it is not new and must
  // not be read.
  ASSERT_TRUE(db->update(
      "insert into Notification_step (notifstep_id, notifstep_step_id, notifstep_created, "
      "notifstep_persistState) values (55, 7, 1700000000, 1), (NULL, 6, 1700000001, 1), (56, "
      "8, 1700000002, 0)"));
  auto list = read<ORVDataCollectionNotificationStepList>();
  ASSERT_EQ(list->result().size(), 2u);
  // These are the ids of the table rows, not the notification ids such as 55.
  EXPECT_EQ(list->rowIds(), (std::vector<std::int64_t>{1, 2}));
  // This variable hides the fixture's read() for the rest of the test, so another list has to be
  // read before this line or under another name.
  auto read = std::dynamic_pointer_cast<ORVHubNotificationFunnelStep>(list->result()[0]);
  EXPECT_EQ(read->notificationID(), 55);
  EXPECT_EQ(read->type(), 7);
  EXPECT_EQ(read->created(), 1'700'000'000);
  EXPECT_EQ(read->currentState(), 1);
  auto tray = std::dynamic_pointer_cast<ORVHubNotificationFunnelStep>(list->result()[1]);
  // A NULL id comes back as empty and not as 0, so the step stays distinct from one with a real
  // notification id.
  EXPECT_EQ(tray->notificationID(), std::nullopt);
  EXPECT_EQ(tray->type(), 6);
}

// Reading a table without rows must leave result() empty and must not fail, for all four lists.
TEST_F(UsageRecordsTest, EmptyTablesGiveEmptyLists) {
  EXPECT_TRUE(read<ORVDataCollectionMapObjectList>()->result().empty());
  EXPECT_TRUE(read<ORVDataCollectionRecommendationList>()->result().empty());
  EXPECT_TRUE(read<ORVDataCollectionNotificationStepList>()->result().empty());
  EXPECT_TRUE(read<ORVDataCollectionEventStepList>()->result().empty());
}

}  // namespace
