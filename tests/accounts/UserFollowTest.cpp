// Following other users on the seeded store: the follow row, the active
// user's count (never below 0), the notifications and the sync asked for,
// nothing for the main user or a repeated change, the user-row check of the
// follow mark; the counts (only the count columns of the row, the Hub only
// for a user without a row, once); the account's flags; administrator
// messages; and orvane-hub's follow, unfollow and features.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/ORVHubMessage.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/base/Mutex.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "ratings/RatingStoreSeed.h"
#include "support/ProgramRun.h"

namespace {

// The seeded follow rows are keyed by their row number; a follow row's key
// is the followed user's Hub id.
constexpr const char* kFollowRowsByHubId =
    "update FollowingUser set followedUserID=(select user_hub_id from User where "
    "User.user_id=FollowingUser.user_id)";

// Counts the manual syncs asked for.
class FollowSyncThreadStub : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 18000; }
  void manualAsyncWithHub() override { ++manualSyncs; }
  // Atomic, so the count can be raised on whichever thread asks for the sync while the test body
  // reads it.
  std::atomic<int> manualSyncs{0};
};

// The notifications of those names in the order they were posted.
class FollowNotificationLog {
 public:
  // Registers one observer per name. Each callback copies its name, because the loop's reference
  // is gone when a notification arrives, and holds a bare this, so the log must stay where it was
  // made for as long as its observers are registered.
  explicit FollowNotificationLog(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      tokens_.push_back(base::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const base::Notification&) {
            base::LockGuard lock(mutex_);
            seen_.push_back(name);
          }));
    }
  }
  // Hands out a copy made under the lock, so a test can compare the names while further
  // notifications may still be added.
  std::vector<std::string> seen() const {
    base::LockGuard lock(mutex_);
    return seen_;
  }

 private:
  mutable base::Mutex mutex_;
  std::vector<std::string> seen_ ORV_GUARDED_BY(mutex_);
  // Declared last, so destroyed first: the tokens go before the vector and the mutex that the
  // callbacks use.
  std::vector<base::ObserverToken> tokens_;
};

// Keeps the counts getAsynStats hands over.
class FollowStatsReceiver : public ORVHubUser::StatValuesReceiver {
 public:
  // Raises calls after storing the three values, so a test that waits for calls > 0 finds them
  // set.
  void setStatValuesFollowingFollowers(std::optional<std::int64_t> r,
                                       std::optional<std::int64_t> following,
                                       std::optional<std::int64_t> followers) override {
    ratings = r;
    followingCount = following;
    followersCount = followers;
    ++calls;
  }
  // These stay empty until the first answer; an answer may also carry an empty count, so calls and
  // not these values tells whether one came.
  std::optional<std::int64_t> ratings, followingCount, followersCount;
  int calls = 0;
};

// Serves both as the names to watch and as the expected log of one follow. The order counts, since
// the whole vectors are compared.
const std::vector<std::string> kFollowAnnouncements = {"profileChange", "usersChange"};

