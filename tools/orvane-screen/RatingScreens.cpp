#include "orvane-screen/RatingScreens.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "AccountScreens.h"
#include "app/ORVProgramRatingScreens.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/CommandLine.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVRecommendationSingleton.h"
#include "ratings/recommendations/ORVGroupRatingsTableViewController.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"

namespace orvscreen {

namespace {

constexpr double kRatingReplySeconds = 30;

int ratingFail(const std::string& problem, int code = 1) {
  std::fprintf(stderr, "orvane-screen: %s\n", problem.c_str());
  return code;
}

// The overlay has left: the request it stood for was answered.
bool ratingOverlayGone(const std::shared_ptr<ORVUIActivityIndicatorView>& overlay) {
  return !overlay || !overlay->isViewLoaded() || !overlay->view()->superview();
}

// The text of the error view over a list, or nothing.
std::optional<std::string> ratingErrorText(const std::shared_ptr<ui::View>& errorView) {
  if (!errorView) return std::nullopt;
  auto label = ui::testing::findView<ui::Label>(*errorView);
  return label ? label->text() : std::string();
}

// Prints the rows of every section of `table` that are in sight.
void printRatingRows(ui::TableView& table) {
  for (const auto& indexPath : table.indexPathsForVisibleRows()) {
    auto cell = table.cellForRowAtIndexPath(indexPath);
    if (!cell) continue;
    std::printf("  %d.%d %s", indexPath.section, indexPath.row, cell->textLabel()->text().c_str());
    if (auto detail = cell->detailTextLabel(); detail && !detail->text().empty()) {
      std::printf(" | %s", detail->text().c_str());
    }
    std::printf("\n");
  }
}

int writeRatingPicture(ui::Window& window, const std::string& out) {
  ui::testing::pump();
  if (!window.writeSnapshot(out)) return ratingFail("cannot write " + out);
  std::printf("written %s\n", out.c_str());
  return 0;
}

// "rated-places --user HUBID".
int runRatedPlaces(const base::CommandLine& args, const std::string& out) {
  const auto hubId = args.wholeNumber("user");
  if (!hubId || *hubId <= 0) return ratingFail("say whose rated places: --user HUBID", 2);
  auto facade = ORVHubObjectController::sharedInstance();
  auto user = facade->activeUser();
  if (!user || user->hubID() != hubId) user = ORVHubUser::initWithHubID(*hubId);
  // The user's profile stands below the list, as its ratings count opens it.
  auto profile = std::make_shared<ui::ViewController>();
  profile->setTitle(user->name().value_or("Profile"));
  auto nav = std::make_shared<ui::NavigationController>(profile);
  auto window = ui::testing::showInWindow(nav);
  auto places = ORVGroupRatingsTableViewController::ratedPlacesOfUser(user, {});
  nav->pushViewControllerAnimated(places, false);
  ui::testing::pump();
  if (!ui::testing::pumpUntil([&] { return ratingOverlayGone(places->activityIndicatorView()); },
                              kRatingReplySeconds)) {
    return ratingFail("the rated places were not answered");
  }
  ui::testing::pump();
  std::printf("rated places of %lld (%s): %zu cities\n", static_cast<long long>(*hubId),
              user->mainUser()    ? "the device's own user"
              : user->following() ? "followed"
                                  : "from the Hub",
              places->placesWithRatings().size());
  printRatingRows(*places->tableView());
  const auto error = ratingErrorText(places->errorView());
  if (error) std::printf("error: %s\n", error->c_str());
  if (const int written = writeRatingPicture(*window, out); written != 0) return written;
  return error ? 1 : 0;
}

}  // namespace

bool isRatingScreen(const std::string& screenName) {
  return screenName == "ratings" || screenName == "rating" || screenName == "write-rating" ||
         screenName == "rated-places";
}

int runRatingScreen(const std::string& screenName, const base::CommandLine& args,
                    const std::string& out) {
  if (!useHubUrl(args)) {
    return ratingFail("--hub-url must be an https address or one of a loopback host", 2);
  }
  // The HTTP library sets up its TLS state on the thread that first makes a
  // client: the main thread, whose state is freed at exit.
  net::sharedHttpClient();
  setUpDeviceScreen();
  // As in the program: the rating index over the store, the place screen's
  // and the profile's rating screens.
  ORVRecommendationSingleton::install();
  ORVProgramRatingScreens::install();
  if (screenName == "rated-places") return runRatedPlaces(args, out);
  return ratingFail("unknown rating screen " + screenName, 2);
}

}  // namespace orvscreen
