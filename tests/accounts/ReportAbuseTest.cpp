// Abuse reports of ratings and users: stored once per object, sent by the
// sync with the object's Hub id (64 bits, looked up when sent), kept apart
// by kind, kept pending on a fault or while the object has no Hub id yet,
// set aside when the Hub refuses one, marked sent only for what was sent;
// and orvane-hub's "report" command.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/ORVHubReportAbuse.h"
#include "accounts/ORVHubReportAbuseController.h"
#include "accounts/ORVHubReportAbuseList.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPersistID.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVRatingRecord.h"
#include "platform/base/Database.h"
#include "platform/net/CurlHttpClient.h"
#include "ratings/RatingStoreSeed.h"

namespace {

// A rating as the data facade hands it on: the rating interface on a record
// with a local id.
class ReportTestRating final : public ORVRatingRecord, public ORVHubPersistID {
 public:
  // The id is optional so that a test can also build a rating that was never stored; std::nullopt
  // is the case in which reporting must write no row.
  explicit ReportTestRating(std::optional<std::int64_t> id) : id_(id) {}
  std::int32_t currentState() const override { return 0; }
  void setCurrentState(std::int32_t) override {}
  void setPersisted(bool) override {}
  // Without a Hub id here, the id a report is sent with cannot come from the rating object; it has
  // to be looked up in the store through the local id.
  std::optional<std::int64_t> hubID() const override { return std::nullopt; }
  void setHubID(std::optional<std::int64_t>) override {}
  std::optional<std::int64_t> id() const override { return id_; }
  void setId(std::optional<std::int64_t> id) override { id_ = id; }
  std::shared_ptr<ORVHubUserRecord> author() const override { return nullptr; }
  void setLanguageDetected(std::optional<std::string>) override {}
  void setDirectRecommendation(bool) override {}

