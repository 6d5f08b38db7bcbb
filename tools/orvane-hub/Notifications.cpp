/*
 * Runs the commands on the stored notifications and on the two promotion windows. A notification
 * command may first mark entries read, push the read marks or fetch new entries, and then lists
 * what is stored through printNotifications. The application badge is set on the main run loop, so
 * the paths that change it pump that loop before they print. A fetch also installs its own account
 * services first, to catch the badge number. The promotions path shares nothing with the list and
 * returns early.
 */
#include "orvane-hub/Notifications.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubControllerModel.h"
#include "hub/ORVHubNotification.h"
#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPromoWindow.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"

namespace orvhubtool {
namespace {

// Keeps the application badge a fetch sets, to print it.
class NotificationsToolBadge final : public ORVHubAccountServices {
 public:
  // Atomic, so that a number set on one thread can be read on another without a lock.
  void setBadgeNumber(std::int64_t number) override { badge_.store(number); }
  std::int64_t badgeNumber() override { return badge_.load(); }

 private:
  std::atomic<std::int64_t> badge_ = 0;
};

// An open end of a window prints as "-": a start of 100 without an end gives "100--".
std::string orNone(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : "-";
}

void printNotifications() {
  std::int64_t unread = 0;
  for (const auto& n : ORVHubObjectController::notifications()) {
    // Read from the row for each entry, by its Hub id. A row that gives no value leaves this
    // empty, which prints as "in sync"; a value above 0 means the read mark still has to be
    // pushed.
    std::optional<std::int64_t> pending;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      pending = db.queryInt64("select notif_persistState from Notification where notif_hub_id=?",
                              {n->hubID()});
    });
    // Status 0 is unread, here and in the line printed below. The total is counted from the stored
    // entries and not taken from the badge, so the two can be compared after a fetch.
    if (n->status() == 0) ++unread;
    std::printf("notification %lld (type %lld, created %lld): %s, %s, from %s: %s\n",
                static_cast<long long>(n->hubID().value_or(0)), static_cast<long long>(n->type()),
                static_cast<long long>(n->created()), n->status() == 0 ? "unread" : "read",
                pending.value_or(0) > 0 ? "mark to push" : "in sync",
                n->user() && n->user()->name() ? n->user()->name()->c_str() : "-",
                n->message().c_str());
  }
  std::printf("unread: %lld\n", static_cast<long long>(unread));
}

// Fetches the notifications since the sync's stored time stamp (0 before the
// first sync) as a sync does, then prints them and the badge the fetch set.
int fetchNotifications() {
  // Installed before the request, because the fetch reports the badge through the installed
  // services. The local pointer keeps the object at hand for the print at the end.
  const auto badge = std::make_shared<NotificationsToolBadge>();
  ORVHubAccountServices::install(badge);
  const auto model = ORVHubSyncPolicyController::sharedInstance()->model();
  // Has to come before lastOnline is read, so that the fetch starts from the stored time stamp.
  ORVHubPersistController::sharedInstance()->refresh(*model);
  const std::int64_t since = model->lastOnline().value_or(0);
  const auto fetched = ORVHubNotificationController::getNotification(since);
  std::printf("fetch since %lld: %s\n", static_cast<long long>(since),
              fetched.success() ? "done" : fetched.description().c_str());
  // The badge is set on the main run loop.
  base::RunLoop::main().pump();
  // The list is printed after a failed fetch too; the exit code tells the two cases apart.
  printNotifications();
  std::printf("badge: %lld\n", static_cast<long long>(badge->badgeNumber()));
  return fetched.success() ? 0 : 1;
}

// The installation dates are a second range beside the window's own. The type is printed for the
// partner window alone.
void printWindow(const char* name, const ORVThirdPartyPromo& window, bool withType) {
  std::printf("%s: %s-%s, installed %s-%s", name, orNone(window.startTime).c_str(),
              orNone(window.endTime).c_str(), orNone(window.startTimeInstallationDate).c_str(),
              orNone(window.endTimeInstallationDate).c_str());
  if (withType) std::printf(", type %d", window.promotype);
  std::printf("\n");
}

}  // namespace

bool isNotificationsCommand(const std::vector<std::string>& words) {
  return !words.empty() && (words[0] == "notifications" || words[0] == "promos");
}

// Reads words[0] without a test, so isNotificationsCommand has to accept the words first. "read"
// needs its third word, and "notifications read" alone is refused.
bool notificationsCommandWellFormed(const std::vector<std::string>& words) {
  if (words[0] == "promos") return words.size() == 1;
  if (words.size() == 1) return true;
  if (words.size() == 2) return words[1] == "push" || words[1] == "fetch";
  return words.size() == 3 && words[1] == "read" &&
         (words[2] == "all" || base::CommandLine::parseWholeNumber(words[2]).has_value());
}

int runNotificationsCommand(const std::vector<std::string>& words) {
  if (words[0] == "promos") {
    // Both requests are made before anything is printed, and a failure of the first doesn't stop
    // the second. One failure is enough for exit code 1.
    const bool freeApp = ORVHubObjectController::getFreeAppADay();
    const bool partner = ORVHubObjectController::getThirdPartyPromo();
    // A window whose fetch failed is the stored one, shown as such.
    if (!freeApp) std::printf("free app of the day: fetch failed, the stored one follows\n");
    printWindow("free app of the day", ORVHubFreeAppADay::sharedInstance()->values(), false);
    if (!partner) std::printf("partner promotion: fetch failed, the stored one follows\n");
    printWindow("partner promotion", ORVHubThirdPartyPromo::sharedInstance()->values(), true);
    return freeApp && partner ? 0 : 1;
  }
  int status = 0;
  // Three words can only be the "read" form here, since the word check admits no other.
  if (words.size() == 3) {
    if (words[2] == "all") {
      ORVHubObjectController::markAllNotificationsAsRed();
    } else {
      // The word check has already parsed this number, so the value is there to dereference.
      const std::int64_t id = *base::CommandLine::parseWholeNumber(words[2]);
      const auto stored = ORVHubObjectController::notifications();
      // An unknown id ends the command with 1 before anything is marked. An entry without a Hub id
      // never matches.
      if (std::none_of(stored.begin(), stored.end(),
                       [id](const auto& notification) { return notification->hubID() == id; })) {
        std::fprintf(stderr, "orvane-hub: no stored notification has the id %lld\n",
                     static_cast<long long>(id));
        return 1;
      }
      ORVHubObjectController::markSingleNotificationsAsRed(id);
    }
    // The badge is set on the main run loop.
    base::RunLoop::main().pump();
  } else if (words.size() == 2 && words[1] == "fetch") {
    // Returns at once, as the fetch prints the list itself and adds the badge line.
    return fetchNotifications();
  } else if (words.size() == 2) {
    const bool pushed = ORVHubObjectController::pushRedNotificationsToHub();
    std::printf("push: %s\n", pushed ? "done" : "failed");
    status = pushed ? 0 : 1;
  }
  printNotifications();
  return status;
}

}  // namespace orvhubtool
