// The follower and following lists against a Hub peer, on phone and tablet:
// the first page under the overlay with the navigation locked, paging with
// its look-ahead of 50 rows and one request until the reply, the footer
// spinner, the rows with and without follow button and their detail texts,
// following and unfollowing from a row, a row opening the user's profile,
// lazy pictures, the error view of every failure, a list popped before its
// reply, and orvane-screen users.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "UserScreensFixture.h"
#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "accounts/screens/ORVUserListViewController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVTableLazyLoadService.h"
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "support/MapScreenFake.h"
#include "support/ProgramRun.h"
#include "support/RecordingPictureDownloads.h"
#include "support/TempDir.h"

namespace {

using userscreens::followersCall;
using userscreens::followingCall;
using userscreens::HubUserJson;
using userscreens::hubUserJson;
using userscreens::numberedPageRow;
using userscreens::usersPageRow;

// The error view's text is compared as a whole with one of these three. Error code -5 and a
// dropped connection give this one, code 16 the database text, and the other failures tried here
// the generic one.
const std::string kListConnection =
    "Could not connect to Orvane Hub. Please check your Internet connection.";
const std::string kListDatabase = "Orvane Hub Database connection error.";
const std::string kListGeneric =
    std::string("An error occurred while opening the list. Please contact ") +
    userscreens::kSupportAddress;

// The tablet's map screen, as far as the lists lock it.
class ListMapScreen : public ui::ViewController,
                      public orvtest::MapScreenFake,
                      public ORVMapScreen {
 public:
  std::shared_ptr<ui::Toolbar> toolbar() const override { return nullptr; }
  bool ignorePopoverDismissal() const override { return ignore_; }
  void setIgnorePopoverDismissal(bool ignore) override { ignore_ = ignore; }

 private:
  // Starts as false, so on the phone, where the list leaves the map screen alone, and on the
  // tablet after the reply, the same value is expected.
  bool ignore_ = false;
};

// A small PNG: a user's own picture.
std::string listSamplePicture() {
  // A plain coloured square is enough: it only has to differ from the image a row shows before its
  // picture arrives. It is returned encoded because a user's picture is set as file data.
  auto context = gfx::BitmapContext::create(8, 8, gfx::BitmapFormat::PremultipliedRGBA);
  context->setFillColor(gfx::Color::rgb255(230, 60, 40));
  context->fillRect({0, 0, 8, 8});
  return *gfx::encodePng(context->makeImage(1));
}

// Puts a list on a navigation stack above root_ and answers it from a Hub peer. The helpers read
// the outcome where it counts: on screen, in the store and in the peer's record of requests.
class UserListScreenTest : public userscreens::UserScreensTest {
 protected:
  // The download factory is set for the whole class and would outlive the test, so it is taken
  // back even where the test never set one.
  void TearDown() override {
    ORVTableLazyLoadService::setDownloadFactory(nullptr);
    UserScreensTest::TearDown();
  }

  // A list of `type` for the user (made of `userJson`), pushed above the
  // profile.
  std::shared_ptr<ORVUserListViewController> openList(std::int32_t type,
                                                      std::shared_ptr<ORVHubUser> user) {
    // Type and user have to be set before the push, because showing the list is what asks for the
    // first page, and both decide which call that is.
    auto list = std::make_shared<ORVUserListViewController>();
    list->setUserListType(type);
    list->setCurrentUser(std::move(user));
    push(list);
    return list;
  }
  // Someone other than the logged-in user 500, so his lists are reported under /otheruser/ and are
  // asked of the Hub.
  std::shared_ptr<ORVHubUser> rui() { return hubUser({.id = 501, .name = "Rui"}); }

  // Scrolls first, because a table has cells only for rows on screen, and pumps so that the layout
  // is done. Bringing a row on screen can itself ask for the next page, and the paging tests use
  // this helper for just that.
  static std::shared_ptr<ui::TableViewCell> cellAt(ORVUserListViewController& list, int row) {
    auto table = list.tableView();
    table->scrollToRowAtIndexPathAtScrollPositionAnimated(
        {0, row}, ui::TableViewScrollPosition::Middle, false);
    ui::testing::pump();
    return table->cellForRowAtIndexPath({0, row});
  }
  // Compares pixels and not image objects, so it does not matter whether both come from the same
  // load.
  static bool shows(const ui::Button& button, const char* image) {
    return button.imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed(image));
  }
  // Tells three cases apart: "-" when there is no error view, "?" when there is one without a
  // label, and otherwise the label's text.
  static std::string errorText(ORVUserListViewController& list) {
    if (!list.errorView()) return "-";
    auto label = ui::testing::findView<ui::Label>(*list.errorView());
    return label ? label->text() : "?";
  }
  // The stored follow row's state of that Hub user (-1: none).
  static std::int64_t followState(std::int64_t hubId) {
    std::optional<std::int64_t> state;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      state = db.queryInt64("select persistState from FollowingUser where followedUserID=" +
                            std::to_string(hubId));
    });
    return state.value_or(-1);
  }
  // Counts 0 when no peer is running, so it can be asked at any time.
  std::size_t requests() const { return peer_ ? peer_->requests().size() : 0; }
  void expectPeerMatched() {
    ASSERT_TRUE(peer_);
    const auto failures = peer_->failures();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
  }
};

// --- Opening and paging -------------------------------------------------------------------

TEST_F(UserListScreenTest, TheFirstPageLocksTheStackUntilItsReplyAndNamesTheScreen) {
  logInMainUser();
  // The reply is held so the locked state can be looked at.
  startPeer("[" + numberedPageRow(followersCall(501), 0, 2, 0, 1000, true) + "]");

  // openList returns while the peer still holds its reply (the last argument of the page row), so
  // the checks up to release() see the list in its waiting state.
  auto list = openList(ORVUserListViewController::kFollowers, rui());
  EXPECT_EQ(list->title(), "Followers");
  EXPECT_EQ(list->orv_nameForScreenTracking(), "Followers");
  EXPECT_EQ(list->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait);
  auto overlay = list->activityIndicatorView();
  ASSERT_TRUE(overlay && overlay->view()->superview());
  // The overlay may come without a text; if it has one, it has to be empty.
  if (overlay->progressText()) {
    EXPECT_EQ(overlay->progressText()->text(), "");
  }
  ASSERT_TRUE(overlay->activityIndicator());
  // Centred within the overlay's own bounds, so the position holds for any screen size.
  EXPECT_EQ(overlay->activityIndicator()->center().x, overlay->view()->bounds().width / 2);
  EXPECT_EQ(overlay->activityIndicator()->center().y, overlay->view()->bounds().height / 2);
  snapshot("user_list_loading_phone.png");
  EXPECT_FALSE(root_->view()->isUserInteractionEnabled()) << "the stack below is locked";
  EXPECT_FALSE(list->view()->isUserInteractionEnabled());
  EXPECT_TRUE(nav_->navigationBar()->isUserInteractionEnabled()) << "Back still works";
  EXPECT_TRUE(window_->isUserInteractionEnabled()) << "the overlay leaves touches on";
  EXPECT_FALSE(list->loadingInProgress()) << "the first page is no further page";

  // From here the reply can arrive. The wait is on the rows, and the checks after it show that the
  // locks and the overlay are gone by the time the rows are there.
  peer_->release();
  ASSERT_TRUE(waitFor([&] { return list->users().size() == 2; }));
  EXPECT_TRUE(root_->view()->isUserInteractionEnabled());
  EXPECT_TRUE(list->view()->isUserInteractionEnabled());
  // The list keeps its overlay object; only its place in the view tree tells whether it is
  // showing.
  EXPECT_FALSE(list->activityIndicatorView()->view()->superview()) << "the overlay left";
  EXPECT_FALSE(list->activityIndicator()) << "no footer spinner without remaining users";
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(peer_->requestJson(0)["offset"], 0);
  EXPECT_TRUE(sentPageView("/otheruser/followers/successful"));
  EXPECT_FALSE(has(pageViews(), "/otheruser/followers/error"));
  expectPeerMatched();

  struct Named {
    std::int32_t type;
    std::optional<std::string> name;
  };
  // The followers' name was checked above. Search results have no name for screen tracking, which
  // is an empty value and not an empty text.
  for (const Named& named : {Named{ORVUserListViewController::kFollowing, "Following"},
                             Named{ORVUserListViewController::kSearchResults, std::nullopt}}) {
    // Not pushed and without a user: the tracking name depends on the type alone.
    ORVUserListViewController other;
    other.setUserListType(named.type);
    EXPECT_EQ(other.orv_nameForScreenTracking(), named.name);
  }
}

