// The ratings' part of the sync on a seeded store: the apply of the Hub's
// ratings (acknowledgements, full ratings, deletions, null values, other
// users' views), the marks of pushed ratings, a push against the Hub peer,
// and the active user's agreements with their counts.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubChangeSetRecords.h"
#include "hub/sync/ORVHubChangeSetSteps.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "ratings/ORVHubRatingAgreement.h"
#include "ratings/ORVHubRatingRecord.h"
#include "ratings/ORVHubRecommendationSync.h"
#include "ratings/RatingStoreSeed.h"

namespace {

// None of the seeded users (Hub ids 100 to 400) has this id, so looking up the author finds no
// row.
constexpr std::int64_t kRsUnknownUserHub = 999;

// Gives each test a freshly seeded store, the rating sync installed in the change set's apply, and
// a count of the "recChangeBackend" notifications. The static helpers read rows back as text, so
// that one string comparison covers a whole row.
class RatingSyncTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // The active user first: the seed then names its self row.
    user_ = ORVHubObjectController::sharedInstance()->activeUser();
    ASSERT_TRUE(user_);
    ORVHubPersistController::sharedInstance()->inDatabase(
        [&](base::Database& db) { seed_ = ratingtest::seedRatingStore(db); });
    // The hook is static: getSynResult hands the "recommendations" of a change set to whatever is
    // installed here, so TearDown has to take it out again.
    ORVHubChangeSet::setRatingSync(std::make_shared<ORVHubRecommendationSync>());
    backendToken_ = base::NotificationCenter::defaultCenter().addObserver(
        "recChangeBackend", nullptr, [this](const base::Notification&) { ++backendPosts_; });
  }
  void TearDown() override {
    // The observer's callback writes to this fixture, so it goes first; the hook and the user
    // follow while the base fixture's set-up still stands.
    backendToken_ = {};
    ORVHubChangeSet::setRatingSync(nullptr);
    user_.reset();
    HubTest::TearDown();
  }

  // Returns the first column of the first row. "none" means no row and "null" a row whose value is
  // NULL, so a test can tell a removed row from an empty column.
  static std::string rsText(const std::string& sql, const base::SqlArgs& args = {}) {
    std::string out = "none";
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query(sql, args);
      if (rows.next()) out = rows.getText(0).value_or("null");
    });
    return out;
  }
  static std::int64_t rsCount(const std::string& where, const base::SqlArgs& args = {}) {
    // The condition is pasted into the statement, so "1" counts the whole table. If no number came
    // back, stoll would throw on "none" or "null" rather than report 0.
    return std::stoll(rsText("select count(*) from Recommendation where " + where, args));
  }
  // The columns of the rating row `where` finds, as one text: Hub id,
  // author, place, catalogue id, mark, price, date, text, language, direct,
  // agreed rating, state; "none" without such a row.
  static std::string rsRow(const std::string& where, const base::SqlArgs& args = {}) {
    // quote() turns NULL into the word NULL; without it a single NULL column would make the whole
    // concatenation NULL. The mark is cast so that it reads 1 and not 1.0, while the price keeps
    // its decimal, as in "0.0".
    return rsText(
        "select quote(hub_id)||' '||quote(author_id)||' '||quote(mapobj_id)||' '||"
        "quote(r_orvane_id)||' '||quote(cast(rating as integer))||' '||quote(price)||' '||"
        "quote(date)||' '||quote(message)||' '||quote(languageDetected)||' '||"
        "quote(directRecommendation)||' '||quote(recommendationID)||' '||quote(persistState) "
        "from Recommendation where " +
            where,
        args);
  }
  static std::string rsRowOf(std::int64_t localId) { return rsRow("r_id=?", {localId}); }

  // The rating of local id `localId` as the record loads it.
  static std::shared_ptr<ORVHubRatingRecord> rsRating(std::int64_t localId) {
    // Starts from a record that knows only its id and lets refresh load the rest, so each call
    // gives a new object with the row's current values.
    auto rating = ORVHubRatingRecord::initPrivate();
    rating->setId(localId);
    ORVHubPersistController::sharedInstance()->refresh(*rating);
    return rating;
  }

  // Applies a change set of these ratings, as the self user's reply.
  bool rsApply(const nlohmann::json& ratings, bool userIsTemp = false) const {
    // Any outcome but Stored counts as a failure. The reply is the self user's in both modes;
    // userIsTemp alone switches to another user's view.
    return ORVHubChangeSet::getSynResult({{"recommendations", ratings}}, seed_.selfHub,
                                         userIsTemp) == ORVHubChangeSet::Applied::Stored;
  }

  // The same object the agreement service counts on, so a test can set numberRatings here and read
  // the changed value back.
  std::shared_ptr<ORVHubUser> user_;
  ratingtest::RatingStoreSeed seed_;
  // Atomic, so that a notification posted from another thread is still counted correctly.
  std::atomic<int> backendPosts_{0};
  base::ObserverToken backendToken_;
};

// --- The apply ---------------------------------------------------------------------------

TEST_F(RatingSyncTest, TheHubsRatingsAreStoredAsSentAndOnlyFullOnesAnnounceAChange) {
  const auto& s = seed_;
  // Each case touches rows of its own; `row` reads what it wrote.
  struct RsApplyCase {
    const char* name;
    nlohmann::json entries;
    bool userIsTemp;
    // How many change notifications the apply must post: 0 for an acknowledgement, 1 for a full
    // rating or a deletion.
    int posts;
    // A callback, because the table is built before anything is applied and the row must be read
    // afterwards.
    std::function<std::string()> row;
    std::string expected;
  };
  // The cases share one store and run in order. The Hub's ids are translated on the way in:
  // mapobjId 70001 becomes local place 11 with catalogue id 5001, and authorId 200 becomes Fiona's
  // local user id. In the first case clientId names the local row, which gains Hub id 2001 but
  // keeps state 1, since clearing the state is left to the marks after a push.
  const std::vector<RsApplyCase> cases = {
      {"an acknowledgement stores only the Hub id on the local rating",
       {{{"id", 2001}, {"clientId", s.ownNewB}}},
       false,
       0,
       [&] { return rsRowOf(s.ownNewB); },
       "2001 " + std::to_string(s.self) + " " + std::to_string(s.placeB) + " " +
           std::to_string(s.placeBOrvane) + " 1 0.0 1700000000 'Climb it early' 'en' 0 NULL 1"},
      {"a followed user's new rating is stored in sync on its place, author by local id",
       {{{"id", 3001},
         {"mapobjId", s.placeAHub},
         {"authorId", s.followedHub},
         {"message", "Go at sunset"},
         {"rating", 2},
         {"date", 1700000500},
         {"price", 3},
         {"language", "pt"},
         {"directRec", false},
         {"deleted", false}}},
       false,
       1,
       [&] { return rsRow("hub_id=3001"); },
       "3001 " + std::to_string(s.followed) + " " + std::to_string(s.placeA) + " " +
           std::to_string(s.placeAOrvane) + " 2 3.0 1700000500 'Go at sunset' 'pt' 0 NULL 0"},
      {"a rating the store holds is updated in its one row",
       {{{"id", s.followedAHub},
         {"mapobjId", s.placeAHub},
         {"authorId", s.followedHub},
         {"message", "Book two weeks ahead"},
         {"rating", 0},
         {"date", 1700000700},
         {"price", 0},
         {"language", "en"}}},
       false,
       1,
       [&] {
         // The count in front proves an update: had the apply inserted a second row for Hub id
         // 1002, the text would begin with 2.
         return std::to_string(rsCount("hub_id=?", {s.followedAHub})) + " " +
                rsText("select message from Recommendation where hub_id=?", {s.followedAHub});
       },
       "1 Book two weeks ahead"},
      {"a rating the Hub deleted loses its row",
       {{{"id", s.followedBHub},
         {"mapobjId", s.placeBHub},
         {"authorId", s.followedHub},
         {"date", 1700000800},
         {"deleted", true}}},
       false,
       1,
       [&] { return rsRow("hub_id=?", {s.followedBHub}); },
       "none"},
      {"a null price, text and language are stored as none, a null mark as 0",
       {{{"id", 3002},
         {"mapobjId", s.placeBHub},
         {"authorId", s.followedHub},
         {"message", nullptr},
         {"rating", nullptr},
         {"price", nullptr},
         {"date", 1700000900},
         {"language", nullptr},
         {"directRec", nullptr},
         {"deleted", nullptr}}},
       false,
       1,
       [&] { return rsRow("hub_id=3002"); },
       "3002 " + std::to_string(s.followed) + " " + std::to_string(s.placeB) + " " +
           std::to_string(s.placeBOrvane) + " 0 NULL 1700000900 NULL NULL 0 NULL 0"},
      {"another user's view: a temporary user's rating is stored under that user",
       {{{"id", 3003},
         {"mapobjId", s.placeAHub},
         {"authorId", s.temporaryHub},
         {"message", "Queue is long"},
         {"rating", 3},
         {"date", 1700001000},
         {"price", 1}}},
       true,
       1,
       [&] { return rsRow("hub_id=3003"); },
       "3003 " + std::to_string(s.temporary) + " " + std::to_string(s.placeA) + " " +
           std::to_string(s.placeAOrvane) + " 3 1.0 1700001000 'Queue is long' NULL 0 NULL 0"},
      {"a rating of a user the device does not know is stored without author",
       {{{"id", 3004},
         {"mapobjId", s.placeBHub},
         {"authorId", kRsUnknownUserHub},
         {"message", "Worth it"},
         {"rating", 1},
         {"date", 1700001100},
         {"price", 0}}},
       false,
       1,
       [&] { return rsRow("hub_id=3004"); },
       "3004 NULL " + std::to_string(s.placeB) + " " + std::to_string(s.placeBOrvane) +
           " 1 0.0 1700001100 'Worth it' NULL 0 NULL 0"},
  };
  for (const RsApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so that the count below belongs to this apply alone.
    backendPosts_ = 0;
    EXPECT_TRUE(rsApply(c.entries, c.userIsTemp));
    EXPECT_EQ(c.row(), c.expected);
    // Read straight after the apply, so the notification has to be delivered before getSynResult
    // returns.
    EXPECT_EQ(backendPosts_.load(), c.posts);
  }
}

TEST_F(RatingSyncTest, AnAgreementOfAUserTheDeviceDoesNotKnowStaysOneRowWhenAppliedAgain) {
  // The outer braces make an array with one object: nlohmann::json reads a braced list as an
  // object only when each element is a pair that starts with a string.
  const nlohmann::json agreement = {{{"id", 3005},
                                     {"mapobjId", seed_.placeAHub},
                                     {"authorId", kRsUnknownUserHub},
                                     {"recommendationId", seed_.ownAHub},
                                     {"rating", 0},
                                     {"date", 1700001200}}};
  ASSERT_TRUE(rsApply(agreement));
  ASSERT_TRUE(rsApply(agreement));
  // The query needs "is null", as in SQL a comparison with = NULL matches no row. The same trap
  // applies to finding the stored agreement again by its author, where a miss would add a second
  // row.
  EXPECT_EQ(rsCount("recommendationID=? and author_id is null", {seed_.ownAHub}), 1);

  nlohmann::json deleted = agreement;
  // The deletion repeats the agreement's other fields, including the author the device cannot
  // resolve, and must still find the stored row.
  deleted[0]["deleted"] = true;
  ASSERT_TRUE(rsApply(deleted));
  EXPECT_EQ(rsCount("recommendationID=? and author_id is null", {seed_.ownAHub}), 0)
      << "the Hub's deletion removes the agreement";
}

// After a log-in the Hub sends the user's own agreement without a place of
// its own (none, or the 0 its change set sent), beside the followed user's
// rating it agrees with: the agreement is stored as the user's, on that
// rating's place, and so stands for it.
TEST_F(RatingSyncTest, TheOwnAgreementComesBackOnThePlaceOfTheRatingItAgreesWith) {
  // An empty optional leaves mapobjId out altogether, while the other two send it as JSON null and
  // as 0.
  const std::vector<std::optional<nlohmann::json>> places = {std::nullopt, nlohmann::json(nullptr),
                                                             nlohmann::json(0)};
  for (const auto& place : places) {
    SCOPED_TRACE(place ? place->dump() : "none");
    // recommendationId is the Hub id of the rating below, not a local id. Mark, price, text and
    // language are not sent, which the stored row shows as 0 and three NULLs.
    nlohmann::json agreement = {{"id", 3021},
                                {"authorId", seed_.selfHub},
                                {"recommendationId", 3020},
                                {"date", 1700001300}};
    if (place) agreement["mapobjId"] = *place;
    const nlohmann::json ratings = {{{"id", 3020},
                                     {"mapobjId", seed_.placeAHub},
                                     {"authorId", seed_.followedHub},
                                     {"message", "Go up the staircase"},
                                     {"rating", 1},
                                     {"date", 1700001200}},
                                    agreement};
    ASSERT_TRUE(rsApply(ratings));
    // The agreement named no usable place, so local place 11 and catalogue id 5001 can only come
    // from rating 3020, whose mapobjId is 70001. The final "3020 0" is the agreed rating and the
    // state in sync.
    EXPECT_EQ(rsRow("hub_id=3021"),
              "3021 " + std::to_string(seed_.self) + " " + std::to_string(seed_.placeA) + " " +
                  std::to_string(seed_.placeAOrvane) + " 0 NULL 1700001300 NULL NULL 0 3020 0");
    // Applied again (the next sync), it stays one row.
    ASSERT_TRUE(rsApply(ratings));
    EXPECT_EQ(rsCount("recommendationID=3020"), 1);
    // Removes only the agreement, so that the next form of mapobjId starts without one. Rating
    // 3020 stays, which makes it new in the first round and an update in the later ones.
    ASSERT_TRUE(rsApply({{{"id", 3021},
                          {"authorId", seed_.selfHub},
                          {"recommendationId", 3020},
                          {"deleted", true}}}));
    EXPECT_EQ(rsCount("recommendationID=3020"), 0);
  }
}