// Gives a test a freshly seeded store, a sync thread that only counts, and the seeded main user as
// active user. The Hub peer exists only in a test that calls startPeer.
class UserFollowTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    // Seeding comes before the active user is asked for: the object made below has to be the
    // seeded main user, which the check of its Hub id confirms.
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      seed_ = ratingtest::seedRatingStore(db);
      ASSERT_TRUE(db.update(kFollowRowsByHubId));
    });
    sync_ = std::make_shared<FollowSyncThreadStub>();
    // Put in place before a test follows anyone, so that the manual sync a follow asks for ends in
    // the stub's counter.
    ORVHubSyncPolicyController::setSyncThread(sync_);
    // Made before the tests watch the notifications (it posts "profileChange").
    active_ = ORVHubObjectController::sharedInstance()->activeUser();
    ASSERT_TRUE(active_);
    ASSERT_EQ(active_->hubID(), seed_.selfHub);
  }

  void TearDown() override {
    // The policy controller and the server address are shared by the whole process and outlive the
    // fixture. They are reset here so the next test does not inherit this stub or the address of a
    // peer that is about to go.
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    OrvHubCommunicationModel::setServerAddress(std::nullopt);
    peer_.reset();
    active_.reset();
    HubTest::TearDown();
  }

  // Gives the first number of the query, or nothing when no row matches; tests use that to show
  // that a row is absent. The value is filled in through a reference, so this relies on inDatabase
  // running the block before it returns.
  static std::optional<std::int64_t> number(const std::string& sql,
                                            const base::SqlArgs& args = {}) {
    std::optional<std::int64_t> value;
    ORVHubPersistController::sharedInstance()->inDatabase(
        [&](base::Database& db) { value = db.queryInt64(sql, args); });
    return value;
  }

  // A refused statement is reported with its SQL. One that matches no row has to pass, because
  // tests delete follow rows that may not be there. The ASSERT leaves only this helper, and the
  // calling test goes on.
  static void exec(const std::string& sql, const base::SqlArgs& args = {}) {
    bool done = false;
    ORVHubPersistController::sharedInstance()->inDatabase(
        [&](base::Database& db) { done = db.update(sql, args); });
    ASSERT_TRUE(done) << sql;
  }

  // Nothing means no follow row at all. Otherwise 0 is a synced follow, 1 a follow still to be
  // pushed and 2 an unfollow still to be pushed.
  static std::optional<std::int64_t> followRowState(std::int64_t hubId) {
    return number("select persistState from FollowingUser where followedUserID=?", {hubId});
  }

  // Replaces a peer started earlier, so the requests counted afterwards are those of the new
  // table.
  void startPeer(const std::string& table) { peer_ = hubtest::startHubPeer(table); }

  ratingtest::RatingStoreSeed seed_;
  std::shared_ptr<FollowSyncThreadStub> sync_;
  std::shared_ptr<ORVHubUser> active_;
  std::unique_ptr<hubtest::HubPeer> peer_;
};

// Takes one user through follow, follow again, unfollow, unfollow again. After the four steps the
// following count reads 3, 3, 2, 2, the manual syncs 1, 1, 2, 2, and the log holds 2, 2, 5, 5
// names.
TEST_F(UserFollowTest, FollowWritesTheRowCountsAndAnnouncesOnceAndUnfollowUndoesIt) {
  active_->setFollowingCount(2);
  // Cleared first, so that finding it set afterwards proves the follow set it.
  ORVHubSyncPolicyController::sharedInstance()->setHasChangedData(false);
  // Marks the row temporary before the user object is loaded from it, so that the follow can be
  // seen clearing the mark in the row and in the object.
  exec("update User set temporary=1 where user_id=?", {seed_.unfollowed});
  const auto user = ORVHubUser::initWithHubID(seed_.unfollowedHub);
  ASSERT_FALSE(user->following());
  // Has to hold here, or the later check that the follow dropped the loaded counts would prove
  // nothing.
  ASSERT_TRUE(user->statsLoaded()) << "loaded from its row";
  ASSERT_TRUE(user->temporary());
  // Made after the preparation above, so the log holds only what follow and unfollow post. It also
  // watches "recChangeBackend", to show that a follow does not post it.
  FollowNotificationLog log({"profileChange", "usersChange", "recChangeBackend"});

  user->follow();
  EXPECT_EQ(log.seen(), kFollowAnnouncements) << "\"profileChange\" then \"usersChange\", once";
  EXPECT_EQ(sync_->manualSyncs.load(), 1);
  EXPECT_TRUE(ORVHubSyncPolicyController::sharedInstance()->hasChangedData());
  EXPECT_EQ(followRowState(seed_.unfollowedHub), 1) << "a follow not yet pushed";
  EXPECT_EQ(
      number("select user_id from FollowingUser where followedUserID=?", {seed_.unfollowedHub}),
      seed_.unfollowed);
  EXPECT_EQ(number("select temporary from User where user_id=?", {seed_.unfollowed}), 0);
  EXPECT_FALSE(user->temporary());
  EXPECT_FALSE(user->statsLoaded()) << "its counts are loaded again on next use";
  EXPECT_EQ(active_->followingCount(), 3);
  EXPECT_TRUE(user->following());

  // Again: the held mark says followed; nothing changes, nothing is posted.
  user->follow();
  EXPECT_EQ(log.seen().size(), 2u);
  EXPECT_EQ(sync_->manualSyncs.load(), 1);
  EXPECT_EQ(active_->followingCount(), 3);

  // Adds three names to the two in the log. "recChangeBackend" comes first, ahead of the same pair
  // a follow posts, and goes with the dropped ratings checked below.
  user->unfollow();
  EXPECT_EQ(log.seen(),
            (std::vector<std::string>{"profileChange", "usersChange", "recChangeBackend",
                                      "profileChange", "usersChange"}));
  EXPECT_EQ(sync_->manualSyncs.load(), 2);
  // The row is kept in state 2 and not deleted, so the store still knows which unfollow has to be
  // pushed.
  EXPECT_EQ(followRowState(seed_.unfollowedHub), 2) << "an unfollow not yet pushed";
  EXPECT_EQ(active_->followingCount(), 2);
  EXPECT_FALSE(user->following()) << "a row in state 2 is not a follow";
  EXPECT_FALSE(number("select r_id from Recommendation where r_id=?", {seed_.unfollowedB}))
      << "the ratings only that user brought are dropped";
  EXPECT_EQ(number("select temporary from User where user_id=?", {seed_.unfollowed}), 0)
      << "unfollow leaves the temporary mark";

  user->unfollow();
  EXPECT_EQ(log.seen().size(), 5u) << "a repeated unfollow posts nothing";
  EXPECT_EQ(sync_->manualSyncs.load(), 2);
  EXPECT_EQ(active_->followingCount(), 2);
}

// A missing count is taken as 0 before the step, and the result stops at 0: none becomes 1 on a
// follow, none and 0 both stay at 0 on an unfollow, and 5 becomes 4.
TEST_F(UserFollowTest, TheActiveUsersFollowingCountNeverGoesBelowZero) {
  struct Case {
    // Empty stands for an active user whose following count is not known.
    std::optional<std::int64_t> before;
    bool follow;
    std::int64_t after;
  } const cases[] = {
      {std::nullopt, true, 1}, {0, true, 1},  {4, true, 5},  {std::nullopt, false, 0},
      {0, false, 0},           {1, false, 0}, {5, false, 4},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.follow ? "follow" : "unfollow") + " from " +
                             (c.before ? std::to_string(*c.before) : "none");
    // The followed user followed (state 0), the unfollowed one not.
    exec("update FollowingUser set persistState=0 where followedUserID=?", {seed_.followedHub});
    // Undoes the case before: a follow leaves a row in state 1 and an unfollow one in state 2, and
    // either would turn the next case of its kind into a repeated change that does nothing.
    exec("delete from FollowingUser where followedUserID=?", {seed_.unfollowedHub});
    active_->setFollowingCount(c.before);
    // A new object for each case, made after the rows were reset, since an object that has found
    // its user followed keeps that mark and does not ask the store again.
    const auto user = ORVHubUser::initWithHubID(c.follow ? seed_.unfollowedHub : seed_.followedHub);
    // Guards the case: if the mark were already what the call wants, follow or unfollow would
    // change nothing and the count below would be wrong for another reason.
    ASSERT_EQ(user->following(), !c.follow) << what;
    if (c.follow) {
      user->follow();
    } else {
      user->unfollow();
    }
    EXPECT_EQ(active_->followingCount(), c.after) << what;
    // The row changes even where the count cannot: an unfollow from 0 leaves the count at 0 but
    // still writes state 2.
    EXPECT_EQ(followRowState(c.follow ? seed_.unfollowedHub : seed_.followedHub), c.follow ? 1 : 2)
        << what;
  }
}

// The count starts at 3, away from 0, so that a wrong step in either direction would show.
TEST_F(UserFollowTest, TheMainUserNeitherFollowsNorUnfollowsItself) {
  active_->setFollowingCount(3);
  FollowNotificationLog log(kFollowAnnouncements);
  // A second object for the same user. The refusal has to hold for a user loaded by Hub id as well
  // as for the shared active user.
  const auto loadedSelf = ORVHubUser::initWithHubID(seed_.selfHub);
  ASSERT_TRUE(loadedSelf->mainUser());
  for (const auto& self : {active_, loadedSelf}) {
    self->follow();
    self->unfollow();
    // Even a mark set by hand does not make it unfollow itself.
    self->setIAmFollowingThisUser(true);
    self->unfollow();
  }
  EXPECT_TRUE(log.seen().empty());
  EXPECT_EQ(sync_->manualSyncs.load(), 0);
  EXPECT_EQ(active_->followingCount(), 3);
  // No follow row of any state may exist, not even one in state 2 from the unfollow calls.
  EXPECT_FALSE(followRowState(seed_.selfHub));
}