TEST_F(UserListScreenTest, TheTabletLocksTheMapScreenWhileTheFirstPageLoads) {
  logInMainUser();
  // Runs the same steps on both devices, so the phone pass shows that the map screen is locked
  // only on the tablet.
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    // Puts the simulated device back to its default before each pass; only the tablet pass then
    // switches it over.
    ui::testing::resetForTesting();
    if (tablet) useTablet();
    auto map = std::make_shared<ListMapScreen>();
    // Asked for once here, so the map screen has its view before the list comes to lock it.
    map->view();
    startPeer("[" + numberedPageRow(followersCall(501), 0, 3, 0, 1000, true) + "]");
    auto list = std::make_shared<ORVUserListViewController>();
    list->setUserListType(ORVUserListViewController::kFollowers);
    list->setCurrentUser(rui());
    // Set before the push, because the first page starts with the push and the lock needs the map
    // screen by then.
    list->setMapViewPresentationDelegate(map);
    EXPECT_EQ(list->mapViewControllerDelegate(), map);
    push(list);
    // Two locks go together on the tablet: the map view takes no touches, and the map screen
    // ignores a dismissal of the popover. The phone touches neither.
    EXPECT_EQ(map->view()->isUserInteractionEnabled(), !tablet);
    EXPECT_EQ(map->ignorePopoverDismissal(), tablet);
    if (tablet) {
      EXPECT_EQ(list->tableView()->backgroundColor(),
                std::optional<ui::Color>(ui::Color::white(1)));
    }
    // After the reply both locks have to be off on either device. For the phone this means they
    // were never set.
    peer_->release();
    ASSERT_TRUE(waitFor([&] { return list->users().size() == 3; }));
    EXPECT_TRUE(map->view()->isUserInteractionEnabled());
    EXPECT_FALSE(map->ignorePopoverDismissal());
    // A row hands the map screen on to the profile.
    ASSERT_TRUE(ui::testing::selectRow(*list->tableView(), {0, 0}));
    ASSERT_TRUE(waitFor([&] {
      return std::dynamic_pointer_cast<ORVOtherUserProfileTableViewController>(top()) != nullptr;
    }));
    auto profile = std::dynamic_pointer_cast<ORVOtherUserProfileTableViewController>(top());
    EXPECT_EQ(profile->mapViewPresentationDelegate(), map);
    // The very same user object as in the list's row, not a copy loaded again for the profile.
    EXPECT_EQ(profile->hubUser(), list->users()[0]);
    // Dropped so the next pass does not go on with a window and a navigation stack made for the
    // other device.
    window_.reset();
    nav_.reset();
  }
}

TEST_F(UserListScreenTest, PagingLooksFiftyRowsAheadAndAsksOnceUntilTheReply) {
  logInMainUser();
  struct Case {
    int firstPage;
    bool secondPageAsked;
  };
  // The limit from both sides. With 49 rows, showing the whole list asks for nothing although 30
  // more are reported; with 50 rows the second page is asked for.
  const Case cases[] = {{49, false}, {50, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstPage);
    // A page row takes the call, the offset, the number of users, how many the Hub reports as
    // left, and the first Hub id. The second page is held back by its last argument and starts at
    // id 2000, so its users are easy to tell from the first page's.
    startPeer("[" + numberedPageRow(followersCall(501), 0, c.firstPage, 30, 1000) + "," +
              numberedPageRow(followersCall(501), c.firstPage, 20, 0, 2000, true) + "]");

    auto list = openList(ORVUserListViewController::kFollowers, rui());
    ASSERT_TRUE(waitFor([&] { return list->users().size() == std::size_t(c.firstPage); }));
    EXPECT_TRUE(list->activityIndicator()) << "the Hub reports 30 more";
    // Every row of the list comes on screen, to the end and back.
    for (int row : {c.firstPage - 1, 0, c.firstPage - 1, c.firstPage / 2}) cellAt(*list, row);
    // This flag is set from the request until the reply. It keeps the scrolling back and forth
    // above, which passes the same rows several times, from asking again.
    EXPECT_EQ(list->loadingInProgress(), c.secondPageAsked);
    if (c.secondPageAsked) {
      // The request travels to the peer on its own time, so the test waits for it before it
      // counts.
      ASSERT_TRUE(waitFor([&] { return requests() >= 2; }));
    }
    EXPECT_EQ(requests(), c.secondPageAsked ? 2u : 1u) << "once until the reply";
    if (!c.secondPageAsked) {
      EXPECT_EQ(list->users().size(), 49u);
      // In the 49-row case the second reply is never used, so the peer is dropped without checking
      // that its table was used up.
      peer_.reset();
      continue;
    }
    // The offset is the number of rows already held, 50, and so the index of the first user still
    // missing.
    EXPECT_EQ(peer_->requestJson(1)["offset"], 50);
    EXPECT_FALSE(list->activityIndicatorView()->view()->superview()) << "no overlay for it";
    peer_->release();
    // 50 rows from the first page and 20 from the second.
    ASSERT_TRUE(waitFor([&] { return list->users().size() == 70u; }));
    EXPECT_FALSE(list->loadingInProgress());
    EXPECT_FALSE(list->activityIndicator()) << "the last page hides the spinner";
    EXPECT_EQ(list->users()[50]->hubID(), 2000) << "appended in order";
    // Shows the last row of all. The second page reported 0 left, so reaching the end must not ask
    // again.
    cellAt(*list, 69);
    ui::testing::pump();
    EXPECT_EQ(requests(), 2u) << "nothing is left to ask for";
    expectPeerMatched();
  }
}

TEST_F(UserListScreenTest, TheOwnFollowingListComesFromTheStoreWithoutAConnection) {
  auto ana = logInMainUser();
  auto eva = hubUser({.id = 502, .name = "Eva"});
  // Writes the follow into the store beforehand; with the Hub out of reach it is the only place
  // the row can come from.
  storeFollow(eva);
  useUnreachableHub();
  auto list = openList(ORVUserListViewController::kFollowing, ana);
  EXPECT_EQ(list->title(), "Following");
  ASSERT_TRUE(waitFor([&] { return list->users().size() == 1; }));
  EXPECT_EQ(list->users()[0]->hubID(), 502);
  EXPECT_EQ(errorText(*list), "-") << "the stored list is no failure";
  EXPECT_FALSE(list->activityIndicatorView()->view()->superview());
  EXPECT_TRUE(root_->view()->isUserInteractionEnabled());
  // The user is the logged-in one, so the page view goes under /me/ and not under /otheruser/.
  EXPECT_TRUE(sentPageView("/me/following/successful"));
}

