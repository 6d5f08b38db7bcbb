// Place attributes: notes and colours stored and pushed, the colour number and
// hex forms, loading, the push list, failing statements and the note entries
// of "hub.idx".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/ORVHubDataIndexable.h"
#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "searchindex/objects/QXIndex.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using userdatatest::UserDataTest;

// As a stored number this is 0x00FF00FF, or 16711935, the value expected in the rows below.
const ORVColor kGreen{0, 1, 0, 1};

// Like the annotation tests, these change a record and compare the table itself, and they also
// look into the published search index.
class AttributesTest : public UserDataTest {
 protected:
  // The fallback is the colour for a place that has no attribute row yet.
  std::shared_ptr<ORVHubMapObjAttributes> load(ORVPublicMapObject& place,
                                               std::optional<ORVColor> fallback = kGreen) {
    return ORVHubMapObjAttributes::initWithMapObjAndPinColor(place, fallback);
  }
  // The attribute row of the place as "state note colour", or "none".
  std::string row(const ORVGenericMapObject& place) {
    if (!place.localMapObjectId()) return "none";
    return value(
        "select persistState || ' ' || ifnull(attr_note, 'NULL') || ' ' || ifnull(attr_color, "
        "'NULL') from MapObjAttribute where attr_map_obj_id=?",
        {*place.localMapObjectId()});
  }
  // The published entries of "hub.idx" by unique id, after the background
  // publishing has finished.
  std::shared_ptr<ORVHubDataIndexable> entry(const std::string& uid) {
    // Publishing runs on background queues; without the wait a lookup could still see the index
    // from before the change.
    base::drainGlobalQueues();
    const auto index = ORVHubPersistController::sharedInstance()->hubIndexFile();
    if (!index) return nullptr;
    // Gives null both for an unknown id and for an entry of another type.
    return std::dynamic_pointer_cast<ORVHubDataIndexable>(index->getEntryByUID(uid));
  }
};

