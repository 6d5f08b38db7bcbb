// Add Friends and the found friends against a Hub peer, driven as a user
// does: the source rows by login kind and Twitter, the name search (typing
// alone sends nothing, the search key starts from cursor 0, further pages as
// the results scroll, cancel, failures closing the search with the error
// view), the contacts through the address book (its states, every address
// in order and only in the request), Twitter accounts through the device's
// account store, Facebook through the manager, the found-friends list (its
// overlay, "No Results", failures) and snapshots of each on phone and
// tablet.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RecordingFacebookManager.h"
#include "UserScreensFixture.h"
#include "accounts/ORVFacebookManager.h"
#include "accounts/ORVHubFriendFinderController.h"
#include "accounts/screens/ORVFriendFinderTableViewController.h"
#include "accounts/screens/ORVHubFriendListTableViewController.h"
#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "places/ui/ORVSearchBar.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/AccountStore.h"
#include "platform/device/AddressBook.h"
#include "platform/device/RecordingAddressBook.h"
#include "platform/device/TestAccountStore.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVLockedViewController.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using json = nlohmann::json;
using device::AddressBookAuthorization;

// The no-Hub case of the failed search compares this with the error view's whole label text, so a
// changed word or full stop on the screen must be changed here too.
const std::string kFFConnection =
    "Could not connect to Orvane Hub. Please check your Internet connection.";
// Expected as the notice's primary text for denied, restricted, refused and failed access alike;
// the four cases are not told apart on screen.
const std::string kFFContactsLocked = "This app does not have access to your contacts.";
// The secondary text is shared by the contacts notice and the Twitter notice, so changing it for
// one source affects the tests of both.
const std::string kFFPrivacy = "You can enable access in Privacy Settings.";

// A row of the name search: the Hub gets `term` at `offset` and answers
// the users with the next offset and `rest`.
json ffSearchRow(const std::string& term, std::int64_t offset, std::int64_t rest,
                 const std::string& usersJson, bool hold = false) {
  // The brackets are added here, so callers pass bare user objects joined by commas. An empty
  // string becomes an empty array, which is how a search without hits is built; malformed text
  // makes the parse throw and fails the test.
  const auto users = json::parse("[" + usersJson + "]");
  // The answered offset is the cursor after this page: 50 users at offset 0 give 50, so the row
  // for the next page has to be built with offset 50. Nothing checks `rest` against the users
  // given, which lets a test announce more users than any row delivers.
  json row{{"call", "POST user/searchpost"},
           {"expect", {{"body", {{"searchterm", term}, {"offset", offset}}}}},
           {"envelope",
            {{"success", true},
             {"return",
              {{"offset", offset + static_cast<std::int64_t>(users.size())},
               {"rest", rest},
               {"users", users}}}}}};
  // The key is added just for held rows. A held request still counts in requests() but its answer
  // waits for peer_->release(), which lets a test look at the screen while the reply is under way.
  if (hold) row["hold"] = true;
  return row;
}

// The friend finder's answer: the users keyed as the server keys them.
json ffFoundRow(const std::string& call, const json& expectBody, const json& users,
                bool hold = false) {
  // Unlike the name search, `users` is a JSON object here, not an array. The tests use keys such
  // as "k7" or "x" that the rows on screen do not depend on, and pass json::object() for an answer
  // without friends.
  json row{{"call", call},
           {"expect", {{"body", expectBody}}},
           {"envelope", {{"success", true}, {"return", {{"users", users}}}}}};
  if (hold) row["hold"] = true;
  return row;
}

// Gives the table as text because startPeer takes text; the failure tests write theirs by hand to
// answer with broken bodies or dropped connections. A single row still comes out as an array of
// one.
std::string ffTable(std::initializer_list<json> rows) {
  return json(rows).dump();
}

// The friend finder's requests, as the program's account services make
// them.
class FFAccountServices : public ORVHubAccountServices {
 public:
  ORVHubUsersResponse findFriendsForEmail(const std::vector<std::string>& emails) override {
    // The three overrides pass their argument on unchanged and return the controller's response as
    // it is, so what the peer sees is the controller's own request and a mismatch in a row's body
    // points there.
    return ORVHubFriendFinderController::findFriendsForEmail(emails);
  }
  ORVHubUsersResponse findFriendsForFB(const std::string& token) override {
    return ORVHubFriendFinderController::findFriendsForFB(token);
  }
  ORVHubUsersResponse findFriendsForTwitter(const std::string& name) override {
    return ORVHubFriendFinderController::findFriendsForTwitter(name);
  }
};

// Adds the friend finder's fakes to the shared user screens fixture, which supplies the peer, the
// navigation controller, the snapshots and the recorded page views. The usual order in a test is
// to log in, start the peer with the rows it may answer, open the screen, act, wait, and then
// check that the peer's rows were used up.
class FriendFinderScreenTest : public userscreens::UserScreensTest {
 protected:
  void SetUp() override {
    UserScreensTest::SetUp();
    // The services and the manager are installed process-wide, so they have to be in place before
    // a screen is opened. A fresh recording manager per test keeps the session, Twitter setting
    // and call list of one test out of the next.
    ORVHubAccountServices::install(std::make_shared<FFAccountServices>());
    facebook_ = std::make_shared<accountstest::RecordingFacebookManager>();
    ORVFacebookManager::install(facebook_);
  }
  void TearDown() override {
    UserScreensTest::TearDown();
    // The address book and the account store are installed in the middle of the tests, some of
    // which return early on a failed ASSERT. Clearing them here rather than in the tests keeps a
    // fake from reaching the next test on that path as well.
    ORVFacebookManager::install(nullptr);
    device::AddressBook::install(nullptr);
    device::AccountStore::install(nullptr);
  }

  // The signed-in user: its login kind and confirmation decide the
  // Facebook row.
  void logIn(std::int32_t lastLogin, std::int64_t authenticated) {
    // The Facebook row needs both values: (1, 1) and (1, 2) show it, while (1, 0) and (0, 1) do
    // not. Tests that tap a row by number rely on this, since the row for Twitter moves from 1 to
    // 2 when Facebook is present.
    auto user = logInMainUser();
    user->setLastLogin(lastLogin);
    user->setAuthenticated(authenticated);
  }
  std::shared_ptr<ORVFriendFinderTableViewController> openAddFriends() {
    // Each call pushes a new screen on top of whatever is there, so the loops over cases stack
    // their screens and check the newest one. Screens opened earlier in the test are not popped
    // here.
    auto screen = std::make_shared<ORVFriendFinderTableViewController>();
    push(screen);
    return screen;
  }
  static ORVSearchBar& bar(ORVFriendFinderTableViewController& screen) {
    return *screen.userSearchBar();
  }
  static std::shared_ptr<ui::TableView> results(ORVFriendFinderTableViewController& screen) {
    // The results have a table of their own, apart from the screen's tableView() with the source
    // rows. Checks on rows, footer and alpha have to name the right one of the two.
    return screen.searchDisplayController()->searchResultsTableView();
  }
  // Types `text` and taps the keyboard's search key.
  void search(ORVFriendFinderTableViewController& screen, const std::string& text) {
    // A failed ASSERT here leaves just this helper, not the calling test. The test goes on and
    // fails again at its next wait, so the first message in the output is the one to read.
    ASSERT_TRUE(ui::testing::typeText(bar(screen), text));
    ASSERT_TRUE(ui::testing::pressSearch(bar(screen)));
  }
  // "text|detail" of every row the table shows.
  static std::vector<std::string> rowTexts(ui::TableView& table) {
    std::vector<std::string> texts;
    // Reloads first so that the texts come from the current data and not from cells made earlier.
    // The table is left scrolled to its last row, and for a results table with further users that
    // scrolling can itself ask for the next page.
    table.reloadData();
    ui::testing::pump();
    for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
      // A table keeps cells just for rows on screen, so each row is brought to the middle before
      // its cell is asked for. Without this, rows further down a long list would come back without
      // a cell.
      table.scrollToRowAtIndexPathAtScrollPositionAnimated(
          {0, row}, ui::TableViewScrollPosition::Middle, false);
      ui::testing::pump();
      auto cell = table.cellForRowAtIndexPath({0, row});
      if (!cell) {
        // A missing cell is recorded as "?" rather than skipped, so the number of texts stays
        // equal to the number of rows and the following entries keep their places.
        texts.push_back("?");
        continue;
      }
      // The bar is written even without a detail text, so a user with just a name reads "Ola|" and
      // an expected value must carry the trailing bar.
      texts.push_back(cell->textLabel()->text() + "|" +
                      (cell->detailTextLabel() ? cell->detailTextLabel()->text() : ""));
    }
    return texts;
  }
  static std::string errorText(ORVUserListViewController& list) {
    // Two markers keep the failures apart: "-" means there is no error view, "?" means there is
    // one but no label was found in it.
    if (!list.errorView()) return "-";
    auto label = ui::testing::findView<ui::Label>(*list.errorView());
    return label ? label->text() : "?";
  }
  // Returns 0 when no peer was started. Starting another peer begins a new count, which is why a
  // test can expect 0 after startPeer("[]") although its first peer received two requests.
  std::size_t requests() const { return peer_ ? peer_->requests().size() : 0; }
  void expectPeerMatched() {
    ASSERT_TRUE(peer_);
    // The message with front() is evaluated only when the expectation fails, that is when the list
    // has an entry, so an empty list is not read. The check of rowsLeft() below catches the
    // opposite error, a request the screen should have sent and did not.
    EXPECT_TRUE(peer_->failures().empty()) << peer_->failures().front();
    EXPECT_EQ(peer_->rowsLeft(), 0U);
  }
  // Runs the queues a moment so that a request that should not be sent
  // would have reached the peer.
  static void settle() {
    // Work already queued is finished first, then the main loop is pumped with a condition that
    // stays false, so the pump uses its full limit of 0.3. An expectation of no requests means
    // little without this call before it.
    base::drainGlobalQueues();
    ui::testing::pumpUntil([] { return false; }, 0.3);
  }
  template <class T>
  std::shared_ptr<T> topAs() const {
    // Gives null when the top screen is of another type or there is none, which makes it usable as
    // a waiting condition while a push is still to come.
    return std::dynamic_pointer_cast<T>(top());
  }
  static bool windowsTakeTouches() {
    for (ui::Window* window : ui::Application::sharedApplication().windows()) {
      // One window that refuses touches is enough for false, because the searching overlay blocks
      // input at the window and not just inside its own list.
      if (window && !window->isUserInteractionEnabled()) return false;
    }
    return true;
  }

  // Shared with the installed manager, so a test can change the session, allow Twitter or fail a
  // login after the screen is open, and the program's code sees the change at once.
  std::shared_ptr<accountstest::RecordingFacebookManager> facebook_;
};

// --- Source rows ---------------------------------------------------------------------------

