/*
 * Gets the notification list from the controller factory, lets its pictures arrive and then prints
 * one line per row before taking the snapshot. Data comes from two sides that have to agree: the
 * notifications supply type, read state and message, while the cell made for the same row supplies
 * the follow button. The button's state is not stored as text anywhere here, so it is recognised
 * by its image. A late picture only causes a message, whereas a missing list or an unwritable file
 * ends the run with 1.
 */
#include "NotificationListScreen.h"

#include <cstdio>
#include <memory>
#include <string>

#include "AccountScreens.h"
#include "hub/ORVHubNotification.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "social/screens/ORVNotificationTableViewCell.h"
#include "social/screens/ORVNotificationTableViewController.h"
#include "social/screens/ORVUIViewControllerFactory.h"

namespace orvscreen {

namespace {

// How long the promotions' pictures may take to arrive.
constexpr double kNotificationPicturesTimeoutSeconds = 10;

// The follow button's state: "follow" (add_blue), "following" (check_green)
// or "-" for a row without one.
const char* notificationFollowButtonState(const ui::TableViewCell& cell) {
  // Another cell class, a missing button and a button without an image all count as having no
  // follow button. An image that is neither of the two known ones gives "?", so that a new icon
  // shows up in the output.
  const auto* own = dynamic_cast<const ORVNotificationTableViewCell*>(&cell);
  if (!own || !own->notificationRightSidedButton()) return "-";
  const auto image = own->notificationRightSidedButton()->imageForState(ui::kControlStateNormal);
  if (image.isNull()) return "-";
  if (image.samePixels(ui::imageNamed("check_green"))) return "following";
  if (image.samePixels(ui::imageNamed("add_blue"))) return "follow";
  return "?";
}

// Without a line break find returns npos, and substr then keeps the whole text.
std::string notificationFirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Whether every promotion with a picture address has its picture or no
// download for it is running any more.
bool promotionPicturesSettled(ORVNotificationTableViewController& list) {
  auto service = list.imageDownloadService();
  if (!service) return true;
  for (const auto& notification : list.notifications()) {
    if (notification->type() != ORVHubNotification::kPromotion || !notification->pictureURL()) {
      continue;
    }
    // The downloads in progress are those of the whole service, not of this notification. A
    // picture that failed to load therefore holds up the wait only while some other download is
    // still running.
    if (!notification->hasPicture() && !service->imageDownloadsInProgress().empty()) return false;
  }
  return true;
}

}  // namespace

bool isNotificationListScreen(const std::string& screenName) {
  return screenName == "notifications";
}

int runNotificationListScreen(const base::CommandLine&, const std::string& out) {
  // The HTTP library keeps per-thread state on the thread that first makes a
  // client: made here, on the main thread.
  net::sharedHttpClient();
  setUpDeviceScreen();
  auto wrapped =
      ORVUIViewControllerFactory::notifcationNavControllerShowActivityIndicatorView({}, false);
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(wrapped);
  auto list = nav ? std::dynamic_pointer_cast<ORVNotificationTableViewController>(
                        nav->viewControllers().front())
                  : nullptr;
  if (!list) {
    std::fprintf(stderr, "orvane-screen: the notification list could not be made\n");
    return 1;
  }
  auto window = ui::testing::showInWindow(nav);
  // The loop runs before the wait below because promotionPicturesSettled is also true when no
  // download has started yet; asked too early, it would end the wait at once.
  ui::testing::pump();
  ui::testing::pump();
  if (!ui::testing::pumpUntil([&] { return promotionPicturesSettled(*list); },
                              kNotificationPicturesTimeoutSeconds)) {
    // Running out of time is not an error: the rows are still printed and the snapshot is taken
    // without the picture.
    std::fprintf(stderr, "orvane-screen: a promotion's picture did not arrive\n");
  }
  ui::testing::pump();

  auto table = list->tableView();
  std::printf("%s: %d rows\n", list->title().c_str(), table->numberOfRowsInSection(0));
  for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
    // Row n of section 0 is taken to be entry n of the notifications, so the table must not gain
    // extra rows without a change here.
    const auto& notification = list->notifications()[static_cast<std::size_t>(row)];
    auto cell = list->tableViewCellForRowAtIndexPath(*table, {0, row});
    std::printf("  type %d, %s, button %s%s: %s\n", notification->type(),
                notification->read() ? "read" : "unread",
                cell ? notificationFollowButtonState(*cell) : "-",
                notification->hasPicture() ? ", framed picture" : "",
                notificationFirstLine(notification->message()).c_str());
  }
  ui::testing::pump();
  if (!window->writeSnapshot(out)) {
    std::fprintf(stderr, "orvane-screen: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen
