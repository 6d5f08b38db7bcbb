// The persistence controller's record dispatch: the flags a record is written
// with, loads, the periodic reopening of the connection, statements, and many
// threads writing at once.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVHubDatabaseAccess.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubServices.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "places/ORVHubRecordStore.h"
#include "places/ORVHubSyncPolicy.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPrivateUserMapObject.h"
#include "platform/base/Database.h"
#include "shell/ORVAppType.h"

namespace {

using hubtest::HubTest;

// A record whose row is one "AdminMessage" row; it writes at once.
class MessageRecord : public ORVHubObject {
 public:
  explicit MessageRecord(std::string text) : text_(std::move(text)) { setDelay(0); }
  // Notes the flags it was called with before it tries the insert, so a failed write is noted too.
  // The delete mode changes nothing else: each call inserts a new row, which lets the tests below
  // count writes as rows.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override {
    deleteModes.push_back(deleteMode);
    lastCommands.push_back(lastDBCommand);
    if (!db.update("insert into AdminMessage (sender, message) values (?, ?)",
                   {std::string("test"), text_})) {
      return kPersistFailed;
    }
    // Taken right after the insert on the same connection; refresh() finds the row by this id, so
    // it loads the latest one written.
    setId(db.lastInsertRowId());
    return kPersistInserted;
  }
  void refresh(base::Database& db) override {
    loaded = db.queryText("select message from AdminMessage where am_id = ?", {id()});
  }
  std::vector<bool> deleteModes;
  std::vector<int> lastCommands;
  std::optional<std::string> loaded;

 private:
  std::string text_;
};

class HubPersistControllerTest : public HubTest {};

TEST_F(HubPersistControllerTest, RecordsAreWrittenWithTheHubFlagAsDeleteModeAndLoaded) {
  const auto hub = ORVHubPersistController::sharedInstance();
  MessageRecord record("hello");
  hub->persist(record);
  hub->persistDataComesFromHub(record, true);
  // Of the three flags just the first reaches the record, as its delete mode: false here although
  // the other two are true.
  hub->persistDataComesFromHubStoreInBackupDBIsUserTemporary(record, false, true, true);
  EXPECT_EQ(record.deleteModes, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(record.lastCommands, (std::vector<int>{0, 0, 0}));
  hub->refresh(record);
  EXPECT_EQ(record.loaded, "hello");
  // Three writes and one load.
  EXPECT_EQ(hub->persistCounter(), 4u);
}

TEST_F(HubPersistControllerTest, TheTenthCountedWriteReopensTheConnectionExceptInGuideEditions) {
  std::string guidePrefix;
  // The prefix is looked up in the edition table, so the test follows the table when it changes;
  // of several rows for edition 2 the last counts.
  for (const auto& row : ORVAppType::editionIdentifierTable()) {
    if (row.edition == 2) guidePrefix = row.prefix;
  }
  ASSERT_FALSE(guidePrefix.empty());
  struct Case {
    std::string bundleIdentifier;
    std::uint64_t reopenings;
  };
  for (const Case& c : {Case{"com.orvane.citymaps", 2}, Case{guidePrefix, 0}}) {
    configureShell(c.bundleIdentifier);
    // Fetched again after the shell is configured: both cases expect their counts to start from 0.
    const auto hub = ORVHubPersistController::sharedInstance();
    // Empties the table so that each case counts its own rows. This statement is not counted as a
    // write: the guide case ends at exactly 20.
    hub->executeUpdateWithArgs("delete from AdminMessage", {});
    MessageRecord record("x");
    // Nine writes stay one short. The load makes ten and brings the first reopening, and the ten
    // writes after it the second, which leaves the counter at 0. A guide edition just counts on: 9
    // + 1 + 10 = 20.
    for (int i = 0; i < 9; ++i) hub->persist(record);
    EXPECT_EQ(hub->reopenCountForTesting(), 0u) << c.bundleIdentifier;
    hub->refresh(record);  // loads count as well
    for (int i = 0; i < 10; ++i) hub->persist(record);
    EXPECT_EQ(hub->reopenCountForTesting(), c.reopenings) << c.bundleIdentifier;
    EXPECT_EQ(hub->persistCounter(), c.reopenings ? 0u : 20u) << c.bundleIdentifier;
    EXPECT_EQ(ORVAppType::isGuideApp(), c.reopenings == 0) << c.bundleIdentifier;
    hub->inDatabase([&](base::Database& db) {
      EXPECT_TRUE(db.isOpen());
      // 9 + 10 writes; the load adds no row, and none is lost when the connection reopens.
      EXPECT_EQ(db.queryInt64("select count(*) from AdminMessage"), 19);
    });
  }
}

TEST_F(HubPersistControllerTest, AWriteNestedInABlockNeverReopensUnderIt) {
  const auto hub = ORVHubPersistController::sharedInstance();
  MessageRecord record("nested");
  hub->inDatabase([&](base::Database& db) {
    // A statement left open partway through its rows: reopening the connection under it would end
    // it, so the twelve writes below must not do so although they pass ten.
    auto rows = db.query("select name from sqlite_master order by name");
    ASSERT_TRUE(rows.next());
    for (int i = 0; i < 12; ++i) hub->persist(record);  // runs inline on the queue
    EXPECT_TRUE(rows.next()) << "the outer block's statement survives";
  });
  EXPECT_EQ(hub->reopenCountForTesting(), 0u);
  // Eight writes alone would not reach ten, so the one reopening shows that the nested writes were
  // counted.
  for (int i = 0; i < 8; ++i) hub->persist(record);
  EXPECT_EQ(hub->reopenCountForTesting(), 1u);
}

TEST_F(HubPersistControllerTest, AStatementForTheBackupDatabaseAloneRunsNothing) {
  const auto hub = ORVHubPersistController::sharedInstance();
  const std::string insert = "insert into AdminMessage (sender) values (?)";
  // The last argument asks for the backup database alone: nothing runs and the result is false.
  // Had the row been inserted, the list read below would hold "backup" as well as "main".
  EXPECT_FALSE(hub->executeUpdateWithArgsOnlyBackupDB(insert, {"backup"}, true));
  EXPECT_TRUE(hub->executeUpdateWithArgsOnlyBackupDB(insert, {"main"}, false));
  EXPECT_EQ(openHubDatabase()->queryText("select group_concat(sender) from AdminMessage"), "main");
}

TEST_F(HubPersistControllerTest, TheMapModelReachesTheHubDatabaseThroughTheQueue) {
  std::shared_ptr<ORVHubDatabaseAccess> access = ORVHubPersistController::sharedInstance();
  std::optional<std::int64_t> tables;
  access->inHubDatabase([&](base::Database& db) {
    tables = db.queryInt64(
        "select count(*) from sqlite_master where type = 'table' and name not like 'sqlite_%'");
  });
  // The number of tables in the Hub database, without SQLite's own; a table added to the schema
  // changes it.
  EXPECT_EQ(tables, 33);
}

TEST_F(HubPersistControllerTest, TheStoreAndThePolicyAnswerThePlaceModel) {
  ORVHubServices::install();
  const auto hub = ORVHubPersistController::sharedInstance();
  // The controller serves both interfaces; the casts give the address of the matching base, which
  // can differ from the controller's own.
  EXPECT_EQ(ORVPlaceServices::recordStore().get(), static_cast<ORVHubRecordStore*>(hub.get()));
  EXPECT_EQ(ORVPlaceServices::hubDatabase().get(), static_cast<ORVHubDatabaseAccess*>(hub.get()));
  EXPECT_TRUE(ORVPlaceServices::syncPolicy()->hubEnabled());
  ORVPlaceServices::syncPolicy()->setHasChangedData(true);
  EXPECT_TRUE(ORVHubSyncPolicyController::sharedInstance()->hasChangedData());
  // A record of the place model is written through the store.
  MessageRecord record("through places");
  ORVPlaceServices::recordStore()->persist(static_cast<ORVHubRecord&>(record));
  EXPECT_EQ(openHubDatabase()->queryText("select message from AdminMessage"), "through places");
}

// Eight threads write records and places at once while the connection
// reopens every tenth record write: every row arrives, every place has its
// own local id.
TEST_F(HubPersistControllerTest, ManyThreadsWriteRecordsAndPlacesWhileTheConnectionReopens) {
  constexpr int kThreads = 8;
  constexpr int kWrites = 25;
  const auto hub = ORVHubPersistController::sharedInstance();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, hub] {
      for (int i = 0; i < kWrites; ++i) {
        // Names such as "3/7" and places such as 41.03, -8.07 belong to one thread and one round,
        // so two places with the same name would mean a write gone wrong.
        const std::string name = std::to_string(t) + "/" + std::to_string(i);
        auto record = std::make_shared<MessageRecord>(name);
        record->setCurrentState(ORVHubRecord::kStateNew);
        auto place = std::make_shared<ORVPrivateUserMapObject>(name, 41 + t * 0.01, -8 - i * 0.01,
                                                               std::nullopt, 7, 3);
        hub->persistMapObjectInCacheDeleteModelStoreInBackupDB(*place, false, true);
        EXPECT_TRUE(place->localMapObjectId()) << name;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(hub->reopenCountForTesting(), kThreads * kWrites / 10u);
  auto db = openHubDatabase();
  EXPECT_EQ(db->queryInt64("select count(distinct message) from AdminMessage"), kThreads * kWrites);
  // Distinct ids and distinct names both have to reach 8 × 25 = 200: no id given twice and no
  // place written over another.
  EXPECT_EQ(db->queryInt64("select count(distinct Local_MapObj_ID) from MapObject"),
            kThreads * kWrites);
  EXPECT_EQ(db->queryInt64("select count(distinct OBJECT_NAME) from MapObject"),
            kThreads * kWrites);
}

}  // namespace