// --- The marks ---------------------------------------------------------------------------

TEST_F(RatingSyncTest, MarksRemovePushedDeletionsKeepLocalDeletionsAndAnnounceOnce) {
  ORVHubRecommendationSync sync;
  const auto pushed = sync.pushList();
  std::set<std::int64_t> ids;
  // A rating listed without a local id would show up as 0 and fail the comparison below.
  for (const auto& rating : pushed) ids.insert(rating.id.value_or(0));
  // The list holds the rows whose state is not 0: two in state 1 and the deletion in state 2. A
  // set keeps the check independent of their order.
  ASSERT_EQ(ids,
            (std::set<std::int64_t>{seed_.ownNewB, seed_.ownDeletedB, seed_.ownAgreesFollowedB}));

  // The user deletes the new rating while the push is under way.
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update Recommendation set persistState=2 where r_id=?", {seed_.ownNewB});
  // The list is a snapshot: it still has ownNewB in state 1 while the row now says 2. Setting the
  // row to 0 regardless would lose the user's deletion.
  sync.setRecommendationToUnchanged(pushed);

  EXPECT_EQ(rsText("select persistState from Recommendation where r_id=?", {seed_.ownNewB}), "2")
      << "a deletion made meanwhile goes out with the next push";
  // Listed in state 2, so the Hub has been told of the deletion and the row itself can go.
  EXPECT_EQ(rsRowOf(seed_.ownDeletedB), "none");
  EXPECT_EQ(
      rsText("select persistState from Recommendation where r_id=?", {seed_.ownAgreesFollowedB}),
      "0");
  // This rating was not in the list, and its state is as the seed wrote it.
  EXPECT_EQ(rsText("select persistState from Recommendation where r_id=?", {seed_.ownA}), "0");
  // One notification for the whole list, not one for each of its three ratings.
  EXPECT_EQ(backendPosts_.load(), 1);

  backendPosts_ = 0;
  // Filters by the state in the snapshot, so ownNewB stays in this list although its row is marked
  // deleted by now.
  std::vector<ORVHubSyncRating> withoutDeletions;
  std::copy_if(pushed.begin(), pushed.end(), std::back_inserter(withoutDeletions),
               [](const ORVHubSyncRating& rating) { return rating.currentState != 2; });
  sync.setRecommendationToUnchanged(withoutDeletions);
  EXPECT_EQ(backendPosts_.load(), 0) << "a list without deletions announces nothing";
}

// --- A push against the Hub ------------------------------------------------------------------

