// The pull of the Hub places of the installed maps against reply tables: the
// request, every kind of entry written into the place cache and the cached
// places, the maps' dates; failures that write nothing; the changed-place
// list for the push.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubMapObjectController.h"
#include "hub/ORVHubMapObjectList.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Log.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using userdatatest::NotificationCounter;

constexpr std::int64_t kPorto = userdatatest::kPortoMapId;
// Set as the creation date of the map's data in SetUp. The stored sync date there, 1500000000, is
// older, so until a pull succeeds lastHubSyncDate() reads as this value, 1600000000.
constexpr double kPortoMade = 1600000000;

// Each test starts connected to the Hub and with one installed map, whose sync date shows whether
// a pull moved it. The reply tables are files, so the expected rows in a test must be changed
// together with its table.
class HubPlacesPullTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // map that the next line takes.
    ASSERT_TRUE(connectWithPortoInstalled());
    // A plain pointer into the pool, which keeps the ownership. It must not be used once the pool
    // has been reset, as in WithoutMapsNothingIsSent.
    porto_ = ORVMapDatabasePool::sharedInstance()->maps().value().begin()->get();
    // A date older than the map's data is raised to the data's date when read.
    porto_->setLastHubSyncDate(1500000000.0);
    porto_->setCreationDate(kPortoMade);
  }
  void TearDown() override {
    disconnectAndForgetMaps();
    UserDataTest::TearDown();
  }
  std::unique_ptr<hubtest::HubPeer> peer(const std::string& table) {
    return hubtest::startHubPeerFromFile(table);
  }
  // Every place-cache row as "local kind hub catalogue unique name state".
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      // In SQL a NULL operand of || makes the whole text NULL, so the columns that may be empty go
      // through ifnull and show as "-". Any other NULL makes the row "?", which no expected row
      // matches.
      auto found = db.query(
          "select Local_MapObj_ID || ' ' || MapOBJ_TYPE || ' ' || ifnull(Hub_MapObj_ID, '-') || ' "
          "' || ifnull(Orvane_ID, '-') || ' ' || ifnull(uniqueID, '-') || ' ' || "
          "ifnull(OBJECT_NAME, '-') || ' ' || persistState from MapObject order by "
          "Local_MapObj_ID");
      while (found.next()) out.push_back(found.getText(0).value_or("?"));
    });
    return out;
  }

  ORVMap* porto_ = nullptr;
};

TEST_F(HubPlacesPullTest, APullWritesEveryKindOfEntryAndMovesTheDateOfEveryMap) {
  // A place without a Hub id whose persistState is 1. The pull gives this row the Hub id 470 and
  // keeps its name and state, instead of adding a second row for it; the entries that are really
  // new get the local ids from 13 on.
  execute(
      "insert into MapObject (Local_MapObj_ID, MapOBJ_TYPE, OBJECT_NAME, persistState, "
      "lastUpdated) values (12, 3, 'My pushed place', 1, 0)");
  // The row was inserted behind the cache's back by plain SQL, so the cached list has to be read
  // again before the pull.
  ORVMapObjectSingleton::sharedInstance()->reloadMapObjectList();
  auto hub = peer("pull-places.json");
  NotificationCounter changes("mapObjsChange");
  std::vector<std::string> warnings;
  ORVHubResponse response;
  {
    // The capture lives only in this block, so just the warnings of the pull are collected, and it
    // ends before the list is examined.
    base::LogCapture capture(
        [&](base::LogLevel level, const std::string&, const std::string& line) {
          if (level == base::LogLevel::Warning) warnings.push_back(line);
        });
    response = ORVHubMapObjectController::getMapObjects();
  }
  ASSERT_TRUE(response.success()) << response.description() << " "
                                  << (hub->failures().empty() ? "" : hub->failures().front());
  EXPECT_EQ(response.lastOnline(), 1700000000);
  EXPECT_EQ(changes.count(), 1);
  // The entry of type 4 is not an error of the pull: it is logged and skipped, the pull still
  // succeeds, and no row of kind 4 appears below.
  EXPECT_NE(std::find_if(warnings.begin(), warnings.end(),
                         [](const std::string& line) {
                           return line.find("++++Mapobj not supported!!!! (objType: 4)") !=
                                  std::string::npos;
                         }),
            warnings.end());

  // Row 12 keeps persistState 1 while the pulled places are stored with 0. A "-" in the fourth and
  // fifth place means that the entry gave no catalogue or unique id, as with the bench.
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "12 3 470 - - My pushed place 1",
                        "13 3 471 - - Bench by the river 0",
                        "14 1 472 900100999 9001000999 Hotel da Ribeira 0",
                        "15 0 473 900100360 9001000360 Palácio da Bolsa 0",
                        "16 0 474 900100777 - Private fields on a public kind 0",
                    }));
  // One NULL among the four columns would make the joined text NULL, so this also checks that
  // every one of them was written.
  EXPECT_EQ(
      value("select privateAuthor || ' ' || privateDeleted || ' ' || privateUpdated || ' ' || "
            "createdTimeStamp from MapObject where Local_MapObj_ID=13"),
      "501 0 1690000000 1680000000");
  // The overlap id 900100360 is the catalogue id of row 15, Palácio da Bolsa.
  EXPECT_EQ(value("select OVERLAP_ID || ' ' || OBJ_TYPE from MapObject where Local_MapObj_ID=14"),
            "900100360 2101");
  EXPECT_EQ(value("select wiki_score || ' ' || customscore || ' ' || wiki_avail_en || ' ' || "
                  "OBJECT_NAME_DE || ' ' || locationDescription_EN || ' ' || "
                  "locationDescriptionGlobal from MapObject where Local_MapObj_ID=15"),
            "5.5 7.9 3 Börse Ribeira Porto");
  EXPECT_EQ(value("select ifnull(privateAuthor, '-') || ' ' || ifnull(privateDeleted, '-') from "
                  "MapObject where Local_MapObj_ID=16"),
            "- -")
      << "fields that the kind does not carry are left out";

  // The written places are in the place cache.
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  EXPECT_TRUE(cache->hasUniqueId(9001000360));
  EXPECT_TRUE(cache->hasLocalId(13));
  // The cast gives null for another class, so this checks that kind 3 was cached as a private
  // place and not merely under the right id.
  const auto bench = std::dynamic_pointer_cast<ORVPrivateUserMapObject>(cache->getMapObject(13));
  ASSERT_TRUE(bench);
  EXPECT_FALSE(bench->publish());
  EXPECT_FALSE(bench->persisted());

  EXPECT_EQ(porto_->lastHubSyncDate(), 1700000000.0);
  // Each pull uses up one row of the table. The second reply carries no places but a later time,
  // so the map's date moves from 1700000000 to 1700000100 without a notification.
  EXPECT_TRUE(ORVHubMapObjectController::getMapObjects().success()) << "the second row";
  EXPECT_EQ(changes.count(), 1) << "an empty reply posts nothing";
  EXPECT_EQ(porto_->lastHubSyncDate(), 1700000100.0);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(hub->failures().empty()) << hub->failures().front();
  EXPECT_EQ(hub->rowsLeft(), 0u);
}

