#include "UsersScreen.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "AccountScreens.h"
#include "accounts/screens/ORVUserListLayouts.h"
#include "accounts/screens/ORVUserListViewController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace orvscreen {

namespace {

constexpr double kReplyTimeoutSeconds = 30;
constexpr double kPicturesTimeoutSeconds = 10;
// More pages than any list the tool is used on; a guard against a Hub that
// never reports the end.
constexpr int kMostPages = 100;

int usersFail(const std::string& problem, int code = 1) {
  std::fprintf(stderr, "orvane-screen: %s\n", problem.c_str());
  return code;
}

// The first page has been answered once the overlay has left.
bool firstPageAnswered(const ORVUserListViewController& list) {
  const auto& overlay = list.activityIndicatorView();
  return !overlay || !overlay->isViewLoaded() || !overlay->view()->superview();
}

// The list, counting the pages the Hub answered.
class CountingUserList : public ORVUserListViewController {
 public:
  void followersRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override {
    ++replies;
    ORVUserListViewController::followersRetrieved(users, success, errorCode);
  }
  void followingRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override {
    ++replies;
    ORVUserListViewController::followingRetrieved(users, success, errorCode);
  }
  int replies = 0;
};

bool picturesSettled(const ORVUserListViewController& list) {
  const auto& service = list.imageDownloadService();
  return !service || service->imageDownloadsInProgress().empty();
}

}  // namespace

bool isUsersScreen(const std::string& screenName) {
  return screenName == "users";
}

int runUsersScreen(const std::vector<std::string>& words, const base::CommandLine& args,
                   const std::string& out) {
  const bool followers = !words.empty() && words[0] == "followers";
  const bool following = !words.empty() && words[0] == "following";
  std::optional<std::int64_t> hubId;
  if (words.size() == 2) {
    try {
      std::size_t used = 0;
      hubId = std::stoll(words[1], &used);
      if (used != words[1].size()) hubId.reset();
    } catch (const std::exception&) {
      hubId.reset();
    }
  }
  if ((!followers && !following) || !hubId || *hubId <= 0) {
    return usersFail("say which list: users followers|following HUBID", 2);
  }
  if (!useHubUrl(args)) {
    return usersFail("--hub-url must be an https address or one of a loopback host", 2);
  }
  // The HTTP library keeps per-thread state on the thread that first makes a
  // client: made here, on the main thread, rather than on the facade's worker.
  net::sharedHttpClient();
  ORVUserListLayouts::registerLayouts();
  setUpDeviceScreen();

  auto facade = ORVHubObjectController::sharedInstance();
  auto user = facade->activeUser();
  if (!user || user->hubID() != hubId) user = ORVHubUser::initWithHubID(*hubId);
  // The user's profile stands below the list, as its counts open it.
  auto profile = std::make_shared<ui::ViewController>();
  profile->setTitle(user->name().value_or("Profile"));
  auto nav = std::make_shared<ui::NavigationController>(profile);
  auto window = ui::testing::showInWindow(nav);
  auto list = std::make_shared<CountingUserList>();
  list->setUserListType(followers ? ORVUserListViewController::kFollowers
                                  : ORVUserListViewController::kFollowing);
  list->setCurrentUser(user);
  nav->pushViewControllerAnimated(list, false);
  ui::testing::pump();
  if (!ui::testing::pumpUntil([&] { return firstPageAnswered(*list); }, kReplyTimeoutSeconds)) {
    return usersFail("the Hub did not answer the first page");
  }
  auto table = list->tableView();
  if (args.has("scroll-to-end")) {
    // As a traveller scrolling: the last row comes on screen, the next page
    // loads, again until the Hub reports none left.
    for (int pages = 1; pages < kMostPages && !list->errorView(); ++pages) {
      if (list->loadingInProgress() &&
          !ui::testing::pumpUntil([&] { return !list->loadingInProgress(); },
                                  kReplyTimeoutSeconds)) {
        return usersFail("the Hub did not answer a further page");
      }
      if (list->users().empty()) break;
      // Laid out first, so that the rows just added can be scrolled to.
      ui::testing::pump();
      const int last = static_cast<int>(list->users().size()) - 1;
      table->scrollToRowAtIndexPathAtScrollPositionAnimated(
          {0, last}, ui::TableViewScrollPosition::Bottom, false);
      ui::testing::pump();
      // Done when nothing loads and no page came in meanwhile.
      if (!list->loadingInProgress() && list->users().size() == std::size_t(last) + 1) break;
    }
  }
  ui::testing::pump();
  list->loadImagesForOnscreenRows();
  ui::testing::pumpUntil([&] { return picturesSettled(*list); }, kPicturesTimeoutSeconds);
  ui::testing::pump();

  std::printf("%s of %lld: %zu rows after %d requests, %lld left\n", words[0].c_str(),
              static_cast<long long>(*hubId), list->users().size(), list->replies,
              static_cast<long long>(facade->lastRest()));
  for (const auto& indexPath : table->indexPathsForVisibleRows()) {
    if (auto cell = table->cellForRowAtIndexPath(indexPath)) {
      std::printf("  %d %s\n", indexPath.row, cell->textLabel()->text().c_str());
    }
  }
  if (list->errorView()) {
    if (auto label = ui::testing::findView<ui::Label>(*list->errorView())) {
      std::printf("error: %s\n", label->text().c_str());
    }
  }
  if (!window->writeSnapshot(out)) return usersFail("cannot write " + out);
  std::printf("written %s\n", out.c_str());
  return list->errorView() ? 1 : 0;
}

}  // namespace orvscreen
