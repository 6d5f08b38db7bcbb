// The data facade's social reads against the scripted peer: following and
// followers pages, the user search, their failures and blocked accounts, the
// follow refresh of the sync, unfollowing, counts, recommended users and the
// friend finder.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Zlib.h"

namespace {

using hubtest::NotificationCounter;
using hubtest::RecordingReceiver;

// The tests call seedUsers first and then script the peer for the requests they expect. The friend
// finder test is the exception: its answer comes from the recording account services.
class HubFacadeSocialTest : public hubtest::FacadeTest {
 protected:
  // The self user (500, local id 1) follows Rui (501, local 2); Eva (502,
  // local 3) is only known.
  void seedUsers() {
    // Creates the self row first, so that it takes local id 1 and leaves the literal ids 2 and 3
    // to the rows below.
    syncedActiveUser(100);
    ASSERT_TRUE(
        run("insert into User (user_id, user_hub_id, u_name, self, temporary, lastUpdated) values "
            "(2, 501, 'Rui', 0, 0, 1), (3, 502, 'Eva', 0, 1, 1)"));
    ASSERT_TRUE(
        run("insert into FollowingUser (followedUserID, user_id, persistState, lastUpdated) "
            "values (501, 2, 0, 1)"));
  }
  // A record made this way writes nothing to the store, so tests can name a user for a request
  // without changing the row counts they check.
  std::shared_ptr<ORVHubUser> other(std::int64_t hubId) {
    auto user = ORVHubUser::initWithHubID(hubId);
    return user;
  }
};

// Shared by the paging and the ownership test. It holds the self user, one user marked as followed
// and one not, so a test can see what a reader makes of isFollowed. Eva's "deleted": null must not
// drop her from the list. The offset 20 is what the paging test expects the facade to send with
// its next request.
constexpr const char* kPage = R"({"success": true, "return": {"offset": 20, "rest": 0, "users": [
    {"id": 500, "name": "Ana"},
    {"id": 501, "name": "Rui", "isFollowed": true, "pic": "https://pics/501.jpg"},
    {"id": 502, "name": "Eva", "isFollowed": false, "deleted": null}]}})";

TEST_F(HubFacadeSocialTest, PagesSendTheOffsetAndKeepOffsetAndRest) {
  seedUsers();
  startPeer(std::string(R"([
    {"call": "POST user/followerspost/501", "expect": {"gzip": true, "body": {"offset": 0}},
     "envelope": )") +
            kPage + R"(},
    {"call": "POST user/searchpost", "expect": {"gzip": true,
                                                 "body": {"searchterm": "r\"u\\i", "offset": 20}},
     "envelope": {"success": true, "return": {"offset": 40, "rest": 7, "users": []}}}
  ])");
  auto receiver = std::make_shared<RecordingReceiver>();
  // The paging position lives in the facade and not in the call, so it is put back to 0 before the
  // first page is asked for.
  facade()->setLastOffset(0);
  facade()->getFollowersAsync(other(501), receiver);
  ASSERT_TRUE(waitForAnswers(*receiver, 1));
  EXPECT_EQ(receiver->answers[0], "followers [Ana(500), Rui(501), Eva(502)] ok 0");
  EXPECT_EQ(facade()->lastOffset(), 20);
  EXPECT_EQ(facade()->lastRest(), 0) << "no further page";

  // The offset is deliberately not set again: the 20 in the expected body is the one the followers
  // page left behind, which shows that both reads share one position. The quote and the backslash
  // in the search term check the escaping of the body.
  facade()->findUserByAsync("r\"u\\i", receiver);
  ASSERT_TRUE(waitForAnswers(*receiver, 2));
  EXPECT_EQ(receiver->answers[1], "search [] ok 0");
  EXPECT_EQ(facade()->lastOffset(), 40);
  EXPECT_EQ(facade()->lastRest(), 7);
  // The streamed message is evaluated only when the assertion fails, that is when the list has an
  // element, so front() is not called on an empty list.
  EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
}

TEST_F(HubFacadeSocialTest, OnlyTheOwnListBelievesIsFollowedAndHoldsTheActiveUserItself) {
  seedUsers();
  // Both calls answer with the same page, so a difference between the two results can only come
  // from whose list was read.
  startPeer(std::string("[") + R"({"call": "POST user/followingpost/500", "envelope": )" + kPage +
            "}," + R"({"call": "POST user/followerspost/502", "envelope": )" + kPage + "}]");
  const auto own = ORVHubObjectController::getFollowingUser();
  ASSERT_TRUE(own && own->users);
  ASSERT_EQ(own->users->size(), 3u);
  EXPECT_EQ((*own->users)[0], facade()->activeUser()) << "the active user object itself";
  // Rui and Eva differ only in the page's isFollowed, which the own list takes over.
  EXPECT_TRUE((*own->users)[1]->following());
  EXPECT_FALSE((*own->users)[2]->following());
  const auto others = ORVHubObjectController::getFollowers(*other(502));
  ASSERT_TRUE(others && others->users);
  // Entry 1 is Rui again. The page says he is followed and the store holds his follow row, yet the
  // mark stays off in a list that belongs to Eva.
  EXPECT_FALSE((*others->users)[1]->following()) << "another user's list is not the device's";
  EXPECT_EQ(count("select count(*) from user"), 3) << "reading a list stores nothing";
}

TEST_F(HubFacadeSocialTest, EveryListReadReportsItsFailureAndStoresNothing) {
  struct Failure {
    const char* what;
    const char* answer;  // the row's answer members
    const char* outcome;
  };
  // "nothing" stands for an absent user array, which describeUsers keeps apart from an empty list,
  // written "[]". A refusal keeps the Hub's code, an unusable reply gives 0 and a broken
  // connection -5.
  const Failure failures[] = {
      {"refused", R"("envelope": {"success": false, "errorCode": 12})", "nothing failed 12"},
      {"HTTP 500", R"("status": 500, "body": "<html>down</html>")", "nothing failed 0"},
      {"not JSON", R"("body": "{\"success\": true, \"ret")", "nothing failed 0"},
      {"dropped", R"("drop": 8, "envelope": {"success": true, "return": {"users": []}})",
       "nothing failed -5"},
  };
  struct Query {
    const char* call;
    const char* answerPrefix;
    std::function<void(ORVHubObjectController&, const std::shared_ptr<RecordingReceiver>&)> start;
  };
  // Each query pairs the call the peer must see with the word the receiver's answer starts with.
  // The three queries run against the four failures, twelve runs in all, so a new list read needs
  // just one more row here.
  const Query queries[] = {
      {"POST user/followingpost/502", "following ",
       [this](ORVHubObjectController& f, const auto& r) { f.getFollowingAsync(other(502), r); }},
      {"POST user/followerspost/502", "followers ",
       [this](ORVHubObjectController& f, const auto& r) { f.getFollowersAsync(other(502), r); }},
      {"POST user/searchpost", "search ",
       [](ORVHubObjectController& f, const auto& r) { f.findUserByAsync("eva", r); }},
  };
  seedUsers();
  const auto before = count("select count(*) from user");
  for (const Query& query : queries) {
    for (const Failure& failure : failures) {
      SCOPED_TRACE(std::string(query.call) + ", " + failure.what);
      // Builds a script of one row per run, for example [{"call": "POST user/searchpost",
      // "status": 500, "body": "<html>down</html>"}]. The failure text holds only the members
      // after the call and no closing brace, which is added here.
      startPeer(std::string(R"([{"call": ")") + query.call + "\", " + failure.answer + "}]");
      auto receiver = std::make_shared<RecordingReceiver>();
      query.start(*facade(), receiver);
      ASSERT_TRUE(waitForAnswers(*receiver, 1));
      EXPECT_EQ(receiver->answers[0], std::string(query.answerPrefix) + failure.outcome);
    }
  }
  EXPECT_EQ(count("select count(*) from user"), before);
}

TEST_F(HubFacadeSocialTest, WithoutAConnectionTheMainUsersFollowsComeFromTheStore) {
  seedUsers();
  startPeer(R"([
    {"call": "POST user/followingpost/500", "down": true}
  ])");
  auto receiver = std::make_shared<RecordingReceiver>();
  facade()->getFollowingAsync(facade()->activeUser(), receiver);
  ASSERT_TRUE(waitForAnswers(*receiver, 1));
  // This answer carries no success flag or error code, because followingRetrievedFromDB is handed
  // the users alone. A receiver therefore learns from the method called that the list is the
  // stored one.
  EXPECT_EQ(receiver->answers[0], "following from the store [Rui(501)]");
  facade()->getFollowingAsync(other(502), receiver);
  ASSERT_TRUE(waitForAnswers(*receiver, 2));
  EXPECT_EQ(receiver->answers[1], "following nothing failed -5") << "not for another user";
  // Without a follow row the store has nothing to offer, and the main user gets the connection
  // failure, not an empty list that would read as following nobody.
  run("delete from FollowingUser");
  facade()->getFollowingAsync(facade()->activeUser(), receiver);
  ASSERT_TRUE(waitForAnswers(*receiver, 3));
  EXPECT_EQ(receiver->answers[2], "following nothing failed -5") << "no stored follows";
}

TEST_F(HubFacadeSocialTest, ABlockedAccountFoundByAListReadLogsOutAndAnswersNobody) {
  for (const int code : {17, 18}) {
    SCOPED_TRACE(code);
    // The log-out at the end of the first round leaves one user row, so the second round can
    // insert local ids 2 and 3 again.
    seedUsers();
    alerts_->shown.clear();
    startPeer(R"([{"call": "POST user/searchpost", "envelope": {"success": false, "errorCode": )" +
              std::to_string(code) + "}}]");
    // Made anew in each round and before the search: it counts only what is posted while it lives,
    // so the expected 1 is this round's own.
    NotificationCounter posted({"usersChange"});
    auto receiver = std::make_shared<RecordingReceiver>();
    facade()->findUserByAsync("eva", receiver);
    // waitForAnswers would run into its time limit here, since no answer is due. The worker is
    // drained first, and then the main loop runs until the alert appears.
    facade()->waitForWorkerForTesting();
    const std::string title = code == 17 ? "Deactivated User" : "Log-out";
    ASSERT_TRUE(runMainUntil([&] { return alerts_->showed(title); }));
    ASSERT_EQ(alerts_->shown.size(), 1u);
    EXPECT_EQ(alerts_->shown[0].substr(0, alerts_->shown[0].find('|')), title);
    EXPECT_TRUE(receiver->answers.empty());
    EXPECT_EQ(posted.count("usersChange"), 1);
    EXPECT_EQ(count("select count(*) from user"), 1) << "logged out: a fresh store";
  }
}

TEST_F(HubFacadeSocialTest, OfTwoSearchesOnlyTheSecondIsAnswered) {
  seedUsers();
  startPeer(R"([
    {"call": "POST user/searchpost", "expect": {"body": {"searchterm": "ru"}},
     "envelope": {"success": true, "return": {"users": [{"id": 501, "name": "Rui"}]}}},
    {"call": "POST user/searchpost", "expect": {"body": {"searchterm": "ev"}},
     "envelope": {"success": true, "return": {"users": [{"id": 502, "name": "Eva"}]}}}
  ])");
  auto first = std::make_shared<RecordingReceiver>();
  auto second = std::make_shared<RecordingReceiver>();
  // The main loop does not run between the two calls, so the first answer cannot be delivered
  // before the second search takes its place.
  facade()->findUserByAsync("ru", first);
  facade()->findUserByAsync("ev", second);
  ASSERT_TRUE(waitForAnswers(*second, 1));
  // The condition stays false, so the main loop runs for the whole time limit. That gives a late
  // first answer the chance to arrive; without it the empty list below would prove little.
  base::RunLoop::main().runUntil([] { return false; }, 0.2);
  EXPECT_TRUE(first->answers.empty()) << "an answer to a replaced search is dropped";
  EXPECT_EQ(second->answers, (std::vector<std::string>{"search [Eva(502)] ok 0"}));
}

TEST_F(HubFacadeSocialTest, TheFollowRefreshKeepsFollowsAndUnfollowsNotYetPushed) {
  seedUsers();
  ASSERT_TRUE(
      run("insert into User (user_id, user_hub_id, u_name, self, lastUpdated) values "
          "(4, 504, 'Ines', 0, 1), (5, 505, 'Luis', 0, 1)"));
  // Together with Rui's row from seedUsers this covers three states: 501 in sync (0), 504 a follow
  // not yet pushed (1) and 505 an unfollow not yet pushed (2). The Hub's reply names none of them,
  // only 503.
  ASSERT_TRUE(
      run("insert into FollowingUser (followedUserID, user_id, persistState, lastUpdated) values "
          "(504, 4, 1, 1), (505, 5, 2, 1)"));
  startPeer(R"([{"call": "POST user/followingpost/500", "envelope": {"success": true,
      "return": {"offset": 0, "rest": 0, "users": [{"id": 503, "name": "Joao", "isFollowed": true}]}}}])");
  EXPECT_TRUE(ORVHubObjectController::getFollowingUserAndUpdateLocalDB());
  // The inner select sorts the rows because group_concat promises no order of its own, and the
  // result is compared as one text.
  EXPECT_EQ(text("select group_concat(followedUserID || ':' || persistState) from "
                 "(select * from FollowingUser order by followedUserID)"),
            "503:0,504:1,505:2")
      << "the row in sync is replaced by the Hub's; the pending follow and unfollow stay";
  // Joao had no row before. The refresh has to store him as a lasting user, unlike the recommended
  // users further down, who are stored with temporary 1.
  EXPECT_EQ(count("select count(*) from user where user_hub_id=503 and temporary=0"), 1);
}

TEST_F(HubFacadeSocialTest, UnfollowingKeepsRatingsSomeoneStillFollowedAgreedWith) {
  seedUsers();
  // Eva (3) wrote ratings 900 and 901; Rui (2, still followed) agreed with
  // 900. Eva agreed with the own rating 910 and Rui's 911: those stay.
  ASSERT_TRUE(
      run("insert into Recommendation (hub_id, author_id, recommendationID, date, lastUpdated) "
          "values (900, 3, NULL, 1, 1), (901, 3, NULL, 1, 1), (950, 2, 900, 1, 1), "
          "(910, (select user_id from User where self=1), NULL, 1, 1), (911, 2, NULL, 1, 1), "
          "(960, 3, 910, 1, 1), (961, 3, 911, 1, 1)"));
  // seedUsers leaves Eva unfollowed, so the follow to be ended is added here.
  ASSERT_TRUE(
      run("insert into FollowingUser (followedUserID, user_id, persistState, lastUpdated) "
          "values (502, 3, 0, 1)"));
  NotificationCounter posted({"recChangeBackend"});
  ORVHubObjectController::unFollowUser(*ORVHubUser::initWithHubID(502));
  // recommendationID names the Hub id of the rating agreed with. 901 goes because nobody agreed
  // with it, and 960 and 961 go as Eva's own agreements. 900 stays because Rui's 950 points to it,
  // and 910, 911 and 950 were not written by Eva.
  EXPECT_EQ(text("select group_concat(hub_id) from (select hub_id from Recommendation order by "
                 "hub_id)"),
            "900,910,911,950");
  EXPECT_EQ(posted.count("recChangeBackend"), 1);
}

TEST_F(HubFacadeSocialTest, CountsMarkTheUsersTheyTouch) {
  seedUsers();
  // These equal the first scripted reply (3 followers, 1 following, 0 ratings), so the first fetch
  // brings no change and must post nothing.
  facade()->activeUser()->setFollowersCount(3);
  facade()->activeUser()->setFollowingCount(1);
  facade()->activeUser()->setNumberRatingsValue(0);
  startPeer(R"([
    {"call": "POST user/stats", "expect": {"body": {"user": "500"}},
     "envelope": {"success": true, "return": [{"id": 500, "followers": 3, "following": 1,
                                              "ratings": 0}]}},
    {"call": "POST user/stats", "expect": {"body": {"user": "500,501,502,777"}},
     "envelope": {"success": true, "return": [{"id": 500, "followers": 4, "following": 1,
                                              "ratings": 0},
                                             {"id": 777, "followers": 1, "following": 1,
                                              "ratings": 1},
                                             {"id": 501, "followers": 8, "following": 2,
                                              "ratings": 5}]}},
    {"call": "POST user/stats", "status": 500, "body": "down"}
  ])");
  NotificationCounter posted({"profileChange", "usersChange"});
  ORVHubObjectController::getFollowingIDs({500}, nullptr);
  EXPECT_EQ(posted.count("profileChange"), 0) << "unchanged counts post nothing";
  EXPECT_EQ(posted.count("usersChange"), 0);
  // 777 gets its row only now. The second reply lists 777 before 501 and leaves out 502, so counts
  // have to be matched by id and not by position in the request.
  ASSERT_TRUE(
      run("insert into User (user_id, user_hub_id, self, lastUpdated) values (7, 777, 0, 1)"));
  ORVHubObjectController::getFollowingIDs({500, 501, 502, 777}, nullptr);
  // Ana's followers go from 3 to 4, which posts for the profile. 501 and 777 both receive counts
  // in the same reply, yet usersChange is posted once for the whole fetch.
  EXPECT_EQ(posted.count("profileChange"), 1);
  EXPECT_EQ(posted.count("usersChange"), 1);
  EXPECT_EQ(facade()->activeUser()->followersCount(), 4);
  EXPECT_EQ(text("select followersCount || '/' || followingCount || '/' || ratingsCount from user "
                 "where user_hub_id=501"),
            "8/2/5");
  // This uses up the third row, the status 500. The 8 followers from the fetch before must still
  // be there.
  ORVHubObjectController::getFollowingIDs({501}, nullptr);
  EXPECT_EQ(text("select followersCount from user where user_hub_id=501"), "8")
      << "a failed fetch changes nothing";
}

