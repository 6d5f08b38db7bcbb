/*
 * Opens the Add Friends screen above a plain profile root, optionally searches the Hub for a user
 * and taps the contacts row, then writes whatever screen is on top as a picture. The options are
 * checked and the Hub address is set before the HTTP client and the screens are made, so that
 * requests go to the chosen host. Search and contacts can be combined; the search then runs first,
 * while Add Friends is still on top. Network replies are awaited by pumping the main loop until
 * the screen's own state says it is done.
 */
#include "FriendFinderScreen.h"

#include <cstdio>
#include <memory>

#include "AccountScreens.h"
#include "accounts/screens/ORVFriendFinderLayouts.h"
#include "accounts/screens/ORVFriendFinderTableViewController.h"
#include "accounts/screens/ORVHubFriendListTableViewController.h"
#include "accounts/screens/ORVUserListLayouts.h"
#include "hub/ORVHubUser.h"
#include "places/ui/ORVSearchBar.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVLockedViewController.h"

namespace orvscreen {

namespace {

constexpr double kFFReplyTimeoutSeconds = 30;
constexpr double kFFStepTimeoutSeconds = 5;

// Returns the exit code so that a caller can report and leave in one statement: 2 for bad
// arguments, 1 by default for a step that failed.
int addFriendsFail(const std::string& problem, int code = 1) {
  std::fprintf(stderr, "orvane-screen: %s\n", problem.c_str());
  return code;
}

}  // namespace

bool isAddFriendsScreen(const std::string& screenName) {
  return screenName == "addfriends";
}

int runAddFriendsScreen(const base::CommandLine& args, const std::string& out) {
  const auto source = args.value("source");
  if (source && *source != "contacts") {
    return addFriendsFail("--source takes only contacts", 2);
  }
  if (!useHubUrl(args)) {
    return addFriendsFail("--hub-url must be an https address or one of a loopback host", 2);
  }
  // The HTTP library keeps per-thread state on the thread that first makes a
  // client: made here, on the main thread, rather than on the facade's worker.
  net::sharedHttpClient();
  ORVUserListLayouts::registerLayouts();
  ORVFriendFinderLayouts::registerLayouts();
  setUpDeviceScreen();

  // The own profile stands below, as its button opens Add Friends.
  auto profile = std::make_shared<ui::ViewController>();
  profile->setTitle("Profile");
  auto nav = std::make_shared<ui::NavigationController>(profile);
  auto window = ui::testing::showInWindow(nav);
  auto screen = std::make_shared<ORVFriendFinderTableViewController>();
  nav->pushViewControllerAnimated(screen, false);
  ui::testing::pump();

  if (const auto text = args.value("search")) {
    auto& bar = *screen->userSearchBar();
    if (!ui::testing::typeText(bar, *text) || !ui::testing::pressSearch(bar)) {
      return addFriendsFail("cannot type into the search bar");
    }
    // The search is over when the controller has stopped searching and the bar's spinner is gone;
    // testing one alone could end the wait early.
    if (!ui::testing::pumpUntil(
            [&] { return !screen->userSearching() && !bar.getActivityIndicatorVisible(); },
            kFFReplyTimeoutSeconds)) {
      return addFriendsFail("the Hub did not answer the search");
    }
    std::printf("search \"%s\": %zu users\n", text->c_str(), screen->users().size());
    for (const auto& user : screen->users()) {
      std::printf("  %s\n", user->name().value_or("(no name)").c_str());
    }
    // A search that ends in the error view does not end the run: the picture is still written and
    // shows that view.
    if (screen->errorView()) std::printf("the search failed: its error view shows\n");
  }
  if (source) {
    auto table = screen->tableView();
    // The row number is asked of the screen rather than fixed here, so the tap follows the
    // screen's own layout.
    if (!ui::testing::selectRow(*table, {0, screen->emailRow()})) {
      return addFriendsFail("cannot tap the contacts row");
    }
    // The tap may end in two ways: a locked notice, which counts at once, or the friend list,
    // which counts when its activity indicator has gone. The limit is 5 + 30 = 35 seconds, for the
    // push and the reply together.
    const bool opened = ui::testing::pumpUntil(
        [&] {
          if (std::dynamic_pointer_cast<ORVLockedViewController>(nav->topViewController())) {
            return true;
          }
          auto list = std::dynamic_pointer_cast<ORVHubFriendListTableViewController>(
              nav->topViewController());
          return list && !list->activityIndicatorView();
        },
        kFFStepTimeoutSeconds + kFFReplyTimeoutSeconds);
    if (!opened) return addFriendsFail("the contacts row opened nothing");
    if (auto notice =
            std::dynamic_pointer_cast<ORVLockedViewController>(nav->topViewController())) {
      std::printf("contacts: %s\n", notice->primaryText().value_or("").c_str());
    }
  }
  ui::testing::pump();
  // Without --source the top is still Add Friends itself; with it, the title is that of the notice
  // or the friend list.
  std::printf("addfriends: %s\n", nav->topViewController()->title().c_str());
  if (!window->writeSnapshot(out)) return addFriendsFail("cannot write " + out);
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen
