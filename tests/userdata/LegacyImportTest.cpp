// The one-time import of older saved places, as far as it needs no installed
// map: the Hub's unique ids and scores as checked number pairs in batches of
// 500 and their bound writes, the progress overlay, the default lists, the
// new user, the user-content index rebuilt when missing and the photo repair.
// (The import of the legacy database's rows into the places of an installed
// map is tested through orvane-hub on the test town, in places_tests.)
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubScoreController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPrivateUserMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/CurlHttpClient.h"
#include "searchindex/objects/QXIndex.h"
#include "support/FileModes.h"
#include "userdata/LegacyDatabaseWriter.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVLegacyMapObjectImporter.h"
#include "userdata/ORVMapAttributeSingleton.h"
#include "userdata/ORVUserContentCaches.h"
#include "userdata/ORVUserDataServices.h"
#include "userdata/UserDataTestSupport.h"

namespace {

using Importer = ORVLegacyMapObjectImporter;

// Records what the import shows, in order.
class RecordingOverlay final : public ORVLegacyImportProgress {
 public:
  // The thread is recorded with the text, so that the tests can check that the overlay is touched
  // on the main thread only.
  void show(const std::string& text) override {
    calls.push_back("show " + text + (base::RunLoop::isMainThread() ? " (main)" : " (other)"));
  }
  void hide() override {
    calls.push_back(std::string("hide") + (base::RunLoop::isMainThread() ? " (main)" : " (other)"));
  }
  std::vector<std::string> calls;
};

// `count` pairs [Hub id, unique id] with Hub ids from 1001.
nlohmann::json uniqueIdPairs(int count) {
  // Starts as an array so that a count of 0 gives [] and not null. The unique id is always the Hub
  // id plus 900098999, for example 1001 and 900100000, and the check of the written rows relies on
  // this difference.
  auto pairs = nlohmann::json::array();
  for (int i = 0; i < count; ++i) pairs.push_back({1001 + i, 900100000 + i});
  return pairs;
}

// Runs the import against a local Hub peer through the real HTTP client, and records the overlay
// instead of showing it. No map is installed, so each test prepares its rows directly in the
// database.
class LegacyImportTest : public userdatatest::UserDataTest {
 protected:
  void SetUp() override {
    UserDataTest::SetUp();
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
    overlay_ = std::make_shared<RecordingOverlay>();
    Importer::setProgressOverlay(overlay_);
  }
  void TearDown() override {
    // The overlay, the client and the server address are set through static functions and would
    // outlast the test, so they are taken back before the base class cleans up.
    Importer::setProgressOverlay(nullptr);
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    UserDataTest::TearDown();
  }
  std::unique_ptr<hubtest::HubPeer> peer(const nlohmann::json& table) {
    return hubtest::startHubPeer(table.dump());
  }
  // Builds one row of the peer's table: the call it answers and a successful envelope with the
  // payload under "return".
  static nlohmann::json accepted(const std::string& call, nlohmann::json payload) {
    return {{"call", call}, {"envelope", {{"success", true}, {"return", std::move(payload)}}}};
  }
  // `count` cached places with Hub ids from 1001 and no unique id, catalogue
  // ids from 1, and one rating of the first place.
  void storeHubPlaces(int count) {
    // One transaction around all inserts, so that a thousand rows are committed once and not one
    // by one. Place i has the catalogue and local id 1+i and the Hub id 1001+i.
    std::string sql = "begin;";
    for (int i = 0; i < count; ++i) {
      sql +=
          "insert into MapObject (Orvane_ID, Local_MapObj_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
          "LATITUDE, LONGITUDE, persistState, lastUpdated) values (" +
          std::to_string(1 + i) + ", " + std::to_string(1 + i) + ", " + std::to_string(1001 + i) +
          ", 0, 41.14, -8.61, 0, 1);";
    }
    // The rating refers to catalogue id 1, the place with Hub id 1001. It has no unique id yet and
    // should get that of the place.
    sql +=
        "insert into Recommendation (r_orvane_id, date, persistState, lastUpdated) values "
        "(1, 1, 0, 1); commit;";
    execute(sql);
  }
  std::string legacyPath() const { return Importer::legacyDatabasePath(); }