TEST_F(FriendFinderScreenTest, SourceRowsFollowTheLoginKindAndTwitter) {
  // The row numbers use 0 for an absent source, as contacts always hold row 0 in these cases.
  // E-mail login with Twitter gives Twitter row 1; with Facebook before it, Facebook is 1 and
  // Twitter 2.
  struct Case {
    const char* name;
    std::int32_t lastLogin;
    std::int64_t authenticated;
    bool twitter;
    std::vector<std::string> rows;
    int facebookRow;
    int twitterRow;
  };
  const std::string contacts = "Contacts|Search phone contacts for friends";
  const std::string facebook = "Facebook|Search Facebook for friends";
  const std::string twitter = "Twitter|Search Twitter for friends";
  const Case cases[] = {
      {"e-mail login", 0, 1, false, {contacts}, 0, 0},
      {"Facebook login", 1, 1, false, {contacts, facebook}, 1, 0},
      {"Facebook login not confirmed", 1, 0, false, {contacts}, 0, 0},
      {"e-mail login with Twitter", 0, 1, true, {contacts, twitter}, 0, 1},
      {"Facebook login, e-mail unverified, Twitter",
       1,
       2,
       true,
       {contacts, facebook, twitter},
       1,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logIn(c.lastLogin, c.authenticated);
    // Set in both directions for every case, since the same manager serves the whole loop and a
    // value left from the case before would add or drop a row.
    facebook_->setTwitterAllowed(c.twitter);
    auto screen = openAddFriends();
    EXPECT_EQ(screen->title(), "Add Friends");
    EXPECT_EQ(bar(*screen).placeholder(), "Search friends on Orvane");
    EXPECT_EQ(rowTexts(*screen->tableView()), c.rows);
    // The screen's own count is compared as well as the table's rows, because the row numbers
    // below are only meaningful if both agree.
    EXPECT_EQ(screen->numberOfRows(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(screen->emailRow(), 0);
    EXPECT_EQ(screen->facebookRow(), c.facebookRow);
    EXPECT_EQ(screen->twitterRow(), c.twitterRow);
    auto cell = screen->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "c1");
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_TRUE(cell->imageView()->image().samePixels(ui::imageNamed("contacts_icon")));
  }
  EXPECT_TRUE(sentPageView("/me/usersearch"));
}

// --- Name search ---------------------------------------------------------------------------

TEST_F(FriendFinderScreenTest, TypingSendsNothingAndTheSearchKeySendsTheTextFromCursorZero) {
  logIn(0, 1);
  // The term holds a space and a single trailing letter, so a search that trimmed, split or
  // encoded the text differently would not match the expected body.
  startPeer(ffTable({ffSearchRow("Ru i", 0, 0,
                                 userscreens::hubUserJson({.id = 501, .name = "Rui"}) + "," +
                                     userscreens::hubUserJson({.id = 502, .name = "Rui B"}))}));
  // A cursor left over from another list is put in place on purpose. The row expects offset 0, so
  // a search that kept 40 would fail to match.
  ORVHubObjectController::sharedInstance()->setLastOffset(40);
  auto screen = openAddFriends();
  ASSERT_TRUE(ui::testing::typeText(bar(*screen), "Ru i"));
  EXPECT_TRUE(screen->searchDisplayController()->isActive());
  EXPECT_EQ(screen->overlayView()->superview(), screen->view().get()) << "the typing overlay";
  EXPECT_EQ(results(*screen)->alpha(), 0);
  settle();
  // Checked after settle() has given a wrongly sent request time to arrive. The request expected
  // later is then known to come from the search key.
  EXPECT_EQ(requests(), 0U) << "typing alone sends nothing";

  ASSERT_TRUE(ui::testing::pressSearch(bar(*screen)));
  // Read straight after the key press with no pumping in the test, so the searching state and the
  // bar's spinner must show before the reply can have been handled.
  EXPECT_TRUE(screen->userSearching());
  EXPECT_TRUE(bar(*screen).getActivityIndicatorVisible());
  ASSERT_TRUE(waitFor([&] { return screen->users().size() == 2; }));
  EXPECT_FALSE(screen->userSearching());
  EXPECT_EQ(screen->overlayView()->superview(), nullptr);
  EXPECT_EQ(results(*screen)->alpha(), 1);
  EXPECT_EQ(rowTexts(*results(*screen)).size(), 2U);
  EXPECT_FALSE(screen->footerActivityIndicator()) << "the Hub reports no further users";
  // Waited for on its own, since the bar's spinner need not be gone at the moment the users are
  // set.
  ASSERT_TRUE(waitFor([&] { return !bar(*screen).getActivityIndicatorVisible(); }));
  EXPECT_TRUE(sentPageView("/me/usersearch/foundusers"));
  const auto views = pageViews();
  EXPECT_FALSE(has(views, "/me/usersearch/error"));
  expectPeerMatched();
}

TEST_F(FriendFinderScreenTest, ResultsPageOnScrollOnceUntilTheReplyWithTheFooterSpinner) {
  logIn(0, 1);
  // The two pages fit together: 50 users from offset 0 with 30 to come, then offset 50 with 30
  // users and none to come, 80 in all. The second reply is held so the state between request and
  // answer can be examined.
  startPeer(ffTable({ffSearchRow("User", 0, 30, userscreens::numberedUsersJson(1000, 50)),
                     ffSearchRow("User", 50, 0, userscreens::numberedUsersJson(1050, 30), true)}));
  auto screen = openAddFriends();
  search(*screen, "User");
  ASSERT_TRUE(waitFor([&] { return screen->users().size() == 50; }));
  ASSERT_TRUE(screen->footerActivityIndicator());
  EXPECT_TRUE(screen->footerActivityIndicator()->isAnimating());
  EXPECT_EQ(results(*screen)->tableFooterView()->frame().height, 50);
  // The screen's own table may have a footer of another kind; what is ruled out is one of the
  // spinner's height of 50.
  EXPECT_FALSE(screen->tableView()->tableFooterView() &&
               screen->tableView()->tableFooterView()->frame().height == 50)
      << "the spinner belongs to the results table";

  auto table = results(*screen);
  // Three scrolls, the last one to the final loaded row 49, give several chances to ask for the
  // next page. While the held reply is outstanding they must lead to one request together, or the
  // same page would be appended twice.
  for (int row : {10, 30, 49}) {
    table->scrollToRowAtIndexPathAtScrollPositionAnimated(
        {0, row}, ui::TableViewScrollPosition::Bottom, false);
    ui::testing::pump();
  }
  ASSERT_TRUE(waitFor([&] { return requests() == 2; }));
  // The wait above ends as soon as the second request is seen, so a third one would still be on
  // its way. Settling first makes the count of 2 meaningful.
  settle();
  EXPECT_EQ(requests(), 2U) << "one further page until its reply";
  EXPECT_TRUE(screen->loadingInProgress());
  peer_->release();
  ASSERT_TRUE(waitFor([&] { return screen->users().size() == 80; }));
  EXPECT_FALSE(screen->loadingInProgress());
  EXPECT_FALSE(screen->footerActivityIndicator());
  expectPeerMatched();
}

TEST_F(FriendFinderScreenTest, CancelClearsTheRowsAndTheNextTextChangeOnlyClearsTheFlag) {
  logIn(0, 1);
  // No further users are reported, so the rows cleared later cannot be refilled by a page request
  // and the peer expects just this one call.
  startPeer(ffTable({ffSearchRow("Eva", 0, 0, userscreens::numberedUsersJson(700, 3))}));
  auto screen = openAddFriends();
  search(*screen, "Eva");
  ASSERT_TRUE(waitFor([&] { return screen->users().size() == 3; }));

  ASSERT_TRUE(ui::testing::tap(*bar(*screen).cancelButton()));
  ui::testing::pump();
  EXPECT_TRUE(screen->users().empty());
  EXPECT_TRUE(screen->cancelButtonClicked());
  EXPECT_FALSE(screen->userSearching());
  EXPECT_FALSE(screen->searchDisplayController()->isActive());
  // The cursor lives in the shared object controller and outlasts the search, so cancelling has to
  // set it back along with the rows.
  EXPECT_EQ(ORVHubObjectController::sharedInstance()->lastOffset(), 0);
  EXPECT_EQ(screen->tableView()->separatorColor(), ui::Color::white(224.0 / 255.0));
  // With an e-mail login and no Twitter the source rows are contacts alone, hence one row. It also
  // shows that the three users do not remain in the screen's table.
  EXPECT_EQ(rowTexts(*screen->tableView()).size(), 1U) << "the source rows are back";

  // A reply that was under way arrives; the change the cancel caused only
  // clears the flag, the next one clears the rows.
  screen->userRetrieved(std::vector{hubUser({.id = 9, .name = "Late"})}, true, 0);
  ASSERT_EQ(screen->users().size(), 1U);
  // Clearing the bar on cancel reports an empty text. The flag absorbs that one change, so the
  // late row survives it; with the flag down, the change to "E" below empties the list.
  screen->searchBarTextDidChange(bar(*screen), "");
  EXPECT_FALSE(screen->cancelButtonClicked());
  EXPECT_EQ(screen->users().size(), 1U);
  screen->searchBarTextDidChange(bar(*screen), "E");
  EXPECT_TRUE(screen->users().empty());
  expectPeerMatched();
}

TEST_F(FriendFinderScreenTest, AFailedSearchClosesTheSearchWithItsErrorView) {
  // The answers are pieces of JSON text rather than json values, so that they can be set into a
  // row as written, including a body that is not valid JSON itself.
  struct Case {
    const char* name;
    const char* answer;  // members of the peer's row; empty: no Hub listens
    std::string text;    // the error view's text; empty: any
  };
  const Case cases[] = {
      {"no Hub", "", kFFConnection},
      {"HTTP 500", R"("status": 500, "body": "broken")", ""},
      {"not JSON", R"("body": "{\"succ")", ""},
      {"dropped connection", R"("down": true)", ""},
      {"Hub database", R"("envelope": {"success": false, "errorCode": 16})",
       "Orvane Hub Database connection error."},
      {"other code", R"("envelope": {"success": false, "errorCode": 4, "errorMessage": "slow"})",
       std::string("An error occurred while opening the list. Please contact ") +
           userscreens::kSupportAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logIn(0, 1);
    // Tests the first character, not the pointer: the no-Hub case holds an empty string and takes
    // the other branch.
    if (*c.answer) {
      // For the HTTP case this builds [{"call": "POST user/searchpost", "status": 500, "body":
      // "broken"}]. The row has no expected body, as the request itself is covered by the search
      // tests.
      startPeer(std::string(R"([{"call": "POST user/searchpost", )") + c.answer + "}]");
    } else {
      // The peer is dropped before the Hub is made unreachable, so no peer of another case is left
      // to answer, whatever order the cases stand in.
      peer_.reset();
      useUnreachableHub();
    }
    auto screen = openAddFriends();
    search(*screen, "Eva");
    ASSERT_TRUE(waitFor([&] { return screen->errorView() != nullptr; }));
    if (!c.text.empty()) {
      EXPECT_EQ(errorText(*screen), c.text);
    }
    // For the cases without a fixed text this is the remaining check on the view: an error view
    // must have come with a label in it.
    EXPECT_NE(errorText(*screen), "?");
    EXPECT_FALSE(screen->searchDisplayController()->isActive());
    EXPECT_FALSE(screen->userSearching());
    EXPECT_TRUE(screen->users().empty());
    EXPECT_FALSE(bar(*screen).getActivityIndicatorVisible());
    // A failure leaves the same state as a tap on Cancel: the flag is up, the rows are gone and
    // the cursor is 0, so the next search starts afresh.
    EXPECT_TRUE(screen->cancelButtonClicked());
    EXPECT_EQ(ORVHubObjectController::sharedInstance()->lastOffset(), 0);
    EXPECT_TRUE(sentPageView("/me/usersearch/error"));
  }
}

TEST_F(FriendFinderScreenTest,
       ShowingTheScreenAgainRepeatsASearchOfTwoCharactersWithTheLastCursor) {
  logIn(0, 1);
  // The first page moves the cursor from 0 to 2, and the repeated search is expected at 2, not at
  // 0. Its single user replaces the earlier two, so the count goes from 2 to 1 and not to 3.
  startPeer(ffTable({ffSearchRow("Ev", 0, 10, userscreens::numberedUsersJson(800, 2)),
                     ffSearchRow("Ev", 2, 0, userscreens::numberedUsersJson(802, 1))}));
  auto screen = openAddFriends();
  search(*screen, "Ev");
  ASSERT_TRUE(waitFor([&] { return screen->users().size() == 2; }));
  // An empty screen is put on top and taken off again to make Add Friends appear a second time.
  // Pumping between the two lets the disappearance take effect before the return.
  nav_->pushViewControllerAnimated(std::make_shared<ui::ViewController>(), false);
  ui::testing::pump();
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  ASSERT_TRUE(waitFor([&] { return requests() == 2 && screen->users().size() == 1; }));
  expectPeerMatched();

  // One character is not searched again.
  startPeer("[]");
  // Sets the text directly instead of typing it, so the length of the text is what decides on the
  // second appearance and not a search started by typing.
  bar(*screen).setText("E");
  nav_->pushViewControllerAnimated(std::make_shared<ui::ViewController>(), false);
  ui::testing::pump();
  nav_->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(requests(), 0U);
}

TEST_F(FriendFinderScreenTest, ANameSearchWithoutUsersShowsNoResultsWithoutAFooterSpinner) {
  logIn(0, 1);
  // The first search announces 5 more users although no row delivers them, just to bring up the
  // footer spinner. The second search must then remove it.
  startPeer(ffTable({ffSearchRow("Eva", 0, 5, userscreens::numberedUsersJson(700, 2)),
                     ffSearchRow("Nobody", 0, 0, "")}));
  auto screen = openAddFriends();
  search(*screen, "Eva");
  ASSERT_TRUE(waitFor([&] { return screen->users().size() == 2; }));
  ASSERT_TRUE(screen->footerActivityIndicator()) << "the Hub reports 5 more";
  ASSERT_TRUE(ui::testing::tap(*bar(*screen).cancelButton()));
  ui::testing::pump();
  search(*screen, "Nobody");
  // Both conditions are needed: the searching flag is also down before a search starts, so the
  // count of 2 makes sure that it is the second search that has ended.
  ASSERT_TRUE(waitFor([&] { return requests() == 2 && !screen->userSearching(); }));
  ui::testing::pump();
  EXPECT_EQ(results(*screen)->numberOfRowsInSection(0), 0) << "no source rows among results";
  auto label = screen->searchDisplayController()->noResultsLabel();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "No Results");
  EXPECT_FALSE(screen->footerActivityIndicator());
  EXPECT_TRUE(sentPageView("/me/usersearch/notfoundusers"));
  expectPeerMatched();
}

// --- Contacts ------------------------------------------------------------------------------

TEST_F(FriendFinderScreenTest, ContactsWithoutAccessOpenTheNotice) {
  // `book` is absent for the case where no fake is installed. The two texts are optional because
  // the notice may have no secondary line, as in that first case.
  struct Case {
    const char* name;
    std::optional<device::RecordingAddressBook::Setup> book;  // none: the system's
    std::optional<std::string> primary;
    std::optional<std::string> secondary;
  };
  // In the last case access is granted and an error code is given as well; the notice is still
  // expected, so an error outweighs the grant.
  const Case cases[] = {
      {"no address book on this system", std::nullopt,
       std::string("Contacts are not available on this system."), std::nullopt},
      {"denied", device::RecordingAddressBook::Setup{.status = AddressBookAuthorization::Denied},
       kFFContactsLocked, kFFPrivacy},
      {"restricted",
       device::RecordingAddressBook::Setup{.status = AddressBookAuthorization::Restricted},
       kFFContactsLocked, kFFPrivacy},
      {"asked and refused",
       device::RecordingAddressBook::Setup{.status = AddressBookAuthorization::NotDetermined,
                                           .granted = false},
       kFFContactsLocked, kFFPrivacy},
      {"asked, failing",
       device::RecordingAddressBook::Setup{
           .status = AddressBookAuthorization::NotDetermined, .granted = true, .errorCode = 3},
       kFFContactsLocked, kFFPrivacy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device::AddressBook::install(c.book ? std::make_shared<device::RecordingAddressBook>(*c.book)
                                        : nullptr);
    logIn(0, 1);
    // The table is empty because no contacts request may go out without access; the count is
    // checked after settle() below.
    startPeer("[]");
    auto screen = openAddFriends();
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
    ASSERT_TRUE(waitFor([&] { return topAs<ORVLockedViewController>() != nullptr; }));
    auto notice = topAs<ORVLockedViewController>();
    EXPECT_EQ(notice->primaryText(), c.primary);
    EXPECT_EQ(notice->secondaryText(), c.secondary);
    settle();
    EXPECT_EQ(requests(), 0U);
  }
}

TEST_F(FriendFinderScreenTest, ContactsSendEveryAddressInOrderOnlyInTheRequest) {
  // The second person has no address and the third repeats one of the first. The expected value
  // shows what follows: four addresses in the book's order, no gap for the person without one, and
  // the repeated address sent twice.
  auto book = std::make_shared<device::RecordingAddressBook>(device::RecordingAddressBook::Setup{
      .status = AddressBookAuthorization::NotDetermined,
      .people = {
          {"eva@example.com", "eva@work.example"}, {}, {"rui@example.org", "eva@example.com"}}});
  device::AddressBook::install(book);
  // Declared before the capture, whose callback refers to it, so it is destroyed after the capture
  // has ended.
  std::vector<std::string> logLines;
  base::LogCapture capture(
      [&](base::LogLevel, const std::string& component, const std::string& line) {
        logLines.push_back(component + " " + line);
      },
      false);
  logIn(0, 1);
  startPeer(ffTable(
      {ffFoundRow("POST find/friends/email",
                  {{"emails", "eva@example.com,eva@work.example,rui@example.org,eva@example.com"}},
                  {{"k7",
                    {{"id", 7},
                     {"name", "Eva"},
                     {"authenticated", 1},
                     {"facebookName", "Eva F"},
                     {"about", "Traveller"}}}})}));
  auto screen = openAddFriends();
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
  ASSERT_TRUE(waitFor([&] {
    auto list = topAs<ORVHubFriendListTableViewController>();
    return list && list->users().size() == 1;
  }));
  auto list = topAs<ORVHubFriendListTableViewController>();
  EXPECT_EQ(list->title(), "Contacts");
  EXPECT_EQ(list->friendFinderType(), 0);
  // Pins the order of the calls: the status is read first, access is asked for because it is
  // undetermined, and the addresses are read after that.
  EXPECT_EQ(book->calls(), (std::vector<std::string>{"status", "access", "emails"}));
  EXPECT_EQ(rowTexts(*list->tableView()), std::vector<std::string>{"Eva|Eva F"})
      << "the found friends show the Facebook name";
  snapshot("friendlist-contacts-phone.png");
  expectPeerMatched();

  // Every address in the book contains the word "example" in its domain, so one search finds any
  // of them. A new test address has to keep that word or this check would miss it.
  for (const auto& line : logLines) {
    EXPECT_EQ(line.find("example"), std::string::npos) << line;
  }
  // Analytics calls may still be queued at this point; they are run first so that the loop looks
  // at them as well.
  base::drainGlobalQueues();
  for (const auto& call : web_->calls()) {
    EXPECT_EQ(call.find("example"), std::string::npos) << call;
  }
}

TEST_F(FriendFinderScreenTest, AnEmptyAddressBookShowsNoResultsWithoutARequest) {
  // There are people in the book but no addresses, so the list is empty before any request could
  // be built and goes straight to "No Results".
  device::AddressBook::install(std::make_shared<device::RecordingAddressBook>(
      device::RecordingAddressBook::Setup{.people = {{}, {}}}));
  logIn(0, 1);
  startPeer("[]");
  auto screen = openAddFriends();
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
  ASSERT_TRUE(waitFor([&] {
    auto list = topAs<ORVHubFriendListTableViewController>();
    return list && list->noResultsLabel();
  }));
  auto list = topAs<ORVHubFriendListTableViewController>();
  const auto& label = list->noResultsLabel();
  EXPECT_EQ(label->text(), "No Results");
  EXPECT_EQ(label->superview(), list->tableView().get());
  // The width is cut to a whole number and halved with integer division, as the label's position
  // is expected to be. A width of 375 gives 187, not 187.5, and a plain division here would fail
  // on odd widths.
  EXPECT_EQ(label->center().x,
            static_cast<double>(static_cast<long>(list->tableView()->bounds().width) / 2));
  EXPECT_EQ(label->center().y, 155);
  EXPECT_FALSE(list->activityIndicatorView()) << "the overlay went with the answer";
  EXPECT_TRUE(windowsTakeTouches());
  settle();
  EXPECT_EQ(requests(), 0U);
}

// --- Twitter and Facebook ------------------------------------------------------------------

TEST_F(FriendFinderScreenTest, TwitterAccountsOfTheStoreChooseTheScreenName) {
  // `pressed` is a button index on the sheet, where the accounts come first and Cancel last: with
  // two accounts 1 is "b" and 2 is Cancel. `sent` and `notice` choose which of the three outcomes
  // is checked.
  struct Case {
    const char* name;
    bool granted;
    std::vector<std::string> accounts;
    // What a tap on that sheet button does (-1: no sheet shown).
    int pressed;
    const char* sent;  // the screen name asked for; empty: none
    bool notice;
  };
  const Case cases[] = {
      {"one account", true, {"solo"}, -1, "solo", false},
      {"two accounts, the second", true, {"a", "b"}, 1, "b", false},
      {"two accounts, Cancel", true, {"a", "b"}, 2, "", false},
      {"no account", true, {}, -1, "", false},
      {"access refused", false, {"a"}, -1, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<device::DeviceAccount> accounts;
    // The id differs from the name, so a request carrying the id instead of the screen name would
    // not match the peer's row.
    for (const auto& name : c.accounts) accounts.push_back({"id-" + name, name, "tok"});
    device::AccountStore::install(std::make_shared<device::TestAccountStore>(
        device::TestAccountStore::Setup{.granted = c.granted, .twitterAccounts = accounts}));
    facebook_->setTwitterAllowed(true);
    // An e-mail login leaves out the Facebook row, which puts Twitter at row 1, the row tapped
    // below.
    logIn(0, 1);
    if (*c.sent) {
      startPeer(ffTable(
          {ffFoundRow("POST find/friends/twitter", {{"screen_name", c.sent}}, json::object())}));
    } else {
      startPeer("[]");
    }
    auto screen = openAddFriends();
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 1}));
    // The sheet is expected just when there is a choice to make and access was given; with one
    // account the request follows the tap directly.
    if (c.accounts.size() == 2 && c.granted) {
      ASSERT_TRUE(waitFor([] { return ui::testing::topActionSheet() != nullptr; }));
      auto sheet = ui::testing::topActionSheet();
      EXPECT_EQ(sheet->title(), "Choose one of your Twitter accounts.");
      std::vector<std::string> titles;
      for (int i = 0; i < sheet->numberOfButtons(); ++i)
        titles.push_back(sheet->buttonTitleAtIndex(i));
      // The buttons show the names with an @ in front, while the request is expected without it:
      // tapping "@b" sends "b".
      EXPECT_EQ(titles, (std::vector<std::string>{"@a", "@b", "Cancel"}));
      EXPECT_EQ(sheet->cancelButtonIndex(), 2);
      ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, c.pressed));
      ui::testing::pump();
    }
    if (*c.sent) {
      ASSERT_TRUE(waitFor([&] {
        auto list = topAs<ORVHubFriendListTableViewController>();
        return list && list->noResultsLabel();
      }));
      EXPECT_EQ(top()->title(), "Twitter Friends");
      expectPeerMatched();
    } else if (c.notice) {
      ASSERT_TRUE(waitFor([&] { return topAs<ORVLockedViewController>() != nullptr; }));
      EXPECT_EQ(topAs<ORVLockedViewController>()->primaryText(),
                std::string("The app does not have access to your Twitter account."));
      EXPECT_EQ(topAs<ORVLockedViewController>()->secondaryText(), kFFPrivacy);
    } else {
      // Covers no account and Cancel. In both, Add Friends stays on top and nothing is sent, which
      // needs the waiting time before it is checked.
      settle();
      EXPECT_EQ(top(), screen);
      EXPECT_EQ(requests(), 0U);
      if (c.pressed == 2) {
        EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow()) << "Cancel deselects";
      }
    }
  }
}

TEST_F(FriendFinderScreenTest, FacebookSendsTheSessionTokenAndAFailedLoginDeselectsTheRow) {
  // A confirmed Facebook login is needed for the Facebook row, here row 1 as Twitter is not
  // allowed.
  logIn(1, 1);
  facebook_->setSession(std::string("fb-token"), 2'000'000'000.0);
  startPeer(ffTable({ffFoundRow("POST find/friends/facebook", {{"auth_token", "fb-token"}},
                                {{"x", {{"id", 9}, {"name", "Zoe"}, {"authenticated", 1}}}})}));
  auto screen = openAddFriends();
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 1}));
  ASSERT_TRUE(waitFor([&] {
    auto list = topAs<ORVHubFriendListTableViewController>();
    return list && list->users().size() == 1;
  }));
  EXPECT_EQ(top()->title(), "Facebook Friends");
  expectPeerMatched();

  // Without a session the manager logs in; a failed login deselects.
  facebook_->setSession(std::nullopt, std::nullopt);
  startPeer("[]");
  // A second screen is opened on top of the found friends, so the final check on top() shows that
  // a failed login opened no list over it.
  auto again = openAddFriends();
  ASSERT_TRUE(ui::testing::selectRow(*again->tableView(), {0, 1}));
  // One copy is taken so that begin and end belong to the same vector during the search.
  const auto calls = facebook_->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "login"), calls.end());
  // The login stays pending after the tap until the test fails it, so the steps run in a user's
  // order: tap, login begins, login fails, row deselected.
  facebook_->failLogin(true);
  ui::testing::pump();
  EXPECT_FALSE(again->tableView()->indexPathForSelectedRow());
  EXPECT_EQ(top(), again);
  settle();
  EXPECT_EQ(requests(), 0U);
}

// --- Found friends -------------------------------------------------------------------------

TEST_F(FriendFinderScreenTest, TheOverlayGoesAfterThreeSecondsAndComesBackNeverAgain) {
  // The clock is declared before the override that refers to it, so the override is undone first.
  // The overlay's three seconds then pass by advance() and not by waiting.
  base::VirtualClock clock;
  base::ScopedClockOverride useClock(clock);
  logIn(0, 1);
  const json users{
      {"a", {{"id", 31}, {"name", "Ida"}, {"authenticated", 1}, {"twitterName", "ida_t"}}},
      {"b", {{"id", 32}, {"name", "Ola"}, {"authenticated", 0}}}};
  // Both rows expect the same request. The first is held so the overlay can time out without an
  // answer; the second answers with Ida alone so that the repeat can be told from the first.
  startPeer(
      ffTable({ffFoundRow("POST find/friends/email", {{"emails", "ida@example.com"}}, users, true),
               ffFoundRow("POST find/friends/email", {{"emails", "ida@example.com"}},
                          {{"a", users["a"]}})}));
  // The list is built directly, without going through Add Friends. Its type and its addresses are
  // set before the push, since appearing starts the search with them.
  auto list = std::make_shared<ORVHubFriendListTableViewController>();
  list->setFriendFinderType(ORVHubFriendListTableViewController::kContacts);
  list->setContactEmailsArray({"ida@example.com"});
  push(list);
  ASSERT_TRUE(list->activityIndicatorView());
  EXPECT_EQ(ui::testing::textOf(*list->activityIndicatorView()->progressText()), "Searching...");
  EXPECT_FALSE(windowsTakeTouches());
  snapshot("friendlist-searching-phone.png");

  // The request must have reached the peer before time moves, so the overlay is seen to go while
  // an answer is truly outstanding.
  ASSERT_TRUE(waitFor([&] { return requests() == 1; }));
  // 2.9 seconds keep the overlay and a further 0.2 make 3.1, past the limit of 3. The two steps
  // bracket it from both sides.
  clock.advance(2.9);
  ui::testing::pump();
  EXPECT_TRUE(list->activityIndicatorView());
  clock.advance(0.2);
  ASSERT_TRUE(waitFor([&] { return !list->activityIndicatorView(); }))
      << "the overlay goes after 3 s even without an answer";
  EXPECT_TRUE(windowsTakeTouches());
  peer_->release();
  ASSERT_TRUE(waitFor([&] { return list->users().size() == 2; }));
  // The overlay is gone by now, yet the late answer still fills the list. Ida has a Twitter name
  // for the detail text; Ola has none and ends in a bare bar.
  EXPECT_EQ(rowTexts(*list->tableView()), (std::vector<std::string>{"Ida|ida_t", "Ola|"}));

  // Back from a friend's profile: the request again, without the overlay;
  // the answer replaces the rows.
  nav_->pushViewControllerAnimated(std::make_shared<ui::ViewController>(), false);
  ui::testing::pump();
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_FALSE(list->activityIndicatorView());
  // Two rows become one, which shows replacement; appending the answer would have given three.
  ASSERT_TRUE(waitFor([&] { return list->users().size() == 1; }));
  expectPeerMatched();
}

