// The own profile's table as a traveller meets it: its sections by idiom
// and login kind (the settings row on a tablet, the logout row once logged
// in, their gaps), the bar buttons, the users recommended for the active map
// without the device's own user, the follow shortcut behind the online
// prompt, and the rows that lead on (Add Friends, the settings, a
// recommended user, the editor).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OwnProfileScreensFixture.h"
#include "accounts/own/ORVEditUserProfileTableViewController.h"
#include "accounts/own/ORVOwnProfileSettingsRow.h"
#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
#include "accounts/screens/ORVFriendFinderTableViewController.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Log.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/testing/UITesting.h"

namespace {

using ownprofiletest::OwnScreensTest;
using Own = ORVOwnUserProfileTableViewController;

// Keeps the lines logged while it lives.
class OwnLoggedLines {
 public:
  OwnLoggedLines()
      : capture_([this](base::LogLevel, const std::string&, const std::string& line) {
          lines_.push_back(line);
        }) {}
  bool has(const std::string& part) const {
    for (const auto& line : lines_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> lines_;
  base::LogCapture capture_;
};

// A settings screen that says it is one.
class OwnTestSettingsRow : public ORVOwnProfileSettingsRow {
 public:
  std::shared_ptr<ui::ViewController> settingsScreen(
      std::weak_ptr<ORVMapViewPresentationDelegate>) override {
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle("Settings");
    return screen;
  }
};

class OwnProfileTest : public OwnScreensTest {};

TEST_F(OwnProfileTest, SectionsFollowTheIdiomAndTheLoginKind) {
  struct Case {
    const char* what;
    bool tablet;
    std::int32_t lastLogin;
    std::int64_t authenticated;
    std::vector<int> rows;
    std::string loginState;
  };
  const Case cases[] = {
      {"phone, never logged in",
       false,
       0,
       0,
       {1, 1, 0, 1, 0, 0, 0},
       "Sign up and share your ratings"},
      {"phone, e-mail unverified",
       false,
       2,
       2,
       {1, 1, 0, 1, 0, 0, 1},
       "Email address not yet verified"},
      {"phone, e-mail", false, 2, 1, {1, 1, 0, 1, 0, 0, 1}, "Logged in with Email"},
      {"tablet, never logged in",
       true,
       0,
       0,
       {1, 1, 1, 1, 0, 0, 0},
       "Sign up and share your ratings"},
      {"tablet, Facebook", true, 1, 1, {1, 1, 1, 1, 0, 0, 1}, "Logged in with Facebook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.tablet) {
      useTablet();
    } else {
      usePhone();
    }
    setLogin(c.lastLogin, c.authenticated);
    auto profile = showOwnProfile(c.tablet);
    EXPECT_EQ(profile->title(), "My Profile");
    EXPECT_EQ(rowsBySection(*profile), c.rows);
    ASSERT_TRUE(profile->signupAndLoginLabel());
    EXPECT_EQ(profile->signupAndLoginLabel()->text(), c.loginState);
    auto& table = *profile->tableView();
    const bool loggedIn = c.lastLogin != 0;
    EXPECT_EQ(*profile->tableViewHeightForHeaderInSection(table, Own::kLogoutSection),
              loggedIn ? 30.0 : Own::kNoHeight);
    EXPECT_EQ(*profile->tableViewHeightForFooterInSection(table, Own::kLogoutSection),
              loggedIn ? 15.0 : Own::kNoHeight);
    EXPECT_EQ(*profile->tableViewHeightForHeaderInSection(table, Own::kRecommendedSection),
              Own::kNoHeight)
        << "no recommended users, no gap";
    EXPECT_EQ(*profile->tableViewHeightForRowAtIndexPath(table, {Own::kStatsSection, 0}), 60.0);
    EXPECT_EQ(rowText(*profile, Own::kAddFriendsSection, 0), "Add Friends");
    if (c.tablet) {
      EXPECT_EQ(rowText(*profile, Own::kSettingsSection, 0), "Settings & More");
    }
    if (loggedIn) {
      EXPECT_EQ(rowText(*profile, Own::kLogoutSection, 0), "Log out");
    }
    // The Edit button: left on a tablet (Done stays right), right on a phone.
    auto* item = profile->navigationItem().get();
    const auto left = item->leftBarButtonItem();
    const auto right = item->rightBarButtonItem();
    if (c.tablet) {
      ASSERT_TRUE(left && right);
      EXPECT_EQ(left->systemItem(), ui::BarButtonSystemItem::Edit);
      EXPECT_EQ(right->systemItem(), ui::BarButtonSystemItem::Done);
    } else {
      ASSERT_TRUE(right);
      EXPECT_EQ(right->systemItem(), ui::BarButtonSystemItem::Edit);
    }
    snapshot(std::string("ownprofile-sections-") + (c.tablet ? "tablet-" : "phone-") +
             std::to_string(c.lastLogin) + "-" + std::to_string(c.authenticated) + ".png");
    EXPECT_EQ(profile->orv_nameForScreenTracking(), std::string("Own User Profile"));
  }
  EXPECT_TRUE(has(pageViews(), "/me"));
}

// The users recommended for Porto, without the device's own user even when
// the store lists him; an active map without recommendations gives no rows
// and no gap.
TEST_F(OwnProfileTest, RecommendedUsersLeaveOutTheOwnUser) {
  setLogin(2, 1);
  recommend(7001, "Rui Costa");
  recommend(7002, "Eva Sousa");
  recommendSelf();
  const auto listed = ORVHubObjectController::recommendUsersForMap(ownprofiletest::kPortoMapId);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3u) << "the store lists the own user too";

  auto profile = showOwnProfile(false);
  ASSERT_EQ(profile->recommendedUsers().size(), 2u);
  for (const auto& user : profile->recommendedUsers()) EXPECT_FALSE(user->mainUser());
  EXPECT_EQ(rowsBySection(*profile), (std::vector<int>{1, 1, 0, 1, 3, 0, 1}));
  auto& table = *profile->tableView();
  EXPECT_EQ(*profile->tableViewHeightForHeaderInSection(table, Own::kRecommendedSection), 15.0);
  EXPECT_EQ(*profile->tableViewHeightForRowAtIndexPath(table, {Own::kRecommendedSection, 0}), 44.0);
  EXPECT_EQ(*profile->tableViewHeightForRowAtIndexPath(table, {Own::kRecommendedSection, 1}), 52.0);
  EXPECT_EQ(rowText(*profile, Own::kRecommendedSection, 0), "Recommended Users");
  std::vector<std::string> names;
  for (int row = 1; row <= 2; ++row) {
    auto cell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(
        profile->tableViewCellForRowAtIndexPath(table, {Own::kRecommendedSection, row}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), ORVAuthenticatedUserTableViewCell::kReuseIdentifier);
    names.push_back(cell->textLabel()->text());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Eva Sousa", "Rui Costa"}));
  snapshot("ownprofile-recommended-phone.png");

  // A recommended user's row opens that user's profile.
  ASSERT_TRUE(tapRow(*profile, Own::kRecommendedSection, 1));
  auto other = std::dynamic_pointer_cast<ORVOtherUserProfileTableViewController>(top());
  ASSERT_TRUE(other);
  EXPECT_EQ(other->hubUser(), profile->recommendedUsers()[0]);

  // Another active map without recommendations.
  auto lisbon = std::make_shared<ORVMap>();
  lisbon->setMapId(9002);
  ORVMapDatabasePool::sharedInstance()->setActiveMap(lisbon);
  profile->updateRecommendedUsers();
  EXPECT_TRUE(profile->recommendedUsers().empty());
  EXPECT_EQ(profile->tableViewNumberOfRowsInSection(table, Own::kRecommendedSection), 0);
  EXPECT_EQ(*profile->tableViewHeightForHeaderInSection(table, Own::kRecommendedSection),
            Own::kNoHeight);
}

// Without the right to sync the follow button asks first: "Cancel" follows
// nobody, "Go online" follows; with it the button follows and unfollows at
// once. The button turns "check_green" and back to "add_blue"; the user
// stays listed until the next appearance.
TEST_F(OwnProfileTest, TheFollowShortcutWaitsForTheOnlinePrompt) {
  setLogin(2, 1);
  recommend(7001, "Rui Costa");
  setSyncAllowed(false);
  auto profile = showOwnProfile(false);
  ASSERT_EQ(profile->recommendedUsers().size(), 1u);
  const auto rui = profile->recommendedUsers()[0];
  auto& table = *profile->tableView();
  const auto followButton = [&] {
    auto cell = std::dynamic_pointer_cast<ORVAuthenticatedUserTableViewCell>(
        table.cellForRowAtIndexPath({Own::kRecommendedSection, 1}));
    return cell ? cell->followUserButton() : nullptr;
  };
  const auto shows = [](const ui::Button& button, const char* image) {
    return button.imageForState(ui::kControlStateNormal).samePixels(ui::imageNamed(image));
  };
  auto button = followButton();
  ASSERT_TRUE(button);

  struct Step {
    const char* what;
    bool syncAllowed;
    const char* answer;  // the online prompt's button, or none
    bool following;
    const char* image;
  };
  const Step steps[] = {
      {"offline, Cancel", false, "Cancel", false, "add_blue"},
      {"offline, Go online", false, "Go online", true, "check_green"},
      {"online, unfollow", true, nullptr, false, "add_blue"},
      {"online, follow", true, nullptr, true, "check_green"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    setSyncAllowed(step.syncAllowed);
    ASSERT_TRUE(ui::testing::tap(*button));
    ui::testing::pump();
    auto sheet = ui::testing::topActionSheet();
    if (step.answer) {
      ASSERT_TRUE(sheet);
      EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
      EXPECT_EQ(sheet->tag(), Own::kFollowPromptTag);
      if (std::string(step.answer) == "Go online") snapshot("ownprofile-follow-prompt.png");
      ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, step.answer));
      ui::testing::pump();
    } else {
      EXPECT_FALSE(sheet);
    }
    EXPECT_EQ(rui->following(), step.following);
    EXPECT_TRUE(shows(*button, step.image));
    EXPECT_EQ(profile->recommendedUsers().size(), 1u) << "listed until the next appearance";
  }
  // The next appearance reads the list again: a followed user is gone.
  auto pushed = std::make_shared<ui::ViewController>();
  nav_->pushViewControllerAnimated(pushed, false);
  ui::testing::pump();
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  EXPECT_TRUE(profile->recommendedUsers().empty());
}

// Add Friends opens the friend finder (after the online prompt without the
// right to sync); the settings row on a tablet opens the installed settings
// screen, and logs a line without one; Edit and a tap on the name open the
// editor.
TEST_F(OwnProfileTest, RowsAndButtonsLeadToTheirScreens) {
  useTablet();
  setLogin(2, 1);
  auto profile = showOwnProfile(true);

  {
    OwnLoggedLines logged;
    ASSERT_TRUE(tapRow(*profile, Own::kSettingsSection, 0));
    EXPECT_EQ(top(), profile) << "no settings screen is built";
    EXPECT_TRUE(logged.has("the settings screen is not built"));
  }
  ORVOwnProfileSettingsRow::install(std::make_shared<OwnTestSettingsRow>());
  ASSERT_TRUE(tapRow(*profile, Own::kSettingsSection, 0));
  ASSERT_TRUE(top());
  EXPECT_EQ(top()->title(), "Settings");
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();

  setSyncAllowed(false);
  ASSERT_TRUE(tapRow(*profile, Own::kAddFriendsSection, 0));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), Own::kFriendFinderPromptTag);
  // A tablet's sheet has no "Cancel": a tap beside it cancels.
  ASSERT_TRUE(ui::testing::tapOutsideActionSheet(*sheet));
  ui::testing::pump();
  EXPECT_EQ(top(), profile);
  EXPECT_FALSE(profile->tableView()->indexPathForSelectedRow()) << "the row is deselected";
  ASSERT_TRUE(tapRow(*profile, Own::kAddFriendsSection, 0));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
  ui::testing::pump();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVFriendFinderTableViewController>(top()));
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  setSyncAllowed(true);
  ASSERT_TRUE(tapRow(*profile, Own::kAddFriendsSection, 0));
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVFriendFinderTableViewController>(top()));
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();

  ASSERT_TRUE(ui::testing::tapBarItem(*profile->navigationItem()->leftBarButtonItem()));
  ui::testing::pump();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVEditUserProfileTableViewController>(top()));
  nav_->popViewControllerAnimated(false);
  ui::testing::pump();
  ASSERT_TRUE(ui::testing::tap(*profile->outlets().userNameLabel));
  ui::testing::pump();
  EXPECT_TRUE(std::dynamic_pointer_cast<ORVEditUserProfileTableViewController>(top()));
}

}  // namespace
