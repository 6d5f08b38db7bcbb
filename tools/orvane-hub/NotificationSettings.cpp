/*
 * Shows the stored notification settings and, when asked, first exchanges them with the Hub. The
 * shared ORVHubNotificationSetting instance holds the state: a fetch or a send goes through
 * ORVHubNotificationController, and the print at the end reads the shared record again. A send
 * that succeeds also sets the record's state to 0, so the printed state then reads "in sync". The
 * word check has to pass before the command runs.
 */
#include "orvane-hub/NotificationSettings.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "hub/ORVHubNotificationController.h"
#include "hub/ORVHubNotificationSetting.h"
#include "hub/ORVHubResponse.h"

namespace orvhubtool {
namespace {

// "phone and e-mail", "phone", "e-mail" or "none".
std::string channels(std::int32_t value) {
  // Each channel is a bit of its own, so one value can name both. With just the kEmail bit set,
  // phone is false and the result is "e-mail".
  const bool phone = (value & ORVHubNotificationSetting::kPhone) != 0;
  const bool email = (value & ORVHubNotificationSetting::kEmail) != 0;
  if (phone && email) return "phone and e-mail";
  if (phone) return "phone";
  if (email) return "e-mail";
  return "none";
}

void printSetting(const char* name, std::int32_t value) {
  std::printf("  %-14s %d (%s)\n", name, value, channels(value).c_str());
}

void printSettings() {
  const auto s = ORVHubNotificationSetting::sharedInstance();
  const std::int32_t state = s->currentState();
  // Any state other than 0 counts as a change that still waits to be sent.
  std::printf("notification settings (state %d: %s):\n", state,
              state == 0 ? "in sync" : "to be sent");
  printSetting("newFollower", s->newFollower());
  printSetting("ratingAgree", s->ratingAgree());
  printSetting("fbJoined", s->fbJoined());
  printSetting("twJoined", s->twJoined());
  printSetting("newsLetter", s->newsLetter());
  printSetting("newsPromotion", s->newsPromotion());
  printSetting("likePhoto", s->likePhoto());
}

void printOutcome(const char* what, const ORVHubResponse& response) {
  if (response.success()) {
    std::printf("%s: done\n", what);
    return;
  }
  // A failure without an error code prints code 0, and the message follows when the response has
  // one.
  std::printf("%s: failed (code %lld%s%s)\n", what,
              static_cast<long long>(response.errorCode().value_or(0)), response.msg() ? ": " : "",
              response.msg() ? response.msg()->c_str() : "");
}

}  // namespace

bool isNotificationSettingsCommand(const std::vector<std::string>& words) {
  return !words.empty() && words[0] == "notif-settings";
}

bool notificationSettingsCommandWellFormed(const std::vector<std::string>& words) {
  return words.size() == 1 || (words.size() == 2 && (words[1] == "fetch" || words[1] == "send"));
}

// With one word no request is made and the status stays 0. The second branch takes any second word
// but "fetch" as a send, so it relies on the word check.
int runNotificationSettingsCommand(const std::vector<std::string>& words) {
  int status = 0;
  if (words.size() == 2 && words[1] == "fetch") {
    const ORVHubResponse response = ORVHubNotificationController::getNotificationSetting();
    printOutcome("fetch", response);
    status = response.success() ? 0 : 1;
  } else if (words.size() == 2) {
    const ORVHubResponse response = ORVHubNotificationController::updateNotificationSetting();
    printOutcome("send", response);
    // As the sync does: a sent record is in sync.
    if (response.success()) ORVHubNotificationSetting::sharedInstance()->setCurrentState(0);
    status = response.success() ? 0 : 1;
  }
  printSettings();
  return status;
}

}  // namespace orvhubtool