TEST_F(AttributesTest, ColourNumbersAndHex) {
  struct Case {
    ORVColor color;
    std::uint32_t number;
    const char* hex;
  };
  // Red, green, blue and alpha take one byte each, red highest. Components are cut off, not
  // rounded: 0.5 x 255 = 127.5 becomes 127, or 7F, so the first colour is 0xFF7F00FF = 4286513407.
  // The hex form leaves out alpha, so the last case reads like opaque black.
  const std::vector<Case> cases = {
      {{1.0, 0.5, 0.0, 1.0}, 4286513407u, "FF7F00"},
      {{1, 0, 0, 1}, 4278190335u, "FF0000"},
      {{0, 0, 1, 1}, 0x0000FFFFu, "0000FF"},
      {{0, 0, 0, 0}, 0u, "000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(ORVHubMapObjAttributes::convertToNumber(c.color), c.number);
    EXPECT_EQ(ORVHubMapObjAttributes::convertToHex(c.color), c.hex);
  }
  // The way back gives 127/255 and not 0.5, so a colour can change slightly once it has been
  // stored and loaded.
  EXPECT_EQ(ORVHubMapObjAttributes::convertToUIColor(4286513407u),
            (ORVColor{1.0, 127 / 255.0, 0.0, 1.0}));
  EXPECT_FALSE(ORVHubMapObjAttributes::convertToNumber(std::nullopt));
  EXPECT_FALSE(ORVHubMapObjAttributes::convertToUIColor(std::nullopt));
  EXPECT_FALSE(ORVHubMapObjAttributes::convertToHex(std::nullopt));
}

TEST_F(AttributesTest, NoteAndColourAreWrittenAtOnceAndPushed) {
  auto spot = place(40);
  auto attributes = load(*spot);
  EXPECT_EQ(attributes->currentState(), ORVHubRecord::kStateNew);
  EXPECT_EQ(attributes->color(), kGreen);
  EXPECT_EQ(row(*spot), "none");

  attributes->setNote(std::string("closed on Mondays"));
  ASSERT_TRUE(spot->localMapObjectId());
  // The fallback colour is written along with the note. Unlike a first annotation, which is stored
  // in state 1, the first attribute row is stored in state 3.
  EXPECT_EQ(row(*spot), "3 closed on Mondays 16711935");
  attributes->setColor(ORVColor{1.0, 0.5, 0.0, 1.0});
  EXPECT_EQ(row(*spot), "3 closed on Mondays 4286513407");
  EXPECT_EQ(pushes_->pushes.load(), 2);

  // The same note again changes nothing.
  attributes->setNote(std::string("closed on Mondays"));
  EXPECT_EQ(pushes_->pushes.load(), 2);

  // Loaded again: the row's values and state.
  auto again = load(*spot);
  EXPECT_EQ(again->note(), "closed on Mondays");
  EXPECT_EQ(again->color(), (ORVColor{1.0, 127 / 255.0, 0.0, 1.0}));
  EXPECT_EQ(again->currentState(), ORVHubRecord::kStateChanged);
}

TEST_F(AttributesTest, EmptyNoteOnAPlaceWithoutNoteIsAChange) {
  auto spot = place(41);
  auto attributes = load(*spot, std::nullopt);
  attributes->setNote(std::string(""));
  EXPECT_EQ(attributes->currentState(), ORVHubRecord::kStateChanged);
  // An empty text is kept as no note, in memory and as NULL in the row. It still counts as a
  // change, so the state moves and a push is asked for.
  EXPECT_EQ(attributes->note(), std::nullopt);
  EXPECT_EQ(row(*spot), "3 NULL NULL");
  EXPECT_EQ(pushes_->pushes.load(), 1);
}

TEST_F(AttributesTest, DefaultColourOnlyWithoutARow) {
  auto spot = place(42);
  storePlace(*spot);
  execute(
      "insert into MapObjAttribute (attr_map_obj_id, attr_note, attr_color, persistState, "
      "lastUpdated) values (" +
      std::to_string(*spot->localMapObjectId()) + ", 'n', NULL, 0, 1)");
  auto attributes = load(*spot);
  // The row exists with a NULL colour, so the green passed by load() must not take its place.
  EXPECT_EQ(attributes->color(), std::nullopt);
  EXPECT_EQ(attributes->currentState(), ORVHubRecord::kStateInSync);

  // Never written: state 1 and no row until something changes.
  auto other = place(43);
  auto fresh = ORVHubMapObjAttributes::initWithMapObjWithoutLoadingAndPinColor(*other, kGreen);
  EXPECT_EQ(fresh->currentState(), ORVHubRecord::kStateNew);
  EXPECT_EQ(fresh->color(), kGreen);
  // The one row is that of place 42, inserted by hand above; making the second record added none.
  EXPECT_EQ(count("select count(*) from MapObjAttribute"), 1);
}

TEST_F(AttributesTest, PushListTakesPlacesWithAHubId) {
  auto known = place(44);
  auto unknown = place(45);
  storePlace(*known, std::int64_t{1} << 40);
  // The record is a temporary that ends with this statement; the note survives because the setter
  // writes it at once.
  load(*known)->setNote(std::string("terrace"));
  load(*unknown)->setColor(kGreen);

  ORVHubMapObjAttributeList list;
  ORVHubPersistController::sharedInstance()->refresh(list);
  ASSERT_EQ(list.attributes().size(), 1u);
  // The pushed record names the place by its Hub id, while id() keeps the local one.
  EXPECT_EQ(list.attributes()[0]->mapObjId(), std::int64_t{1} << 40);
  EXPECT_EQ(list.attributes()[0]->id(), known->localMapObjectId());
  EXPECT_EQ(list.attributes()[0]->note(), "terrace");
}

TEST_F(AttributesTest, FailingStatementsGiveZeroAndKeepTheState) {
  auto spot = place(46);
  auto attributes = load(*spot);
  // The order matters. The insert fails first, while there is no row; the next round's setNote
  // then succeeds and creates the row that the failing update and delete need.
  for (const char* operation : {"insert", "update", "delete"}) {
    SCOPED_TRACE(operation);
    if (std::string(operation) != "insert") attributes->setNote(std::string(operation));
    // Taken after setNote, which may itself move the state.
    const int state = attributes->currentState();
    failWrites("MapObjAttribute", operation);
    int result = -1;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      result = attributes->persistDeleteModeLastDBCommand(
          db, false,
          std::string(operation) == "delete" ? ORVHubModelPersistence::kPersistDeleted : 0);
    });
    EXPECT_EQ(result, ORVHubModelPersistence::kPersistFailed);
    EXPECT_EQ(attributes->currentState(), state);
    allowWrites("MapObjAttribute", operation);
  }
}

TEST_F(AttributesTest, ANoteWithoutAPlaceIsNotWritten) {
  // SQLite would make up the row's key; the note would then show on
  // whichever place takes that id.
  auto attributes = ORVHubMapObjAttributes::create();
  attributes->setPersisted(true);
  attributes->setNote(std::string("Gate on the left"));
  int result = -1;
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    result = attributes->persistDeleteModeLastDBCommand(db, true, 0);
  });
  EXPECT_EQ(result, ORVHubModelPersistence::kPersistFailed);
  EXPECT_EQ(count("select count(*) from MapObjAttribute"), 0);
}

TEST_F(AttributesTest, NoteEntriesOfTheUserContentIndex) {
  auto spot = place(47);
  auto attributes = load(*spot);
  attributes->setNote(std::string("closed on Mondays"));
  // A note's entry is named by "n" and the local place id, so local id 5 would give "n5".
  const std::string uid = "n" + std::to_string(*spot->localMapObjectId());
  const auto noted = entry(uid);
  ASSERT_TRUE(noted);
  EXPECT_EQ(noted->noteMessage(), "closed on Mondays");
  EXPECT_EQ(noted->type(), ORVHubDataIndexable::kTypeNote);
  // The entry refers to its place by unique id, although its own name is built from the local id.
  EXPECT_EQ(noted->mapobjectID(), spot->uniqueId());
  // The tolerance of 1e-5 degrees is about one metre on the ground.
  EXPECT_NEAR(*noted->latitude(), 41.14126, 1e-5);

  // A colour change keeps the note's entry; a cleared note removes it.
  attributes->setColor(kGreen);
  EXPECT_TRUE(entry(uid));
  // Clearing the note leaves the attribute record with its colour; only the index entry has to go.
  attributes->setNote(std::nullopt);
  EXPECT_FALSE(entry(uid));
}

}  // namespace