TEST_F(FriendFinderScreenTest, ALeavingListGivesTheTouchesBack) {
  logIn(0, 1);
  // The reply is held so that the overlay is still up when the list is left, the moment at which
  // blocked windows could remain blocked.
  startPeer(ffTable(
      {ffFoundRow("POST find/friends/twitter", {{"screen_name", "ida"}}, json::object(), true)}));
  auto list = std::make_shared<ORVHubFriendListTableViewController>();
  list->setFriendFinderType(ORVHubFriendListTableViewController::kTwitter);
  list->setTwitterScreenName("ida");
  push(list);
  ASSERT_TRUE(list->activityIndicatorView());
  EXPECT_FALSE(windowsTakeTouches());
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_TRUE(windowsTakeTouches());
  EXPECT_FALSE(list->activityIndicatorView());
  // The answer comes after the list has been popped, so its handling must cope with a list that is
  // no longer on screen.
  peer_->release();
  // Watches the list without owning it. Once the test's own pointer is reset, an unexpired one
  // would mean that the request or the overlay's timer still holds the list.
  std::weak_ptr<ORVHubFriendListTableViewController> weak = list;
  list.reset();
  settle();
  EXPECT_TRUE(weak.expired());
}

TEST_F(FriendFinderScreenTest, AFailedFriendSearchShowsNothingAndRemovesTheOverlay) {
  struct Case {
    const char* name;
    const char* answer;
  };
  const Case cases[] = {
      {"HTTP 500", R"("status": 500, "body": "broken")"},
      {"not JSON", R"("body": "{\"succ")"},
      {"dropped connection", R"("down": true)"},
      {"refusal", R"("envelope": {"success": false, "errorCode": 4, "errorMessage": "slow"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logIn(0, 1);
    startPeer(std::string(R"([{"call": "POST find/friends/facebook", )") + c.answer + "}]");
    auto list = std::make_shared<ORVHubFriendListTableViewController>();
    list->setFriendFinderType(ORVHubFriendListTableViewController::kFacebook);
    list->setFbUserToken("tok");
    push(list);
    // Waiting for the request as well makes sure that the overlay is found gone after a search and
    // not before it began.
    ASSERT_TRUE(waitFor([&] { return requests() == 1 && !list->activityIndicatorView(); }));
    settle();
    EXPECT_TRUE(list->users().empty());
    // A failed friend search stays silent: neither "No Results" nor an error view, unlike the name
    // search, which closes with one. "No Results" is kept for an answer that held no users.
    EXPECT_FALSE(list->noResultsLabel());
    EXPECT_FALSE(list->errorView());
    EXPECT_TRUE(windowsTakeTouches());
  }
}

// --- Snapshots -----------------------------------------------------------------------------

TEST_F(FriendFinderScreenTest, SnapshotsOnPhoneAndTablet) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    const std::string idiom = tablet ? "tablet" : "phone";
    // Clears what the phone pass left in the interface before the second pass. The tablet is
    // chosen after it, so the reset cannot undo the choice.
    ui::testing::resetForTesting();
    if (tablet) useTablet();
    logIn(1, 1);
    facebook_->setTwitterAllowed(true);
    // The three users cover different row looks: an about text alone, a followed and confirmed
    // user, and one with a Twitter name. The 12 further users bring the footer spinner into the
    // picture.
    startPeer(ffTable(
        {ffSearchRow(
             "Eva", 0, 12,
             userscreens::hubUserJson({.id = 601, .name = "Eva Lima", .about = "Lisbon walks"}) +
                 "," +
                 userscreens::hubUserJson({.id = 602,
                                           .name = "Evan Ross",
                                           .authenticated = 1,
                                           .isFollowed = true,
                                           .about = "Coffee and maps"}) +
                 "," +
                 userscreens::hubUserJson(
                     {.id = 603, .name = "Eve", .authenticated = 2, .twitterName = "eve_t"})),
         ffSearchRow("Nobody", 0, 0, "")}));
    auto screen = openAddFriends();
    snapshot("addfriends-sources-" + idiom + ".png");

    ASSERT_TRUE(ui::testing::typeText(bar(*screen), "Eva"));
    snapshot("addfriends-typing-" + idiom + ".png");
    ASSERT_TRUE(ui::testing::pressSearch(bar(*screen)));
    ASSERT_TRUE(waitFor([&] { return screen->users().size() == 3; }));
    // The bar's spinner has to be gone before the picture is taken, otherwise the result would
    // depend on when the reply came.
    ASSERT_TRUE(waitFor([&] { return !bar(*screen).getActivityIndicatorVisible(); }));
    snapshot("addfriends-results-" + idiom + ".png");

    ASSERT_TRUE(ui::testing::tap(*bar(*screen).cancelButton()));
    ui::testing::pump();
    search(*screen, "Nobody");
    // The users are no use as a sign here, since Cancel has already emptied them; the end of the
    // search shows in the flag and the spinner.
    ASSERT_TRUE(waitFor(
        [&] { return !screen->userSearching() && !bar(*screen).getActivityIndicatorVisible(); }));
    snapshot("addfriends-noresults-" + idiom + ".png");
    expectPeerMatched();

    ASSERT_TRUE(ui::testing::tap(*bar(*screen).cancelButton()));
    ui::testing::pump();
    device::AddressBook::install(nullptr);
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
    ASSERT_TRUE(waitFor([&] { return topAs<ORVLockedViewController>() != nullptr; }));
    snapshot("addfriends-contacts-notice-" + idiom + ".png");

    device::AddressBook::install(std::make_shared<device::RecordingAddressBook>(
        device::RecordingAddressBook::Setup{.people = {{}}}));
    // Goes back from the notice to Add Friends, so the same row can be tapped again, now with an
    // address book that is available but has no addresses.
    nav_->popViewControllerAnimated(false);
    ui::testing::pump();
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {0, 0}));
    ASSERT_TRUE(waitFor([&] {
      auto list = topAs<ORVHubFriendListTableViewController>();
      return list && list->noResultsLabel();
    }));
    snapshot("friendlist-noresults-" + idiom + ".png");
  }
}

