/*
 * Builds the JSON rows a Hub peer answers with and the surroundings the user-screen tests run in:
 * images, fonts, layouts, recorded analytics, a Hub address and a window. SetUp leaves the Hub
 * unreachable, so a test that wants answers gives startPeer a table made from the row builders.
 * push creates the window and navigation stack that top and snapshot read. Page views pass through
 * the tracker's queue into web_, where the readers poll for them while the main loop runs.
 * TearDown lets go of the screens first, then finishes pending work, and only then resets the
 * shared instances and ends the peer.
 */
#include "UserScreensFixture.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "accounts/screens/ORVAccountScreenLayouts.h"
#include "accounts/screens/ORVUserListLayouts.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "menu/analytics/ORVAnalytics.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUserInterfaceUtil.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"
#include "support/TempDir.h"

namespace userscreens {

std::string hubUserJson(const HubUserJson& user) {
  nlohmann::json entry{{"id", user.id},
                       {"name", user.name},
                       {"authenticated", user.authenticated},
                       {"isFollowed", user.isFollowed}};
  // An unnamed user gets no "name" member at all, rather than an empty one. The id, authenticated
  // and isFollowed stay in the entry even when they are 0 or false.
  if (user.name.empty()) entry.erase("name");
  if (!user.about.empty()) entry["about"] = user.about;
  if (!user.location.empty()) entry["location"] = user.location;
  if (!user.facebookName.empty()) entry["facebookName"] = user.facebookName;
  if (!user.twitterName.empty()) entry["twitterName"] = user.twitterName;
  if (!user.pic.empty()) {
    entry["pic"] = user.pic;
    entry["standardPicture"] = 0;
  }
  return entry.dump();
}

std::string numberedUsersJson(std::int64_t firstId, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const auto id = firstId + i;
    HubUserJson user;
    user.id = id;
    user.name = "User " + std::to_string(id);
    user.about = "About " + std::to_string(id);
    // The comma goes before each member but the first, so the text can stand between brackets as
    // it is. firstId 7 and count 2 give users 7 and 8; count 0 gives empty text.
    text += (i ? "," : "") + hubUserJson(user);
  }
  return text;
}

std::string usersPageRow(const std::string& call, std::int64_t offset, std::int64_t rest,
                         const std::string& usersJson, bool hold) {
  // The brackets turn the members into an array that can be counted; empty text becomes an empty
  // page. Malformed members throw here, before a row is made of them.
  const auto users = nlohmann::json::parse("[" + usersJson + "]");
  // The answered offset is where the next page begins: a request at 20 answered with 20 users
  // returns 40. `rest` is taken as given, so the caller must keep it in step with the list being
  // played. The doubled braces matter: with single ones, a name and its value would become a
  // two-element array instead of an object.
  nlohmann::json row{{"call", call},
                     {"expect", {{"body", {{"offset", offset}}}}},
                     {"envelope",
                      {{"success", true},
                       {"return",
                        {{"offset", offset + static_cast<std::int64_t>(users.size())},
                         {"rest", rest},
                         {"users", users}}}}}};
  if (hold) row["hold"] = true;
  return row.dump();
}

std::string numberedPageRow(const std::string& call, std::int64_t offset, int count,
                            std::int64_t rest, std::int64_t firstId, bool hold) {
  return usersPageRow(call, offset, rest, numberedUsersJson(firstId, count), hold);
}

std::string followersCall(std::int64_t hubId) {
  return "POST user/followerspost/" + std::to_string(hubId);
}

std::string followingCall(std::int64_t hubId) {
  return "POST user/followingpost/" + std::to_string(hubId);
}

void UserScreensTest::SetUp() {
  HubTest::SetUp();
  // The package's images, as the build made them.
  orvtest::linkPackageImages(resourcesDirectory());
  writeInfo("com.orvane.citymaps", std::string("\"SUPPORT_EMAIL\": \"") + kSupportAddress + "\"");
  gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
  ui::testing::resetForTesting();
  // Must come before the two registerLayouts calls, which it would otherwise undo.
  ui::Nib::unregisterAllForTesting();
  ORVAccountScreenLayouts::registerLayouts();
  ORVUserListLayouts::registerLayouts();
  ORVUserInterfaceUtil::installShellHooks();
  web_ = std::make_shared<analytics::RecordingWebAnalyticsClient>();
  // The lambda holds its own reference to the recorder, so clients made later report into the same
  // web_ the test reads. The event client is new for each call and is not kept by the fixture.
  ORVAnalytics::setClientFactory([web = web_](const std::string& token) {
    return ORVAnalytics::Clients{std::make_shared<analytics::RecordingEventAnalyticsClient>(token),
                                 web};
  });
  ORVAnalytics::resetSharedInstanceForTesting();
  base::UserDefaults::standard().setBool(ORVAnalytics::kUsageTrackingKey, true);
  // Until a test starts a peer, nothing listens at the Hub's address.
  ORVHubObjectController::setHttpClient(std::make_shared<net::CurlHttpClient>());
  useUnreachableHub();
}

void UserScreensTest::TearDown() {
  window_.reset();
  nav_.reset();
  root_.reset();
  ui::testing::resetForTesting();
  ui::testing::pump();
  // The first pump runs what the closed screens left on the main loop. The worker and the global
  // queues may post more there while they finish, which the second pump delivers before the shared
  // instances are reset.
  if (auto facade = ORVHubObjectController::sharedInstance()) facade->waitForWorkerForTesting();
  base::drainGlobalQueues();
  ui::testing::pump();
  ORVAnalytics::resetSharedInstanceForTesting();
  ORVAnalytics::setClientFactory({});
  ORVHubObjectController::resetSharedInstanceForTesting();
  ORVHubObjectController::setHttpClient(nullptr);
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
  // Ends after the facade and the HTTP client are let go, so that work still using them does not
  // lose its server midway.
  peer_.reset();
  ui::Nib::unregisterAllForTesting();
  ui::clearImageCache();
  HubTest::TearDown();
}

void UserScreensTest::startPeer(const std::string& table) {
  // On a second call the new peer starts before the old one is destroyed, because the right side
  // is evaluated first.
  peer_ = hubtest::startHubPeer(table);
}

void UserScreensTest::useUnreachableHub() {
  // Port 9 (discard) on the loopback: the connection is refused at once.
  OrvHubCommunicationModel::setServerAddress(std::string("http://127.0.0.1:9/"));
}

std::shared_ptr<ORVHubUser> UserScreensTest::logInMainUser() {
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  user->setPersisted(true);
  user->setHubID(kMainUserHubId);
  user->setName("Ana");
  user->setEmail("ana@example.org");
  user->setAuthenticated(1);
  user->setLastSyncTime(100);
  user->setPersisted(false);
  // Comes after the setters, so the user counts as in sync and not as edited on the device.
  // persist follows, to store that final state.
  user->changeCurrentStateToUnchanged();
  ORVHubPersistController::sharedInstance()->persist(*user);
  return user;
}

std::shared_ptr<ORVHubUser> UserScreensTest::hubUser(const HubUserJson& json) {
  // Reads the same struct as hubUserJson and skips the same empty members, so one HubUserJson can
  // describe both the peer's reply and the user a test expects from it.
  auto user = ORVHubUser::create();
  user->setPersisted(true);
  user->setHubID(json.id);
  if (!json.name.empty()) user->setName(json.name);
  if (!json.about.empty()) user->setAbout(json.about);
  if (!json.location.empty()) user->setLocation(json.location);
  if (!json.facebookName.empty()) user->setFacebookName(json.facebookName);
  if (!json.twitterName.empty()) user->setTwitterName(json.twitterName);
  user->setAuthenticated(json.authenticated);
  if (!json.pic.empty()) {
    user->setStandardPicture(ORVHubUser::kCustomPicture);
    user->setImageURLString(json.pic);
  }
  user->setIAmFollowingThisUser(json.isFollowed);
  user->setPersisted(false);
  user->changeCurrentStateToUnchanged();
  return user;
}

void UserScreensTest::storeFollow(const std::shared_ptr<ORVHubUser>& user) {
  user->follow();
}

void UserScreensTest::useTablet() {
  ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
}

void UserScreensTest::push(const std::shared_ptr<ui::ViewController>& screen) {
  root_ = std::make_shared<ui::ViewController>();
  root_->setTitle("Profile");
  nav_ = std::make_shared<ui::NavigationController>(root_);
  window_ = ui::testing::showInWindow(nav_);
  nav_->pushViewControllerAnimated(screen, false);
  // The second pump runs what the first one queued.
  ui::testing::pump();
  ui::testing::pump();
}

std::shared_ptr<ui::ViewController> UserScreensTest::top() const {
  // Null until push has made the stack.
  return nav_ ? nav_->topViewController() : nullptr;
}

bool UserScreensTest::waitFor(const std::function<bool()>& condition) {
  return ui::testing::pumpUntil(condition, 10);
}

void UserScreensTest::snapshot(const std::string& name) {
  ui::testing::pump();
  const std::string path = orvtest::outputDirectory("accounts") + "/" + name;
  // A failed ASSERT leaves only this function, so the calling test goes on. A snapshot without a
  // push fails here too, as there is no window.
  ASSERT_TRUE(window_ && window_->writeSnapshot(path)) << path;
}

std::vector<std::string> UserScreensTest::pageViews(std::size_t atLeast) {
  std::vector<std::string> views;
  const auto read = [&] {
    ORVAnalytics::sharedInstance()->waitForTrackerQueue();
    // Each poll rebuilds the list from all recorded calls; without the clear, earlier views would
    // be counted again.
    views.clear();
    for (const auto& call : web_->calls()) {
      // Matches twelve characters but cuts eleven, which keeps the slash: "screenView /me" gives
      // "/me".
      if (call.rfind("screenView /", 0) == 0) views.push_back(call.substr(11));
    }
    return views.size() >= atLeast;
  };
  ui::testing::pumpUntil(read, 10);
  // Reads once more whether or not the wait succeeded. After a timeout the caller gets fewer views
  // than it asked for, and its own check has to notice.
  read();
  return views;
}

bool UserScreensTest::sentPageView(const std::string& view) {
  // pageViews() without a minimum is satisfied by its first read, so the 10 s here is the limit
  // that counts.
  return ui::testing::pumpUntil([&] { return has(pageViews(), view); }, 10);
}

bool UserScreensTest::has(const std::vector<std::string>& views, const std::string& view) {
  return std::find(views.begin(), views.end(), view) != views.end();
}

}  // namespace userscreens