TEST_F(RatingSyncTest, APushCarriesOwnRatingsAndAgreementsAndTheAcceptedOnesGoInSync) {
  const auto& s = seed_;
  // The table names the seed's rows by the ids a fresh store gives them.
  ASSERT_EQ(s.ownNewB, 2);
  ASSERT_EQ(s.ownDeletedB, 3);
  ASSERT_EQ(s.ownAgreesFollowedB, 7);
  // Gives ownNewB two direct recipients, one known by user id and one by email address only. Both
  // have to be in the store before loadChanges reads it.
  ASSERT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into DirectUser (directUserID, directEmail, rec_id) values (501, null, ?), "
      "(null, 'ana@example.org', ?)",
      {s.ownNewB, s.ownNewB}));
  auto rows = hubtest::readHubReplyTable(hubtest::hubReplyTablePath("ratings-push.json"));
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(*rows);
  // Must come before the push, which would otherwise go to the address set until then.
  OrvHubCommunicationModel::setServerAddress(peer.url());

  ORVHubChangeSetRecords steps;
  auto pass = steps.beginPass();
  // The steps build on each other: loadChanges collects the pending rows, pushChangeSet sends
  // them, and markChangeSetSent clears their states. Marking is held back until the response is
  // known to be a success, so that a failed push leaves the rows pending.
  pass->loadChanges();
  const ORVHubResponse response = pass->pushChangeSet();
  // Reported ahead of the assertion, which would end the test and hide what the peer found wrong
  // with the request.
  for (const auto& failure : peer.failures()) ADD_FAILURE() << failure;
  ASSERT_TRUE(response.success()) << response.msg().value_or("");
  pass->markChangeSetSent();

  // A row left over would mean that a call the table expects was not made.
  EXPECT_EQ(peer.rowsLeft(), 0u);
  // Two steps meet in this text: the Hub id 2001 comes from the peer's reply, and the state 0 from
  // marking the change set as sent.
  EXPECT_EQ(
      rsText("select hub_id||' '||persistState from Recommendation where r_id=?", {s.ownNewB}),
      "2001 0");
  EXPECT_EQ(rsText("select hub_id||' '||persistState from Recommendation where r_id=?",
                   {s.ownAgreesFollowedB}),
            "2002 0");
  EXPECT_EQ(rsRowOf(s.ownDeletedB), "none");
  // Nothing is pending any more, so another push would have no ratings to carry.
  EXPECT_EQ(rsCount("persistState>0"), 0);
}

// --- Agreements --------------------------------------------------------------------------

TEST_F(RatingSyncTest, AgreementsAndRevocationsCountTheUsersRatingsNeverBelowZero) {
  const auto& s = seed_;
  ORVHubRatingAgreementService agreements;
  struct RsAgreeCase {
    const char* name;
    bool agree;
    std::int64_t rating;
    // Set on the user before each case, so the counts do not carry over from one case to the next;
    // the rows do.
    std::int64_t countBefore;
    std::int64_t countAfter;
    std::function<std::string()> row;
    std::string expected;
  };
  // The order matters: the second case revokes the agreement the first one made. The third revokes
  // the seeded ownAgreesFollowedB, starting from 0 to show that the count is not taken to -1.
  const std::vector<RsAgreeCase> cases = {
      {"agreeing stores a new agreement of the user in state 1", true, s.followedA, 4, 5,
       [&] {
         return rsRow("recommendationID=? and author_id=?", {s.followedAHub, s.self});
       },
       "NULL " + std::to_string(s.self) + " " + std::to_string(s.placeA) + " " +
           std::to_string(s.placeAOrvane) + " 0 NULL"},
      {"revoking marks the agreement deleted and counts one less", false, s.followedA, 5, 4,
       [&] {
         // Revoking keeps the row and sets state 2, because the deletion still has to go out with
         // a push; the marks remove it afterwards.
         return rsText(
             "select persistState from Recommendation where recommendationID=? and author_id=?",
             {s.followedAHub, s.self});
       },
       "2"},
      {"revoking with a count of 0 leaves it at 0", false, s.followedB, 0, 0,
       [&] {
         return rsText("select persistState from Recommendation where r_id=?",
                       {s.ownAgreesFollowedB});
       },
       "2"},
  };
  for (const RsAgreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    backendPosts_ = 0;
    user_->setNumberRatings(c.countBefore);
    if (c.agree) {
      agreements.agreeRecommendation(rsRating(c.rating));
    } else {
      agreements.unagreeRecommendation(rsRating(c.rating));
    }
    EXPECT_EQ(user_->numberRatings(), c.countAfter);
    // Only the start of the row is compared. In the first case that covers the columns from the
    // Hub id to the price and leaves out the date, which is not a fixed seed value here.
    EXPECT_EQ(c.row().substr(0, c.expected.size()), c.expected);
    EXPECT_EQ(backendPosts_.load(), 1);
  }
}

