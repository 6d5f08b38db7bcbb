// A user's rated places by city, on phone and tablet: the city order (by
// falling count, the active map's city first), "Rating" against "Ratings"
// and "you are on this map!", a followed user's cities and ratings read from
// the store without a request, the overlay and the locks while the Hub
// answers, the error view per code, the Ratings screen opened after a failed
// ratings request, the own user's empty list without an error, a blocked
// account's log-out ending the wait; snapshots of the list.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RatingScreensFixture.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideStructureCityRatings.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/recommendations/ORVGroupRatingsTableViewController.h"
#include "ratings/recommendations/ORVRecommendedTableViewController.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace {

using City = ORVGroupRatingsTableViewController::RatedCity;

// Follows a user's list of rated cities from its rows to the Ratings screen of one city. The
// fixture puts the active map and two stored places in Porto, and open() pushes a list and waits
// until its overlay is gone. Own and followed users are answered from the store, another user by a
// local Hub peer that plays a scripted table, so a test that needs the peer starts it before
// open(). Other tests hand a reply straight to the list's callback, which needs no Hub.
constexpr const char* kPorto = "Porto, Portugal";
const std::string kPlacesConnection =
    "Could not connect to Orvane Hub. Please check your Internet connection.";
const std::string kPlacesDatabase = "Orvane Hub Database connection error.";
// Only the start of this message is compared; the contact named after it is left open.
const std::string kPlacesGenericStart = "An error occurred while opening the list. Please contact";

class RatedPlacesTest : public ratingscreens::RatingScreensTest {
 protected:
  // The base class goes first, because it provides town_, seed_ and the store used below.
  void SetUp() override {
    RatingScreensTest::SetUp();
    // The active map's city is "Porto, Portugal", as are the stored places.
    town_->setName("Porto");
    town_->setCountry("Portugal");
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      // The database block is a function of its own: a failed ASSERT leaves the block, while SetUp
      // goes on.
      ASSERT_TRUE(
          db.update("update MapObject set locationDescriptionGlobal=? where "
                    "Local_MapObj_ID in (?, ?)",
                    {kPorto, seed_.placeA, seed_.placeB}));
    });
    // Until a test starts a peer, nothing listens at the Hub's address.
    OrvHubCommunicationModel::setServerAddress(std::string("http://127.0.0.1:9/"));
  }
  void TearDown() override {
    RatingScreensTest::TearDown();
    // The peer goes last, so it is still there while the base class tears down.
    peer_.reset();
  }

  // The new peer is started before the pointer lets go of the old one, so a test may call this
  // again to change the script.
  void startPeer(const std::string& table) { peer_ = hubtest::startHubPeer(table); }
  static std::string placesCall(std::int64_t hubId) {
    return "GET user/" + std::to_string(hubId) + "/recommendationplaces";
  }
  static std::string ratingsCall(std::int64_t hubId) {
    return "POST user/" + std::to_string(hubId) + "/recommendationspost";
  }
  // One table row that makes `call` fail. Code -5 is no answer of the Hub but a broken connection,
  // so its row has "down" and no envelope; 16 gives an envelope with success false and errorCode
  // 16.
  static std::string failureRow(const std::string& call, std::int32_t code) {
    if (code == -5) return R"({"call": ")" + call + R"(", "down": true})";
    return R"({"call": ")" + call + R"(", "envelope": {"success": false, "errorCode": )" +
           std::to_string(code) + "}}";
  }

  // The device's own user is the shared main user object; any other id gets a new user made from
  // the id alone.
  std::shared_ptr<ORVHubUser> user(std::int64_t hubId) const {
    return hubId == seed_.selfHub ? mainUser() : ORVHubUser::initWithHubID(hubId);
  }
  // The list of `hubId`'s cities pushed above a plain root, its first
  // answer in.
  std::shared_ptr<ORVGroupRatingsTableViewController> open(std::int64_t hubId,
                                                           bool waitForAnswer = true) {
    auto list = ORVGroupRatingsTableViewController::ratedPlacesOfUser(user(hubId), {});
    push(list);
    // Pass false to look at the list while its request is still under way. A wait that times out
    // is reported, but the list is returned all the same.
    if (waitForAnswer) {
      EXPECT_TRUE(waitFor([&] { return answered(*list); }));
    }
    return list;
  }
  // True once no overlay lies over the list. That holds after an answer has removed it and also
  // when none was ever shown, as for a list filled from the store. isViewLoaded() is asked before
  // view(), so the view is only read when it exists.
  static bool answered(const ORVGroupRatingsTableViewController& list) {
    const auto& overlay = list.activityIndicatorView();
    return !overlay || !overlay->isViewLoaded() || !overlay->view()->superview();
  }
  // Builds the Hub's reply, one object per city. The array is created explicitly so that no cities
  // give an empty list and not a JSON null.
  static nlohmann::json reply(const std::vector<City>& cities) {
    nlohmann::json places = nlohmann::json::array();
    for (const auto& city : cities) {
      places.push_back(
          {{"c", city.c}, {"locationDescriptionGlobal", city.locationDescriptionGlobal}});
    }
    return {{"places", places}};
  }
  // Each row as "<text> | <detail>".
  static std::vector<std::string> rows(ORVGroupRatingsTableViewController& list) {
    // The cells are asked of the list itself and not of the table, so rows outside the visible
    // part are included.
    std::vector<std::string> texts;
    auto table = list.tableView();
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
      auto cell = list.tableViewCellForRowAtIndexPath(*table, {0, row});
      texts.push_back(cell->textLabel()->text() + " | " + cell->detailTextLabel()->text());
    }
    return texts;
  }
  // "-" means no error view and "?" an error view without a label, so a failed comparison tells
  // the two apart.
  static std::string errorText(ORVGroupRatingsTableViewController& list) {
    if (!list.errorView()) return "-";
    auto label = ui::testing::findView<ui::Label>(*list.errorView());
    return label ? label->text() : "?";
  }
  bool sent(const std::string& view) const {
    const auto views = pageViews();
    return std::find(views.begin(), views.end(), view) != views.end();
  }
  // Gives 0 without a peer as well, so a count of 0 says something only after startPeer().
  std::size_t requests() const { return peer_ ? peer_->requests().size() : 0; }

  std::unique_ptr<hubtest::HubPeer> peer_;
};

// --- Rows ---------------------------------------------------------------------------------

TEST_F(RatedPlacesTest, CitiesGoByFallingCountWithTheActiveMapsCityFirst) {
  // No peer is started here: the own user's list is answered from the store, and the replies below
  // are handed over directly.
  auto list = open(seed_.selfHub);
  EXPECT_EQ(list->title(), "Places");
  EXPECT_EQ(list->orv_nameForScreenTracking(), "Places List");
  EXPECT_TRUE(list->refreshHeaderActivated());
  EXPECT_FALSE(list->shouldDisplaySortAndFilterBar());
  EXPECT_EQ(list->tableView()->numberOfSections(), 1);

  const std::string here = "you are on this map!";
  // In the first case 3, 5 and 1 sort to Braga 5, Lisboa 3, Porto 1, and then Porto moves to the
  // front as the active map's city. In the third no city is on the active map, so the count alone
  // decides; 1 takes "Rating", while 0 and 2 take "Ratings".
  struct Case {
    const char* what;
    std::vector<City> reply;
    std::vector<std::string> rows;
  } cases[] = {
      {"3, 5 and 1, the 1 on the active map",
       {{"Lisboa, Portugal", 3}, {"Braga, Portugal", 5}, {kPorto, 1}},
       {std::string(kPorto) + " | 1 Rating - " + here, "Braga, Portugal | 5 Ratings",
        "Lisboa, Portugal | 3 Ratings"}},
      {"the active map's city leading anyway",
       {{"Faro, Portugal", 2}, {kPorto, 7}},
       {std::string(kPorto) + " | 7 Ratings - " + here, "Faro, Portugal | 2 Ratings"}},
      {"0, 2 and 1 elsewhere",
       {{"Faro, Portugal", 0}, {"Braga, Portugal", 2}, {"Évora, Portugal", 1}},
       {"Braga, Portugal | 2 Ratings", "Évora, Portugal | 1 Rating", "Faro, Portugal | 0 Ratings"}},
      {"no cities", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same list takes all replies in turn, so each must replace the cities of the one before.
    // The last one is a success without cities, which leaves the table empty and shows no error.
    list->locationsWithRatingsRetrieved(reply(c.reply), true, 0);
    EXPECT_EQ(rows(*list), c.rows);
    EXPECT_FALSE(list->errorView());
  }

  // The row: 52 points, the map icon, the detail in grey, shrinking to fit
  // on the active map's row only.
  list->locationsWithRatingsRetrieved(reply({{"Braga, Portugal", 5}, {kPorto, 1}}), true, 0);
  // Porto is in row 0 despite its lower count, so `first` is the active map's row and `second` an
  // ordinary one.
  auto table = list->tableView();
  EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(*table, {0, 0}), 52.0);
  auto first = list->tableViewCellForRowAtIndexPath(*table, {0, 0});
  auto second = list->tableViewCellForRowAtIndexPath(*table, {0, 1});
  EXPECT_TRUE(first->imageView()->image().samePixels(ui::imageNamed("map_icon")));
  EXPECT_TRUE(first->detailTextLabel()->adjustsFontSizeToFitWidth());
  EXPECT_FALSE(second->detailTextLabel()->adjustsFontSizeToFitWidth());
  EXPECT_EQ(second->detailTextLabel()->textColor(), ui::Color::white(0.5));

  // The sort alone: a count written as text counts, entries that are no
  // objects are left out.
  const auto parsed = ORVGroupRatingsTableViewController::citiesOfReply(nlohmann::json::parse(
      R"({"places": [{"c": "4", "locationDescriptionGlobal": "Braga, Portugal"}, 7,
                     {"c": 1, "locationDescriptionGlobal": "Porto, Portugal"}]})"));
  // The text "4" is read as 4 and the bare 7 is dropped, which leaves Braga with 4 and Porto with
  // 1. Porto still comes first, so this sort also knows the active map's city.
  EXPECT_EQ(ORVGroupRatingsTableViewController::sortCitiesByRatingCount(parsed),
            (std::vector<City>{{kPorto, 1}, {"Braga, Portugal", 4}}));
}