TEST_F(HubFacadeSocialTest, RecommendedUsersReplaceTheirMapsRows) {
  seedUsers();
  // Gives Eva the picture address and avatar number that the reply will repeat, plus a large
  // address and a one-byte picture that the reply lacks. If the update took her picture for a new
  // one, those two would be lost.
  ASSERT_TRUE(
      run("update User set standardPicture=0, pic='https://pics/502.jpg', "
          "picL='https://pics/502L.jpg', picture=x'01' where user_hub_id=502"));
  // Eva is recommended for two maps with score 1.0. Only the request for 9001 follows, so the row
  // of 9002 shows whether the replacement stays within its map.
  ASSERT_TRUE(
      run("insert into RecommendUser (rec_user_id, rec_user_map_id, score, lastUpdated) values "
          "(3, 9001, 1.0, 1), (3, 9002, 1.0, 1)"));
  startPeer(R"([
    {"call": "POST user/recommendedOfMapPost", "expect": {"gzip": true, "body": {"maps": "9001"}},
     "envelope": {"success": true, "return": [{"mapid": 9001, "users": [
        {"id": 500, "name": "Ana", "score": 9},
        {"id": 501, "name": "Rui", "score": 4.5},
        {"id": 502, "name": "Eva", "score": 3, "standardPicture": 0,
         "pic": "https://pics/502.jpg"},
        {"id": 503, "name": "Joao", "score": 2}]}]}},
    {"call": "POST user/recommendedOfMapPost", "status": 500, "body": "down"}
  ])");
  EXPECT_FALSE(ORVHubObjectController::recommendedUsersOfMap({}, true)) << "no map: no request";
  EXPECT_TRUE(ORVHubObjectController::recommendedUsersOfMap({9001}, true));
  // Eva's score for 9001 goes from 1.0 to 3.0 while her row for 9002 keeps 1.0. Ana has the
  // highest score in the reply (9) and is still left out, being the self user.
  EXPECT_EQ(text("select group_concat(x) from (select r.rec_user_map_id || ':' || u.u_name || "
                 "':' || r.score as x from RecommendUser r join User u on "
                 "u.user_id=r.rec_user_id order by r.rec_user_map_id, u.user_hub_id)"),
            "9001:Rui:4.5,9001:Eva:3.0,9001:Joao:2.0,9002:Eva:1.0")
      << "only the map's own rows are replaced; the self user is never recommended";
  EXPECT_EQ(text("select picL || ' ' || hex(picture) from user where user_hub_id=502"),
            "https://pics/502L.jpg 01")
      << "no picture change: the stored addresses and picture stay";
  EXPECT_EQ(count("select temporary from user where user_hub_id=503"), 1);
  EXPECT_EQ(count("select temporary from user where user_hub_id=501"), 0) << "followed";
  // Reads back the rows just stored for the map. Rui is among them, but the list drops him because
  // he is followed.
  const auto listed = ORVHubObjectController::recommendUsersForMap(9001);
  ASSERT_TRUE(listed);
  std::vector<std::string> names;
  for (const auto& user : *listed) names.push_back(user->name().value_or("?"));
  EXPECT_EQ(names, (std::vector<std::string>{"Eva", "Joao"})) << "followed users are not listed";
  EXPECT_FALSE(ORVHubObjectController::recommendUsersForMap(9005)) << "nothing, not empty";

  // Four rows at this point: three for 9001 and one for 9002. The old rows must not be deleted
  // before a usable reply is there, or the failed fetch below would leave just one.
  const auto rowsBefore = count("select count(*) from RecommendUser");
  EXPECT_FALSE(ORVHubObjectController::recommendedUsersOfMap({9001}, false));
  EXPECT_EQ(count("select count(*) from RecommendUser"), rowsBefore) << "a failed fetch keeps them";
}

TEST_F(HubFacadeSocialTest, TheFriendFinderAnswersThroughItsOwnSlot) {
  seedUsers();
  auto found = ORVHubUser::create();
  found->setName("Rui");
  found->setHubID(501);
  // The friend finder asks the account services and not the peer, so its reply is set on the fake
  // and no peer is started.
  services_->friendsReply = {hubtest::succeeded(), {found}};
  auto receiver = std::make_shared<RecordingReceiver>();
  facade()->friendFinderEmailByAsync({"rui@example.org", "eva@example.org"}, receiver);
  ASSERT_TRUE(waitForAnswers(*receiver, 1));
  EXPECT_EQ(receiver->answers[0], "friends [Rui(501)] ok 0");
  EXPECT_EQ(services_->calls().back(), "findFriendsForEmail rui@example.org,eva@example.org");
}

}  // namespace
