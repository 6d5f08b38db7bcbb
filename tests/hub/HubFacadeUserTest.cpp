// The Hub user record and the data facade's active user: storing and loading
// users, the state rules, the profile sync and push with the adoption of the
// Hub's copy, a blocked or deleted account, log-out, account deletion and
// another user's profile against the scripted peer.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubFacadeFakes.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubDeviceToken.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPlaceCacheFacade.h"
#include "hub/ORVHubServices.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVActiveUser.h"
#include "places/ORVHubPlaceFacade.h"
#include "places/ORVPlaceServices.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"

namespace {

using hubtest::NotificationCounter;
using hubtest::RecordingReceiver;
using hubtest::serverUser;

using HubFacadeUserTest = hubtest::FacadeTest;

// --- The user record ---------------------------------------------------------------------------

TEST_F(HubFacadeUserTest, AUserIsStoredOnceByItsHubIdAndLoadsBackWhole) {
  // No row exists for 77, so this gives a new record with the default avatar 255 and no local id.
  // The local id appears only once persist has written the row.
  auto unknown = ORVHubUser::initWithHubID(77);
  EXPECT_EQ(unknown->currentState(), ORVHubUser::kStateNew);
  EXPECT_EQ(unknown->standardPicture(), 255);
  EXPECT_FALSE(unknown->id());
  unknown->setName("Rui");  // a new record keeps its state and writes nothing
  EXPECT_EQ(unknown->currentState(), ORVHubUser::kStateNew);
  EXPECT_EQ(count("select count(*) from user where user_hub_id=77"), 0);
  hub_->persist(*unknown);
  ASSERT_TRUE(unknown->id());
  EXPECT_EQ(count("select count(*) from user where user_hub_id=77"), 1);

  // Another record of the same Hub user without a local id updates that row.
  auto again = ORVHubUser::initFromHub();
  // The setters between setPersisted(true) and setPersisted(false) fill the record without writing
  // it back. The persist call that follows is then the single write, and it has to find the row by
  // Hub id because this record has no local id.
  again->setPersisted(true);
  again->setHubID(77);
  again->setName("Rui Costa");
  again->setTopScore(9);
  // The length 9 is given because the text has a zero byte in the middle. Storing it as a C string
  // would keep only the first four bytes, "orig".
  again->setPictureOriginal(std::string("orig\0inal", 9));
  again->setImageOriginalURLString("https://pics.example/o.jpg");
  again->setPersisted(false);
  hub_->persist(*again);
  EXPECT_EQ(count("select count(*) from user where user_hub_id=77"), 1);

  // Loads through the local id of the first record. Finding the second record's values there
  // proves that both went to the same row.
  const auto loaded = ORVHubUser::initWithLocalID(*unknown->id());
  EXPECT_EQ(loaded->name(), "Rui Costa");
  EXPECT_EQ(loaded->topScore(), 9);
  EXPECT_EQ(loaded->pictureOriginal(), std::string("orig\0inal", 9));
  EXPECT_EQ(loaded->imageOriginalURLString(), "https://pics.example/o.jpg");
  EXPECT_FALSE(loaded->changedUserOriginalPicture()) << "loading marks no picture changed";
  EXPECT_EQ(ORVHubUser::localIDFromHubId(77), unknown->id());
  EXPECT_FALSE(ORVHubUser::localIDFromHubId(78));
}

TEST_F(HubFacadeUserTest, StateRulesOfAStoredUser) {
  auto user = ORVHubUser::initWithHubID(77);
  hub_->persist(*user);
  auto stored = ORVHubUser::initWithHubID(77);
  // A persisted record is not yet in sync, so the state is set here to give the checks below a
  // known start.
  stored->changeCurrentStateToUnchanged();
  // Has to come before the first real change: the row is read at the end without waiting, which
  // works only if the change is written at once.
  stored->setDelay(0);
  stored->setCurrentState(ORVHubUser::kStateDeleted);
  EXPECT_EQ(stored->currentState(), ORVHubUser::kStateInSync) << "a user is never marked deleted";
  // No name was set on this user, so this puts an absent text over an absent one. An equal text
  // that is present does count as a change, as the next test shows.
  stored->setName(stored->name());
  EXPECT_EQ(stored->currentState(), ORVHubUser::kStateInSync) << "an equal value is no change";
  // A new picture address marks both the record and the picture as changed. Setting the bytes
  // below takes back only the picture's mark; the record itself still has to be pushed.
  stored->setImageURLString("https://pics.example/a.jpg");
  EXPECT_EQ(stored->currentState(), ORVHubUser::kStateChanged);
  EXPECT_TRUE(stored->changedUserPicture());
  stored->setPicture("bytes");
  EXPECT_FALSE(stored->changedUserPicture()) << "the fetched picture clears its mark";
  EXPECT_EQ(count("select persistState from user where user_hub_id=77"), 3)
      << "with no delay the change is written at once";
}

TEST_F(HubFacadeUserTest, AnEqualProfileTextIsAChangeAnEqualNumberIsNone) {
  struct Case {
    const char* name;
    std::function<void(ORVHubUser&)> set;
    bool changes;
  };
  // Texts and the meta value count as changed whenever a value is set over a value, even an equal
  // one. Numbers count only when they differ, and an absent text over an absent one is no change.
  // Replacing the setters' rules by one plain comparison would break the first nine rows.
  const std::vector<Case> cases = {
      {"equal name", [](ORVHubUser& u) { u.setName("Rui"); }, true},
      {"equal about", [](ORVHubUser& u) { u.setAbout("Walks"); }, true},
      {"equal location", [](ORVHubUser& u) { u.setLocation("Porto"); }, true},
      {"equal website", [](ORVHubUser& u) { u.setWebsite("rui.example"); }, true},
      {"equal e-mail", [](ORVHubUser& u) { u.setEmail("rui@example.org"); }, true},
      {"equal phone", [](ORVHubUser& u) { u.setPhone("123"); }, true},
      {"equal Facebook name", [](ORVHubUser& u) { u.setFacebookName("rui.fb"); }, true},
      {"equal Twitter name", [](ORVHubUser& u) { u.setTwitterName("@rui"); }, true},
      {"equal meta",
       [](ORVHubUser& u) {
         u.setMeta(nlohmann::json{{"k", 1}});
       },
       true},
      {"a text cleared", [](ORVHubUser& u) { u.setName(std::nullopt); }, true},
      {"no text over no text", [](ORVHubUser& u) { u.setTwitterUserId(std::nullopt); }, false},
      {"an absent about over an absent one",
       [](ORVHubUser& u) {
         // The shared set-up gives the record an about text, so this case first clears it and
         // returns the state to in sync. Only the last call in the lambda is the one under test.
         u.setPersisted(true);
         u.setAbout(std::nullopt);
         u.setPersisted(false);
         u.changeCurrentStateToUnchanged();
         u.setAbout(std::nullopt);
       },
       false},
      {"equal gender", [](ORVHubUser& u) { u.setGender(2); }, false},
      {"equal avatar", [](ORVHubUser& u) { u.setStandardPicture(3); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto user = ORVHubUser::initFromHub();
    user->setPersisted(true);
    user->setHubID(77);
    user->setName("Rui");
    user->setAbout("Walks");
    user->setLocation("Porto");
    user->setWebsite("rui.example");
    user->setEmail("rui@example.org");
    user->setPhone("123");
    user->setFacebookName("rui.fb");
    user->setTwitterName("@rui");
    user->setMeta(nlohmann::json{{"k", 1}});
    user->setGender(2);
    user->setStandardPicture(3);
    // The order of these steps matters. The state is reset after the fields are filled, so that
    // only the case's own setter can move it, and persisted is switched on last. That flag holds
    // back the write but not the change of state.
    user->setPersisted(false);
    user->changeCurrentStateToUnchanged();
    user->setDelay(0);
    user->setPersisted(true);  // no write-back: the state alone is looked at
    c.set(*user);
    EXPECT_EQ(user->currentState(),
              c.changes ? ORVHubUser::kStateChanged : ORVHubUser::kStateInSync);
    // c.name is compared through a std::string because comparing two char pointers would compare
    // addresses. Every case but the cleared name must leave "Rui" in place.
    EXPECT_EQ(user->name(), c.name == std::string("a text cleared")
                                ? std::nullopt
                                : std::optional<std::string>("Rui"));
  }
}

TEST_F(HubFacadeUserTest, CopyUserTakesTheLoginMethodOrDerivesIt) {
  struct Case {
    const char* what;
    std::optional<std::int64_t> authenticated;
    std::int32_t ownLogin;
    std::optional<std::string> facebookId, twitterId, email;
    std::int32_t expected;
  };
  // The previous record's method is 2, so an expected 1 or 3 can only have been derived. A
  // Facebook id gives 1 even beside a Twitter id and an e-mail. An empty Facebook id counts as
  // none, and a Twitter id without an e-mail then gives 3. A method of its own (3 in the second
  // row) does not win over the previous one.
  const Case cases[] = {
      {"not authenticated: the previous method", std::nullopt, 0, "fb", std::nullopt, std::nullopt,
       2},
      {"a method of its own: the previous one", 1, 3, "fb", std::nullopt, std::nullopt, 2},
      {"Facebook id", 1, 0, "fb", "tw", "a@b.c", 1},
      {"empty Facebook id, Twitter id, no e-mail", 1, 0, "", "tw", std::nullopt, 3},
      {"Twitter id and e-mail", 1, 0, std::nullopt, "tw", "a@b.c", 2},
      {"nothing to derive from", 1, 0, std::nullopt, std::nullopt, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    // Plays the user known so far. It is switched to persisted before its fields are set, so that
    // filling it writes nothing.
    auto previous = ORVHubUser::create();
    previous->changeCurrentStateToUnchanged();
    previous->setPersisted(true);
    previous->setLastLogin(2);
    previous->setFollowersCount(4);
    previous->setStatsLoaded(true);
    previous->setChangedUserLargePicture(true);
    auto fresh = ORVHubUser::create();
    fresh->setAuthenticated(c.authenticated);
    fresh->setLastLogin(c.ownLogin);
    fresh->setFacebookUserId(c.facebookId);
    fresh->setTwitterUserId(c.twitterId);
    fresh->setEmail(c.email);
    // The new record is the one that is filled, from the previous one passed in. The follower
    // count and the mark of the large picture have to come along in each case, however the login
    // method was found.
    fresh->copyUser(*previous);
    EXPECT_EQ(fresh->lastLogin(), c.expected) << c.what;
    EXPECT_EQ(fresh->followersCount(), 4) << c.what;
    EXPECT_TRUE(fresh->changedUserLargePicture()) << c.what;
  }
}

// --- The active user ---------------------------------------------------------------------------

TEST_F(HubFacadeUserTest, TheFirstActiveUserMakesOneSelfRowAndPostsOnce) {
  // The counter must exist before the active user is asked for, because the first request makes
  // the user and posts. The second request below has to return the same object without another
  // post.
  NotificationCounter posted({"profileChange"});
  const auto first = facade()->activeUser();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->mainUser());
  EXPECT_TRUE(first->id());
  EXPECT_EQ(facade()->activeUser(), first);
  EXPECT_EQ(count("select count(*) from user where self=1"), 1);
  EXPECT_EQ(posted.count("profileChange"), 1);
}

TEST_F(HubFacadeUserTest, ALaterStartLoadsTheStoredActiveUserAndWritesNothing) {
  const auto first = facade()->activeUser();
  ASSERT_TRUE(first && first->id());
  // The first start stored the user; a later one finds it as it was left.
  ASSERT_TRUE(hub_->executeUpdateWithArgs(
      "update user set u_name='Ana', lastUpdated=5 where user_id=?", {*first->id()}));
  // Dropping the shared instance stands for a new start of the program: the next one has no user
  // in memory and must read the row.
  ORVHubObjectController::resetSharedInstanceForTesting();
  // Read after the reset and before the new instance exists, so a write made while loading the
  // user falls between the two readings.
  const auto counter = hubtest::fileChangeCounter(hubDatabasePath());
  ASSERT_TRUE(counter);
  const auto later = ORVHubObjectController::sharedInstance()->activeUser();
  ASSERT_TRUE(later);
  EXPECT_EQ(later->id(), first->id());
  EXPECT_EQ(later->name(), "Ana");
  EXPECT_EQ(count("select lastUpdated from user where self=1"), 5);
  EXPECT_EQ(count("select count(*) from user"), 1);
  // The row checks above would miss a write that puts back equal values; the change counter of the
  // file catches that too.
  EXPECT_EQ(hubtest::fileChangeCounter(hubDatabasePath()), counter) << "the store was written";
}

TEST_F(HubFacadeUserTest, ThePlaceModelSeesTheFacadesActiveUser) {
  ORVHubServices::install();
  // The new facade is given the one in place at this moment, so the services have to be installed
  // before this line.
  ORVPlaceServices::setHubFacade(
      std::make_shared<ORVHubPlaceCacheFacade>(ORVPlaceServices::hubFacade()));
  const auto seen = ORVPlaceServices::hubFacade()->activeUser();
  ASSERT_TRUE(seen);
  // Compares addresses, not values: the place model must hold the very object the facade holds, or
  // a change made through one would not be seen through the other. The cast goes to the base type
  // the place model knows.
  EXPECT_EQ(seen.get(), static_cast<ORVActiveUser*>(facade()->activeUser().get()));
  EXPECT_EQ(seen->id(), facade()->activeUser()->id());
}

TEST_F(HubFacadeUserTest, EightThreadsAskingAtOnceGetOneSelfRowAndOneObject) {
  NotificationCounter posted({"profileChange"});
  const auto facadeNow = facade();  // made first; its own first user is dropped below
  // Empties the table and then drops the instance, so that the threads have to create both the row
  // and the object. With either left in place, the race to create them would not be tested.
  hub_->executeUpdateWithArgs("delete from user", {});
  ORVHubObjectController::resetSharedInstanceForTesting();
  // Sized before the threads start: each thread writes only its own element and the vector does
  // not grow, so no lock is needed. The joins below have to come before the elements are read.
  std::vector<std::shared_ptr<ORVHubUser>> users(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < users.size(); ++i) {
    threads.emplace_back(
        [&users, i] { users[i] = ORVHubObjectController::sharedInstance()->activeUser(); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& user : users) {
    ASSERT_TRUE(user);
    EXPECT_EQ(user, users[0]);
  }
  EXPECT_EQ(count("select count(*) from user"), 1);
  EXPECT_EQ(count("select count(*) from user where self=1"), 1);
}

// --- Profile sync ------------------------------------------------------------------------------

TEST_F(HubFacadeUserTest, AChangedProfileIsPushedAndMarkedInSyncOnlyWhenAccepted) {
  // The state is then set to changed without touching a field, so the push is decided by the state
  // alone.
  auto user = syncedActiveUser(100);
  user->changeCurrentStateToChanged();
  services_->pushReply = hubtest::failedWithCode(std::nullopt);
  // The result is true even though the push was refused, so it does not tell whether the Hub took
  // the profile. Elsewhere in these tests it is false when the account is blocked and the user is
  // logged out.
  EXPECT_TRUE(facade()->updateActiveProfile());
  EXPECT_EQ(user->currentState(), ORVHubUser::kStateChanged) << "a refused push keeps the edit";
  services_->pushReply = hubtest::succeeded();
  // The same edit goes out a second time because the refusal left the state at changed. Had the
  // first push marked the user in sync, this edit would be lost.
  EXPECT_TRUE(facade()->updateActiveProfile());
  EXPECT_EQ(user->currentState(), ORVHubUser::kStateInSync);
  EXPECT_EQ(count("select persistState from user where self=1"), 0);
  EXPECT_EQ(services_->calls(),
            (std::vector<std::string>{"updateProfile Ana", "updateProfile Ana"}))
      << "a changed profile is pushed, not fetched";
}

TEST_F(HubFacadeUserTest, TheBackgroundSyncPushesAndThenFetches) {
  auto user = syncedActiveUser(100);
  user->changeCurrentStateToChanged();
  // The Hub's copy has the same time stamp, 100, as the local one, so the fetch gives no reason to
  // replace the active user.
  services_->profileReply = {hubtest::succeeded(), serverUser(500, "Ana", 100)};
  NotificationCounter posted({"profileChange"});
  // The sync runs on the worker, so the calls can be compared only after waiting for it. Their
  // order matters: fetching before the push could bring in a copy that lacks the local edit.
  facade()->updateAsyncActiveProfile();
  facade()->waitForWorkerForTesting();
  EXPECT_EQ(services_->calls(), (std::vector<std::string>{"updateProfile Ana", "getUserProfile"}));
  EXPECT_EQ(posted.count("profileChange"), 1);
}

TEST_F(HubFacadeUserTest, TheHubsProfileIsAdoptedOnlyWhenNewerOrAnotherAccount) {
  struct Case {
    const char* what;
    std::int64_t serverHubId;
    std::int64_t serverTime;
    bool adopted;
  };
  // The local copy has time stamp 100. 90 and 100 are kept out, since only a later time counts as
  // newer, and 110 is adopted. For another Hub id the time is not decisive: 501 is adopted with
  // 50.
  const Case cases[] = {{"older", 500, 90, false},
                        {"equal", 500, 100, false},
                        {"newer", 500, 110, true},
                        {"another account", 501, 50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto local = syncedActiveUser(100);
    // Taken before the sync because adoption swaps the user object. Rows that refer to the user do
    // so by this number, so the new object has to carry it on.
    const auto localId = local->id();
    // Avatar 0 in place of the default 255 makes this a user with a picture of its own, which is
    // what leads to the picture request checked below.
    auto server = serverUser(c.serverHubId, "Ana Silva", c.serverTime, 0);
    services_->profileReply = {hubtest::succeeded(), server};
    EXPECT_TRUE(facade()->updateActiveProfile());
    const auto now = facade()->activeUser();
    if (!c.adopted) {
      EXPECT_EQ(now, local);
      EXPECT_EQ(now->name(), "Ana");
      continue;
    }
    // The object from the reply becomes the active user itself; its values are not copied into the
    // old object. Code that still holds the old pointer no longer holds the active user.
    EXPECT_EQ(now, server);
    EXPECT_EQ(now->id(), localId) << "keeps the local id";
    EXPECT_TRUE(now->mainUser());
    EXPECT_EQ(now->currentState(), ORVHubUser::kStateInSync);
    EXPECT_EQ(now->picture(), "picture bytes") << "the custom picture is fetched";
    EXPECT_EQ(count("select count(*) from user where self=1"), 1);
    // Looks for the new name under the old local id, so the adoption must overwrite the self row
    // and not add a second one.
    EXPECT_EQ(count("select count(*) from user where u_name='Ana Silva' and user_id=" +
                    std::to_string(*localId)),
              1);
    EXPECT_EQ(count("select numberValue from Feature where key='events'"), 1);
    // Back to the local copy for the next case.
    ORVHubObjectController::resetSharedInstanceForTesting();
  }
  const auto calls = services_->calls();
  // Two of the four cases adopt the Hub's copy, and each of them sets the interval and fetches the
  // picture once. The two that keep the local copy must add neither call.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "setSyncInterval 2"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "getUserPicture 1"), 2);
}

TEST_F(HubFacadeUserTest, AnAccountJustMadeOnTheHubGetsTheLocalProfilePushed) {
  auto local = facade()->activeUser();
  // Sets the name as if it had been loaded, so the edit is not marked as a change. The push below
  // is therefore caused by the state of the Hub's account and not by a pending edit.
  local->setPersisted(true);
  local->setName("Ana");
  local->setPersisted(false);
  // An empty name and time stamp 0 are how the new account looks here. The local user has no Hub
  // id yet, so taking this copy like any other account would replace "Ana" by the empty name.
  services_->profileReply = {hubtest::succeeded(), serverUser(900, "", 0, 254)};
  EXPECT_TRUE(facade()->updateActiveProfile());
  EXPECT_EQ(facade()->activeUser(), local);
  // The local object stays active and only receives the Hub id. The fetch comes first because the
  // push follows from what it returned, the reverse of the order in the background sync.
  EXPECT_EQ(local->hubID(), 900);
  EXPECT_EQ(local->currentState(), ORVHubUser::kStateInSync);
  EXPECT_EQ(services_->calls(), (std::vector<std::string>{"getUserProfile", "updateProfile Ana"}));
}

TEST_F(HubFacadeUserTest, ABlockedOrDeletedAccountEndsInItsAlertAndAFullLogout) {
  struct Case {
    ORVHubResponse reply;
    const char* title;  // null: the generic error, which logs nobody out
  };
  // Carries no error code at all, only the unauthorized mark, and must still end like code 18 in
  // the log-out alert.
  ORVHubResponse unauthorized = hubtest::failedWithCode(std::nullopt);
  unauthorized.setUnauthorized(true);
  // The generic error has to stay last. The alerts are cleared at the start of each round, so
  // whatever is found after the loop belongs to that row. Placed earlier, its alert could be
  // cleared by a later round unnoticed.
  const Case cases[] = {{hubtest::failedWithCode(17), "Deactivated User"},
                        {hubtest::failedWithCode(18), "Log-out"},
                        {unauthorized, "Log-out"},
                        {hubtest::failedWithCode(1), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.description());
    alerts_->shown.clear();
    auto before = syncedActiveUser(100);
    ASSERT_TRUE(ORVHubDeviceToken::store("TOKEN"));
    NotificationCounter posted({"usersChange", "hubULogOut"});
    services_->profileReply = {c.reply, nullptr};
    if (!c.title) {
      EXPECT_TRUE(facade()->updateActiveProfile());
      EXPECT_EQ(posted.count("hubULogOut"), 0);
      EXPECT_EQ(facade()->activeUser(), before);
      EXPECT_EQ(facade()->activeUser()->hubID(), 500);
      continue;
    }
    // Here the result is false, unlike for the generic error above, where the user stays logged
    // in.
    EXPECT_FALSE(facade()->updateActiveProfile());
    // The alert comes through the main loop, so it may not be there yet when the call returns.
    // Reading the front of the list without this wait could hit an empty list.
    ASSERT_TRUE(runMainUntil([&] { return alerts_->showed(c.title); }));
    EXPECT_EQ(alerts_->shown.front().substr(0, alerts_->shown.front().find('|')), c.title);
    EXPECT_EQ(posted.count("usersChange"), 1);
    EXPECT_EQ(posted.count("hubULogOut"), 1);
    const auto after = facade()->activeUser();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_FALSE(after->hubID()) << "a fresh self user";
    EXPECT_EQ(count("select count(*) from user"), 1);
  }
  // An alert of the generic error would have been queued before this.
  bool drained = false;
  base::RunLoop::main().post([&drained] { drained = true; });
  ASSERT_TRUE(runMainUntil([&] { return drained; }));
  EXPECT_TRUE(alerts_->shown.empty()) << alerts_->shown.front();
}

// --- Log-out and deletion ----------------------------------------------------------------------

TEST_F(HubFacadeUserTest, LogoutRemovesThePushTokenOnceUnderTheOldKeysAndStartsAfresh) {
  const auto model = OrvHubCommunicationModel::sharedInstance();
  // Both are read before the log-out, which replaces the access token. The installation's id has
  // to survive, because it names the device and not the account.
  const std::string oldToken = model->accessToken();
  const std::string installation = model->installationUUID();
  const auto before = syncedActiveUser(100);
  auto& defaults = base::UserDefaults::standard();
  ASSERT_TRUE(ORVHubDeviceToken::store("PUSH"));
  // A setting left by the old user, which must be gone after the log-out so that the next user
  // does not start with it.
  defaults.setInteger("lastlist", 3);
  NotificationCounter posted({"hubULogOut", "profileChange"});

  facade()->logout();

  const auto calls = services_->calls();
  ASSERT_FALSE(calls.empty());
  // The Hub has to be told while the old account's token is still in use. If the keys were renewed
  // first, the removal would go out under a token that does not belong to the account leaving, and
  // the recorded text would differ.
  EXPECT_EQ(calls.front(), "removeDevice PUSH under " + oldToken);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& call) { return call.starts_with("removeDevice"); }),
            1);
  // The flag starts as true in the fake, so false also proves that the lists were reset at all
  // during the log-out.
  EXPECT_FALSE(services_->activeUserDuringListReset) << "no user while the log-out runs";
  EXPECT_NE(model->accessToken(), oldToken);
  EXPECT_EQ(model->installationUUID(), installation);
  const auto after = facade()->activeUser();
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(count("select count(*) from user"), 1);
  EXPECT_FALSE(defaults.has("lastlist"));
  EXPECT_TRUE(defaults.boolForKey("isNewUser"));
  EXPECT_TRUE(after->isNewUser());
  EXPECT_EQ(posted.count("hubULogOut"), 1);
  // The badge is cleared through the main loop, so it can come after logout has returned. The
  // calls are fetched again at each check because calls() returns a copy.
  EXPECT_TRUE(runMainUntil([&] {
    const auto now = services_->calls();
    return std::find(now.begin(), now.end(), "setBadgeNumber 0") != now.end();
  }));
}

// The old account's copy of the user outlives a log-out in screens and
// syncs: its local id names the new user of the new store. Neither a late
// change of it nor a profile read that answers after the log-out writes the
// old account into the new store or makes it active again.
TEST_F(HubFacadeUserTest, TheOldAccountsCopyWritesNothingAfterALogout) {
  const auto old = syncedActiveUser(100);
  old->setDelay(0);  // a change writes at once
  facade()->logout();
  const auto fresh = facade()->activeUser();
  ASSERT_TRUE(fresh);
  ASSERT_NE(fresh, old);
  ASSERT_EQ(fresh->id(), old->id()) << "the case this guards: one local id, two accounts";

  // Three ways by which the old copy could reach the new store: a setter that writes at once, a
  // direct persist, and a profile update. Since the old and the new user share one local id, a
  // write guarded by that id alone would land in the new user's row.
  old->setName("Ana Late");
  hub_->persist(*old);
  EXPECT_TRUE(facade()->updateProfile(old));
  EXPECT_EQ(count("select count(*) from user"), 1);
  // The row count alone would miss an overwritten row, so this also checks that the new self row
  // still has no Hub id, no name and login method 0.
  EXPECT_EQ(count("select count(*) from user where self=1 and user_hub_id is null and "
                  "lastLoginMethod=0 and u_name is null"),
            1);

  // A profile read of the new user that a second log-out overtakes: the
  // Hub's newer copy of the account that left is not adopted.
  const auto second = facade()->activeUser();
  // Turns the fresh user into account 600, in sync with time stamp 100. The Hub's copy prepared
  // below has 110 and would be adopted as newer if no log-out came in between.
  second->setPersisted(true);
  second->setHubID(600);
  second->setLastSyncTime(100);
  second->setPersisted(false);
  second->changeCurrentStateToUnchanged();
  hub_->persist(*second);
  services_->profileReply = {hubtest::succeeded(), serverUser(600, "Rui", 110, 0)};
  // Puts the log-out after the request has started and before its answer is used. The decision to
  // adopt therefore has to look at whether the user that asked is still the active one.
  services_->duringProfileRead = [this] {
    services_->duringProfileRead = nullptr;
    facade()->logout();
  };
  EXPECT_TRUE(facade()->updateActiveProfile());
  const auto after = facade()->activeUser();
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->hubID());
  EXPECT_EQ(count("select count(*) from user"), 1);
  // Searches by Hub id and by name, so a partly adopted copy would be found as well.
  EXPECT_EQ(count("select count(*) from user where user_hub_id=600 or u_name='Rui'"), 0);
}

TEST_F(HubFacadeUserTest, LogoutWithoutAPushTokenSendsNoRemoval) {
  // No device token is stored in this test, so the log-out has nothing to remove and must skip the
  // request.
  syncedActiveUser(100);
  facade()->logout();
  for (const auto& call : services_->calls()) EXPECT_FALSE(call.starts_with("removeDevice"));
}

TEST_F(HubFacadeUserTest, AccountDeletionChangesNothingUnlessTheHubConfirms) {
  syncedActiveUser(100);
  // A list and a second user are added so that the test can tell what a confirmed deletion takes
  // away: the other user's row goes and the list stays.
  ASSERT_TRUE(hub_->executeUpdateWithArgs(
      "insert into lists (list_name, list_index, lastUpdated) values ('Porto', 0, 1)", {}));
  ASSERT_TRUE(hub_->executeUpdateWithArgs(
      "insert into User (user_hub_id, u_name, self, lastUpdated) values (501, 'Rui', 0, 1)", {}));
  // With a transport error it is unknown whether the Hub deleted the account, so the store and the
  // active user have to stay as they were: two rows and Hub id 500.
  services_->deleteReply = hubtest::failedWithCode(ORVHubResponse::kTransportErrorCode);
  EXPECT_FALSE(facade()->deleteActiveUser());
  EXPECT_EQ(count("select count(*) from user"), 2);
  EXPECT_EQ(facade()->activeUser()->hubID(), 500);

  services_->deleteReply = hubtest::succeeded();
  EXPECT_TRUE(facade()->deleteActiveUser());
  // The count drops from 2 to 1, and the row that remains is a self user without a Hub id, as
  // after a log-out.
  EXPECT_EQ(count("select count(*) from user"), 1) << "only the self row stays";
  EXPECT_EQ(count("select count(*) from lists"), 1) << "the user's own lists stay";
  EXPECT_FALSE(facade()->activeUser()->hubID());
  const auto calls = services_->calls();
  EXPECT_EQ(calls.front(), "deleteUser 500");
}

// --- Another user's profile --------------------------------------------------------------------

TEST_F(HubFacadeUserTest, TheOwnProfileIsAnsweredWithoutARequest) {
  syncedActiveUser(100);
  // The script is empty because the own profile is taken from memory, so no request is due.
  startPeer("[]");
  auto receiver = std::make_shared<RecordingReceiver>();
  facade()->userProfileForUser(500, receiver);
  // The answer still comes through the main loop, so callers have one way to receive a profile
  // whether or not the Hub was asked.
  ASSERT_TRUE(runMainUntil([&] { return !receiver->answers.empty(); }));
  EXPECT_EQ(receiver->answers, (std::vector<std::string>{"profile Ana(500) ok 0"}));
  EXPECT_EQ(receiver->lastUser, facade()->activeUser());
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(HubFacadeUserTest, AnotherUsersProfileComesWithItsCounts) {
  syncedActiveUser(100);
  // One profile read takes two requests: the user first, then the counts for that id. The reply
  // also names the asking account in "whoami".
  startPeer(R"([
    {"call": "GET user/42", "envelope": {"success": true, "whoami": 500,
      "return": {"user": {"id": 42, "name": "Rui", "isFollowed": true, "standardPicture": 3}}}},
    {"call": "POST user/stats", "expect": {"gzip": true, "body": {"user": "42"}},
     "envelope": {"success": true, "return": [{"id": 42, "followers": 7, "following": 2,
                                              "ratings": null}]}}
  ])");
  auto receiver = std::make_shared<RecordingReceiver>();
  facade()->userProfileForUser(42, receiver);
  ASSERT_TRUE(runMainUntil([&] { return !receiver->answers.empty(); }));
  EXPECT_EQ(receiver->answers, (std::vector<std::string>{"profile Rui(42) ok 0"}));
  ASSERT_TRUE(receiver->lastUser);
  EXPECT_EQ(receiver->lastUser->followersCount(), 7);
  EXPECT_EQ(receiver->lastUser->followingCount(), 2);
  // The Hub sent null for the ratings, which has to stay absent and not turn into 0; a user with
  // no known count differs from one who rated nothing.
  EXPECT_FALSE(receiver->lastUser->numberRatingsValue());
  EXPECT_FALSE(receiver->lastUser->following()) << "another user's list is not the device's";
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
  EXPECT_EQ(count("select count(*) from user"), 1) << "a profile read stores nothing";
}

TEST_F(HubFacadeUserTest, AFailedProfileReadReportsItsFailure) {
  struct Case {
    const char* what;
    const char* row;
    const char* answer;
  };
  // The outcomes follow the list reads: the Hub's code for a refusal, 0 for a reply that cannot be
  // used, -5 for a connection that broke off. "none" stands for the missing user.
  const Case cases[] = {
      {"refused", R"({"call": "GET user/42", "envelope": {"success": false, "errorCode": 12}})",
       "profile none failed 12"},
      {"HTTP 500", R"({"call": "GET user/42", "status": 500, "body": "<html>down</html>"})",
       "profile none failed 0"},
      {"not JSON", R"({"call": "GET user/42", "body": "{\"success\": tr"})",
       "profile none failed 0"},
      {"dropped", R"({"call": "GET user/42", "drop": 5, "envelope": {"success": true}})",
       "profile none failed -5"},
  };
  syncedActiveUser(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startPeer(std::string("[") + c.row + "]");
    auto receiver = std::make_shared<RecordingReceiver>();
    facade()->userProfileForUser(42, receiver);
    ASSERT_TRUE(runMainUntil([&] { return !receiver->answers.empty(); }));
    EXPECT_EQ(receiver->answers, (std::vector<std::string>{c.answer}));
  }
  EXPECT_EQ(count("select count(*) from user"), 1);
}

TEST_F(HubFacadeUserTest, ABlockedAccountFoundByAProfileReadAnswersNobody) {
  syncedActiveUser(100);
  startPeer(R"([{"call": "GET user/42", "envelope": {"success": false, "errorCode": 18}}])");
  auto receiver = std::make_shared<RecordingReceiver>();
  NotificationCounter posted({"usersChange"});
  facade()->userProfileForUser(42, receiver);
  // The blocked account is noticed on the worker, while the alert appears through the main loop.
  // So the test first waits for the worker and then runs the loop until the alert is there.
  facade()->waitForWorkerForTesting();
  ASSERT_TRUE(runMainUntil([&] { return alerts_->showed("Log-out"); }));
  EXPECT_EQ(alerts_->shown.size(), 1u);
  // The log-out takes the place of an answer: the receiver gets no failure report, and the screen
  // learns of it through usersChange and the alert.
  EXPECT_TRUE(receiver->answers.empty());
  EXPECT_EQ(posted.count("usersChange"), 1);
  EXPECT_FALSE(facade()->activeUser()->hubID());
}

TEST_F(HubFacadeUserTest, AnAnswerWhoseRequestWasReplacedIsDropped) {
  syncedActiveUser(100);
  // The first reply is held back until release(), so the second request is certain to be made
  // while the first is still open. The counts for 42 are scripted too, since a replaced request
  // can still run to its end on the worker.
  startPeer(R"([
    {"call": "GET user/42", "hold": true,
     "envelope": {"success": true, "return": {"user": {"id": 42, "name": "Rui"}}}},
    {"call": "POST user/stats", "envelope": {"success": true, "return": []}},
    {"call": "GET user/43", "envelope": {"success": true, "return": {"user": {"id": 43, "name": "Eva"}}}},
    {"call": "POST user/stats", "envelope": {"success": true, "return": []}}
  ])");
  auto first = std::make_shared<RecordingReceiver>();
  auto second = std::make_shared<RecordingReceiver>();
  facade()->userProfileForUser(42, first);
  facade()->userProfileForUser(43, second);
  // Must follow both calls. Released earlier, the first read could finish and be answered before
  // the second one replaced it, and the test would depend on timing.
  peer_->release();
  facade()->waitForWorkerForTesting();
  ASSERT_TRUE(runMainUntil([&] { return !second->answers.empty(); }));
  // Runs the main loop for its whole time limit, as the condition stays false, so that a wrongly
  // delivered answer to the first receiver would show up before the check.
  base::RunLoop::main().runUntil([] { return false; }, 0.2);
  EXPECT_TRUE(first->answers.empty());
  EXPECT_EQ(second->answers, (std::vector<std::string>{"profile Eva(43) ok 0"}));
}

}  // namespace