// --- Rows ----------------------------------------------------------------------------------

TEST_F(UserListScreenTest, RowsShowNamesDetailsAndAFollowButtonOnlyForConfirmedUsers) {
  logInMainUser();
  // One user for each rule: the own user, a full one, one without a name, and the authenticated
  // values 2 and 0, which get no follow button. Some have several texts, so the expected detail
  // shows which one wins.
  const std::string users =
      hubUserJson({.id = 500, .name = "Ana", .about = "it is me"}) + "," +
      hubUserJson({.id = 601, .name = "Rita", .about = "Lisbon walks", .facebookName = "Rita G"}) +
      "," + hubUserJson({.id = 602, .authenticated = 1, .about = "no name"}) + "," +
      hubUserJson({.id = 603,
                   .name = "Vera",
                   .authenticated = 2,
                   .about = "unverified",
                   .twitterName = "@vera"}) +
      "," + hubUserJson({.id = 604, .name = "Tito", .authenticated = 0, .about = "anon about"}) +
      "," +
      hubUserJson(
          {.id = 605, .authenticated = 0, .facebookName = "Face Book", .twitterName = "@tw"});
  startPeer("[" + usersPageRow(followersCall(501), 0, 0, users) + "]");
  auto list = openList(ORVUserListViewController::kFollowers, rui());
  ASSERT_TRUE(waitFor([&] { return list->users().size() == 6; }));

  struct Row {
    const char* text;
    const char* detail;
    bool followButton;
  };
  // Rows with a follow button show the about text: Rita's wins over her Facebook name. Rows
  // without one prefer a network's name, as with Vera's "@vera" over her about text, take Facebook
  // before Twitter for the last user, and fall back to the about text for Tito.
  const Row rows[] = {
      {"Me", "", true},  // the device's own user object, not the Hub's copy
      {"Rita", "Lisbon walks", true},
      {"Anonymous user", "no name", true},
      {"Vera", "@vera", false},
      {"Tito", "anon about", false},
      {"Anonymous user", "Face Book", false},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    auto cell = cellAt(*list, i);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), rows[i].text);
    EXPECT_EQ(cell->detailTextLabel()->text(), rows[i].detail);
    // Both kinds of row have the same height, whichever cell class they use.
    EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, i}).height, 52);
    auto userCell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(cell);
    // The cell's class decides whether there is a follow button, so the cast is checked against
    // the table first and the button is looked at only where one is due.
    EXPECT_EQ(userCell != nullptr, rows[i].followButton);
    if (userCell) {
      ASSERT_TRUE(userCell->followUserButton());
      EXPECT_TRUE(ui::testing::isOnScreen(*userCell->followUserButton()));
      // Each cell class has its own reuse identifier, so a cell taken from the reuse queue is of
      // the class the row needs.
      EXPECT_EQ(userCell->reuseIdentifier(), "HubUserCustomCell");
      // The texts end 50 points before the row's right edge.
      const auto text = userCell->textLabel()->frame();
      // The strip left free at the right is where the follow button has room; a longer text would
      // run under it.
      EXPECT_DOUBLE_EQ(text.maxX(), userCell->bounds().width - 50);
      EXPECT_DOUBLE_EQ(userCell->detailTextLabel()->frame().maxX(), userCell->bounds().width - 50);
    } else {
      EXPECT_TRUE(std::dynamic_pointer_cast<ORVTableViewCellWithCenteredImage>(cell));
      EXPECT_EQ(cell->reuseIdentifier(), "Cell");
    }
  }
  expectPeerMatched();
}

TEST_F(UserListScreenTest, TheDetailTextFollowsItsSetting) {
  logInMainUser();
  struct Case {
    HubUserJson user;
    std::int32_t setting;
    const char* detail;
  };
  // Each field holds a different text, so the detail shown tells which field it was taken from.
  const HubUserJson full{.id = 700,
                         .name = "Full",
                         .about = "About me",
                         .location = "Porto",
                         .facebookName = "FB Name",
                         .twitterName = "@tw"};
  // Setting 0 takes the about text and 1 the location. Setting 2 tries the Facebook name, then the
  // Twitter name, then the about text, which is why the two smaller users are here. Numbers
  // outside 0 to 2 give an empty detail, not an error.
  const Case cases[] = {
      {full, 0, "About me"},
      {full, 1, "Porto"},
      {full, 2, "FB Name"},
      {{.id = 701, .name = "T", .about = "About T", .twitterName = "@tee"}, 2, "@tee"},
      {{.id = 702, .name = "A", .about = "About A"}, 2, "About A"},
      {full, 3, ""},
      {full, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.user.id) + " setting " + std::to_string(c.setting));
    auto user = hubUser(c.user);
    // Made without a table, since the choice of text depends only on the user and the setting.
    ORVAuthenticatedUserTableViewCell cell;
    cell.configureWithHubUserAndDetailTextSetting(*user, c.setting);
    EXPECT_EQ(cell.detailTextLabel()->text(), c.detail);
    EXPECT_EQ(cell.textLabel()->text(), c.user.name);
  }
}

TEST_F(UserListScreenTest, TheFollowButtonFollowsAndUnfollowsAtOnceButNeverTheOwnUser) {
  auto ana = logInMainUser();
  // The own following list: the Hub's "isFollowed" is believed there.
  const std::string users = hubUserJson({.id = 500, .name = "Ana"}) + "," +
                            hubUserJson({.id = 801, .name = "Followed", .isFollowed = true}) + "," +
                            hubUserJson({.id = 802, .name = "Stranger", .isFollowed = false});
  startPeer("[" + usersPageRow(followingCall(500), 0, 0, users) + "]");
  auto list = openList(ORVUserListViewController::kFollowing, ana);
  ASSERT_TRUE(waitFor([&] { return list->users().size() == 3; }));

  // One tap each, with the button's image before and after it, the follow mark in the user object
  // and the state of the stored row.
  struct Case {
    int row;
    const char* before;
    const char* after;
    bool followingAfter;
    std::int64_t storedState;  // the follow row after the tap (-1: none)
  };
  // The order matters, because each tap starts from what the one before left. Row 2 goes from add
  // to check and back to add, with stored states 1 and 2; row 1 is unfollowed early and followed
  // again at the end.
  const Case cases[] = {
      {0, "add_blue", "add_blue", false, -1},    // the own row keeps the layout's image
      {1, "check_green", "add_blue", false, 2},  // unfollowed, no confirmation
      {2, "add_blue", "check_green", true, 1},   // followed
      {2, "check_green", "add_blue", false, 2},  // and unfollowed again
      {1, "add_blue", "check_green", true, 1},   // followed again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.before);
    // Fetched again for each tap, because scrolling may have given the row another cell since the
    // last one.
    auto cell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(cellAt(*list, c.row));
    ASSERT_TRUE(cell && cell->followUserButton());
    auto button = cell->followUserButton();
    EXPECT_TRUE(shows(*button, c.before));
    ASSERT_TRUE(ui::testing::tap(*button));
    ui::testing::pump();
    // The image has to change on the button that was tapped, without a reload of the table.
    EXPECT_TRUE(shows(*button, c.after));
    EXPECT_EQ(list->users()[std::size_t(c.row)]->following(), c.followingAfter);
    EXPECT_EQ(followState(list->users()[std::size_t(c.row)]->hubID().value_or(0)), c.storedState);
    EXPECT_EQ(top(), list) << "the tap opened nothing";
    // Highlighting the row leaves the button alone.
    cell->setHighlighted(true);
    // A highlight normally spreads to the controls inside a cell; the button has to stay as it is,
    // or its image would change with a touch on the row.
    EXPECT_FALSE(button->isHighlighted());
    cell->setHighlighted(false);
  }
  // A reloaded row shows the new state.
  list->tableView()->reloadData();
  ui::testing::pump();
  // Fetched after the reload, since the cell held before may by now belong to another row. Row 2
  // was last unfollowed in the fourth case, so it has to show the add image.
  auto again = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(cellAt(*list, 2));
  ASSERT_TRUE(again);
  EXPECT_TRUE(shows(*again->followUserButton(), "add_blue"));
  expectPeerMatched();
}