// Being followed takes two things: a follow row in state 0 or 1, and a User row that it belongs
// to. The table below breaks one condition at a time.
TEST_F(UserFollowTest, OnlyAPendingOrSyncedRowOfAStoredUserCountsAsFollowed) {
  // A follow row whose user has no User row, and rows in states 1 and 2.
  exec(
      "insert into FollowingUser (followedUserID, user_id, persistState, lastUpdated) "
      "values (777, 77, 0, 1)");
  exec("insert into User (user_hub_id, u_name, self, lastUpdated) values (888, 'Pia', 0, 1)");
  exec(
      "insert into FollowingUser (followedUserID, user_id, persistState, lastUpdated) "
      "values (888, (select user_id from User where user_hub_id=888), 1, 1)");
  // Turns a seeded follow into an unfollow still to be pushed, the state that must not count
  // although the row is there.
  exec("update FollowingUser set persistState=2 where followedUserID=?", {seed_.temporaryHub});
  struct Case {
    const char* what;
    // Empty makes the loop use create(), which gives a user without a Hub id to look up.
    std::optional<std::int64_t> hubId;
    bool followed;
  } const cases[] = {
      {"a synced follow", seed_.followedHub, true},
      {"a follow not yet pushed", 888, true},
      {"an unfollow not yet pushed", seed_.temporaryHub, false},
      {"no follow row", seed_.unfollowedHub, false},
      {"a follow row without its User row", 777, false},
      {"no Hub id", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const auto user = c.hubId ? ORVHubUser::initWithHubID(*c.hubId) : ORVHubUser::create();
    EXPECT_EQ(user->following(), c.followed) << c.what;
    EXPECT_EQ(user->followingInit(), c.followed) << c.what << ": not found is looked up again";
  }

  // The user without a User row is not followed, so follow() follows it:
  // the store makes its row, and from then on it counts as followed.
  const auto rowless = ORVHubUser::initWithHubID(777);
  // User 777 has a follow row but no User row, so the object has no local id, and the row's state
  // 0 alone does not make it followed.
  ASSERT_FALSE(rowless->id());
  ASSERT_FALSE(rowless->following());
  rowless->follow();
  ASSERT_TRUE(rowless->id());
  // The row inserted above pointed to user_id 77, which has no User row. After the follow it has
  // to point to the User row just made, and its state goes from 0 to 1.
  EXPECT_EQ(number("select user_id from FollowingUser where followedUserID=777"), rowless->id());
  EXPECT_EQ(followRowState(777), 1);
  // Asked of a new object, which holds no mark from the follow, so the answer comes from the
  // store.
  EXPECT_TRUE(ORVHubUser::initWithHubID(777)->following());

  // A user found not followed is asked again: a row written since counts.
  const auto later = ORVHubUser::initWithHubID(seed_.unfollowedHub);
  ASSERT_FALSE(later->following());
  exec(
      "insert into FollowingUser (followedUserID, user_id, persistState, lastUpdated) "
      "values (?, ?, 0, 1)",
      {seed_.unfollowedHub, seed_.unfollowed});
  EXPECT_TRUE(later->following());
}

// The row is rewritten behind the object's back, once with the counts marked as loaded and once
// after a reset. That separates the held counts from those read again.
TEST_F(UserFollowTest, PrepareStatsReadsOnlyTheCountsOfTheRowAndKeepsUnsavedChanges) {
  exec(
      "update User set followersCount=4, followingCount=2, ratingsCount=5, about='Old' "
      "where user_id=?",
      {seed_.followed});
  const auto user = ORVHubUser::initWithHubID(seed_.followedHub);
  ASSERT_EQ(user->currentState(), ORVHubUser::kStateInSync);
  // Puts the object in the changed state with text the row lacks. The row's text is altered too,
  // so a reload of the whole row would show as "Other".
  user->setAbout(std::string("Written later"));
  ASSERT_EQ(user->currentState(), ORVHubUser::kStateChanged);
  // The row's counts change (a sync's count update); the record reads them again.
  exec(
      "update User set followersCount=9, followingCount=NULL, ratingsCount=6, about='Other' "
      "where user_id=?",
      {seed_.followed});
  user->prepareStats();
  EXPECT_EQ(user->followersCount(), 4) << "loaded already: nothing is read";
  user->resetStatsLoaded();
  user->prepareStats();
  EXPECT_TRUE(user->statsLoaded());
  EXPECT_EQ(user->followersCount(), 9);
  // NULL in the row replaces the 2 held before; an empty count is a result of the reading and not
  // a reason to keep the old number.
  EXPECT_EQ(user->followingCount(), std::nullopt);
  EXPECT_EQ(user->numberRatingsValue(), 6);
  EXPECT_EQ(user->about(), "Written later") << "a change not yet written stays";
  EXPECT_EQ(user->currentState(), ORVHubUser::kStateChanged);
  // Withdraws the delayed write of the changed text, so it does not run after this test is over.
  user->cancelDelayedPersist();

  // A local id without a row loads nothing and tries again next time.
  const auto gone = ORVHubUser::initWithLocalID(9999);
  // With no row to read, the loaded mark has to stay off. If it were set here, the same object
  // would not look again once the row exists, as it does below.
  gone->prepareStats();
  EXPECT_FALSE(gone->statsLoaded());
  exec(
      "insert into User (user_id, user_hub_id, self, followersCount, lastUpdated) values "
      "(9999, 999, 0, 12, 1)");
  gone->prepareStats();
  EXPECT_TRUE(gone->statsLoaded());
  EXPECT_EQ(gone->followersCount(), 12);
}

// Covers both ways to the counts: from the Hub, where they are set when prepareStats returns, and
// from the store through getAsynStats, where they come later through the run loop.
TEST_F(UserFollowTest, AUserWithoutARowAsksTheHubOnceAndTheBackgroundLoadAnswersOnMain) {
  // The table holds a single reply, and the request has to name the user as the string "4242".
  startPeer(R"([
    {"call": "POST user/stats", "expect": {"body": {"user": "4242"}},
     "envelope": {"success": true, "return": [{"id": 4242, "followers": 7, "following": 3,
                                              "ratings": 11}]}}
  ])");
  const auto stranger = ORVHubUser::initWithHubID(4242);
  ASSERT_FALSE(stranger->id());
  ASSERT_FALSE(stranger->statsLoaded());
  stranger->prepareStats();
  EXPECT_TRUE(stranger->statsLoaded());
  EXPECT_EQ(stranger->followersCount(), 7);
  EXPECT_EQ(stranger->followingCount(), 3);
  EXPECT_EQ(stranger->numberRatingsValue(), 11);
  stranger->prepareStats();
  EXPECT_EQ(peer_->requests().size(), 1u) << "the counts are held: the Hub is asked once";
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
  // The expected count is 0, which reads as false. A query that gives nothing falls back to 1 and
  // fails the check, so a broken query cannot pass for an absent row.
  EXPECT_FALSE(number("select count(*) from User where user_hub_id=4242").value_or(1))
      << "a user without a row gets none";

  // A stored user's counts, loaded in the background, reach the receiver on
  // the main run loop; a receiver gone by then gets nothing.
  exec("update User set followersCount=8, followingCount=1, ratingsCount=2 where user_id=?",
       {seed_.followed});
  const auto user = ORVHubUser::initWithHubID(seed_.followedHub);
  // The counts came with the row, so the loaded mark is taken off to make the background load read
  // them.
  user->resetStatsLoaded();
  auto receiver = std::make_shared<FollowStatsReceiver>();
  user->getAsynStats(receiver);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return receiver->calls > 0; }, 10.0));
  EXPECT_EQ(receiver->ratings, 2);
  EXPECT_EQ(receiver->followingCount, 1);
  EXPECT_EQ(receiver->followersCount, 8);
  auto dropped = std::make_shared<FollowStatsReceiver>();
  user->getAsynStats(dropped);
  // Watches the second receiver without keeping it alive. Once the test lets go of it, only the
  // pending load could still hold it.
  const std::weak_ptr<FollowStatsReceiver> watch = dropped;
  dropped.reset();
  // The main run loop runs its tasks in order: the marker comes after the answer.
  base::drainGlobalQueues();
  // The queues were drained first, so whatever the background load sends to the main run loop is
  // already waiting there when this marker is posted behind it.
  bool marker = false;
  base::RunLoop::main().post([&marker] { marker = true; });
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return marker; }, 10.0));
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(receiver->calls, 1);
}

// A flag is one row per key holding a number or a text. Adding either kind replaces the whole row,
// so the kind written before reads as absent: 3, then "weekly", then 5 leaves 5 and no text.
TEST_F(UserFollowTest, AddFeatureReplacesTheFlagAndTheNextReadLoadsIt) {
  // Made before a flag is written, to show at the end that an object of another user reads the
  // same flags.
  const auto other = ORVHubUser::initWithHubID(seed_.followedHub);
  ASSERT_FALSE(active_->hasUserStringFeature("events"));
  active_->addFeatureIntValue("events", 3);
  EXPECT_EQ(active_->featureIntValue("events"), 3) << "the next read loads the table again";
  EXPECT_EQ(active_->featureStringValue("events"), std::nullopt);
  active_->addFeatureStringValue("events", "weekly");
  EXPECT_EQ(active_->featureStringValue("events"), "weekly");
  EXPECT_EQ(active_->featureIntValue("events"), 0) << "a flag with text only reads number 0";
  active_->addFeatureIntValue("events", 5);
  EXPECT_EQ(active_->featureIntValue("events"), 5);
  EXPECT_EQ(active_->featureStringValue("events"), std::nullopt) << "the row was replaced";
  // Three additions under one key have to leave one row; a plain insert each time would leave
  // three.
  EXPECT_EQ(number("select count(*) from Feature where key='events'"), 1);
  EXPECT_EQ(other->featureIntValue("events"), 5) << "the flags are the account's";
}

// Follows a message through the store and back, then writes one with absent values, and last tries
// a database that cannot take it.
TEST_F(UserFollowTest, AnAdministratorMessageIsWrittenAndLoadedBack) {
  const auto message =
      ORVHubMessage::initWithMessageASenderATimeStamp("Maintenance tonight", "Orvane", 1700000000);
  EXPECT_EQ(message->currentState(), ORVHubMessage::kStateNew);
  int written = -1;
  std::int64_t rowId = 0;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    written = message->persistDeleteModeLastDBCommand(db, false, 0);
    // Read in the same block as the insert, before another insert on this connection can change
    // it.
    rowId = db.lastInsertRowId();
  });
  ASSERT_EQ(written, ORVHubMessage::kPersistInserted);
  const auto loaded = ORVHubMessage::create();
  loaded->setId(rowId);
  ORVHubPersistController::sharedInstance()->refresh(*loaded);
  EXPECT_EQ(loaded->message(), "Maintenance tonight");
  EXPECT_EQ(loaded->sender(), "Orvane");
  EXPECT_EQ(loaded->timestamp(), 1700000000);
  EXPECT_EQ(loaded->lastUpdated(), std::nullopt) << "the table keeps no time of writing";

  // Absent values are written as NULL; a database that refuses the row says so.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    EXPECT_EQ(ORVHubMessage::create()->persistDeleteModeLastDBCommand(db, false, 0),
              ORVHubMessage::kPersistInserted);
    // The highest am_id is the row written just before, so the message with values inserted
    // earlier is not picked up.
    auto rows = db.query("select * from AdminMessage order by am_id desc limit 1");
    ASSERT_TRUE(rows.next());
    const auto empty = ORVHubMessage::initWithResultSet(rows);
    EXPECT_EQ(empty->sender(), std::nullopt);
    EXPECT_EQ(empty->timestamp(), std::nullopt);
  });
  // An empty database in memory has no AdminMessage table, so the insert has to fail. Error
  // logging is switched off because this failure is expected.
  base::Database bare;
  ASSERT_TRUE(bare.open(":memory:"));
  bare.setLogsErrors(false);
  EXPECT_EQ(message->persistDeleteModeLastDBCommand(bare, false, 0), ORVHubMessage::kPersistFailed);
}

// orvane-hub on a seeded store of its own.
class UserFollowToolTest : public hubtest::HubToolRunTest {
 protected:
  // Lets the tool create its own store and takes the path from what initdb prints, then seeds that
  // file directly. The database object is local to this function, so it is gone before a test runs
  // the tool on the file.
  void SetUp() override {
    HubToolRunTest::SetUp();
    const auto initdb = hub({"initdb"});
    ASSERT_EQ(initdb.exitStatus, 0) << initdb.output;
    base::Database db;
    ASSERT_TRUE(db.open(databasePath(initdb.output)));
    seed_ = ratingtest::seedRatingStore(db);
    ASSERT_TRUE(db.update(kFollowRowsByHubId));
    // The starting point of the printed changes: 2 -> 3 for a follow, 2 -> 1 for an unfollow.
    ASSERT_TRUE(db.update("update User set followingCount=2 where self=1"));
    ASSERT_TRUE(
        db.update("update User set followersCount=6, followingCount=1, ratingsCount=2 "
                  "where user_id=?",
                  {seed_.unfollowed}));
    // One flag with only a number and one with only a text, so the listing has to show how each
    // missing half is printed.
    ASSERT_TRUE(
        db.update("insert into Feature (key, numberValue, stringValue) values "
                  "('events', 3, NULL), ('banner', NULL, 'summer')"));
  }
  ratingtest::RatingStoreSeed seed_;
};

// Hub id 300 is the seeded user who is not followed, 200 the one who is. Each call of hub() is a
// run of its own, so the second follow can learn of the first only from the store.
TEST_F(UserFollowToolTest, FollowAndUnfollowPrintTheRowsAndCountsTheyChanged) {
  const auto followed = hub({"follow", "300"});
  ASSERT_EQ(followed.exitStatus, 0) << followed.output;
  expectIn(followed, "user 300: local id " + std::to_string(seed_.unfollowed) +
                         ", not followed\n  counts: followers 6, following 1, ratings 2\n");
  expectIn(followed, "follow:\n  User row " + std::to_string(seed_.unfollowed) +
                         ": Hub id 300, name \"Ursula Unfollowed\", temporary 0, state 0\n"
                         "  FollowingUser row 300: user_id " +
                         std::to_string(seed_.unfollowed) + ", state 1\n");
  expectIn(followed, "  active user's following count: 2 -> 3");

  const auto again = hub({"follow", "300"});
  ASSERT_EQ(again.exitStatus, 0) << again.output;
  expectIn(again, "user 300: local id " + std::to_string(seed_.unfollowed) + ", followed\n");
  expectIn(again, "follow: nothing changed (already followed)\n");

  const auto unfollowed = hub({"unfollow", "200"});
  ASSERT_EQ(unfollowed.exitStatus, 0) << unfollowed.output;
  expectIn(unfollowed,
           "  FollowingUser row 200: user_id " + std::to_string(seed_.followed) + ", state 2\n");
  // Starts from 2 and not from the 3 the first run printed: the active user's count does not carry
  // over from one run to the next here.
  expectIn(unfollowed, "  active user's following count: 2 -> 1");
  EXPECT_NE(unfollowed.output.find("  ratings dropped: "), std::string::npos) << unfollowed.output;
}

// Two kinds of refusal: exit status 1 for a valid command that changes nothing because it names
// the active user, and 2 for a command line with wrong words.
TEST_F(UserFollowToolTest, FeaturesListTheFlagsAndWrongCommandsAreRefused) {
  const auto self = hub({"follow", "100"});
  EXPECT_EQ(self.exitStatus, 1) << self.output;
  expectIn(self, "user 100 is the active user: nothing changed\n");

  const auto features = hub({"features"});
  ASSERT_EQ(features.exitStatus, 0) << features.output;
  // The flags come out with banner first although events was inserted first. A missing number is
  // printed as 0, a missing text as a dash.
  expectIn(features,
           "features: 2 flags\n  banner: number 0, text \"summer\"\n"
           "  events: number 3, text -\n");

  // In turn: no user id, an id that is not a number, and a word too many for a command that takes
  // none.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"follow"}, {"unfollow", "x"}, {"features", "all"}}) {
    EXPECT_EQ(hub(wrong).exitStatus, 2) << wrong[0];
  }
}

TEST_F(UserFollowToolTest, FollowingAUserTheStoreDoesNotHoldAsksTheHubForItsCounts) {
  hubtest::HubPeer peer(*hubtest::parseHubReplyTable(R"([
    {"call": "POST user/stats", "expect": {"body": {"user": "4242"}},
     "envelope": {"success": true, "return": [{"id": 4242, "followers": 7, "following": 3,
                                              "ratings": 11}]}}
  ])"));
  // The tool runs as a program of its own, so it is told the peer's address on its command line.
  const auto run = hub({"--hub-url", peer.url(), "follow", "4242"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  expectIn(run,
           "user 4242: not stored, not followed\n"
           "  counts: followers 7, following 3, ratings 11\n");
  // The local id is left out of the expected text, because the User row is made during the run and
  // its number is not known beforehand.
  expectIn(run, "  FollowingUser row 4242: user_id ");
  expectIn(run, ", state 1\n");
  // The one request is the one for the counts. The follow itself stays in the store in state 1 and
  // is not sent during this run.
  EXPECT_EQ(peer.requests().size(), 1u);
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();
}

}  // namespace
