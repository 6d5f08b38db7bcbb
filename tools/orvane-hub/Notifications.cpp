#include "orvane-hub/Notifications.h"

#include <cstdio>
#include <optional>

#include "hub/ORVHubNotification.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubPromoWindow.h"
#include "hub/ORVHubUser.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"

namespace orvhubtool {
namespace {

std::string orNone(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : "-";
}

void printNotifications() {
  std::int64_t unread = 0;
  for (const auto& n : ORVHubObjectController::notifications()) {
    std::optional<std::int64_t> pending;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      pending = db.queryInt64("select notif_persistState from Notification where notif_hub_id=?",
                              {n->hubID()});
    });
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

bool notificationsCommandWellFormed(const std::vector<std::string>& words) {
  if (words[0] == "promos") return words.size() == 1;
  if (words.size() == 1) return true;
  if (words.size() == 2) return words[1] == "push";
  return words.size() == 3 && words[1] == "read" &&
         (words[2] == "all" || base::CommandLine::parseWholeNumber(words[2]).has_value());
}

int runNotificationsCommand(const std::vector<std::string>& words) {
  if (words[0] == "promos") {
    ORVHubObjectController::getFreeAppADay();
    ORVHubObjectController::getThirdPartyPromo();
    printWindow("free app of the day", ORVHubFreeAppADay::sharedInstance()->values(), false);
    printWindow("partner promotion", ORVHubThirdPartyPromo::sharedInstance()->values(), true);
    return 0;
  }
  int status = 0;
  if (words.size() == 3) {
    if (words[2] == "all") {
      ORVHubObjectController::markAllNotificationsAsRed();
    } else {
      ORVHubObjectController::markSingleNotificationsAsRed(
          *base::CommandLine::parseWholeNumber(words[2]));
    }
    // The badge is set on the main run loop.
    base::RunLoop::main().pump();
  } else if (words.size() == 2) {
    const bool pushed = ORVHubObjectController::pushRedNotificationsToHub();
    std::printf("push: %s\n", pushed ? "done" : "failed");
    status = pushed ? 0 : 1;
  }
  printNotifications();
  return status;
}

}  // namespace orvhubtool