TEST_F(RatingSyncTest, NoAgreementWithARatingWithoutHubIdAndNoRevokeWithoutAnAgreement) {
  const auto& s = seed_;
  ORVHubRatingAgreementService agreements;
  std::vector<std::string> lines;
  // Declared after `lines`, so it is destroyed first and cannot write into a vector that is
  // already gone.
  base::LogCapture capture(
      [&](base::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
  const std::int64_t rowsBefore = rsCount("1");
  user_->setNumberRatings(3);

  // The own rating the Hub has not acknowledged yet: neither an agreed
  // rating nor a Hub id to name.
  agreements.agreeRecommendation(rsRating(s.ownNewB));
  EXPECT_EQ(rsCount("1"), rowsBefore);
  // An agreement made with this rating would have no Hub id to store and would look like one more
  // plain rating of B by the user, giving 2. The one row expected is ownDeletedB.
  EXPECT_EQ(rsCount("recommendationID is null and author_id=? and mapobj_id=? and r_id!=?",
                    {s.self, s.placeB, s.ownNewB}),
            1)
      << "only the deleted own rating besides it";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("no Hub id") != std::string::npos;
  })) << "the refusal is logged";

  // Nobody here agreed with the unfollowed user's rating.
  agreements.unagreeRecommendation(rsRating(s.unfollowedB));
  // Covers both calls: neither the refused agreement nor the revocation without an agreement added
  // or removed a row.
  EXPECT_EQ(rsCount("1"), rowsBefore);
  EXPECT_EQ(user_->numberRatings(), 3);
  // The counter has not been reset in this test, so 0 means that neither call announced a change.
  EXPECT_EQ(backendPosts_.load(), 0);
}

TEST_F(RatingSyncTest, TheFacadeHandsAgreementsToTheInstalledService) {
  // The service sits in a static slot of the facade. It is taken out again right after the call,
  // before the check, so that it does not reach other tests.
  ORVHubObjectController::setRatingAgreement(std::make_shared<ORVHubRatingAgreementService>());
  ORVHubObjectController::sharedInstance()->agreeRecommendation(rsRating(seed_.unfollowedB));
  ORVHubObjectController::setRatingAgreement(nullptr);
  EXPECT_EQ(rsCount("recommendationID=? and author_id=? and persistState=1",
                    {seed_.unfollowedBHub, seed_.self}),
            1);
}

// --- The tool --------------------------------------------------------------------------------

class RatingSyncToolTest : public hubtest::HubToolRunTest {};

TEST_F(RatingSyncToolTest, AgreeAndRevokePrintTheAgreementRowAndTheCount) {
  // The first run creates the database and captures errors only; the second captures its output as
  // well, from which the path is read.
  const auto made = hub({"initdb"}, orvtest::Captured::ErrorsOnly);
  ASSERT_EQ(made.exitStatus, 0) << made.output;
  const auto listing = hub({"initdb"});
  const std::string path = databasePath(listing.output);
  ratingtest::RatingStoreSeed seed;
  {
    // The inner scope closes this connection before the tool, a process of its own, opens the same
    // file.
    base::Database db;
    ASSERT_TRUE(db.open(path, base::OpenMode::ReadWrite)) << path;
    seed = ratingtest::seedRatingStore(db);
  }
  const std::string rating = std::to_string(seed.followedA);
  const auto agreed = hub({"agree", rating});
  ASSERT_EQ(agreed.exitStatus, 0) << agreed.output;
  // The tool is given the local id of the rating but prints its Hub id, 1002, which is what the
  // agreement row stores.
  expectIn(agreed, "agreement with rating " + std::to_string(seed.followedAHub) + ": row ");
  expectIn(agreed, "before:\nno agreement with rating " + std::to_string(seed.followedAHub));
  expectIn(agreed, "after the agreement:\nagreement with rating ");
  expectIn(agreed, ", state 1\n");
  expectIn(agreed, "ratings of the user: 1\n");

  const auto revoked = hub({"revoke", rating});
  ASSERT_EQ(revoked.exitStatus, 0) << revoked.output;
  expectIn(revoked, ", state 2\n");
  expectIn(revoked, "ratings of the user: 0\n");

  // The revoked row may still exist in state 2, yet it no longer counts as an agreement, so a
  // second revocation is refused.
  const auto again = hub({"revoke", rating});
  EXPECT_EQ(again.exitStatus, 1) << again.output;
  expectIn(again, "no agreement with rating " + std::to_string(seed.followedAHub));

  // Exit status 1 stands for a rating that cannot be agreed with, here one without a Hub id and
  // below one that does not exist; 2 stands for an argument that is not a number.
  const auto without = hub({"agree", std::to_string(seed.ownNewB)});
  EXPECT_EQ(without.exitStatus, 1) << without.output;
  EXPECT_EQ(hub({"agree", "x"}).exitStatus, 2);
  EXPECT_EQ(hub({"agree", "99999"}).exitStatus, 1);
}

}  // namespace
