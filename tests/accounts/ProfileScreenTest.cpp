// The profile screens driven as a traveller does: the header's lines and
// row heights, the login state of the device's own user, the web page's
// address, the statistics buttons and their online prompts, following and
// unfollowing, the abuse report (confirmed and cancelled), the user who
// never signed up, the own user shown from a list, and snapshots of each on
// both idioms.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounts/ORVHubReportAbuseController.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "accounts/screens/ORVProfileLayouts.h"
#include "accounts/screens/ORVRatedPlacesScreenFactory.h"
#include "accounts/screens/ORVUserListViewController.h"
#include "guide/ORVGuideServices.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVRectButton.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "support/BuildPaths.h"
#include "support/MapScreenFake.h"
#include "support/PackageResources.h"
#include "support/ProgramRun.h"
#include "support/ScreenTexts.h"
#include "support/TempDir.h"

namespace {

using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;

constexpr std::int64_t kOtherLocal = 601;
constexpr std::int64_t kOtherHub = 7001;

// A rated places screen that says for whom it was made.
class ProfileTestRatedPlaces : public ORVRatedPlacesScreenFactory {
 public:
  std::shared_ptr<ui::ViewController> ratedPlacesScreen(
      const std::shared_ptr<ORVHubUser>& user,
      std::weak_ptr<ORVMapViewPresentationDelegate>) override {
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle("Places of " + user->name().value_or("?"));
    screen->navigationItem()->setRightBarButtonItem(
        ui::BarButtonItem::withTitle("Map", ui::BarButtonItemStyle::Plain, {}));
    return screen;
  }
};

// A map screen that records the screens it was asked to dismiss.
class ProfileTestMapScreen : public orvtest::MapScreenFake {
 public:
  void dismissViewControllerUsingCurrentPresentationContextWithAnimation(
      ui::ViewController& controller, bool) override {
    dismissed.push_back(controller.title());
  }
  std::vector<std::string> dismissed;
};

// Keeps the lines logged while it lives.
class ProfileLoggedLines {
 public:
  ProfileLoggedLines()
      : capture_([this](base::LogLevel, const std::string&, const std::string& line) {
          lines_.push_back(line);
        }) {}
  bool has(const std::string& part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(part) != line.npos; });
  }

 private:
  std::vector<std::string> lines_;
  base::LogCapture capture_;
};

struct ProfileValues {
  std::optional<std::string> name = std::string("Ana Lima");
  std::optional<std::string> about;
  std::optional<std::string> website;
  std::optional<std::string> location;
  std::optional<std::string> email;
  std::int64_t authenticated = 1;
  std::int64_t ratings = 12;
  std::int64_t following = 3;
  std::int64_t followers = 40;
};

class ProfileScreenTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    // The package's drawn images (avatars, the profile's icons).
    orvtest::linkPackageImages(resourcesDirectory());
    ui::clearImageCache();
    ui::testing::resetForTesting();
    ui::Nib::unregisterAllForTesting();
    ORVProfileLayouts::registerLayouts();
    ORVUserInterfaceUtil::installShellHooks();
    ORVHubAbuseReportingService::install();
    web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
    ORVAnalytics::setClientFactory([web = web_](const std::string& token) {
      return ORVAnalytics::Clients{
          std::make_shared<analytics::RecordingEventAnalyticsClient>(token), web};
    });
    ORVAnalytics::resetSharedInstanceForTesting();
    base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
    setSyncAllowed(true);
  }
  void TearDown() override {
    window_.reset();
    nav_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    base::drainGlobalQueues();
    ORVRatedPlacesScreenFactory::install(nullptr);
    ORVGuideServices::reset();
    ORVHubObjectController::setAbuseReporting(nullptr);
    ORVAnalytics::resetSharedInstanceForTesting();
    ORVAnalytics::setClientFactory({});
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    HubTest::TearDown();
  }

  static void setSyncAllowed(bool allowed) {
    ORVGuideServices services;
    services.syncAllowed = [allowed] { return allowed; };
    ORVGuideServices::install(std::move(services));
  }
  static void useTablet() {
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  }

  // Another user, stored with a local and a Hub id.
  static std::shared_ptr<ORVHubUser> otherUser(const ProfileValues& v = {}) {
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      EXPECT_TRUE(db.update(
          "insert into User (user_id, user_hub_id, name, u_name, about, website, location, email, "
          "authenticated, ratingsCount, followingCount, followersCount, self, temporary, "
          "persistState, lastUpdated) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0)",
          {kOtherLocal, kOtherHub, v.name, v.name, v.about, v.website, v.location, v.email,
           v.authenticated, v.ratings, v.following, v.followers}));
    });
    return ORVHubUser::initWithLocalID(kOtherLocal);
  }
  static std::shared_ptr<ORVHubUser> ownUser(std::int32_t lastLogin, std::int64_t authenticated) {
    auto user = ORVHubObjectController::sharedInstance()->activeUser();
    user->setName(std::string("Rui"));
    user->setLastLogin(lastLogin);
    user->setAuthenticated(authenticated);
    user->setStatsLoaded(true);
    user->setNumberRatingsValue(4);
    user->setFollowingCount(2);
    user->setFollowersCount(0);
    return user;
  }

  // The profile of `user` pushed above a user list stand-in, shown.
  std::shared_ptr<ORVOtherUserProfileTableViewController> show(
      const std::shared_ptr<ORVHubUser>& user) {
    auto profile = std::make_shared<ORVOtherUserProfileTableViewController>();
    profile->setHubUser(user);
    auto root = std::make_shared<ui::ViewController>();
    root->setTitle("Followers");
    nav_ = std::make_shared<ui::NavigationController>(root);
    window_ = ui::testing::showInWindow(nav_);
    nav_->pushViewControllerAnimated(profile, false);
    ui::testing::pump();
    ui::testing::pump();
    return profile;
  }
  std::shared_ptr<ui::TableViewCell> cell(ORVOtherUserProfileTableViewController& screen,
                                          int section) {
    return screen.tableView()->cellForRowAtIndexPath({section, 0});
  }
  std::string followRow(ORVOtherUserProfileTableViewController& screen) {
    auto label = cell(screen, 1)->textLabel();
    const auto colour = label->textColor();
    const bool green = colour == ORVOtherUserProfileTableViewController::followingColor();
    const bool blue = colour == ORVOtherUserProfileTableViewController::followColor();
    return label->text() + (green ? " green" : blue ? " blue" : " other");
  }
  // The page views sent so far, once `page` has been sent `count` times (or
  // after a generous wait): the analytics queue delivers them on its own
  // thread.
  std::vector<std::string> pageViews(const std::string& page, long count = 1) {
    std::vector<std::string> views;
    ui::testing::pumpUntil(
        [&] {
          base::drainGlobalQueues();
          views.clear();
          for (const auto& call : web_->calls()) {
            if (call.rfind("screenView /", 0) == 0) views.push_back(call.substr(11));
          }
          return std::count(views.begin(), views.end(), page) >= count;
        },
        10);
    // A moment more, so that a page view sent twice by mistake shows too.
    ui::testing::pump();
    base::drainGlobalQueues();
    views.clear();
    for (const auto& call : web_->calls()) {
      if (call.rfind("screenView /", 0) == 0) views.push_back(call.substr(11));
    }
    return views;
  }
  std::vector<std::string> reports() {
    std::vector<std::string> rows;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto r = db.query("select ra_id, type from ReportAbuse order by ra_id");
      while (r.next()) {
        rows.push_back(std::to_string(r.int64Value("ra_id")) + ":" +
                       std::to_string(r.int64Value("type")));
      }
    });
    return rows;
  }
  bool followStored() {
    bool stored = false;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto r = db.query(
          "select count(*) as n from FollowingUser where followedUserID=? and "
          "persistState<>2",
          {kOtherHub});
      stored = r.next() && r.int64Value("n") > 0;
    });
    return stored;
  }
  void snapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("accounts") + "/" + name;
    ASSERT_TRUE(window_->writeSnapshot(path)) << path;
  }

  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
};

// The header row: the about label's height + 100, + 23 for each of web page,
// location and e-mail, + 5 once above 100.
TEST_F(ProfileScreenTest, HeaderRowHeightsFollowTheAboutTextAndTheDetailLines) {
  struct Case {
    double about;
    bool web, location, email;
    double height;
  };
  const Case cases[] = {
      {0, false, false, false, 100},  {0, true, false, false, 128},  {0, true, true, true, 174},
      {40, false, false, false, 145}, {17, false, true, false, 145}, {418, true, true, false, 569},
  };
  for (const auto& c : cases) {
    auto user = ORVHubUser::create();
    if (c.web) user->setWebsite(std::string("orvane.example"));
    if (c.location) user->setLocation(std::string("Porto"));
    if (c.email) user->setEmail(std::string("ana@orvane.example"));
    EXPECT_DOUBLE_EQ(ORVUserProfileTableViewController::headerRowHeight(c.about, *user), c.height)
        << c.about << " " << c.web << c.location << c.email;
  }
}

// The detail lines lie under the about text, each 23 points below the last;
// a missing value leaves its line hidden and takes no room; the header row's
// height is the same arithmetic.
TEST_F(ProfileScreenTest, DetailLinesAreStackedUnderTheAboutText) {
  ProfileValues values;
  values.about = "Walks the old town every morning.";
  values.website = "ana.example";
  values.email = "ana@orvane.example";
  auto screen = show(otherUser(values));
  const double about = screen->outlets().aboutTextLabel->frame().height;
  ASSERT_GT(about, 0);
  const double width = screen->view()->bounds().width;
  EXPECT_EQ(screen->webpageImageView()->frame(), ui::Rect(15, about + 100, 17, 17));
  EXPECT_EQ(screen->webpageButton()->frame(), ui::Rect(40, about + 101, width - 55, 15));
  EXPECT_TRUE(screen->locationLabel()->isHidden());
  EXPECT_TRUE(screen->locationImageView()->isHidden());
  EXPECT_EQ(screen->emailImageView()->frame(), ui::Rect(15, about + 123, 17, 17));
  EXPECT_EQ(screen->emailLabel()->frame(), ui::Rect(40, about + 124, width - 55, 15));
  EXPECT_EQ(screen->emailLabel()->text(), "ana@orvane.example");
  EXPECT_FALSE(screen->emailLabel()->isHidden());
  EXPECT_DOUBLE_EQ(*screen->tableViewHeightForRowAtIndexPath(*screen->tableView(), {0, 0}),
                   about + 100 + 46 + 5);

  // With a location, the location line sits between them, its icon a point
  // higher.
  ProfileValues all = values;
  all.location = "Porto";
  window_.reset();
  ORVHubPersistController::sharedInstance()->inDatabase(
      [](base::Database& db) { db.update("delete from User where user_id=?", {kOtherLocal}); });
  screen = show(otherUser(all));
  const double a = screen->outlets().aboutTextLabel->frame().height;
  EXPECT_EQ(screen->locationImageView()->frame(), ui::Rect(15, a + 122, 17, 17));
  EXPECT_EQ(screen->locationLabel()->frame(), ui::Rect(40, a + 124, width - 55, 15));
  EXPECT_EQ(screen->emailImageView()->frame(), ui::Rect(15, a + 146, 17, 17));
}

// An about text too long for the screen is cut at 418 points; a user with
// nothing but a name needs no more than the fixed 100 points.
TEST_F(ProfileScreenTest, LongAboutTextIsCutAndABareUserNeedsOnlyTheFixedHeight) {
  ProfileValues values;
  std::string text;
  for (int i = 0; i < 120; ++i) text += "A long day along the river and up the hill. ";
  values.about = text;
  auto screen = show(otherUser(values));
  EXPECT_DOUBLE_EQ(screen->outlets().aboutTextLabel->frame().height, 418);

  window_.reset();
  ORVHubPersistController::sharedInstance()->inDatabase(
      [](base::Database& db) { db.update("delete from User where user_id=?", {kOtherLocal}); });
  screen = show(otherUser());
  EXPECT_DOUBLE_EQ(screen->outlets().aboutTextLabel->frame().height, 0);
  EXPECT_DOUBLE_EQ(*screen->tableViewHeightForRowAtIndexPath(*screen->tableView(), {0, 0}), 100);
  EXPECT_TRUE(screen->webpageButton()->isHidden());
  EXPECT_TRUE(screen->emailImageView()->isHidden());
}

// The login state by login method and authentication.
TEST_F(ProfileScreenTest, LoginStateTextsByLoginMethodAndAuthentication) {
  struct Case {
    std::int32_t lastLogin;
    std::optional<std::int64_t> authenticated;
    std::string text, icon;
    bool tappable;
  };
  const std::string signUp = "Sign up and share your ratings";
  const std::string unverified = "Email address not yet verified";
  const Case cases[] = {
      {0, 1, signUp, "MeInfoIconOverlay", true},
      {2, 0, signUp, "MeInfoIconOverlay", true},
      {1, std::nullopt, signUp, "MeInfoIconOverlay", true},
      {1, 1, "Logged in with Facebook", "signup_and_login_checkmark", false},
      {2, 1, "Logged in with Email", "signup_and_login_checkmark", false},
      {3, 1, "Logged in with Twitter", "signup_and_login_checkmark", false},
      {1, 2, unverified, "MeInfoIconOverlay", true},
      {2, 2, unverified, "MeInfoIconOverlay", true},
      {3, 2, unverified, "MeInfoIconOverlay", true},
      {4, 1, "", "", false},
  };
  for (const auto& c : cases) {
    auto user = ORVHubUser::create();
    user->setLastLogin(c.lastLogin);
    user->setAuthenticated(c.authenticated);
    const auto state = ORVUserProfileTableViewController::loginStateOf(*user);
    EXPECT_EQ(state.text, c.text) << c.lastLogin;
    EXPECT_EQ(state.icon, c.icon) << c.lastLogin;
    EXPECT_EQ(state.tappable, c.tappable) << c.lastLogin;
  }
}

// The web page opens outside the program: "http://" goes in front of
// anything that does not begin with "http://" or "https://" (case matters).
TEST_F(ProfileScreenTest, WebPageAddressGetsTheSchemeWhenItHasNone) {
  const std::pair<std::string, std::string> cases[] = {
      {"ana.example", "http://ana.example"},
      {"www.ana.example/blog", "http://www.ana.example/blog"},
      {"http://ana.example", "http://ana.example"},
      {"https://ana.example", "https://ana.example"},
      {"HTTP://ana.example", "http://HTTP://ana.example"},
      {"Https://ana.example", "http://Https://ana.example"},
  };
  for (const auto& [text, address] : cases) {
    EXPECT_EQ(ORVUserProfileTableViewController::webpageAddress(text), address);
  }
  ProfileValues values;
  values.website = "ana.example";
  auto screen = show(otherUser(values));
  ASSERT_TRUE(ui::testing::tap(*screen->webpageButton()));
  const auto& opened = ui::Application::sharedApplication().openedURLs();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "http://ana.example");
}

// Another user: "User", four sections, the follow row, the counts with
// their buttons, "Report Abuse"; page views on every appearance.
TEST_F(ProfileScreenTest, AnotherUsersProfileShowsFollowStatisticsAndReportRows) {
  auto screen = show(otherUser());
  auto& table = *screen->tableView();
  EXPECT_EQ(screen->title(), "User");
  EXPECT_EQ(screen->orv_nameForScreenTracking(), "Other User Profile");
  EXPECT_EQ(table.numberOfSections(), 4);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(table.numberOfRowsInSection(s), 1) << s;
  EXPECT_EQ(screen->outlets().userNameLabel->text(), "Ana Lima");
  EXPECT_EQ(followRow(*screen), "Follow blue");
  EXPECT_DOUBLE_EQ(*screen->tableViewHeightForRowAtIndexPath(table, {1, 0}), 44);
  EXPECT_DOUBLE_EQ(*screen->tableViewHeightForRowAtIndexPath(table, {2, 0}), 60);
  EXPECT_EQ(cell(*screen, 3)->textLabel()->text(), "Report Abuse");
  EXPECT_EQ(screen->outlets().ratingCountLabel->text(), "12");
  EXPECT_EQ(screen->outlets().followingCountLabel->text(), "3");
  EXPECT_EQ(screen->outlets().followersCountLabel->text(), "40");
  EXPECT_TRUE(screen->outlets().followersButton->isEnabled());
  EXPECT_EQ(screen->outlets().ratingsButton->titleForState(ui::kControlStateNormal), "\n\nRatings");
  EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
  EXPECT_FALSE(screen->signupAndLoginLabel());
  // A predefined avatar is drawn from the package: no download starts.
  ui::testing::pump();
  EXPECT_FALSE(screen->imgDownload());
  EXPECT_FALSE(screen->outlets().userAvatarImageView->image().isNull());
  const auto views = pageViews("/otheruser");
  EXPECT_EQ(std::count(views.begin(), views.end(), "/otheruser"), 1);
}

// Following: the row turns green "I am following" at once and the follow is
// stored for the next sync; tapping again turns it back to a blue "Follow".
TEST_F(ProfileScreenTest, FollowRowTogglesTheRelationAndItsLook) {
  auto screen = show(otherUser());
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {1, 0}));
  ui::testing::pump();
  EXPECT_EQ(followRow(*screen), "I am following green");
  EXPECT_TRUE(screen->hubUser()->following());
  EXPECT_TRUE(followStored());
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {1, 0}));
  ui::testing::pump();
  EXPECT_EQ(followRow(*screen), "Follow blue");
  EXPECT_FALSE(followStored());
}

// Without the right to sync, following and reporting ask first; "Go online"
// carries the action out anyway, "Cancel" does nothing.
TEST_F(ProfileScreenTest, OnlinePromptsAskFirstAndGoOnlineActsAnyway) {
  setSyncAllowed(false);
  auto screen = show(otherUser());
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {1, 0}));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "This feature needs Internet access.");
  EXPECT_EQ(sheet->tag(), 7);
  EXPECT_EQ(sheet->actionSheetStyle(), ui::ActionSheetStyle::BlackTranslucent);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  ui::testing::pump();
  EXPECT_EQ(followRow(*screen), "Follow blue");
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());

  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {1, 0}));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
  ui::testing::pump();
  EXPECT_EQ(followRow(*screen), "I am following green");

  // The followers list asks too; "Go online" opens it.
  ASSERT_TRUE(ui::testing::tap(*screen->outlets().followersButton));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), 2);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Go online"));
  ui::testing::pump();
  auto list = std::dynamic_pointer_cast<ORVUserListViewController>(nav_->topViewController());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->userListType(), ORVUserListViewController::kFollowers);
}

// A confirmed report stores one report of type 3 and thanks; a cancelled
// one stores nothing and only deselects the row.
TEST_F(ProfileScreenTest, ReportAbuseStoresOneReportOnlyWhenConfirmed) {
  auto screen = show(otherUser());
  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {3, 0}));
  auto sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Do you want to file an abuse report about this user?");
  EXPECT_EQ(sheet->tag(), 8);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Cancel"));
  ui::testing::pump();
  base::drainGlobalQueues();
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(ui::testing::topAlert());
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());

  ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {3, 0}));
  sheet = ui::testing::topActionSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(ui::testing::pressActionSheetButton(*sheet, "Report Abuse"));
  ui::testing::pump();
  base::drainGlobalQueues();
  EXPECT_EQ(reports(), std::vector<std::string>{std::to_string(kOtherLocal) + ":3"});
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Thank you. Your abuse report has been forwarded to Orvane.");
  EXPECT_EQ(alert->message(), "");
  EXPECT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
  snapshot("profile-other-report-thanks.png");
  ui::testing::pressAlertButton(*alert, 0);
}

// A user who never signed up cannot be followed: the row explains it, is 60
// points high and takes no touches; no name reads "Anonymous user".
TEST_F(ProfileScreenTest, UserWhoNeverSignedUpHasTheExplainingRow) {
  ProfileValues values;
  values.authenticated = 0;
  values.name = std::nullopt;
  auto screen = show(otherUser(values));
  auto row = cell(*screen, 1);
  EXPECT_EQ(row->textLabel()->text(),
            "You cannot follow a user who did not sign up for the Orvane Hub yet.");
  EXPECT_EQ(row->textLabel()->numberOfLines(), 10);
  EXPECT_FALSE(row->isUserInteractionEnabled());
  EXPECT_EQ(row->reuseIdentifier(), "c4");
  EXPECT_DOUBLE_EQ(*screen->tableViewHeightForRowAtIndexPath(*screen->tableView(), {1, 0}), 60);
  EXPECT_EQ(screen->outlets().userNameLabel->text(), "Anonymous user");
  EXPECT_EQ(screen->outlets().userNameLabel->textColor(), ui::Color::black());
  EXPECT_FALSE(screen->hubUser()->following());
}

// The device's own user from a list: "Me", no follow or report rows and no
// gap for them, the login state shown; a tap on it does nothing; a changed
// state shows without a second label, icon or recogniser.
TEST_F(ProfileScreenTest, OwnUserFromAListReadsMeWithTheLoginState) {
  auto user = ownUser(0, 0);
  auto screen = show(user);
  auto& table = *screen->tableView();
  EXPECT_EQ(table.numberOfRowsInSection(1), 0);
  EXPECT_EQ(table.numberOfRowsInSection(3), 0);
  EXPECT_DOUBLE_EQ(*screen->tableViewHeightForHeaderInSection(table, 1), 0.000001);
  EXPECT_DOUBLE_EQ(*screen->tableViewHeightForHeaderInSection(table, 3), 0.000001);
  EXPECT_DOUBLE_EQ(*screen->tableViewHeightForHeaderInSection(table, 2), 15);
  EXPECT_EQ(screen->outlets().userNameLabel->text(), "Me");
  EXPECT_TRUE(screen->outlets().signupAndLoginButton->isHidden());
  auto label = screen->signupAndLoginLabel();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "Sign up and share your ratings");
  EXPECT_EQ(label->frame(), ui::Rect(125, 55, 190, 22));
  EXPECT_TRUE(label->isUserInteractionEnabled());
  EXPECT_EQ(screen->signUpAndLoginImageView()->frame().origin(), ui::Point(100, 56));
  EXPECT_EQ(screen->outlets().aboutTextLabel->text(), "About");
  EXPECT_EQ(screen->outlets().followersCountLabel->text(), "0");
  EXPECT_FALSE(screen->outlets().followersButton->isEnabled());
  EXPECT_TRUE(screen->outlets().followingButton->isEnabled());

  // A tap on the login state leaves the screen as it is.
  ui::testing::tap(*label);
  ui::testing::pump();
  EXPECT_EQ(nav_->topViewController(), screen);
  EXPECT_FALSE(ui::testing::topActionSheet());

  user->setLastLogin(1);
  user->setAuthenticated(1);
  screen->updateUserInfo();
  EXPECT_EQ(screen->signupAndLoginLabel(), label);
  EXPECT_EQ(label->text(), "Logged in with Facebook");
  EXPECT_FALSE(label->isUserInteractionEnabled());
  EXPECT_EQ(label->gestureRecognizers().size(), 1u);
  const auto& cellViews = screen->outlets().userDetailTableViewCell->subviews();
  EXPECT_EQ(std::count_if(cellViews.begin(), cellViews.end(),
                          [&](const auto& v) { return v == screen->signUpAndLoginImageView(); }),
            1);
}

// The statistics buttons: following opens the list of followed users at
// once, followers the followers; ratings opens the rated places through
// the factory (its right button removed), or logs a line without one.
TEST_F(ProfileScreenTest, StatisticsButtonsOpenTheListsAndTheRatedPlaces) {
  auto screen = show(otherUser());
  {
    ProfileLoggedLines logged;
    ASSERT_TRUE(ui::testing::tap(*screen->outlets().ratingsButton));
    ui::testing::pump();
    EXPECT_EQ(nav_->topViewController(), screen);
    EXPECT_TRUE(logged.has("rated places screen is not built"));
  }
  ORVRatedPlacesScreenFactory::install(std::make_shared<ProfileTestRatedPlaces>());
  ASSERT_TRUE(ui::testing::tap(*screen->outlets().ratingsButton));
  ui::testing::pump();
  auto places = nav_->topViewController();
  EXPECT_EQ(places->title(), "Places of Ana Lima");
  EXPECT_FALSE(places->navigationItem()->rightBarButtonItem());
  ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
  ui::testing::pump();

  struct Case {
    std::shared_ptr<ORVRectButton> button;
    std::int32_t type;
    const char* page;
  };
  for (const auto& c : {Case{screen->outlets().followingButton, 1, "/otheruser/following"},
                        Case{screen->outlets().followersButton, 2, "/otheruser/followers"}}) {
    ASSERT_TRUE(ui::testing::tap(*c.button));
    ui::testing::pump();
    auto list = std::dynamic_pointer_cast<ORVUserListViewController>(nav_->topViewController());
    ASSERT_TRUE(list) << c.page;
    EXPECT_EQ(list->userListType(), c.type);
    EXPECT_EQ(list->currentUser(), screen->hubUser());
    // A change made while the list is on top shows when the profile is back.
    screen->hubUser()->setFollowersCount(40 + c.type);
    ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
    ui::testing::pump();
    const auto views = pageViews(c.page);
    EXPECT_NE(std::find(views.begin(), views.end(), c.page), views.end()) << c.page;
  }
  EXPECT_EQ(screen->outlets().followersCountLabel->text(), "42");
  const auto views = pageViews("/otheruser", 4);
  EXPECT_NE(std::find(views.begin(), views.end(), "/otheruser/ratings"), views.end());
  // Coming back refreshed the screen; the first appearance did not twice.
  EXPECT_EQ(std::count(views.begin(), views.end(), "/otheruser"), 4);
}

// A user with a picture of its own: the profile shows what it holds at
// once, fetches the large picture and shows it when it arrives.
TEST_F(ProfileScreenTest, CustomPictureIsFetchedLargeAndShown) {
  auto context = gfx::BitmapContext::create(200, 200, gfx::BitmapFormat::PremultipliedRGBA);
  context->setFillColor(gfx::Color::rgb255(230, 60, 40));
  context->fillRect({0, 0, 200, 200});
  orvtest::TestHttpServer server;
  ASSERT_TRUE(server.isRunning());
  server.serveFile("/users/7001/large.png",
                   orvtest::TestHttpServer::File(*gfx::encodePng(context->makeImage(1))));
  auto user = otherUser();
  user->setCustomPicture();
  user->setImageLargeURLString(server.url("/users/7001/large.png"));
  ASSERT_TRUE(user->needUserLargeImageDownload());
  auto screen = show(user);
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] { return screen->imgDownload() && !screen->imgDownload()->isLoading(); }, 10));
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return user->pictureLarge().has_value(); }, 10));
  EXPECT_EQ(screen->imgDownload()->pictureSize(), 1);
  EXPECT_FALSE(user->needUserLargeImageDownload());
  const auto shown = screen->outlets().userAvatarImageView->image();
  ASSERT_FALSE(shown.isNull());
  const auto middle = shown.pixel(shown.width() / 2, shown.height() / 2);
  EXPECT_GT(middle.r, 180);
  EXPECT_LT(middle.g, 110);
}

// Zero counts read "0" and their buttons do nothing.
TEST_F(ProfileScreenTest, ZeroCountsShowZeroWithTheButtonOff) {
  ProfileValues values;
  values.ratings = 0;
  values.following = 0;
  values.followers = 0;
  auto screen = show(otherUser(values));
  for (const auto& label :
       {screen->outlets().ratingCountLabel, screen->outlets().followingCountLabel,
        screen->outlets().followersCountLabel}) {
    EXPECT_EQ(label->text(), "0");
  }
  for (const auto& button : {screen->outlets().ratingsButton, screen->outlets().followingButton,
                             screen->outlets().followersButton}) {
    EXPECT_FALSE(button->isEnabled());
    ui::testing::tap(*button);
  }
  ui::testing::pump();
  EXPECT_EQ(nav_->topViewController(), screen);
}

// Opened modally, the profile has a Done button: on a tablet it asks the
// map screen to dismiss the profile. Pushed, it has none and goes back with
// the back button.
TEST_F(ProfileScreenTest, DoneAsksTheMapScreenOnATabletAndPushedProfilesHaveNone) {
  useTablet();
  auto map = std::make_shared<ProfileTestMapScreen>();
  auto profile = std::make_shared<ORVOtherUserProfileTableViewController>();
  profile->setHubUser(ownUser(2, 1));
  profile->setMapViewPresentationDelegate(map);
  profile->setOpenedModally(true);
  nav_ = std::make_shared<ui::NavigationController>(profile);
  window_ = ui::testing::showInWindow(nav_);
  ui::testing::pump();
  auto done = profile->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->style(), ui::BarButtonItemStyle::Done);
  ASSERT_TRUE(ui::testing::tapBarItem(*done));
  ui::testing::pump();
  EXPECT_EQ(map->dismissed, std::vector<std::string>{"User"});

  window_.reset();
  auto pushed = show(otherUser());
  EXPECT_FALSE(pushed->navigationItem()->rightBarButtonItem());
  ASSERT_TRUE(ui::testing::tapBackButton(*nav_));
  ui::testing::pump();
  EXPECT_NE(nav_->topViewController(), pushed);
}

