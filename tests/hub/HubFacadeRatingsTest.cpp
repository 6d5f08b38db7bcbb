// The data facade's rating reads: rated places by city from the store or the
// Hub, a user's ratings of one city, the local id of a place by its Hub id,
// and the rating a mailed link opens.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "places/ORVPlaceServices.h"

namespace {

using hubtest::RecordingReceiver;

// SetUp connects the place model to the store but adds no rating rows. A test that reads ratings
// calls seedRatings first, and one that talks to the Hub starts the peer with its own script; the
// mailed link test needs only the peer.
class HubFacadeRatingsTest : public hubtest::FacadeTest {
 protected:
  // The self user (500) rated two places in Porto and one in Vaduz; Eva (502)
  // is not followed.
  void SetUp() override {
    // The base set-up opens the store behind hub_, so it has to run before that pointer is handed
    // to the place model.
    FacadeTest::SetUp();
    // The query engine reads the ratings through the place model's Hub queue.
    ORVPlaceServices::setHubDatabase(hub_);
  }
  void seedRatings() {
    // The self row has to be there before the ratings, which name their author by the literal
    // local id 1.
    syncedActiveUser(100);
    ASSERT_TRUE(
        run("insert into User (user_id, user_hub_id, u_name, self, lastUpdated) values "
            "(3, 502, 'Eva', 0, 1)"));
    ASSERT_TRUE(
        run("insert into MapObject (Local_MapObj_ID, Hub_MapObj_ID, locationDescriptionGlobal, "
            "LATITUDE, LONGITUDE, MapOBJ_TYPE, persistState, lastUpdated) values "
            "(11, 7011, 'Porto', 41.1, -8.6, 0, 0, 1), (12, 7012, 'Porto', 41.2, -8.6, 0, 0, 1), "
            "(13, NULL, 'Vaduz', 47.1, 9.5, 0, 0, 1)"));
    // Place 12's row has persistState 1 and still counts, which brings Porto to 2. Place 13 has
    // two rows, one of them with persistState 2, and the store read below expects Vaduz with 1.
    ASSERT_TRUE(
        run("insert into Recommendation (mapobj_id, author_id, date, persistState, lastUpdated) "
            "values (11, 1, 1, 0, 1), (12, 1, 1, 1, 1), (13, 1, 1, 0, 1), (13, 1, 1, 2, 1)"));
  }
};

TEST_F(HubFacadeRatingsTest, ThePlaceOfAHubIdIsFoundLocally) {
  seedRatings();
  EXPECT_EQ(ORVHubObjectController::getLocalMapIdFromHubID(7012), 12);
  EXPECT_FALSE(ORVHubObjectController::getLocalMapIdFromHubID(7999));
  // Place 13 is stored with a NULL Hub id, so this also shows that asking without an id does not
  // match such a row.
  EXPECT_FALSE(ORVHubObjectController::getLocalMapIdFromHubID(std::nullopt));
}

TEST_F(HubFacadeRatingsTest, TheMainUsersRatedPlacesComeFromTheStoreWhileTheHubIsDown) {
  seedRatings();
  startPeer(R"([{"call": "GET nothing", "down": true}])");
  auto receiver = std::make_shared<RecordingReceiver>();
  facade()->getPlacesWithRatingsOfUser(facade()->activeUser(), receiver);
  ASSERT_TRUE(waitForAnswers(*receiver, 1));
  // The places arrive although the outcome reads "failed 0", so a receiver has to look at the
  // places and not at the success flag alone.
  EXPECT_EQ(receiver->answers[0],
            R"(rated places {"places":[{"c":2,"locationDescriptionGlobal":"Porto"},)"
            R"({"c":1,"locationDescriptionGlobal":"Vaduz"}]} failed 0)")
      << "the store's answer carries no response";
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(HubFacadeRatingsTest, AnotherUsersRatedPlacesComeFromTheHub) {
  struct Case {
    const char* what;
    const char* answer;
    const char* outcome;
  };
  // The error code tells the failures apart: a refusal passes on the Hub's own code (6), a reply
  // that holds no usable envelope gives 0, and a connection dropped in the middle of the reply
  // gives -5.
  const Case cases[] = {
      {"answered",
       R"("envelope": {"success": true, "return": {"places": [{"c": 4, "locationDescriptionGlobal": "Lisboa"}]}})",
       R"(rated places {"places":[{"c":4,"locationDescriptionGlobal":"Lisboa"}]} ok 0)"},
      {"refused", R"("envelope": {"success": false, "errorCode": 6})",
       "rated places null failed 6"},
      {"HTTP 500", R"("status": 500, "body": "down")", "rated places null failed 0"},
      {"not JSON", R"("body": "{\"success\"")", "rated places null failed 0"},
      {"dropped", R"("drop": 3, "envelope": {"success": true})", "rated places null failed -5"},
  };
  seedRatings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startPeer(std::string(R"([{"call": "GET user/502/recommendationplaces", )") + c.answer + "}]");
    auto receiver = std::make_shared<RecordingReceiver>();
    facade()->getPlacesWithRatingsOfUser(ORVHubUser::initWithHubID(502), receiver);
    ASSERT_TRUE(waitForAnswers(*receiver, 1));
    EXPECT_EQ(receiver->answers[0], c.outcome);
  }
}

TEST_F(HubFacadeRatingsTest, AUsersRatingsOfACityAreAskedWithAPlainJsonBody) {
  seedRatings();
  // A follow counts only for a user whose row is stored.
  ASSERT_TRUE(
      run("insert into User (user_id, user_hub_id, u_name, self, lastUpdated) values "
          "(4, 503, 'Rui', 0, 1)"));
  // followedUserID holds the Hub id (503) while user_id holds the local id (4); the two columns
  // must not be swapped.
  ASSERT_TRUE(
      run("insert into FollowingUser (followedUserID, user_id, persistState, lastUpdated) "
          "values (503, 4, 0, 1)"));
  auto followed = ORVHubUser::initWithHubID(503);
  auto receiver = std::make_shared<RecordingReceiver>();
  facade()->getUserRatings(followed, "Porto", receiver);
  EXPECT_EQ(receiver->answers, (std::vector<std::string>{"ratings ok 0"}))
      << "a followed user's ratings are local: answered before the call returns";

  // The peer starts only now, after the followed user's ratings were answered. Its two rows serve
  // the same call in order: first an accepted reply, then a status 500.
  startPeer(R"([
    {"call": "POST user/502/recommendationspost", "expect": {"gzip": false},
     "envelope": {"success": true, "return": {"timestamp": 1700000000, "recommendations": []}}},
    {"call": "POST user/502/recommendationspost", "status": 500, "body": "down"}
  ])");
  // The quotes and the backslash must come out escaped in the request body, which is compared as
  // exact text further down.
  const std::string city = "Vila \"Nova\" \\ de Gaia";
  facade()->getUserRatings(ORVHubUser::initWithHubID(502), city, receiver);
  // The receiver is shared by the three reads and its answers add up, so the waits ask for totals
  // of 2 and 3.
  ASSERT_TRUE(waitForAnswers(*receiver, 2));
  EXPECT_EQ(receiver->answers[1], "ratings ok 0");
  facade()->getUserRatings(ORVHubUser::initWithHubID(502), city, receiver);
  ASSERT_TRUE(waitForAnswers(*receiver, 3));
  EXPECT_EQ(receiver->answers[2], "ratings failed 0");
  ASSERT_TRUE(peer_->failures().empty()) << peer_->failures().front();
  const auto requests = peer_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"location":"Vila \"Nova\" \\ de Gaia"})");
  EXPECT_FALSE(requests[0].header("content-type")) << "no content type";
  EXPECT_FALSE(requests[0].header("content-encoding")) << "not compressed";
  const auto calls = services_->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "applyTemporaryChangeSet"), 1)
      << "only the accepted reply is applied";
}

TEST_F(HubFacadeRatingsTest, AMailedRatingLinkSendsOnlyADecimalId) {
  struct Case {
    const char* link;
    bool sent;
  };
  // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit number, and is sent. The next
  // number no longer fits and is refused, as are a sign, letters, path or query characters and an
  // empty text.
  const Case cases[] = {{"123", true},
                        {"18446744073709551615", true},
                        {"18446744073709551616", false},
                        {"12a", false},
                        {"../user/delete", false},
                        {"5?x=1", false},
                        {"", false},
                        {"-4", false}};
  startPeer(R"([
    {"call": "GET user/emailrecommendation/123", "envelope": {"success": true}},
    {"call": "GET user/emailrecommendation/18446744073709551615", "envelope": {"success": true}}
  ])");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const auto response = ORVHubRecommendationController::emailRecommendation(c.link);
    EXPECT_EQ(response.success(), c.sent);
  }
  // Two links of the eight were valid and two requests arrived, so the six others were refused
  // before anything was sent.
  EXPECT_EQ(peer_->requests().size(), 2u);
  EXPECT_TRUE(peer_->failures().empty());
  ORVHubSyncPolicyController::sharedInstance()->setHubEnabled(false);
  EXPECT_FALSE(ORVHubRecommendationController::emailRecommendation("123").success());
  EXPECT_EQ(peer_->requests().size(), 2u) << "nothing is sent while syncing is not allowed";
}

}  // namespace