 private:
  std::optional<std::int64_t> id_;
};

// Each row of "ReportAbuse" as "<ra_id>:<type>:<state>", by id.
using ReportRows = std::vector<std::string>;

// Runs reports through three stages: the reportRating/reportUser helpers write rows of
// "ReportAbuse", ORVHubReportAbuseController::reportAbuse() sends the pending ones to a scripted
// peer, and setAbusesToUnchanged() then marks the sent ones. Tests compare the table as text after
// each stage and the peer's request count with its script. In the rows, type 1 is a rating, 2 a
// place and 3 a user; state 1 is pending, and 0 is sent or set aside.
class ReportAbuseTest : public hubtest::HubToolRunTest {
 protected:
  void SetUp() override {
    HubToolRunTest::SetUp();
    ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
    // The report helpers go through ORVHubObjectController, which gets its abuse reporting here;
    // TearDown takes it away again.
    ORVHubAbuseReportingService::install();
    hub_ = ORVHubPersistController::sharedInstance();
    hub_->inDatabase([&](base::Database& db) {
      seed_ = ratingtest::seedRatingStore(db);
      // A user whose local id no rating of the seed has and whose Hub id
      // needs 64 bits.
      EXPECT_TRUE(db.update(
          "insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
          "lastUpdated) values (?, ?, 'Reported', 0, 0, 0, 0)",
          {kReportedUser, kReportedUserHub}));
    });
  }
  void TearDown() override {
    // The client, the reporting and the server address are set through static functions, so they
    // would outlive the fixture and reach the next test if they were not cleared here.
    ORVHubObjectController::setAbuseReporting(nullptr);
    ORVHubObjectController::setHttpClient(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    peer_.reset();
    HubToolRunTest::TearDown();
  }

  // Must stay above the seed's unfollowedB, because the refusal test relies on this user's report
  // being sent last. The number is also written out in the tool's expected output.
  static constexpr std::int64_t kReportedUser = 501;
  // Above 2^32 (4,294,967,296), so an id cut to 32 bits would arrive as 705,032,827 and miss the
  // peer's expectation. The peer tables and the tool test repeat the value as a literal, so change
  // them together.
  static constexpr std::int64_t kReportedUserHub = 5'000'000'123;

  // A second call in the same test replaces the peer, and with it the request count and the
  // script, so finish the checks on the old one first.
  void startPeer(const std::string& table) { peer_ = hubtest::startHubPeer(table); }

  void reportRating(std::int64_t localId) {
    ORVHubObjectController::reportAbuseRecommendation(ReportTestRating(localId));
  }
  void reportUser(std::int64_t localId) {
    const auto user = ORVHubUser::initWithLocalID(localId);
    ORVHubObjectController::reportAbuseUser(*user);
  }

  // Ordering by id and then type makes the result comparable with a literal list even when a
  // rating and a user share a local id.
  ReportRows rows() {
    ReportRows out;
    hub_->inDatabase([&](base::Database& db) {
      auto r = db.query("select ra_id, type, persistState from ReportAbuse order by ra_id, type");
      while (r.next()) {
        out.push_back(std::to_string(r.int64Value("ra_id")) + ":" +
                      std::to_string(r.int64Value("type")) + ":" +
                      std::to_string(r.int64Value("persistState")));
      }
    });
    return out;
  }
  // Builds the text rows() yields: row(501, 3, 1) is "501:3:1", a pending report of user 501.
  static std::string row(std::int64_t id, int type, int state) {
    return std::to_string(id) + ":" + std::to_string(type) + ":" + std::to_string(state);
  }
  // Checks both directions: no request went against the script, and no scripted row was left
  // unasked. The ASSERT leaves only this helper, not the calling test. failures.front() is
  // evaluated only when the expectation fails, so an empty list is never read.
  void expectPeerClean() {
    ASSERT_TRUE(peer_);
    const auto failures = peer_->failures();
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(peer_->rowsLeft(), 0u);
  }

  std::shared_ptr<ORVHubPersistController> hub_;
  ratingtest::RatingStoreSeed seed_;
  std::unique_ptr<hubtest::HubPeer> peer_;
};

TEST_F(ReportAbuseTest, TheSameRatingReportedTwiceIsOneRowOneRequestAndNotSentAgain) {
  // Only one answer is scripted, so a second request for the duplicate would show up both in the
  // request count and in the peer's check.
  startPeer(R"([
    {"call": "POST report", "expect": {"gzip": true, "body": {"type": 1, "id": )" +
            std::to_string(seed_.followedAHub) + R"(}}, "envelope": {"success": true}}
  ])");
  reportRating(seed_.followedA);
  reportRating(seed_.followedA);
  EXPECT_EQ(rows(), ReportRows{row(seed_.followedA, 1, 1)});

  // The result has three values: true when the pass met no fault, even if a report was refused or
  // had to wait; false when a fault stopped it; std::nullopt when nothing was pending.
  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::optional<bool>(true));
  EXPECT_EQ(rows(), ReportRows{row(seed_.followedA, 1, 1)}) << "sending changes no row";
  // Marking is a separate step after sending, so a report keeps state 1 until the caller confirms
  // the sync. Here the row goes from state 1 to 0 and is not deleted.
  ORVHubReportAbuseController::setAbusesToUnchanged();
  EXPECT_EQ(rows(), ReportRows{row(seed_.followedA, 1, 0)}) << "a sent report stays, marked sent";

  // The next sync finds nothing pending and asks the Hub nothing.
  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::nullopt);
  ORVHubReportAbuseController::setAbusesToUnchanged();
  EXPECT_EQ(peer_->requests().size(), 1u);
  expectPeerClean();
}

TEST_F(ReportAbuseTest, ARefusedReportIsSetAsideAndTheOthersStillGoOut) {
  startPeer(
      R"([
    {"call": "POST report", "expect": {"body": {"type": 1, "id": )" +
      std::to_string(seed_.followedAHub) + R"(}}, "envelope": {"success": true}},
    {"call": "POST report", "expect": {"body": {"type": 1, "id": )" +
      std::to_string(seed_.unfollowedBHub) + R"(}}, "status": 400,
     "envelope": {"success": false, "errorMessage": "already reported", "errorCode": 1}},
    {"call": "POST report", "expect": {"body": {"type": 3, "id": 5000000123}},
     "envelope": {"success": true}}
  ])");
  // Sent in the order of their rows: by the reported object's local id.
  reportUser(kReportedUser);
  // Reported in the reverse of the expected sending order, so the test shows that the order comes
  // from the local ids and not from the time of reporting.
  reportRating(seed_.unfollowedB);
  reportRating(seed_.followedA);
  // The peer's script is written for this order of ids. If the seed ever changes it, the test
  // stops here instead of failing later with mismatched requests.
  ASSERT_LT(seed_.followedA, seed_.unfollowedB);
  ASSERT_LT(seed_.unfollowedB, kReportedUser);

  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::optional<bool>(true))
      << "a refused report does not fail the sync";
  EXPECT_EQ(peer_->requests().size(), 3u) << "the report after the refused one is sent";
  // The refused one is set aside at once; the accepted ones once the sync went well.
  EXPECT_EQ(rows(), (ReportRows{row(seed_.followedA, 1, 1), row(seed_.unfollowedB, 1, 0),
                                row(kReportedUser, 3, 1)}));
  ORVHubReportAbuseController::setAbusesToUnchanged();
  // The last character of a row is its state. The loop would also pass on an empty table; the
  // comparison before it has already fixed that there are three rows.
  for (const auto& each : rows()) EXPECT_EQ(each.back(), '0') << each;
  // The next sync asks the Hub nothing.
  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::nullopt);
  expectPeerClean();

  // One request by itself: the Hub's refusal carries its message and no code.
  startPeer(R"([{"call": "POST report",
                 "envelope": {"success": false, "errorMessage": "no such rating", "errorCode": 7}}])");
  // This overload sends one request for a type and a Hub id given directly; it needs no stored
  // row, so 9 need not exist in the seed.
  const ORVHubResponse refused = ORVHubReportAbuseController::reportAbuse(1, 9);
  EXPECT_FALSE(refused.success());
  EXPECT_TRUE(refused.refusedByHub());
  EXPECT_EQ(refused.msg(), std::optional<std::string>("no such rating"));
  // The envelope's code 7 is dropped, so a refusal is told by refusedByHub() and its message, not
  // by an error code. A transport failure does carry one.
  EXPECT_EQ(refused.errorCode(), std::nullopt);
  expectPeerClean();
}

