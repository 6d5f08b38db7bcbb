/*
 * Opens the active user's own profile in a navigation controller and, for the other screen names,
 * stacks the editor and possibly one more screen on top of it. Options are checked first, so a bad
 * one ends with code 2 before a window exists. The profile's name and login state are printed in
 * each successful run, whichever screen is asked for, because the profile is always the bottom of
 * the stack. The snapshot shows whatever ended up on top.
 */
#include "OwnProfileScreens.h"

#include <cstdio>
#include <memory>

#include "AccountScreens.h"
#include "accounts/own/ORVChangeEmailTableViewController.h"
#include "accounts/own/ORVChangePasswordTableViewController.h"
#include "accounts/own/ORVEditUserProfileTableViewController.h"
#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/own/ORVPredefinedImagePickerViewController.h"
#include "app/ORVProgramScreens.h"
#include "hub/ORVHubUser.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUINavigationController.h"

namespace orvscreen {

namespace {

// Longest wait, in seconds, for the profile picture.
constexpr double kOwnProfilePictureSeconds = 10;

int ownProfileFail(const std::string& problem, int code = 1) {
  std::fprintf(stderr, "orvane-screen: %s\n", problem.c_str());
  return code;
}

// Runs the main loop a fixed three times, giving work queued by one run the chance to be carried
// out in the next.
void settle() {
  for (int i = 0; i < 3; ++i) ui::testing::pump();
}

}  // namespace

bool isOwnProfileScreen(const std::string& screenName) {
  return screenName == "ownprofile" || screenName == "edit-profile" || screenName == "avatars" ||
         screenName == "change-password" || screenName == "change-email";
}

int runOwnProfileScreen(const std::string& screenName, const base::CommandLine& args,
                        const std::string& out) {
  if (!useHubUrl(args)) {
    return ownProfileFail("--hub-url must be an https address or one of a loopback host", 2);
  }
  std::int32_t focus = ORVEditUserProfileTableViewController::kFocusNone;
  if (args.value("focus")) {
    const auto value = args.wholeNumber("focus");
    // The option is refused with any screen but the editor, and so is text that is not a whole
    // number. The value 3 is not accepted: --focus 2 passes, --focus 3 ends with code 2.
    if (screenName != "edit-profile" || !value ||
        (*value != 0 && *value != 1 && *value != 2 && *value != 4)) {
      return ownProfileFail("--focus takes 0, 1, 2 or 4, with edit-profile", 2);
    }
    focus = static_cast<std::int32_t>(*value);
  }
  // The HTTP library sets up its TLS state on the thread that first makes a
  // client: the main thread, whose state is freed at exit.
  net::sharedHttpClient();
  setUpDeviceScreen();

  // As the user button opens it: the program's own profile in a navigation
  // controller of its own, the toolbar hidden.
  ORVProgramScreens screens;
  auto profile =
      std::dynamic_pointer_cast<ORVOwnUserProfileTableViewController>(screens.ownProfileScreen({}));
  if (!profile) return ownProfileFail("there is no active user");
  auto nav = std::make_shared<ORVUINavigationController>(profile);
  nav->setToolbarHidden(true);
  auto window = ui::testing::showInWindow(nav);
  settle();
  // Also satisfied when there is no download at all, which is why the loop has been run before
  // this point. The result is not used: after the time limit the run goes on without the picture.
  ui::testing::pumpUntil(
      [&] { return !profile->imgDownload() || !profile->imgDownload()->isLoading(); },
      kOwnProfilePictureSeconds);
  settle();

  const auto& user = profile->hubUser();
  std::printf("own profile: %s\n", profile->outlets().userNameLabel
                                       ? profile->outlets().userNameLabel->text().c_str()
                                       : "");
  std::printf("login state: %s\n",
              profile->signupAndLoginLabel() ? profile->signupAndLoginLabel()->text().c_str() : "");
  // Worked out from the user's last login, where 0 means no logout row; the table itself is not
  // looked at.
  std::printf("logout row: %s\n", user && user->lastLogin() != 0 ? "yes" : "no");

  if (screenName != "ownprofile") {
    auto editor = std::make_shared<ORVEditUserProfileTableViewController>();
    editor->setFocus(focus);
    // The editor gets its focus and the profile it belongs to before it is pushed, so both are in
    // place when it appears.
    editor->setUserProfileTableViewController(profile);
    nav->pushViewControllerAnimated(editor, false);
    settle();
    // Stays null for "edit-profile", which leaves the editor on top.
    std::shared_ptr<ui::ViewController> above;
    if (screenName == "avatars") {
      above = std::make_shared<ORVPredefinedImagePickerViewController>();
    } else if (screenName == "change-password") {
      above = std::make_shared<ORVChangePasswordTableViewController>();
    } else if (screenName == "change-email") {
      above = std::make_shared<ORVChangeEmailTableViewController>();
    }
    if (above) {
      nav->pushViewControllerAnimated(above, false);
      settle();
    }
    std::printf("screen: %s\n", nav->topViewController()->title().c_str());
  }
  if (!window->writeSnapshot(out)) return ownProfileFail("cannot write " + out);
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen
