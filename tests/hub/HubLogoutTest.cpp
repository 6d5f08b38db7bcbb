// Resetting the tables, logging out (the database replaced, the keys made
// again), a log-out the Hub forces (the old database kept aside), agreement
// ratings, and the user-content index entries of records.
#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubObject.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPhotoIndex.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/crypto/SecretStore.h"
#include "searchindex/objects/QXIndex.h"
#include "shell/ORVDocumentStorage.h"

namespace {

using hubtest::HubTest;

// Stands in for the photo index and counts how often the controller asks for a reload. The counter
// is atomic, so the call may come from another thread than the test's.
class CountingPhotoIndex : public ORVHubPhotoIndex {
 public:
  void reLoadImages() override { ++reloads; }
  std::atomic<int> reloads{0};
};

// Works on the controller's own connection through hub_. A test that resets the singletons has to
// fetch hub_ again, or it would go on using the controller from before the reset.
class HubLogoutTest : public HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    hub_ = ORVHubPersistController::sharedInstance();
  }
  bool run(const std::string& sql) { return hub_->executeUpdateWithArgs(sql, {}); }
  // Goes through the controller, so after a log-out it counts in the new database. A failed query,
  // such as one on a missing table, leaves the result unset, and that does not equal 0. The table
  // name is joined into the text because SQL cannot bind identifiers.
  std::optional<std::int64_t> count(const std::string& table) {
    std::optional<std::int64_t> n;
    hub_->inDatabase(
        [&](base::Database& db) { n = db.queryInt64("select count(*) from " + table); });
    return n;
  }
  // A self user, another user, a list, a pin and a rating.
  void fillAccount() {
    // Ana is the self user and Rui is not, which lets a partial reset show that it keeps one and
    // drops the other.
    ASSERT_TRUE(
        run("insert into User (user_id, user_hub_id, u_name, email, self, lastUpdated) values "
            "(1, 500, 'Ana', 'ana@example.org', 1, 1), (2, 501, 'Rui', NULL, 0, 1)"));
    ASSERT_TRUE(
        run("insert into lists (list_name, list_index, lastUpdated) values ('Porto', 0, 1)"));
    ASSERT_TRUE(run(
        "insert into Annotation (anno_mapobj_id, pinned, persistState, lastUpdated) values (3, 1, "
        "1, 1)"));
    ASSERT_TRUE(
        run("insert into Recommendation (mapobj_id, author_id, date, lastUpdated) values (3, 1, "
            "1, 1)"));
    ASSERT_TRUE(run("insert into Hub_controller (id, lastOnline, lastUpdated) values (1, 5, 5)"));
  }
  std::string secretsPath() const {
    return base::files::join(ORVDocumentStorage::storagePath(), "secrets.json");
  }
  // Reads the file through a new store and keeps "no item" apart from an empty one, so a test can
  // ask whether the token was removed.
  std::optional<std::string> storedToken() const {
    return crypto::SecretStore(secretsPath(), ORVDocumentStorage::kBackupAttributeName)
        .item(ORVHubPersistController::kAccessTokenItem);
  }
  // Picks out the copies that forced log-outs left behind by their name prefix. The names stay in
  // the order of the directory listing, and the tests compare them in that order.
  std::vector<std::string> keptDatabases() const {
    std::vector<std::string> kept;
    for (const auto& name : base::files::listDirectory(ORVDocumentStorage::storagePath())) {
      if (name.starts_with(ORVHubPersistController::kKeptDatabasePrefix)) kept.push_back(name);
    }
    return kept;
  }

  std::shared_ptr<ORVHubPersistController> hub_;
};

TEST_F(HubLogoutTest, AResetKeepsTheUsersPlacesAndListsUnlessFull) {
  fillAccount();
  // The model is created just for its side effect: it stores a token, so the check after the reset
  // has something that can disappear.
  OrvHubCommunicationModel::sharedInstance();
  ASSERT_TRUE(storedToken());
  hub_->resetAllTables(false);
  // One of two users is left: Rui's row is gone and Ana's stays.
  EXPECT_EQ(count("User"), 1);
  EXPECT_EQ(count("lists"), 1);
  EXPECT_EQ(count("Annotation"), 1);
  EXPECT_EQ(count("Recommendation"), 0);
  EXPECT_EQ(count("AccessKey"), 0);
  EXPECT_EQ(count("Hub_controller"), 0);
  EXPECT_FALSE(storedToken());
  {
    auto db = openHubDatabase();
    auto self = db->query("select * from User");
    ASSERT_TRUE(self.next());
    // The self row loses what ties it to the Hub account, its Hub id and email, while the local
    // name stays.
    EXPECT_TRUE(self.isNull("user_hub_id"));
    EXPECT_TRUE(self.isNull("email"));
    EXPECT_EQ(self.getText("u_name"), "Ana");  // the moved name column is not blanked
    EXPECT_EQ(self.intValue("persistState"), 0);
    EXPECT_EQ(self.intValue("standardPicture"), 255);
  }

  // Ana's row survived the partial reset with user_id 1, and fillAccount inserts that id again.
  run("delete from User");
  fillAccount();
  hub_->resetAllTables(true);
  for (const char* table : {"User", "lists", "Annotation", "Recommendation", "MapObject"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
}

TEST_F(HubLogoutTest, ALogoutReplacesTheDatabaseAndMakesANewTokenForTheSameInstallation) {
  hubtest::installPinRecords();
  auto photos = std::make_shared<CountingPhotoIndex>();
  ORVHubPersistController::setPhotoIndex(photos);
  // The pin records and the photo index are installed first, so the controller created next starts
  // with both in place.
  resetHubSingletons();
  hub_ = ORVHubPersistController::sharedInstance();
  fillAccount();
  const auto model = OrvHubCommunicationModel::sharedInstance();
  const std::string token = model->accessToken();
  const std::string installationId = model->installationUUID();
  const auto oldIndex = hub_->hubIndexFile();
  const std::string base = hub_->dbFileName();
  // SQLite keeps its rollback journal, write-ahead log and shared memory under the database name
  // with these endings. A journal or log left beside a new database could be taken as belonging to
  // it, so a log-out has to remove them along with the main file.
  for (const char* file : {"-journal", "-wal", "-shm"}) {
    ASSERT_TRUE(base::files::writeFileAtomically(base + file, "stale"));
  }
  ASSERT_TRUE(base::files::writeFileAtomically(hub_->hubIdxFileName(), "index"));
  ASSERT_TRUE(base::files::writeFileAtomically(hub_->backupFileName(), "backup"));

  hub_->logout();

  // This is the model object from before the log-out, so it must have taken over the new token
  // itself. The installation id stays, since it names the installation and not the account.
  EXPECT_NE(model->accessToken(), token);
  EXPECT_EQ(model->installationUUID(), installationId);
  EXPECT_EQ(storedToken(), model->accessToken());
  for (const char* table : {"User", "lists", "Annotation", "Recommendation", "Hub_controller"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
  // The new database is not wholly empty: the keys are made again during the log-out, which gives
  // it one AccessKey row.
  EXPECT_EQ(count("AccessKey"), 1);
  for (const char* file : {"-journal", "-wal", "-shm"}) {
    EXPECT_FALSE(base::files::exists(base + file)) << file;
  }
  EXPECT_FALSE(base::files::exists(hub_->hubIdxFileName()));
  EXPECT_FALSE(base::files::exists(hub_->backupFileName()));
  EXPECT_TRUE(hub_->hubIndexFile());
  // The index has to be another object, since the old one belongs to the deleted index file.
  EXPECT_NE(hub_->hubIndexFile(), oldIndex);
  EXPECT_EQ(photos->reloads, 1);
  // An ordinary log-out keeps no copy; that is left to logoutKeepingDatabase().
  EXPECT_TRUE(keptDatabases().empty());
  // The new database has the whole schema and takes writes.
  EXPECT_TRUE(run("insert into lists (list_name, list_index, lastUpdated) values ('new', 0, 1)"));
}

TEST_F(HubLogoutTest, WorkWaitingDuringALogoutRunsOnTheNewDatabase) {
  fillAccount();
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  // Inserts without a pause while the main thread swaps the database three times. An insert that
  // meets a swap has to wait and then succeed on the new database; one that reached a closed
  // database would be counted as a failure.
  std::thread writer([&] {
    while (!stop) {
      if (!hub_->executeUpdateWithArgs(
              "insert into AdminMessage (sender, message) values ('w', 'x')", {})) {
        ++failures;
      }
    }
  });
  for (int i = 0; i < 3; ++i) hub_->logout();
  stop = true;
  // The thread uses hub_, stop and failures by reference, so it has to end before the counts are
  // read and the locals go away.
  writer.join();
  EXPECT_EQ(failures, 0);
  // The writer touches AdminMessage alone, so any user found here would have come through from the
  // old database.
  EXPECT_EQ(count("User"), 0);
}

TEST_F(HubLogoutTest, ALogoutTheHubForcesKeepsTheOldDatabaseWithItsUnsentPins) {
  // The name of a kept copy carries the time of the log-out in seconds. With the clock held at
  // 1700000000 the name can be compared exactly.
  base::VirtualClock clock(1'700'000'000);
  base::ScopedClockOverride useClock(clock);
  fillAccount();
  hub_->logoutKeepingDatabase();
  EXPECT_EQ(count("Annotation"), 0);
  auto kept = keptDatabases();
  ASSERT_EQ(kept, std::vector<std::string>{"hub-kept-1700000000.sqlite"});
  const std::string keptPath = base::files::join(ORVDocumentStorage::storagePath(), kept[0]);
  {
    // Opened read-only, so looking at the copy cannot change it.
    base::Database old;
    ASSERT_TRUE(old.open(keptPath, base::OpenMode::ReadOnly));
    // The pin from fillAccount, with persistState 1, is a change not yet sent to the Hub, which is
    // the reason for keeping the old database.
    EXPECT_EQ(old.queryInt64("select count(*) from Annotation where pinned = 1 and "
                             "persistState = 1"),
              1);
  }
  // Tries the attribute on the current database first. Where the file system cannot hold it, the
  // copy could not carry it either, and the check is skipped.
  if (base::files::setExcludedFromBackup(hubDatabasePath(),
                                         ORVDocumentStorage::kBackupAttributeName)) {
    EXPECT_TRUE(
        base::files::isExcludedFromBackup(keptPath, ORVDocumentStorage::kBackupAttributeName));
  }

  EXPECT_EQ(std::filesystem::status(keptPath).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "it holds the user's notes and lists";

  // Two in the same second get their own names.
  hub_->logoutKeepingDatabase();
  // The second copy gets "-2" after the time. It is listed first because "-" sorts before "." in
  // ASCII.
  EXPECT_EQ(keptDatabases(), (std::vector<std::string>{"hub-kept-1700000000-2.sqlite",
                                                       "hub-kept-1700000000.sqlite"}));
}

TEST_F(HubLogoutTest, TheRotationRemovesOnlyCopiesWithoutUnsentChanges) {
  base::VirtualClock clock(1'700'000'000);
  base::ScopedClockOverride useClock(clock);
  // A copy that cannot be read might hold anything: it stays too.
  ASSERT_TRUE(base::files::writeFileAtomically(
      base::files::join(ORVDocumentStorage::storagePath(), "hub-kept-1600000000.sqlite"),
      "not a database"));
  // Each step fills the store with at most one row and then forces a log-out. As every log-out
  // starts a new database, a copy holds just its own step's row.
  struct Step {
    const char* store;  // one row the store holds at its forced log-out, or none
    bool survives;
  };
  // Rows with persistState 1, 2 or 3 are unsent changes and save their copy, whichever of these
  // tables they are in. The "Sent" list has 0, so its copy goes, as do the early empty ones. The
  // last three steps are empty too, but their copies are the newest, and the rotation leaves those
  // alone.
  const Step steps[] = {
      {"insert into Annotation (anno_mapobj_id, pinned, persistState, lastUpdated) values (3, "
       "1, 1, 1)",
       true},
      {nullptr, false},
      {"insert into mapObjAttribute (attr_map_obj_id, attr_note, persistState, lastUpdated) "
       "values (3, 'Jantar às 8', 3, 1)",
       true},
      {nullptr, false},
      {"insert into lists (list_name, list_index, persistState, lastUpdated) values ('Porto', "
       "1, 1, 1)",
       true},
      {"insert into list_mapobj (list_id, list_mapobj_id, persistState) values (1, 3, 2)", true},
      {"insert into lists (list_name, list_index, persistState, lastUpdated) values ('Sent', 1, "
       "0, 1)",
       false},
      {"insert into FollowingUser (followedUserID, user_id, lastUpdated, persistState) values "
       "(501, 2, 1, 1)",
       true},
      {"insert into MapObject (Local_MapObj_ID, MapOBJ_TYPE, OBJECT_NAME, persistState, "
       "lastUpdated) values (3, 3, 'Casa', 1, 1)",
       true},
      {"insert into Recommendation (mapobj_id, author_id, date, persistState, lastUpdated) "
       "values (3, 1, 1, 1, 1)",
       true},
      {"insert into poi_image (poifilename, poilocalmapobjid, poi_image_persistState) values "
       "('A.jpg', '3', 1)",
       true},
      {nullptr, true},
      {nullptr, true},
      {nullptr, true},
  };
  std::vector<std::string> expected = {"hub-kept-1600000000.sqlite"};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    // A minute between steps gives each copy its own time and so a name without a number after it.
    clock.advance(60);
    if (steps[i].store) {
      ASSERT_TRUE(run(steps[i].store)) << steps[i].store;
    }
    hub_->logoutKeepingDatabase();
    if (steps[i].survives) {
      // The first step, i = 0, gives "hub-kept-1700000060.sqlite". The times all have ten digits,
      // so the order of the names is also the order of the log-outs.
      expected.push_back("hub-kept-" + std::to_string(1'700'000'000 + 60 * (i + 1)) + ".sqlite");
    }
  }
  EXPECT_EQ(keptDatabases(), expected);
}

TEST_F(HubLogoutTest, AgreementRatingsTakeThePlaceOfTheRatingTheyAgreeWith) {
  ASSERT_TRUE(
      run("insert into Recommendation (hub_id, mapobj_id, r_orvane_id, recommendationID, "
          "persistState, date, lastUpdated) values "
          "(100, 7, 9000000000, NULL, 0, 1, 1), "  // the rating agreed with
          "(101, NULL, NULL, 100, 0, 1, 1), "      // an agreement without place
          "(102, NULL, NULL, 100, 2, 1, 1), "      // a deleted agreement: no reason alone
          "(200, 8, 8, NULL, 0, 1, 1), (201, NULL, NULL, 200, 2, 1, 1)"));
  // Agreement 101 lacks a place and is not deleted, so rating 100 is worked on, and its 7 and
  // 9000000000 go to 101 and also to the deleted 102. Rating 200 has just the deleted agreement
  // 201, so that one stays empty. 9000000000 does not fit in 32 bits, so a narrowed id would show.
  hub_->setMapObjectForAgreedRecommendation();
  auto db = openHubDatabase();
  auto rows =
      db->query("select hub_id, mapobj_id, r_orvane_id from Recommendation order by hub_id");
  std::vector<std::string> got;
  while (rows.next()) {
    // Joins the columns into one text per row, with "-" for NULL, so "201:-:-" is an agreement
    // left without a place.
    got.push_back(rows.textValue("hub_id") + ":" + rows.getText("mapobj_id").value_or("-") + ":" +
                  rows.getText("r_orvane_id").value_or("-"));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"100:7:9000000000", "101:7:9000000000",
                                           "102:7:9000000000", "200:8:8", "201:-:-"}));
}

// A record with a pin entry in "hub.idx".
class PinnedRecord : public ORVHubObject {
 public:
  // Reports a successful update without touching the database, so the test needs no table for this
  // record and can look at the index alone.
  int persistDeleteModeLastDBCommand(base::Database&, bool, int) override {
    return kPersistUpdated;
  }
  std::shared_ptr<QXIndexable> getIndexable() override {
    return std::make_shared<hubtest::PinRecord>("pin-9", "Jardim");
  }
};

TEST_F(HubLogoutTest, RecordsSetTheirIndexEntryAndADeletedRecordRemovesIt) {
  hubtest::installPinRecords();
  resetHubSingletons();
  hub_ = ORVHubPersistController::sharedInstance();
  // Publishing is switched off in the controller so that the changes wait until published() below
  // asks for them.
  hub_->setPublishChangesToHubIndexFile(false);
  const auto index = hub_->hubIndexFile();
  ASSERT_TRUE(index);
  // Entries set or removed are looked up after publishing, so each call first publishes what is
  // waiting and then looks for the record's UID.
  auto published = [&] {
    EXPECT_TRUE(index->publishChanges());
    return index->getEntryByUID("pin-9") != nullptr;
  };
  PinnedRecord record;
  record.setPersisted(true);  // states below change without writing
  hub_->persistDataComesFromHubStoreInBackupDBIsUserTemporary(record, false, false, true);
  EXPECT_FALSE(published());  // a temporary user's record leaves the index alone
  hub_->persist(record);
  EXPECT_TRUE(published());
  record.setCurrentState(ORVHubRecord::kStateDeleted);
  // Even a deletion leaves the index alone when the user is temporary: the entry is still found.
  // The plain persist() that follows removes it.
  hub_->persistDataComesFromHubStoreInBackupDBIsUserTemporary(record, false, false, true);
  EXPECT_TRUE(published());
  hub_->persist(record);
  EXPECT_FALSE(published());
}

}  // namespace