// --- orvane-screen addfriends ------------------------------------------------------------

TEST_F(FriendFinderScreenTest, OrvaneScreenSearchesTheHubAndOpensTheContacts) {
  // The program runs in a process of its own and reaches this peer by its URL, so the fakes
  // installed in this test do not apply to it.
  startPeer(ffTable({ffSearchRow("Eva", 0, 0, userscreens::numberedUsersJson(900, 2))}));
  const std::string png = orvtest::outputDirectory("accounts") + "/tool_addfriends_search.png";
  const auto run =
      orvtest::runProgram("orvane-screen",
                          {"addfriends", "--search", "Eva", "--storage", temp_.file("tool-storage"),
                           "--hub-url", peer_->url(), "-o", png},
                          temp_.file("search.txt"), orvtest::Captured::OutputAndErrors);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("search \"Eva\": 2 users"), std::string::npos) << run.output;
  // The two users are numbered from 900, so finding 901 shows that the last one was printed too
  // and not just the first.
  EXPECT_NE(run.output.find("  User 901"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("written " + png), std::string::npos) << run.output;
  expectPeerMatched();

  const std::string notice =
      orvtest::outputDirectory("accounts") + "/tool_addfriends_contacts_tablet.png";
  const auto contacts =
      orvtest::runProgram("orvane-screen",
                          {"addfriends", "--source", "contacts", "--idiom", "tablet", "--storage",
                           temp_.file("tool-storage"), "--hub-url", peer_->url(), "-o", notice},
                          temp_.file("contacts.txt"), orvtest::Captured::OutputAndErrors);
  // Contacts that are not available count as a normal outcome: the notice is drawn and reported,
  // and the exit status is 0.
  ASSERT_EQ(contacts.exitStatus, 0) << contacts.output;
  EXPECT_NE(contacts.output.find("contacts: Contacts are not available on this system."),
            std::string::npos)
      << contacts.output;

  const auto wrong =
      orvtest::runProgram("orvane-screen",
                          {"addfriends", "--source", "carrier-pigeons", "--storage",
                           temp_.file("tool-storage"), "-o", temp_.file("wrong.png")},
                          temp_.file("wrong.txt"), orvtest::Captured::OutputAndErrors);
  // An unknown source is refused with status 2, apart from the 0 of the runs above. The call names
  // no Hub, as it should end at its arguments.
  EXPECT_EQ(wrong.exitStatus, 2) << wrong.output;
}

}  // namespace