TEST_F(UserListScreenTest, PicturesLoadForVisibleRowsAndReachTheirCell) {
  logInMainUser();
  // Records which rows ask for a picture, so the test itself decides when a picture arrives.
  auto factory = std::make_shared<orvtest::RecordingPictureDownloads>();
  ORVTableLazyLoadService::setDownloadFactory(factory);
  std::string users;
  for (int i = 0; i < 4; ++i) {
    HubUserJson user{.id = 900 + i, .name = "Pic " + std::to_string(i)};
    // The third user gets no picture address, to show that such a row starts no download.
    if (i != 2) user.pic = "https://hub.example/u/" + std::to_string(i) + ".png";
    users += (i ? "," : "") + hubUserJson(user);
  }
  startPeer("[" + usersPageRow(followersCall(501), 0, 0, users) + "]");
  auto list = openList(ORVUserListViewController::kFollowers, rui());
  ASSERT_TRUE(waitFor([&] { return list->users().size() == 4; }));
  ui::testing::pump();
  // Opening the list has already asked for pictures. The record is cleared and the service told of
  // low memory, so the rows counted below come from the call to loadImagesForOnscreenRows.
  factory->rows.clear();
  list->imageDownloadService()->didReceiveMemoryWarning();
  list->loadImagesForOnscreenRows();
  ui::testing::pump();
  EXPECT_EQ(factory->rowNumbers(), (std::vector<int>{0, 1, 3}))
      << "the row without a picture waits";
  // A reference to the service's own table, so the sizes checked further down follow each change.
  auto& downloads = list->imageDownloadService()->imageDownloadsInProgress();
  ASSERT_EQ(downloads.size(), 3u);
  auto cell = list->tableView()->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(cell);
  // The download stored the picture, then told the screen.
  list->users()[1]->setPicture(listSamplePicture());
  // Storing the picture in the user does not reach the row by itself; only the call that follows
  // brings it to the cell.
  EXPECT_FALSE(cell->imageView()->image().samePixels(list->users()[1]->userImage()));
  list->userImageDidLoad({0, 1});
  EXPECT_EQ(downloads.size(), 2u) << "the finished download is forgotten";
  EXPECT_TRUE(cell->imageView()->image().samePixels(list->users()[1]->userImage()))
      << "the row shows the user's picture";
  // Two downloads, for rows 0 and 3, are still open. A report for a row that has none must not
  // remove either of them.
  list->userImageDidLoad({0, 2});
  EXPECT_EQ(downloads.size(), 2u) << "no download for that row: nothing changes";
}

// --- Failures ------------------------------------------------------------------------------

TEST_F(UserListScreenTest, EveryFailureShowsItsErrorViewAndKeepsTheRows) {
  logInMainUser();
  struct Failure {
    const char* what;
    // Put into the peer's JSON table as it stands, so each text has to be a valid list of members.
    std::string answer;  // the row's answer members
    std::string text;
  };
  // Covers refusals by the Hub with three error codes, an HTTP error, a reply cut off in the
  // middle of its JSON, and a connection dropped during the reply. The last counts as a connection
  // failure like -5, while unreadable answers get the generic text.
  const Failure failures[] = {
      {"refused -5", R"("envelope": {"success": false, "errorCode": -5})", kListConnection},
      {"database 16", R"("envelope": {"success": false, "errorCode": 16})", kListDatabase},
      {"refused 42", R"("envelope": {"success": false, "errorCode": 42})", kListGeneric},
      {"HTTP 500", R"("status": 500, "body": "<html>down</html>")", kListGeneric},
      {"not JSON", R"("body": "{\"success\": true, \"ret")", kListGeneric},
      {"dropped", R"("drop": 8, "envelope": {"success": true, "return": {"users": []}})",
       kListConnection},
  };
  struct Kind {
    std::int32_t type;
    std::string call;
    const char* page;
  };
  // Both lists belong to user 501, because the own following list comes from the store and would
  // not show the Hub's failure in the same way.
  const Kind kinds[] = {
      {ORVUserListViewController::kFollowers, followersCall(501), "followers"},
      {ORVUserListViewController::kFollowing, followingCall(501), "following"},
  };
  for (const auto& kind : kinds) {
    for (const auto& failure : failures) {
      SCOPED_TRACE(std::string(kind.page) + ", " + failure.what);
      // A first page of 50 rows, then the failing page.
      const auto before = pageViews().size();
      // The failing answer is the second row of the table for the same call, so the first request
      // gets the 50 users and the next one the failure.
      startPeer("[" + numberedPageRow(kind.call, 0, 50, 10, 1000) + R"(, {"call": ")" + kind.call +
                "\", " + failure.answer + "}]");
      auto list = openList(kind.type, rui());
      // No scrolling is needed to get here: with 50 rows in the list, showing the first ones
      // already asks for the second page.
      ASSERT_TRUE(waitFor([&] { return list->errorView() != nullptr; }));
      EXPECT_EQ(errorText(*list), failure.text);
      EXPECT_EQ(list->users().size(), 50u) << "the rows received stay";
      EXPECT_FALSE(list->loadingInProgress());
      // The failed page ends the paging: rows coming on screen ask nothing
      // more (the Hub still reports 10 left), and no spinner promises any.
      cellAt(*list, 49);
      cellAt(*list, 10);
      EXPECT_FALSE(list->loadingInProgress());
      // The first page and the failed one. The rows shown again above would have made it three if
      // the paging had gone on.
      EXPECT_EQ(requests(), 2u);
      EXPECT_FALSE(list->activityIndicator());
      EXPECT_TRUE(root_->view()->isUserInteractionEnabled());
      // This pass adds three page views. Those of earlier passes are still in the record, so the
      // first `before` entries are cut off before comparing.
      const auto all = pageViews(before + 3);
      const std::vector<std::string> views(all.begin() + std::ptrdiff_t(before), all.end());
      const std::string page = std::string("/otheruser/") + kind.page;
      // Both pages' success, then the failure's error and its success too.
      const std::vector<std::string> expected{page + "/successful", page + "/error",
                                              page + "/successful"};
      EXPECT_EQ(views, expected);
      // The view covers the table with its label placed as designed.
      const auto table = list->tableView();
      EXPECT_EQ(list->errorView()->superview(), table.get());
      // Same frame as the table, so no row can be seen beside the error view.
      EXPECT_EQ(list->errorView()->frame(), table->frame());
      auto label = ui::testing::findView<ui::Label>(*list->errorView());
      ASSERT_TRUE(label);
      // 20 points are left free on each side, which makes the label 40 narrower than the table.
      EXPECT_EQ(label->frame(), ui::Rect(20, 50, table->frame().width - 40, 100));
      EXPECT_EQ(label->numberOfLines(), 3);
      expectPeerMatched();
    }
  }
}