TEST_F(HubPlacesPullTest, AFailedPullWritesNothingAndMovesNoDate) {
  auto hub = peer("pull-failures.json");
  NotificationCounter changes("mapObjsChange");
  const std::vector<std::string> before = rows();
  // These are only labels for the messages; what happens is decided by pull-failures.json. Both
  // must keep the same order, as each turn of the loop makes one pull.
  const char* kinds[] = {"success false", "HTTP 500",    "not JSON", "cut short",
                         "dropped",       "server down", "refused"};
  for (const char* kind : kinds) {
    const auto response = ORVHubMapObjectController::getMapObjects();
    EXPECT_FALSE(response.success()) << kind;
    EXPECT_EQ(response.lastOnline(), std::nullopt) << kind;
    EXPECT_EQ(rows(), before) << kind;
    // The stored date is still the older 1500000000, so the read gives the date of the map's data.
    EXPECT_EQ(porto_->lastHubSyncDate(), kPortoMade) << kind;
  }
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(hub->failures().empty()) << hub->failures().front();
  // Seven pulls are made, and the last one finds no server that accepts the connection, which
  // leaves six requests.
  EXPECT_EQ(hub->requests().size(), 6u) << "the refused one never arrived";
}

TEST_F(HubPlacesPullTest, WithoutMapsNothingIsSent) {
  // From here on porto_ must not be used, since the pool that owned the map has been emptied.
  ORVMapDatabasePool::sharedInstance()->resetForTesting();
  auto none = ORVHubMapObjectController::getMapObjects();
  EXPECT_FALSE(none.success());
  EXPECT_EQ(none.msg(), "No map was downloaded.");
  // An empty set passed by the caller is refused with a text of its own, different from that for a
  // pool without maps.
  auto empty = ORVHubMapObjectController::getMapObjects(ORVMapSet{});
  EXPECT_FALSE(empty.success());
  EXPECT_EQ(empty.msg(), "No maps exist");
}

TEST_F(HubPlacesPullTest, TheChangedPlacesListNewOnesWhenARowIsNewOrHasNoHubId) {
  // Rows 1 and 2 have persistState 3 and are listed as changed; row 3 has state 0 and a Hub id and
  // is not. Both listed rows have Hub ids, so nothing counts as new.
  execute(
      "insert into MapObject (Local_MapObj_ID, MapOBJ_TYPE, OBJECT_NAME, Hub_MapObj_ID, "
      "persistState, lastUpdated, meta) values (1, 0, 'A', 10, 3, 0, NULL), (2, 0, 'B', 11, "
      "3, 0, NULL), (3, 0, 'C', 12, 0, 0, NULL)");
  ORVHubMapObjectList list;
  ORVHubPersistController::sharedInstance()->refresh(list);
  ASSERT_EQ(list.result().size(), 2u);
  EXPECT_FALSE(list.hasNewObjects());

  // Without a Hub id row 3 is listed although its state is still 0, and it alone turns
  // hasNewObjects() to true.
  execute("update MapObject set Hub_MapObj_ID = NULL where Local_MapObj_ID = 3");
  // The same list is filled again: three results and not five show that a refresh replaces the
  // earlier ones.
  ORVHubPersistController::sharedInstance()->refresh(list);
  EXPECT_EQ(list.result().size(), 3u);
  EXPECT_TRUE(list.hasNewObjects());
}

}  // namespace