// Snapshots on both idioms: another user followed and not, a user who never
// signed up, the own user from a list.
TEST_F(ProfileScreenTest, Snapshots) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    if (tablet) useTablet();
    const std::string suffix = tablet ? "-tablet.png" : ".png";
    ORVHubPersistController::sharedInstance()->inDatabase([](base::Database& db) {
      db.update("delete from User where user_id=?", {kOtherLocal});
      db.update("delete from FollowingUser", {});
    });
    ProfileValues values;
    values.about = "Maps the tiled staircases of Porto, one street at a time.";
    values.website = "ana.example";
    values.location = "Porto";
    values.email = "ana@orvane.example";
    auto screen = show(otherUser(values));
    ui::testing::pump();
    EXPECT_THAT(orvtest::textsOnScreen(*window_),
                IsSupersetOf(std::vector<std::string>{"Ana Lima", *values.about, "ana.example",
                                                      "Porto", "ana@orvane.example", "12", "3",
                                                      "40", "Follow", "Report Abuse"}));
    snapshot("profile-other-not-followed" + suffix);
    ASSERT_TRUE(ui::testing::selectRow(*screen->tableView(), {1, 0}));
    ui::testing::pump();
    EXPECT_THAT(orvtest::textsOnScreen(*window_), Contains("I am following"));
    snapshot("profile-other-followed" + suffix);

    window_.reset();
    ORVHubPersistController::sharedInstance()->inDatabase(
        [](base::Database& db) { db.update("delete from User where user_id=?", {kOtherLocal}); });
    ProfileValues never;
    never.name = "Visitor 42";
    never.authenticated = 0;
    never.ratings = 2;
    never.following = 0;
    never.followers = 0;
    show(otherUser(never));
    ui::testing::pump();
    EXPECT_THAT(
        orvtest::textsOnScreen(*window_),
        IsSupersetOf({"Visitor 42",
                      "You cannot follow a user who did not sign up for the Orvane Hub yet."}));
    snapshot("profile-never-signed-up" + suffix);

    window_.reset();
    show(ownUser(2, 2));
    ui::testing::pump();
    EXPECT_THAT(orvtest::textsOnScreen(*window_), Contains("Me"));
    EXPECT_THAT(orvtest::textsOnScreen(*window_), Not(Contains("Report Abuse")));
    snapshot("profile-own-from-list" + suffix);
    window_.reset();
  }
}

// orvane-screen profile: the profile the Hub answers (with its counts,
// asked separately) pushed above a followers list, on a tablet; a profile
// the Hub refuses and a missing user are failures.
TEST(ProfileToolTest, OrvaneScreenWritesTheProfileTheHubAnswers) {
  orvtest::TempDir temp;
  auto rows = hubtest::parseHubReplyTable(R"([
    {"call": "GET user/42",
     "envelope": {"success": true, "whoami": 7,
                  "return": {"user": {"id": 42, "name": "Rui Costa", "about": "Walks Porto",
                                      "location": "Porto", "website": "rui.example",
                                      "standardPicture": 3, "authenticated": 1}}}},
    {"call": "POST user/stats", "expect": {"body": {"user": "42"}},
     "envelope": {"success": true, "return": [{"id": 42, "followers": 12, "following": 3,
                                              "ratings": 25}]}},
    // The screen's first read of the counts of a user without a stored
    // record asks the Hub again.
    {"call": "POST user/stats", "expect": {"body": {"user": "42"}},
     "envelope": {"success": true, "return": [{"id": 42, "followers": 12, "following": 3,
                                              "ratings": 25}]}},
    {"call": "GET user/43", "status": 500, "body": "Internal Server Error"}
  ])");
  ASSERT_TRUE(rows) << rows.error();
  hubtest::HubPeer peer(*rows);
  ASSERT_FALSE(peer.url().empty());
  struct Case {
    std::string user;
    int exitStatus;
    std::vector<std::string> output;
  };
  const std::string png = orvtest::outputDirectory("accounts") + "/tool_profile.png";
  const Case cases[] = {
      {"42",
       0,
       {"profile 42: Rui Costa\n", "ratings 25, following 3, followers 12, not followed\n",
        "written " + png}},
      {"43", 1, {"the Hub gave no profile for user 43"}},
      {"", 2, {"say whose profile: --user HUBID"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    std::vector<std::string> arguments = {"profile",   "--storage", temp.file("storage"),
                                          "--hub-url", peer.url(),  "--idiom",
                                          "tablet",    "-o",        png};
    if (!c.user.empty()) arguments.insert(arguments.end(), {"--user", c.user});
    const auto run = orvtest::runProgram("orvane-screen", arguments, temp.file("out.txt"),
                                         orvtest::Captured::OutputAndErrors);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
    for (const auto& line : c.output) {
      EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    }
  }
  EXPECT_TRUE(peer.failures().empty()) << ::testing::PrintToString(peer.failures());
  EXPECT_EQ(peer.rowsLeft(), 0u);
  EXPECT_TRUE(std::filesystem::exists(png));
}

}  // namespace
