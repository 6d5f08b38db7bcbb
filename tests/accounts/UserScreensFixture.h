#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"

class ORVHubUser;
namespace analytics {
class RecordingWebAnalyticsClient;
}
namespace ui {
class NavigationController;
class ViewController;
class Window;
}  // namespace ui

// What the tests of the users' screens share: a Hub peer answering from a
// reply table, a logged-in device user, Hub users and pages of users as the
// Hub sends them, a phone or tablet window holding a navigation stack, the
// page views sent and snapshots under build/test-output/accounts.
namespace userscreens {

// Hub id of the device's own user ("Ana", authenticated, logged in).
constexpr std::int64_t kMainUserHubId = 500;
constexpr const char* kSupportAddress = "help@orvane.example";

// One user as the Hub's lists carry it: {"id", "name", "authenticated",
// "isFollowed"} plus the optional members given (empty text: left out); a
// picture address comes with "standardPicture": 0 (a picture of their own).
struct HubUserJson {
  std::int64_t id = 0;
  std::string name{};
  std::int64_t authenticated = 1;
  bool isFollowed = false;
  std::string about{};
  std::string location{};
  std::string facebookName{};
  std::string twitterName{};
  std::string pic{};
};
std::string hubUserJson(const HubUserJson& user);

// `count` users with Hub ids firstId, firstId + 1, ... named "User <id>",
// authenticated, about "About <id>", as JSON array members (no brackets).
std::string numberedUsersJson(std::int64_t firstId, int count);

// A reply-table row answering one page of a list: `call` is
// "POST user/followerspost/<id>", "POST user/followingpost/<id>" or
// "POST user/searchpost"; the request must carry "offset": `offset`; the
// envelope holds "offset": offset + number of users, "rest" and the users
// (JSON array members). A held answer waits for HubPeer::release().
std::string usersPageRow(const std::string& call, std::int64_t offset, std::int64_t rest,
                         const std::string& usersJson, bool hold = false);
// The same with `count` numbered users from `firstId`.
std::string numberedPageRow(const std::string& call, std::int64_t offset, int count,
                            std::int64_t rest, std::int64_t firstId, bool hold = false);
// "POST user/followerspost/<hubId>" and "POST user/followingpost/<hubId>".
std::string followersCall(std::int64_t hubId);
std::string followingCall(std::int64_t hubId);

// A test on a fresh shell with fonts, the account and user screens' layouts,
// recorded analytics (usage tracking on) and the package's support address.
class UserScreensTest : public hubtest::HubTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Serves the reply table (JSON text, rows in order) as the Hub, through the
  // real HTTP client.
  void startPeer(const std::string& table);
  // The Hub's address when no peer listens (every request fails with -5).
  void useUnreachableHub();
  // The active user, stored and logged in: Hub id 500, name "Ana",
  // authenticated, synced.
  std::shared_ptr<ORVHubUser> logInMainUser();
  // A user of the Hub as a list reply makes it (not stored).
  static std::shared_ptr<ORVHubUser> hubUser(const HubUserJson& user);
  // Stores a follow of the device user for that user (in sync).
  void storeFollow(const std::shared_ptr<ORVHubUser>& user);

  // The next windows are a tablet's (before push()).
  static void useTablet();
  // Shows a navigation stack with a plain root screen titled "Profile" and
  // pushes `screen` above it (not animated), then runs the main loop.
  void push(const std::shared_ptr<ui::ViewController>& screen);
  std::shared_ptr<ui::ViewController> top() const;
  // Runs the main loop until `condition` (false after 10 s); the facade's
  // answers arrive meanwhile.
  static bool waitFor(const std::function<bool()>& condition);
  // Writes the window's picture to build/test-output/accounts/<name>.
  void snapshot(const std::string& name);

  // The page views sent so far ("/me/..."): those queued to the tracker
  // before the call, and at least `atLeast` of them (waiting up to 10 s for
  // views still to be tracked).
  std::vector<std::string> pageViews(std::size_t atLeast = 0);
  // Whether the page view was sent, waiting for it up to 10 s (the views
  // sent before it are then there too).
  bool sentPageView(const std::string& view);
  static bool has(const std::vector<std::string>& views, const std::string& view);

  std::shared_ptr<analytics::RecordingWebAnalyticsClient> web_;
  std::shared_ptr<ui::ViewController> root_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
  std::unique_ptr<hubtest::HubPeer> peer_;
};

}  // namespace userscreens