TEST_F(UserListScreenTest, AFailedFirstPageLeavesAnEmptyListUnderTheErrorView) {
  // The own followers, unlike the own following list, are asked of the Hub, so this list can fail
  // on its first page.
  auto ana = logInMainUser();
  startPeer(R"([{"call": ")" + followersCall(500) +
            R"(", "envelope": {"success": false, "errorCode": 16}}])");
  auto list = openList(ORVUserListViewController::kFollowers, ana);
  ASSERT_TRUE(waitFor([&] { return list->errorView() != nullptr; }));
  EXPECT_EQ(errorText(*list), kListDatabase);
  EXPECT_TRUE(list->users().empty());
  // One failed request gives both views, the error first. With no good page before it, there is no
  // leading success as in the test above.
  const std::vector<std::string> expected{"/me/followers/error", "/me/followers/successful"};
  EXPECT_EQ(pageViews(2), expected);
}

TEST_F(UserListScreenTest, AListPoppedBeforeItsReplyDetachesAndUnlocks) {
  logInMainUser();
  startPeer("[" + numberedPageRow(followersCall(501), 0, 3, 0, 1000, true) + "]");
  // The test keeps its own pointer to the list, so the list can still be looked at after it has
  // been popped.
  auto list = openList(ORVUserListViewController::kFollowers, rui());
  ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
  ASSERT_TRUE(waitFor([&] { return top() == root_; }));
  // The stack is unlocked on leaving although the reply is still held; waiting for the reply would
  // leave the screen below without touches.
  EXPECT_TRUE(root_->view()->isUserInteractionEnabled());
  EXPECT_FALSE(list->activityIndicatorView()->view()->superview());
  peer_->release();
  // Waits until the reply has been worked through. Without this the list could be empty only
  // because the reply was still on its way.
  ORVHubObjectController::sharedInstance()->waitForWorkerForTesting();
  ui::testing::pump();
  // A second round for anything the first one may have put on the run loop.
  ui::testing::pump();
  EXPECT_TRUE(list->users().empty()) << "the reply went nowhere";
}

// --- Snapshots -----------------------------------------------------------------------------

TEST_F(UserListScreenTest, SnapshotsOfTheListAndTheErrorViews) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    const std::string idiom = tablet ? "tablet" : "phone";
    ui::testing::resetForTesting();
    if (tablet) useTablet();
    auto ana = logInMainUser();
    // Ana's followers: a mix of rows; the Hub reports 40 more, so the footer
    // spinner shows at the end (ten rows ask for no further page).
    std::string users =
        hubUserJson({.id = 500, .name = "Ana", .about = "Walking Lisbon since 1990"});
    const char* names[] = {"Rui Costa",  "Eva Lima",    "Joao Reis",  "Marta Silva", "Tiago Sousa",
                           "Rita Gomes", "Paulo Neves", "Ines Alves", "Hugo Pinto"};
    const char* abouts[] = {"Coffee and tiles", "Street food hunter", "Museums first",
                            "Always by bike",   "Night owl",          "Parks and gardens",
                            "Fado on Fridays",  "Bookshops",          "Sunsets"};
    // The fifth user has authenticated 2, so the picture includes a row without a follow button.
    // Every third user is marked as followed. With Ana this makes ten rows.
    for (int i = 0; i < 9; ++i) {
      users += "," + hubUserJson({.id = 501 + i,
                                  .name = names[i],
                                  .authenticated = i == 4 ? 2 : 1,
                                  .isFollowed = i % 3 == 0,
                                  .about = abouts[i]});
    }
    startPeer("[" + usersPageRow(followersCall(500), 0, 40, users) + "]");
    auto list = openList(ORVUserListViewController::kFollowers, ana);
    ASSERT_TRUE(waitFor([&] { return list->users().size() == 10u; }));
    ASSERT_TRUE(list->activityIndicator());
    EXPECT_TRUE(list->activityIndicator()->isAnimating());
    // Scrolled to the end: the last row and the footer's spinner show.
    auto table = list->tableView();
    // The largest offset that still fills the table. Ten rows of 52 and the footer of 50 make 570;
    // in a table 1000 high without insets that gives -430, so the offset is then held at 0.
    const double end =
        table->contentSize().height + table->contentInset().bottom - table->bounds().height;
    table->setContentOffset({0, std::max(0.0, end)});
    ui::testing::pump();
    // The Hub reports 40 more, yet the end of the list is on screen and nothing is asked for,
    // because ten rows are too few for the look-ahead.
    EXPECT_FALSE(list->loadingInProgress());
    const auto footer = list->tableView()->tableFooterView();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame().height, 50);
    EXPECT_EQ(list->activityIndicator()->center().x, list->tableView()->bounds().width / 2);
    snapshot("user_list_" + idiom + ".png");
    expectPeerMatched();
    // The lists below are pushed after this, so each of them starts without the scrolled list
    // underneath.
    window_.reset();
    nav_.reset();

    // One code for each of the three error texts, which gives three pictures per device.
    for (const std::int32_t code : {-5, 16, 42}) {
      SCOPED_TRACE(code);
      startPeer(R"([{"call": ")" + followersCall(501) +
                R"(", "envelope": {"success": false, "errorCode": )" + std::to_string(code) +
                "}}]");
      auto failed = openList(ORVUserListViewController::kFollowers, rui());
      ASSERT_TRUE(waitFor([&] { return failed->errorView() != nullptr; }));
      snapshot("user_list_error_" + std::to_string(code) + "_" + idiom + ".png");
      window_.reset();
      nav_.reset();
    }
  }
}