TEST_F(RatedPlacesTest, SnapshotsOfTheCitiesOnPhoneAndTablet) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    useIdiom(tablet);
    auto list = open(seed_.selfHub);
    // The handed reply takes the place of what the store answered, so the picture shows the same
    // three cities whatever the store holds.
    list->locationsWithRatingsRetrieved(
        reply({{"Lisboa, Portugal", 3}, {"Braga, Portugal", 5}, {kPorto, 1}}), true, 0);
    snapshot(tablet ? "rated_places_tablet.png" : "rated_places_phone.png");
    EXPECT_EQ(rows(*list).size(), 3u);
    if (tablet) {
      EXPECT_EQ(list->tableView()->backgroundColor(), ui::Color::white(1));
    }
  }
}

// --- Store and Hub ----------------------------------------------------------------------------

TEST_F(RatedPlacesTest, AFollowedUsersCityOpensFromTheStoreWithoutARequest) {
  // The table is empty, as no call is expected. The peer runs only to count requests, which the
  // last check needs to be 0.
  startPeer("[]");
  auto list = open(seed_.followedHub);
  // Two ratings and an agreement.
  EXPECT_EQ(rows(*list), std::vector<std::string>{std::string(kPorto) + " | 3 Ratings - " +
                                                  "you are on this map!"});
  // Porto is the only row, as both stored places of the followed user carry the same city.
  ASSERT_TRUE(ui::testing::selectRow(*list->tableView(), {0, 0}));
  // The store answers at once: the Ratings screen is pushed without a wait.
  EXPECT_EQ(list->currentPlace(), std::optional<std::string>(kPorto));
  settle();
  auto ratings = std::dynamic_pointer_cast<ORVRecommendedTableViewController>(top());
  ASSERT_TRUE(ratings);
  auto node = std::dynamic_pointer_cast<ORVGuideStructureCityRatings>(ratings->guideStructure());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->name(), kPorto);
  EXPECT_FALSE(node->ratingsForCity().empty()) << "the followed user's rated places";
  EXPECT_TRUE(ratings->refreshHeaderActivated());
  EXPECT_EQ(ratings->currentPlace(), std::optional<std::string>(kPorto));
  ASSERT_TRUE(ratings->currentUser());
  EXPECT_EQ(ratings->currentUser()->hubID(), seed_.followedHub);
  EXPECT_TRUE(answered(*list));
  // The root screen is unlocked again, so no lock is left behind on the stack.
  EXPECT_TRUE(nav_->viewControllers().front()->view()->isUserInteractionEnabled());
  EXPECT_TRUE(sent("/otheruser/ratings/successful"));
  EXPECT_FALSE(sent("/otheruser/ratings/error"));
  // Covers both steps, the list of cities and the ratings of the chosen one.
  EXPECT_EQ(requests(), 0u) << "a followed user's ratings are in the store";
}

TEST_F(RatedPlacesTest, AnotherUsersCitiesComeFromTheHubUnderTheOverlay) {
  // "hold" makes the peer keep its answer back until release(), which gives the test time to look
  // at the overlay and the locks. The cities come as 2 and 6 and have to be shown as 6 and 2.
  startPeer(R"([{"call": ")" + placesCall(seed_.unfollowedHub) + R"(", "hold": true,
    "envelope": {"success": true, "return": {"places": [
      {"c": 2, "locationDescriptionGlobal": "Braga, Portugal"},
      {"c": 6, "locationDescriptionGlobal": "Lisboa, Portugal"}]}}}])");
  // Waiting here could not succeed, since the answer is held until release() below.
  auto list = open(seed_.unfollowedHub, false);
  auto overlay = list->activityIndicatorView();
  ASSERT_TRUE(overlay && overlay->view()->superview());
  EXPECT_FALSE(nav_->viewControllers().front()->view()->isUserInteractionEnabled())
      << "the stack below is locked";
  EXPECT_TRUE(nav_->navigationBar()->isUserInteractionEnabled()) << "Back still works";
  peer_->release();
  ASSERT_TRUE(waitFor([&] { return answered(*list); }));
  EXPECT_TRUE(nav_->viewControllers().front()->view()->isUserInteractionEnabled());
  EXPECT_EQ(rows(*list), (std::vector<std::string>{"Lisboa, Portugal | 6 Ratings",
                                                   "Braga, Portugal | 2 Ratings"}));
  EXPECT_FALSE(list->errorView());
  // The peer has no complaint about the requests it received.
  EXPECT_TRUE(peer_->failures().empty());
}

TEST_F(RatedPlacesTest, AFailedRequestWithoutCitiesShowsTheErrorViewOfItsCode) {
  struct Case {
    std::int32_t code;
    // One case per kind of message: no connection, the Hub's database, and a code without a
    // message of its own, which gets the general text.
    std::string text;
  } cases[] = {{-5, kPlacesConnection}, {16, kPlacesDatabase}, {42, kPlacesGenericStart}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each pass starts a new peer whose table has a single row, the failing call of this code.
    startPeer("[" + failureRow(placesCall(seed_.unfollowedHub), c.code) + "]");
    auto list = open(seed_.unfollowedHub);
    EXPECT_TRUE(list->placesWithRatings().empty());
    const std::string shown = errorText(*list);
    EXPECT_EQ(shown.substr(0, c.text.size()), c.text);
    ASSERT_TRUE(list->errorView());
    // The error view covers exactly the area of the table.
    EXPECT_EQ(list->errorView()->frame(), list->tableView()->frame());
    EXPECT_TRUE(sent("/otheruser/ratings/error"));
    if (c.code == -5) snapshot("rated_places_error_phone.png");
    // Back to the root before the next code, so that each list is pushed on the same stack.
    nav_->popViewControllerAnimated(false);
    settle();
  }

  // A failure that still holds cities shows them and no error; the device's
  // own user without ratings is no failure at all (the store answers
  // without a request, so never with success).
  startPeer(R"([{"call": ")" + placesCall(seed_.unfollowedHub) +
            R"(", "envelope": {"success": true, "return": {"places": []}}}])");
  auto other = open(seed_.unfollowedHub);
  EXPECT_FALSE(other->errorView()) << "no cities is no failure";
  // Called by hand with success false and code 16, the code that showed the database error above.
  // With one city in the reply the row is shown instead.
  other->locationsWithRatingsRetrieved(reply({{"Braga, Portugal", 1}}), false, 16);
  EXPECT_EQ(rows(*other).size(), 1u);
  EXPECT_FALSE(other->errorView());
  nav_->popViewControllerAnimated(false);
  auto own = open(seed_.selfHub);
  // Success false with no cities would be an error for another user; for the own user it only
  // means that nothing has been rated yet.
  own->locationsWithRatingsRetrieved(reply({}), false, 0);
  EXPECT_TRUE(rows(*own).empty());
  EXPECT_FALSE(own->errorView()) << "an empty own list is no error";
}

TEST_F(RatedPlacesTest, AFailedRatingsRequestShowsTheErrorAndOpensTheStoresRatings) {
  // Two rows: the request for the places succeeds with one city, and the request for its ratings
  // fails with 16.
  startPeer(R"([{"call": ")" + placesCall(seed_.unfollowedHub) + R"(",
    "envelope": {"success": true, "return": {"places": [
      {"c": 1, "locationDescriptionGlobal": "Porto, Portugal"}]}}},)" +
            failureRow(ratingsCall(seed_.unfollowedHub), 16) + "]");
  auto list = open(seed_.unfollowedHub);
  ASSERT_EQ(rows(*list).size(), 1u);
  ASSERT_TRUE(ui::testing::selectRow(*list->tableView(), {0, 0}));
  // The ratings are asked of the Hub here, so the screen comes only after the failed answer,
  // unlike for a followed user.
  ASSERT_TRUE(waitFor([&] {
    return std::dynamic_pointer_cast<ORVRecommendedTableViewController>(top()) != nullptr;
  }));
  // The error is set on the list, which now lies below the Ratings screen.
  EXPECT_EQ(errorText(*list), kPlacesDatabase);
  // Both page views are expected, the error for the failed request and the success for the Ratings
  // screen that opens all the same.
  EXPECT_TRUE(sent("/otheruser/ratings/error"));
  EXPECT_TRUE(sent("/otheruser/ratings/successful"));
  auto node = std::dynamic_pointer_cast<ORVGuideStructureCityRatings>(
      std::dynamic_pointer_cast<ORVRecommendedTableViewController>(top())->guideStructure());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->ratingsForCity().size(), 1u) << "the store's rating of that user";
  // Both scripted rows were used, so the ratings request really reached the peer.
  EXPECT_EQ(peer_->rowsLeft(), 0u);
}

TEST_F(RatedPlacesTest, ABlockedAccountsLogOutEndsTheWait) {
  startPeer("[" + failureRow(placesCall(seed_.unfollowedHub), 17) + "]");
  // Does not wait, so that the overlay can be checked before the answer arrives.
  auto list = open(seed_.unfollowedHub, false);
  ASSERT_TRUE(list->activityIndicatorView());
  // The facade logs the user out and sends no reply: the log-out lifts the
  // overlay and unlocks the stack.
  ASSERT_TRUE(waitFor([&] { return answered(*list); }));
  EXPECT_TRUE(nav_->viewControllers().front()->view()->isUserInteractionEnabled());
  EXPECT_TRUE(list->placesWithRatings().empty());
  // The row was used up: the wait ended after the Hub had answered with code 17, not because no
  // request was sent.
  EXPECT_EQ(peer_->rowsLeft(), 0u);
}

}  // namespace