  std::shared_ptr<RecordingOverlay> overlay_;
};

// --- The Hub's pairs ------------------------------------------------------------------------

TEST_F(LegacyImportTest, UniqueIdsComeInBatchesOf500PairsWithAnEmptyLastOneAfterAFullBatch) {
  struct Case {
    int pairs;
    std::vector<std::size_t> batches;
  };
  // A batch is closed when it holds 500 pairs and the one in progress is added at the end even if
  // empty: 1000 pairs give 500, 500 and 0, 501 give 500 and 1, and none give a single empty batch.
  for (const Case& c : std::vector<Case>{{1000, {500, 500, 0}}, {501, {500, 1}}, {0, {0}}}) {
    SCOPED_TRACE(c.pairs);
    // The peer also checks the request: a gzipped body with the ids joined by commas. The reply is
    // not tied to the ids asked for, so two ids are enough to get 1000 pairs.
    const auto hub = peer(nlohmann::json::array(
        {{{"call", "POST converter/hubIdToUid"},
          {"expect", {{"gzip", true}, {"body", {{"hubId", "1001,1002"}}}}},
          {"envelope", {{"success", true}, {"return", {{"uids", uniqueIdPairs(c.pairs)}}}}}}}));
    const auto reply = ORVHubRecommendationController::getUniqueIDForHubID({1001, 1002});
    EXPECT_TRUE(reply.response.success());
    std::vector<std::size_t> sizes;
    for (const auto& batch : reply.batches) sizes.push_back(batch.size());
    EXPECT_EQ(sizes, c.batches);
    // Pair 500, counted from 0, opens the second batch and has the Hub id 1001 + 500 = 1501, so no
    // pair is lost or doubled at the border.
    if (c.pairs == 501) {
      EXPECT_EQ(reply.batches[0][0].hubId, 1001);
      EXPECT_EQ(reply.batches[0][0].uniqueId, 900100000);
      EXPECT_EQ(reply.batches[1][0].hubId, 1501);
    }
    EXPECT_TRUE(hub->failures().empty()) << hub->failures().front();
  }
}

// Only pairs of two whole numbers a column holds pass; a text that would
// change a statement never reaches the database.
TEST_F(LegacyImportTest, PairsThatAreNotNumbersAreLeftOut) {
  // Of the unique ids only [7, 700] and the pair with the largest signed 64-bit Hub id pass.
  // Texts, a negative id, a fraction, a number above the 64-bit signed range, wrong lengths, an
  // object and null are dropped one by one without failing the reply.
  const auto hub = peer(nlohmann::json::array(
      {accepted("POST converter/hubIdToUid", {{"uids", nlohmann::json::parse(R"([
                   [7, 700], ["8", 800], [9, "900 where 1=1; delete from MapObject"], [-10, 1000],
                   [11, 11.5], [12, 18446744073709551615], [13], [14, 1400, 1], {"15": 1500},
                   null, [9223372036854775807, 1700]])")}}),
       {{"call", "POST score/mapobj"},
        {"expect", {{"body", {{"hubid", "7,11"}}}}},
        {"envelope",
         {{"success", true},
          {"return", nlohmann::json::parse(
                         R"([[7, 3.5], [8, "4.2"], [9, null], [10], [-11, 2], [12, 4]])")}}}}}));
  // Id 11 was asked for, but its value 11.5 is not whole, so it is missing from the result; a
  // caller cannot expect a pair for each id.
  const auto ids = ORVHubRecommendationController::getUniqueIDForHubID({7, 11});
  ASSERT_EQ(ids.batches.size(), 1u);
  ASSERT_EQ(ids.batches[0].size(), 2u);
  EXPECT_EQ(ids.batches[0][0].hubId, 7);
  EXPECT_EQ(ids.batches[0][0].uniqueId, 700);
  EXPECT_EQ(ids.batches[0][1].hubId, 9223372036854775807);

  // The score call names its field "hubid", the conversion call "hubId". Scores may be fractions,
  // so 3.5 passes, but the text "4.2", null and the negative Hub id do not.
  const auto scores = ORVHubScoreController::getScoreForMapObjectHubIds({7, 11});
  EXPECT_TRUE(scores.response.success());
  ASSERT_EQ(scores.scores.size(), 2u);
  EXPECT_EQ(scores.scores[0].hubId, 7);
  EXPECT_EQ(scores.scores[0].score, 3.5);
  // Id 12 was not asked for and is still kept, and its whole number 4 is accepted as a score.
  EXPECT_EQ(scores.scores[1].hubId, 12);
  EXPECT_TRUE(hub->failures().empty()) << hub->failures().front();
}

TEST_F(LegacyImportTest, AFailedConversionGivesNoPairsAndChangesNothing) {
  storeHubPlaces(2);
  struct Case {
    const char* name;
    nlohmann::json row;
  };
  // The dropped reply has a complete and valid envelope, so pairs in it must not be used when the
  // connection breaks off. The refused one arrives whole but says success false.
  const std::vector<Case> cases = {
      {"HTTP 500", {{"status", 500}, {"body", "<html>down</html>"}}},
      {"not JSON", {{"body", "{\"success\": tr"}}},
      {"dropped",
       {{"envelope", {{"success", true}, {"return", {{"uids", uniqueIdPairs(2)}}}}}, {"drop", 10}}},
      {"refused", {{"envelope", {{"success", false}, {"errorCode", 6}, {"errorMessage", "db"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's failure is copied into a row for each of the two calls, so both controllers meet
    // the same one.
    auto row = c.row;
    row["call"] = "POST converter/hubIdToUid";
    auto scoreRow = c.row;
    scoreRow["call"] = "POST score/mapobj";
    const auto hub = peer(nlohmann::json::array({row, scoreRow}));
    const auto ids = ORVHubRecommendationController::getUniqueIDForHubID({1001, 1002});
    EXPECT_FALSE(ids.response.success());
    EXPECT_TRUE(ids.batches.empty());
    const auto scores = ORVHubScoreController::getScoreForMapObjectHubIds({1001, 1002});
    EXPECT_FALSE(scores.response.success());
    EXPECT_TRUE(scores.scores.empty());
  }
  // Through the import: nothing shown, nothing written, asked again next time.
  const auto hub = peer(nlohmann::json::array(
      {{{"call", "POST converter/hubIdToUid"}, {"status", 500}, {"body", "no"}},
       {{"call", "POST score/mapobj"}, {"status", 500}, {"body", "no"}}}));
  // Here the import itself meets the failures, while the loop above only called the controllers.
  Importer::getNewUniqueIDFromHub({1001, 1002});
  Importer::getScoreForHubMapObject({1001, 1002});
  // Overlay calls go through the main run loop. Without running it the list would be empty in any
  // case and the next check would prove nothing.
  base::RunLoop::main().pump();
  EXPECT_TRUE(overlay_->calls.empty());
  EXPECT_EQ(count("select count(*) from MapObject where uniqueID is null and customscore is null"),
            2);
  // getHubIDs() lists the places that have a Hub id but no unique id, so an import that failed is
  // repeated by itself on a later run.
  EXPECT_EQ(Importer::getHubIDs(), (std::vector<std::int64_t>{1001, 1002}));
}

// --- The writes -------------------------------------------------------------------------------

TEST_F(LegacyImportTest, UniqueIdsAndScoresOf1001PlacesAreWrittenWithTheOverlayUp) {
  // 1001 places make two full batches and a third with a single pair, so the writes cross both
  // borders.
  storeHubPlaces(1001);
  const auto ids = Importer::getHubIDs();
  ASSERT_EQ(ids.size(), 1001u);
  auto scores = nlohmann::json::array();
  // Scores alternate between 3.5 and 4.5, so a score written to the neighbouring place would show.
  // Both are exact in binary and can be compared as text.
  for (int i = 0; i < 1001; ++i) scores.push_back({1001 + i, 3.5 + i % 2});
  const auto hub = peer(
      nlohmann::json::array({accepted("POST converter/hubIdToUid", {{"uids", uniqueIdPairs(1001)}}),
                             accepted("POST score/mapobj", scores)}));
  // Returns with the overlay calls still waiting in the main run loop, so nothing is recorded
  // until pump() runs them.
  Importer::getNewUniqueIDFromHub(ids);
  // The overlay is shown and removed through the main run loop, in that order.
  EXPECT_TRUE(overlay_->calls.empty());
  base::RunLoop::main().pump();
  EXPECT_EQ(overlay_->calls,
            (std::vector<std::string>{"show Updating database... (main)", "hide (main)"}));
  Importer::getScoreForHubMapObject(ids);
  EXPECT_TRUE(hub->failures().empty()) << hub->failures().front();

  // The difference is that of uniqueIdPairs: 1001 + 900098999 = 900100000. The count proves that
  // each place got its own id and not just some id.
  EXPECT_EQ(count("select count(*) from MapObject where uniqueID = Hub_MapObj_ID + 900098999"),
            1001);
  // The rating has no Hub id of its own in this test; it gets its unique id by way of the place
  // with the same catalogue id.
  EXPECT_EQ(value("select r_uniqueID from Recommendation"), "900100000");
  EXPECT_EQ(value("select customscore from MapObject where Hub_MapObj_ID=1001"), "3.5");
  EXPECT_EQ(value("select customscore from MapObject where Hub_MapObj_ID=1002"), "4.5");
  EXPECT_TRUE(Importer::getHubIDs().empty());
}

// A batch whose write fails is rolled back whole; the others are kept.
TEST_F(LegacyImportTest, AFailingBatchIsRolledBackAndAskedAgain) {
  storeHubPlaces(1001);
  // The trigger makes the update of a single place fail in the middle of its batch, after the rows
  // before it have been written.
  execute(
      "create trigger refuse_one before update of uniqueID on MapObject when new.Hub_MapObj_ID = "
      "1700 begin select raise(abort, 'refused'); end");
  std::vector<std::vector<ORVHubUniqueIdPair>> batches(3);
  // Integer division sorts the pairs: Hub ids 1001 to 1500 go into batch 0, 1501 to 2000 into
  // batch 1 and 2001 into batch 2. Id 1700 is i = 699, so batch 1 is the one that fails.
  for (int i = 0; i < 1001; ++i) batches[i / 500].push_back({1001 + i, 900100000 + i});
  // The result is the number of batches written. The batch after the failing one is still tried,
  // otherwise this would be 1.
  EXPECT_EQ(Importer::applyUniqueIds(batches), 2u);
  EXPECT_EQ(count("select count(*) from MapObject where uniqueID is null"), 500);
  // The smallest id without a value is 1501 and not 1700, so the updates made before the failing
  // one were undone as well.
  EXPECT_EQ(count("select min(Hub_MapObj_ID) from MapObject where uniqueID is null"), 1501);
  EXPECT_EQ(Importer::getHubIDs().size(), 500u);
}

// --- Lists, the new user ---------------------------------------------------------------------

TEST_F(LegacyImportTest, BookmarkedPlacesBecomeNewMembersOfBookmarksBesideToDos) {
  // The first and third place are bookmarked and the second is only pinned, so it must not turn up
  // in the list.
  auto first = place(360, "Palácio da Bolsa");
  auto second = place(2532, "Torre dos Clérigos");
  auto third = place(1950, "Sé do Porto");
  storePlace(*first);
  storePlace(*second);
  storePlace(*third);
  first->mapObjectAnnotation()->setBookmarked(true);
  second->mapObjectAnnotation()->setPinned(true);
  third->mapObjectAnnotation()->setBookmarked(true);
  base::RunLoop::main().pump();
  Importer::convertBookmarksToList();
  // Columns are the name, the default id, the index and the state. The subselect puts the rows in
  // order before group_concat joins them, which makes the text comparable.
  EXPECT_EQ(value("select group_concat(list_name || ' ' || list_defaultID || ' ' || list_index || "
                  "' ' || persistState, ', ') from (select * from lists order by list_id)"),
            "Bookmarks 1 0 3, To Do's 2 1 3");
  // The list is looked up by its default id 1, as its list_id is given by the database. Both
  // members have persistState 1, the state of a new row.
  EXPECT_EQ(value("select group_concat(list_mapobj_id || ' ' || persistState, ', ') from (select "
                  "* from list_mapobj where list_id=(select list_id from lists where "
                  "list_defaultID=1) order by list_mapobj_id)"),
            std::to_string(*first->localMapObjectId()) + " 1, " +
                std::to_string(*third->localMapObjectId()) + " 1");
  // With the bookmark list stored, neither list is made again.
  Importer::convertBookmarksToList();
  EXPECT_EQ(count("select count(*) from lists"), 2);
}

TEST_F(LegacyImportTest, ANewUsersLeftoverLegacyFileIsNotImported) {
  // Fixes the mode of newly made files, so that the 0644 expected below does not depend on the
  // umask the tests are started with.
  orvtest::ScopedUmask umask(022);
  ASSERT_TRUE(base::files::createDirectories(base::paths().documents));
  ASSERT_TRUE(legacydb::writeLegacyDatabaseFromText(
                  R"({"ORVStoredEntry": [{"orvane_id": 360, "pinned": 1, "bookmarked": 1,
                      "latitude": 41.1412644, "longitude": -8.6157636}]})",
                  legacyPath())
                  .ok());
  struct Case {
    bool newUser;
    bool columnAdded;
    std::int64_t lists;
  };
  // Without an installed map nothing is imported, but a user who is not new
  // has the legacy file looked at (its marker column added) and gets the
  // default lists.
  for (const Case& c : {Case{true, false, 0}, Case{false, true, 2}}) {
    SCOPED_TRACE(c.newUser);
    base::UserDefaults::standard().setBool(ORVHubUser::kIsNewUserKey, c.newUser);
    Importer::legacyImport(nullptr);
    base::Database legacy;
    // Opened for reading only, so that looking at the file cannot change what the next case finds.
    ASSERT_TRUE(legacy.open(legacyPath(), base::OpenMode::ReadOnly));
    EXPECT_EQ(legacy.columnExists("ORVStoredEntry", "IMPORTROW"), c.columnAdded);
    if (c.columnAdded) {
      // The column exists but the row is not marked, so it does not count as imported.
      EXPECT_EQ(legacy.queryInt64("select count(*) from ORVStoredEntry where IMPORTROW is null"),
                1);
    }
    EXPECT_EQ(count("select count(*) from lists"), c.lists);
    EXPECT_EQ(count("select count(*) from Annotation"), 0);
    // The older version's notes, once looked at, are the owner's only.
    EXPECT_EQ(orvtest::permissionBits(legacyPath()), c.columnAdded ? 0600 : 0644);
  }
}

// --- The user-content index and the photos --------------------------------------------------

TEST_F(LegacyImportTest, HubIdxIsDeletedOnceAndRebuiltWhenMissing) {
  auto noted = place(360, "Palácio da Bolsa");
  storePlace(*noted);
  noted->setNote(std::string("climb the stairs"));
  // The note reaches the index in the background, so the file is certain to be there only after
  // the queues are drained.
  base::drainGlobalQueues();
  // The index is rebuilt from these caches and not from the database, so they must be loaded
  // before createHubQuarrixStructure() is called.
  ORVUserContentCaches::loadAtStart();
  const auto hub = ORVHubPersistController::sharedInstance();
  ASSERT_TRUE(hub->existHubIndexFile());
  auto& defaults = base::UserDefaults::standard();
  // Without this the first call would not take the path that deletes the file.
  ASSERT_FALSE(defaults.has(Importer::kIndexDeletedKey));

  // The first run deletes the file once and builds it again from the caches.
  Importer::createHubQuarrixStructure();
  EXPECT_TRUE(defaults.boolForKey(Importer::kIndexDeletedKey));
  EXPECT_TRUE(hub->existHubIndexFile());
  const std::string uid = "n" + std::to_string(*noted->localMapObjectId());
  EXPECT_TRUE(hub->hubIndexFile()->getEntryByUID(uid));

  // Deleted while the program is not running: rebuilt; the key stays.
  const std::string path = hub->hubIdxFileName();
  ASSERT_TRUE(base::files::removeAll(path));
  // A restart is played by dropping the singletons, which still know the old index, then
  // installing the services and loading the caches again. The order matters: the rebuild needs the
  // note in the caches.
  resetHubSingletons();
  ORVUserDataServices::install();
  ORVUserContentCaches::loadAtStart();
  const auto again = ORVHubPersistController::sharedInstance();
  // Neither the new start nor the loading of the caches makes the file, so the rebuild below is
  // the work of the call under test.
  ASSERT_FALSE(again->existHubIndexFile());
  Importer::createHubQuarrixStructure();
  EXPECT_TRUE(again->existHubIndexFile());
  EXPECT_TRUE(again->hubIndexFile()->getEntryByUID(uid));
  EXPECT_TRUE(defaults.boolForKey(Importer::kIndexDeletedKey));
  // With the key set and the file present a further call has nothing to do, and the unchanged
  // modification time shows that it did not write the file again.
  const auto modified = base::files::modificationTime(path);
  Importer::createHubQuarrixStructure();
  EXPECT_EQ(base::files::modificationTime(path), modified);
}

TEST_F(LegacyImportTest, JpgPhotosMoveIntoTheLargeFolderOnceAndPhotoRowsGetTheUser) {
  // Under this umask a plainly created folder would get 0755, so the 0700 checked below must be
  // set by the import itself.
  orvtest::ScopedUmask umask(022);
  const std::string root = ORVHubPOIImage::getRootImagePath();
  ASSERT_TRUE(base::files::createDirectories(root));
  // The names cover the choice by extension: .JPG and .jpg are moved whatever their case, while
  // .png and .jpeg stay in the root folder.
  for (const char* name : {"A1.JPG", "b2.jpg", "c3.png", "d4.jpeg"}) {
    ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(root, name), name));
  }
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  ASSERT_TRUE(user && user->id());
  // The row has no poiUserId; the import fills in the active user's id, which is why that user is
  // checked first.
  execute("insert into poi_image (poifilename, poi_image_persistState) values ('A1.JPG', 1)");

  Importer::correctImageDirectoryStructure();
  EXPECT_EQ(base::files::listDirectory(ORVHubPOIImage::getLargeImagePath()),
            (std::vector<std::string>{"A1.JPG", "b2.jpg"}));
  EXPECT_EQ(base::files::listDirectory(root),
            (std::vector<std::string>{"c3.png", "d4.jpeg", "large"}));
  EXPECT_EQ(value("select poiUserId from poi_image"), std::to_string(*user->id()));
  EXPECT_EQ(orvtest::permissionBits(ORVHubPOIImage::getLargeImagePath()), 0700);

  // Once only.
  ASSERT_TRUE(base::files::writeFileAtomically(base::files::join(root, "e5.jpg"), "e5"));
  Importer::correctImageDirectoryStructure();
  EXPECT_TRUE(base::files::exists(base::files::join(root, "e5.jpg")));
}

}  // namespace
