/*
 * Fetches a Hub user's profile, shows it in a navigation stack and writes the window as a PNG. The
 * request is asynchronous: ProfileReceiver notes the answer while runProfileScreen pumps the main
 * loop, and the screen is built only once a profile has arrived. A second wait covers the large
 * picture before the snapshot is taken.
 */
#include "ProfileScreen.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "AccountScreens.h"
#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "accounts/screens/ORVProfileLayouts.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVHubUserRequestDelegate.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"

namespace orvscreen {

namespace {

// Applies to each of the two waits separately, the profile's and the picture's, so a slow run can
// take about twice this long.
constexpr double kProfileTimeoutSeconds = 30;

// Returns the code it was given, so a caller can report and leave in one statement. The default 1
// is for failures while running; bad options pass 2.
int profileFail(const std::string& problem, int code = 1) {
  std::fprintf(stderr, "orvane-screen: %s\n", problem.c_str());
  return code;
}

// Keeps the profile the Hub answered.
class ProfileReceiver : public ORVHubUserRequestDelegate {
 public:
  // A failure also counts as an answer, so the wait ends at once instead of running into the time
  // limit. The profile is kept on success only.
  void userProfileRetrieved(const std::shared_ptr<ORVHubUser>& user, bool success,
                            std::int32_t errorCode) override {
    answered = true;
    if (success) profile = user;
    code = errorCode;
  }
  bool answered = false;
  std::shared_ptr<ORVHubUser> profile;
  std::int32_t code = 0;
};

// A count that is not known prints as "-", which keeps it apart from a real 0.
std::string count(std::optional<std::int64_t> value) {
  return value ? std::to_string(*value) : "-";
}

}  // namespace

bool isProfileScreen(const std::string& screenName) {
  return screenName == "profile";
}

int runProfileScreen(const base::CommandLine& args, const std::string& out) {
  // A missing number, 0 and negative ids are refused here, before any request is made.
  const auto hubId = args.wholeNumber("user");
  if (!hubId || *hubId <= 0) return profileFail("say whose profile: --user HUBID", 2);
  if (!useHubUrl(args)) {
    return profileFail("--hub-url must be an https address or one of a loopback host", 2);
  }
  // The HTTP library sets up its TLS state on the thread that first makes a
  // client: the main thread, whose state is freed at exit.
  net::sharedHttpClient();
  ORVProfileLayouts::registerLayouts();
  setUpDeviceScreen();

  auto receiver = std::make_shared<ProfileReceiver>();
  ORVHubObjectController::sharedInstance()->userProfileForUser(*hubId, receiver);
  ui::testing::pumpUntil([&] { return receiver->answered; }, kProfileTimeoutSeconds);
  // Tests the profile and not the answered flag, so one check covers both a refusal and a timeout.
  // The message tells them apart: "(code 5)" for an answer with error code 5, "(no answer)" after
  // 30 seconds of silence.
  if (!receiver->profile) {
    return profileFail(
        "the Hub gave no profile for user " + std::to_string(*hubId) +
        (receiver->answered ? " (code " + std::to_string(receiver->code) + ")" : " (no answer)"));
  }
  const auto user = receiver->profile;

  // A list of followers stands at the root; the profile is pushed above it
  // as a row of the list opens it.
  auto followers = std::make_shared<ui::ViewController>();
  followers->setTitle("Followers");
  auto nav = std::make_shared<ui::NavigationController>(followers);
  auto window = ui::testing::showInWindow(nav);
  auto profile = std::make_shared<ORVOtherUserProfileTableViewController>();
  profile->setHubUser(user);
  nav->pushViewControllerAnimated(profile, false);
  ui::testing::pump();
  ui::testing::pump();
  // The large picture, when the user has one to fetch.
  ui::testing::pumpUntil(
      [&] { return !profile->imgDownload() || !profile->imgDownload()->isLoading(); },
      kProfileTimeoutSeconds);
  // The result of the wait above is not used: a picture still loading at the limit does not fail
  // the run, and the window is written as it stands.
  ui::testing::pump();

  std::printf("profile %lld: %s\n", static_cast<long long>(*hubId),
              profile->outlets().userNameLabel->text().c_str());
  // The order of the tests matters: the device's own user is named first, and whether a user is
  // followed is told only when authenticated() is 1.
  std::printf("ratings %s, following %s, followers %s, %s\n",
              count(user->numberRatingsValue()).c_str(), count(user->followingCount()).c_str(),
              count(user->followersCount()).c_str(),
              user->mainUser()             ? "the device's own user"
              : user->authenticated() == 1 ? (user->following() ? "followed" : "not followed")
                                           : "never signed up");
  if (!window->writeSnapshot(out)) return profileFail("cannot write " + out);
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen
