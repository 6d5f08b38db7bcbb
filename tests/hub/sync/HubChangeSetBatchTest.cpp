// The apply of a change set writes in batches: the file holds all or nothing
// of each batch (what a kill leaves), a batch that fails to commit is rolled
// back, logged and reported, so that the reply counts as failed and its time
// stamp is not stored, and another thread's edit made meanwhile is stored on
// its own.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/support/TestHttpServer.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using Store = ORVHubPersistController;
constexpr std::int64_t kFirstHubId = 100000;

class HubChangeSetBatchTest : public userdatatest::UserDataTest {
 protected:
  // Places 1 to `count` with Hub ids kFirstHubId + n.
  void storePlaces(int count) {
    execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
            std::to_string(count) +
            ") insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, OBJECT_NAME, "
            "persistState, lastUpdated) select i, " +
            std::to_string(kFirstHubId) + " + i, 0, 'Place ' || i, 0, 0 from n");
  }
  // Notes on places first to first + count - 1; `poisonAt` (an index, or -1)
  // carries the note "poison".
  static nlohmann::json notes(int first, int count, int poisonAt = -1) {
    nlohmann::json entries = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
      entries.push_back({{"mapobjId", kFirstHubId + first + i},
                         {"note", i == poisonAt ? "poison" : "From the tablet"},
                         {"color", 4278190335}});
    }
    return {{"timestamp", 1700000000}, {"mapobjattributes", entries}};
  }
  // A note "poison" makes the commit of its transaction fail: it adds a row
  // that breaks a deferred foreign key, which SQLite checks at COMMIT.
  void poisonCommits() {
    execute("create table poison_parent (id integer primary key)");
    execute(
        "create table poison (parent integer references poison_parent (id) deferrable "
        "initially deferred)");
    execute(
        "create trigger poisoned after insert on mapObjAttribute when new.attr_note = 'poison' "
        "begin insert into poison values (1); end");
    execute("PRAGMA foreign_keys = ON");
  }
  // Notes as another device's change set stored them, as the file holds them.
  std::int64_t notesOnDisk() {
    return openHubDatabase()
        ->queryInt64("select count(*) from mapObjAttribute where attr_note='From the tablet'")
        .value_or(-1);
  }
  // Runs `atEntry(n)` after the apply's n-th note (counted from 1), on the
  // applying thread, between two of its records.
  base::ObserverToken duringApply(std::function<void(int)> atEntry) {
    auto entries = std::make_shared<int>(0);
    return base::NotificationCenter::defaultCenter().addObserver(
        "mapObjAttrChange", nullptr,
        [entries, atEntry = std::move(atEntry)](const base::Notification&) {
          atEntry(++*entries);
        });
  }
};

TEST_F(HubChangeSetBatchTest, TheFileHoldsWholeBatchesOnlyUntilTheApplyEnds) {
  // One note changes one row: the notes fill two batches and part of a third.
  constexpr int kBatchRows = 400;
  Store::sharedInstance()->setBatchRowsForTesting(kBatchRows);
  const int total = 2 * kBatchRows + 150;
  storePlaces(total);
  std::vector<std::int64_t> seen;
  auto watch = duringApply([&](int entry) {
    if (entry == 100 || entry == total) seen.push_back(notesOnDisk());
  });
  EXPECT_EQ(ORVHubChangeSet::getSynResult(notes(1, total), 500, false),
            ORVHubChangeSet::Applied::Stored);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 2 * kBatchRows}))
      << "mid-apply the file holds whole batches only";
  EXPECT_EQ(notesOnDisk(), total);
  Store::sharedInstance()->setBatchRowsForTesting(0);
}

TEST_F(HubChangeSetBatchTest, ABatchThatDoesNotCommitIsRolledBackAndReported) {
  storePlaces(40);
  poisonCommits();
  std::vector<std::string> errors;
  base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string& line) {
    if (level == base::LogLevel::Error) errors.push_back(line);
  });
  // Between the third and fourth notes another thread writes a note of its own.
  auto edit = duringApply([&](int entry) {
    if (entry != 3) return;
    std::thread other([] {
      auto place = std::make_shared<ORVPublicMapObject>();
      place->setLocalMapObjectId(30);
      auto note =
          ORVHubMapObjAttributes::initWithMapObjWithoutLoadingAndPinColor(*place, std::nullopt);
      note->setNote("Written meanwhile");
    });
    other.join();
  });

  EXPECT_EQ(ORVHubChangeSet::getSynResult(notes(1, 10, 6), 500, false),
            ORVHubChangeSet::Applied::NotStored);
  EXPECT_EQ(count("select count(*) from poison"), 0);
  // What the batch wrote before the other thread's block was committed
  // first; the rest went with the failed commit.
  EXPECT_EQ(count("select count(*) from mapObjAttribute where attr_note='From the tablet'"), 3);
  EXPECT_EQ(value("select attr_note || ' ' || persistState from mapObjAttribute where "
                  "attr_map_obj_id=30"),
            "Written meanwhile 3")
      << "the other thread's edit is kept";
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& line) {
                            return line.find("did not commit a batch of") != std::string::npos;
                          }),
            1)
      << "the rollback is logged";

  // The next apply writes again, in batches of its own.
  EXPECT_EQ(ORVHubChangeSet::getSynResult(notes(11, 5), 500, false),
            ORVHubChangeSet::Applied::Stored);
  EXPECT_EQ(count("select count(*) from mapObjAttribute where attr_note='From the tablet'"), 8);
}

TEST_F(HubChangeSetBatchTest, AReplyWhoseChangesAreNotStoredCountsAsFailed) {
  storePlaces(10);
  poisonCommits();
  ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  orvtest::TestHttpServer hub;
  hub.handleAny([&](const orvtest::TestHttpServer::Request&) {
    orvtest::TestHttpServer::Response response;
    response.contentType = "application/json";
    response.body =
        nlohmann::json{{"success", true}, {"whoami", 500}, {"return", notes(1, 5, 2)}}.dump();
    return response;
  });
  OrvHubCommunicationModel::setServerAddress(hub.url("/"));
  base::LogCapture quiet([](base::LogLevel, const std::string&, const std::string&) {});

  struct Case {
    const char* request;
    std::function<ORVHubResponse()> send;
  };
  const std::vector<Case> cases = {
      {"pull", [] { return ORVHubChangeSet::pull(); }},
      {"sync", [] { return ORVHubChangeSet::sync(1690000000, {}); }},
      {"push", [] { return ORVHubChangeSet::push({}); }},
  };
  for (const Case& c : cases) {
    // A reopening of the connection after an apply forgets the pragma.
    execute("PRAGMA foreign_keys = ON");
    const ORVHubResponse response = c.send();
    EXPECT_FALSE(response.success()) << c.request;
    EXPECT_EQ(response.lastOnline(), std::nullopt) << c.request << ": no time stamp to store";
    EXPECT_EQ(count("select count(*) from mapObjAttribute"), 0) << c.request;
  }
  ORVHubObjectController::setHttpClient(nullptr);
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
}

}  // namespace