// The line between fault and refusal is not drawn by the envelope alone: a refusal's envelope
// under HTTP 400 sets the report aside in the test above, while the same kind of envelope under
// HTTP 500 must leave it pending here.
TEST_F(ReportAbuseTest, AServerFaultStopsTheSendingAndLeavesEveryReportPending) {
  // Each answer is a fault of the Hub or of the way to it, not a refusal of
  // the report: the report comes again with the next sync.
  const std::vector<std::pair<const char*, std::string>> faults = {
      {"HTTP 500 with a refusal's envelope",
       R"("status": 500, "envelope": {"success": false, "errorMessage": "oops", "errorCode": 1})"},
      {"HTTP 503 that is no envelope", R"("status": 503, "body": "<html>busy</html>")"},
      {"the Hub's database is down", R"("envelope": {"success": false, "errorCode": 6})"},
      {"a database error", R"("envelope": {"success": false, "errorCode": 16})"},
      {"a reply that is no envelope", R"("body": "not json")"},
      {"an unknown access token", R"("status": 401, "envelope": {"success": false})"},
      {"a dropped connection", R"("envelope": {"success": true}, "drop": 5)"},
  };
  reportRating(seed_.followedA);
  reportRating(seed_.unfollowedB);
  // Both reports are in state 1 at this point. Every round must end with exactly these rows, which
  // is also what lets the next round start from the same state.
  const ReportRows pending = rows();
  for (const auto& [name, answer] : faults) {
    SCOPED_TRACE(name);
    // Each round gets a new peer with a single scripted answer for followedA, the lower local id;
    // the report of unfollowedB must not be reached.
    startPeer(R"([{"call": "POST report", "expect": {"body": {"type": 1, "id": )" +
              std::to_string(seed_.followedAHub) + "}}, " + answer + "}]");
    EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::optional<bool>(false));
    EXPECT_EQ(peer_->requests().size(), 1u) << "nothing is sent after the fault";
    // Called even though the pass failed, to show that marking touches only reports that were
    // accepted: with none accepted, both rows stay at 1.
    ORVHubReportAbuseController::setAbusesToUnchanged();
    EXPECT_EQ(rows(), pending);
    expectPeerClean();
  }
}

TEST_F(ReportAbuseTest, ARatingAndAUserOfTheSameLocalIdAreTwoReports) {
  // The user of the rating's local id (one of the seed, or one written now).
  std::optional<std::int64_t> userHub;
  hub_->inDatabase([&](base::Database& db) {
    // "or ignore" keeps a seeded user that already has this id; otherwise the new row with Hub id
    // 6000000001 is written.
    EXPECT_TRUE(
        db.update("insert or ignore into User (user_id, user_hub_id, u_name, self, temporary, "
                  "persistState, lastUpdated) values (?, 6000000001, 'Same id', 0, 0, 0, 0)",
                  {seed_.followedA}));
    // Read back instead of assumed, because the Hub id depends on which of the two cases above
    // applied; the peer's script is built from it.
    userHub = db.queryInt64("select user_hub_id from User where user_id=?", {seed_.followedA});
  });
  ASSERT_TRUE(userHub);
  startPeer(R"([
    {"call": "POST report", "expect": {"body": {"type": 1, "id": )" +
            std::to_string(seed_.followedAHub) + R"(}}, "envelope": {"success": true}},
    {"call": "POST report", "expect": {"body": {"type": 3, "id": )" +
            std::to_string(*userHub) + R"(}}, "envelope": {"success": true}}
  ])");
  reportRating(seed_.followedA);
  reportUser(seed_.followedA);
  // A repeat of the first report after the user's report: it must find the rating's row by id and
  // type together, and so add no third row.
  reportRating(seed_.followedA);
  EXPECT_EQ(rows(), (ReportRows{row(seed_.followedA, 1, 1), row(seed_.followedA, 3, 1)}));

  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::optional<bool>(true));
  ORVHubReportAbuseController::setAbusesToUnchanged();
  EXPECT_EQ(rows(), (ReportRows{row(seed_.followedA, 1, 0), row(seed_.followedA, 3, 0)}));
  expectPeerClean();

  // Deleting one kind's row leaves the other's.
  auto report = ORVHubReportAbuse::initWithTypeObjID(ORVHubReportAbuse::kTypeUser, seed_.followedA);
  // The report is built afresh from type and local id, not loaded from the store, so those two
  // values must be enough to find the row to delete.
  report->setPersisted(true);
  report->setCurrentState(ORVHubReportAbuse::kStateDeleted);
  report->setPersisted(false);
  hub_->inDatabase(
      [&](base::Database& db) { report->persistDeleteModeLastDBCommand(db, true, 0); });
  EXPECT_EQ(rows(), ReportRows{row(seed_.followedA, 1, 0)});
}

TEST_F(ReportAbuseTest, AReportWithoutHubIdWaitsWithoutFailingTheSyncAndGoesOutWithItsHubIdLater) {
  // The user's Hub id does not fit 32 bits; it reaches the Hub whole.
  startPeer(R"([
    {"call": "POST report", "expect": {"body": {"type": 3, "id": 5000000123}},
     "envelope": {"success": true}},
    {"call": "POST report", "expect": {"body": {"type": 1, "id": 7000000001}},
     "envelope": {"success": true}}
  ])");
  reportRating(seed_.ownNewB);  // not yet on the Hub: no Hub id
  // The waiting rating and this sendable user are in one pass, so the test shows that a report
  // without a Hub id does not hold up the other.
  reportUser(kReportedUser);

  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::optional<bool>(true))
      << "a report that could not be sent yet does not fail the sync";
  ORVHubReportAbuseController::setAbusesToUnchanged();
  ReportRows expected = {row(seed_.ownNewB, 1, 1), row(kReportedUser, 3, 0)};
  // Nothing here fixes whether ownNewB lies below 501, so the expected rows are put in the order
  // of the query. std::stoll stops at the first colon: "501:3:0" compares as 501, which avoids the
  // text order that would put "1000" before "501".
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::stoll(a) < std::stoll(b);
  });
  EXPECT_EQ(rows(), expected) << "only the report sent is marked sent";
  EXPECT_EQ(peer_->requests().size(), 1u);

  // The rating gets its Hub id from a later sync; the next report step looks it up.
  hub_->executeUpdateWithArgs("update Recommendation set hub_id=? where r_id=?",
                              {std::int64_t{7'000'000'001}, seed_.ownNewB});
  // Only the rating is still pending, so this pass takes the second scripted answer, with the Hub
  // id written just before.
  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::optional<bool>(true));
  ORVHubReportAbuseController::setAbusesToUnchanged();
  for (const auto& each : rows()) EXPECT_EQ(each.back(), '0') << each;
  expectPeerClean();
}

TEST_F(ReportAbuseTest, ATransportFailureIsCodeMinusFiveAndKeepsTheReportPending) {
  startPeer(R"([{"call": "POST report", "down": true}])");
  reportUser(kReportedUser);
  // Sends directly by Hub id, past the stored row, to see the error code; the call after it takes
  // the pending row through the same dead peer and reports the fault as false.
  const ORVHubResponse down = ORVHubReportAbuseController::reportAbuse(3, kReportedUserHub);
  EXPECT_FALSE(down.success());
  EXPECT_EQ(down.errorCode(), ORVHubResponse::kTransportErrorCode);
  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::optional<bool>(false));
  EXPECT_EQ(rows(), ReportRows{row(kReportedUser, 3, 1)});
}

TEST_F(ReportAbuseTest, RecordRowsRoundTripAndReportsOfObjectsWithoutLocalIdStoreNothing) {
  // Written and listed back: id, type and state; a deletion with delete mode removes the row.
  const auto report =
      ORVHubReportAbuse::initWithTypeObjID(ORVHubReportAbuse::kTypeUser, seed_.followed);
  EXPECT_EQ(report->currentState(), ORVHubReportAbuse::kStateNew);
  hub_->persist(*report);
  ORVHubReportAbuseList list;
  hub_->refresh(list);
  // An ASSERT, because front() on an empty list would be undefined.
  ASSERT_EQ(list.result().size(), 1u);
  const auto& loaded = list.result().front();
  EXPECT_EQ(loaded->id(), seed_.followed);
  EXPECT_EQ(loaded->type(), ORVHubReportAbuse::kTypeUser);
  // The report was made from a type and a local id alone, so this Hub id must come from the stored
  // user.
  EXPECT_EQ(loaded->hubID(), seed_.followedHub);
  const auto copy = loaded->copyToObject();
  EXPECT_EQ(copy->id(), seed_.followed);
  EXPECT_EQ(copy->type(), ORVHubReportAbuse::kTypeUser);
  EXPECT_EQ(copy->currentState(), ORVHubReportAbuse::kStateNew);

  copy->setPersisted(true);
  copy->setCurrentState(ORVHubReportAbuse::kStateDeleted);
  copy->setPersisted(false);
  int result = -1;
  // With delete mode on, persisting a report in the deleted state removes its row and returns
  // kPersistDeleted; the copy is enough for this, the loaded original is not needed.
  hub_->inDatabase(
      [&](base::Database& db) { result = copy->persistDeleteModeLastDBCommand(db, true, 0); });
  EXPECT_EQ(result, ORVHubReportAbuse::kPersistDeleted);
  EXPECT_TRUE(rows().empty());

  // The table was just seen empty, so any row found afterwards could come only from this call.
  ORVHubObjectController::reportAbuseRecommendation(ReportTestRating(std::nullopt));
  EXPECT_TRUE(rows().empty()) << "a rating without local id is not reported";
}

TEST_F(ReportAbuseTest, APlaceReportStoresThePlaceFirstAndGoesOutOnceThePlaceHasAHubId) {
  auto place =
      std::make_shared<ORVPrivateUserMapObject>("Miradouro", 41.14, -8.62, std::nullopt, 7, 3);
  const auto report =
      ORVHubReportAbuse::initWithMapObjectType(*place, ORVHubReportAbuse::kTypePlace);
  ASSERT_TRUE(report);
  ASSERT_TRUE(place->localMapObjectId()) << "the place cache stored the place";
  // The report refers to the place by its local id, which exists only after the place is stored;
  // that is why creating the report has to store the place first.
  EXPECT_EQ(report->id(), place->localMapObjectId());
  hub_->persist(*report);
  const std::int64_t localId = *place->localMapObjectId();
  EXPECT_EQ(rows(), ReportRows{row(localId, 2, 1)});

  startPeer(R"([{"call": "POST report", "expect": {"body": {"type": 2, "id": 8000000002}},
                 "envelope": {"success": true}}])");
  // True, not std::nullopt: a report that waits for its Hub id still counts as pending, although
  // no request goes out.
  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::optional<bool>(true));
  EXPECT_EQ(peer_->requests().size(), 0u) << "the place has no Hub id yet";
  // Stands for a later sync that gives the place its Hub id. The report row itself is not touched;
  // the next pass finds the new id through the local one.
  hub_->executeUpdateWithArgs("update MapObject set Hub_MapObj_ID=? where Local_MapObj_ID=?",
                              {std::int64_t{8'000'000'002}, localId});
  EXPECT_EQ(ORVHubReportAbuseController::reportAbuse(), std::optional<bool>(true));
  ORVHubReportAbuseController::setAbusesToUnchanged();
  EXPECT_EQ(rows(), ReportRows{row(localId, 2, 0)});
  expectPeerClean();
}

TEST_F(ReportAbuseTest, TheToolStoresAReportAndPrintsThePendingOnes) {
  const auto initdb = hub({"initdb"});
  ASSERT_EQ(initdb.exitStatus, 0) << initdb.output;
  // Holds the ids of the tool's own database, which is separate from the store that SetUp seeded;
  // seed_ must not be used for it.
  ratingtest::RatingStoreSeed seed;
  {
    // The inner scope destroys this Database before the tool is run again on the same file.
    base::Database db;
    ASSERT_TRUE(db.open(databasePath(initdb.output)));
    seed = ratingtest::seedRatingStore(db);
    ASSERT_TRUE(
        db.update("insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
                  "lastUpdated) values (?, ?, 'Reported', 0, 0, 0, 0)",
                  {kReportedUser, kReportedUserHub}));
  }
  const auto rating = hub({"report", "rating", std::to_string(seed.followedA)});
  ASSERT_EQ(rating.exitStatus, 0) << rating.output;
  const auto userRun = hub({"report", "user", std::to_string(kReportedUser)});
  ASSERT_EQ(userRun.exitStatus, 0) << userRun.output;
  // Two, although this run added only the user: the rating stored by the earlier run is still
  // pending, so reports last from one run of the tool to the next.
  expectIn(userRun, "pending reports: 2\n");
  expectIn(userRun, "  rating " + std::to_string(seed.followedA) + ": Hub id " +
                        std::to_string(seed.followedAHub) + "\n");
  expectIn(userRun, "  user 501: Hub id 5000000123\n");

  const auto missing = hub({"report", "rating", "999999"});
  EXPECT_EQ(missing.exitStatus, 1);
  expectIn(missing, "no rating of local id 999999");
  // The tool accepts no "place" kind and answers with exit status 2, unlike the 1 for a rating id
  // that is not found.
  EXPECT_EQ(hub({"report", "place", "1"}).exitStatus, 2);
}

}  // namespace