// --- orvane-screen users ------------------------------------------------------------------

TEST_F(UserListScreenTest, OrvaneScreenShowsTheFollowersScrolledToTheEnd) {
  // Three pages with 70, 20 and 0 left: 50 + 50 + 20 make 120 rows. The Hub ids run on from 1000,
  // so the last row, number 119, is user 1119.
  startPeer("[" + numberedPageRow(followersCall(501), 0, 50, 70, 1000) + "," +
            numberedPageRow(followersCall(501), 50, 50, 20, 1050) + "," +
            numberedPageRow(followersCall(501), 100, 20, 0, 1100) + "]");
  // Written to the output directory and not to the temporary one, so the picture can still be
  // looked at after the run.
  const std::string png = orvtest::outputDirectory("accounts") + "/tool_users_followers.png";
  const auto run =
      orvtest::runProgram("orvane-screen",
                          {"users", "followers", "501", "--scroll-to-end", "--storage",
                           temp_.file("tool-storage"), "--hub-url", peer_->url(), "-o", png},
                          temp_.file("users.txt"), orvtest::Captured::OutputAndErrors);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("followers of 501: 120 rows after 3 requests, 0 left"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("119 User 1119"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("written " + png), std::string::npos);
  // The tool has to use up the whole table: one request too few would leave a row behind, and one
  // too many would show among the peer's failures.
  EXPECT_EQ(peer_->rowsLeft(), 0u);
  expectPeerMatched();
  // Each request starts where the rows already held end: 0, 50 and 100.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(peer_->requestJson(i)["offset"], i * 50);
}

TEST_F(UserListScreenTest, OrvaneScreenUsersReportsAFailureAndWrongWords) {
  // A single row for the first page, answered with an HTTP error, so the list has no users when
  // the failure comes.
  startPeer(R"([{"call": ")" + followingCall(501) +
            R"(", "status": 500, "body": "<html>down</html>"}])");
  const std::string png = orvtest::outputDirectory("accounts") + "/tool_users_tablet_error.png";
  const auto failed =
      orvtest::runProgram("orvane-screen",
                          {"users", "following", "501", "--idiom", "tablet", "--storage",
                           temp_.file("tool-storage"), "--hub-url", peer_->url(), "-o", png},
                          temp_.file("failed.txt"), orvtest::Captured::OutputAndErrors);
  // A failed list ends with status 1, but the tool still prints its summary and writes the
  // picture, which then shows the error view.
  EXPECT_EQ(failed.exitStatus, 1) << failed.output;
  // The program's package names no support address of its own.
  EXPECT_NE(failed.output.find("error: An error occurred while opening the list. Please contact"),
            std::string::npos)
      << failed.output;
  EXPECT_NE(failed.output.find("following of 501: 0 rows after 1 requests"), std::string::npos)
      << failed.output;
  EXPECT_NE(failed.output.find("written " + png), std::string::npos) << failed.output;

  // In turn: a list the tool does not know, no user id, and an id that is not a number. These end
  // with status 2, apart from the 1 of a failed request.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"users", "friends", "501"},
        std::vector<std::string>{"users", "followers"},
        std::vector<std::string>{"users", "followers", "x1"}}) {
    // Copied because the loop's vector is const; the storage and output options are added so that
    // only the words under test are wrong.
    std::vector<std::string> arguments = words;
    arguments.insert(arguments.end(),
                     {"--storage", temp_.file("tool-storage"), "-o", temp_.file("no.png")});
    const auto run = orvtest::runProgram("orvane-screen", arguments, temp_.file("wrong.txt"),
                                         orvtest::Captured::OutputAndErrors);
    EXPECT_EQ(run.exitStatus, 2) << words.back() << run.output;
  }
}

}  // namespace
