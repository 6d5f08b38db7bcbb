/*
 * Builds a promotion's alert from its notification and acts on the tapped button. The constructor
 * turns the notification's texts into buttons, and openButtonIndex follows the same layout so that
 * the click handler can tell open from cancel. An address has to pass isOpenableURL before the
 * system gets it.
 */
#include "social/notifications/ORVNotificationAlertView.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "hub/ORVHubNotification.h"
#include "hub/ORVHubObjectController.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/Application.h"
#include "shell/ORVLocalization.h"
#include "social/notifications/ORVNotificationAnalytics.h"

namespace {

constexpr const char* kAlertViewLog = "social.notifications";
constexpr const char* kAlertCategory = "notification";

std::vector<std::string> openButtonTitles(const ORVHubNotification& notification) {
  // With a cancel text alone the list stays empty and the alert has just its cancel button.
  if (const auto ok = notification.btnOKText()) return {*ok};
  // Without any button the alert could not be closed.
  if (!notification.btnCancelText()) return {ORVLocalization::localizedString("OK")};
  return {};
}

}  // namespace

std::shared_ptr<ORVNotificationAlertView> ORVNotificationAlertView::alertForNotification(
    std::shared_ptr<ORVHubNotification> notification) {
  auto alert = std::make_shared<ORVNotificationAlertView>(std::move(notification));
  // Set here because the constructor has no shared pointer to the object yet; one exists only
  // after make_shared.
  alert->setDelegate(std::static_pointer_cast<ui::AlertViewDelegate>(alert));
  return alert;
}

// The base class is initialised before notification_, so the texts are read before the parameter
// is moved from.
ORVNotificationAlertView::ORVNotificationAlertView(std::shared_ptr<ORVHubNotification> notification)
    : ui::AlertView("", notification ? notification->message() : std::string(), {},
                    notification ? notification->btnCancelText() : std::nullopt,
                    notification ? openButtonTitles(*notification) : std::vector<std::string>{}),
      notification_(std::move(notification)) {}

ORVNotificationAlertView::~ORVNotificationAlertView() = default;

int ORVNotificationAlertView::openButtonIndex() const {
  // Cancel takes index 0 and moves open to 1. With a cancel text alone this gives 1, an index
  // without a button, so a tap on 0 is still a cancel.
  return notification_ && notification_->btnCancelText() ? 1 : 0;
}

bool ORVNotificationAlertView::isOpenableURL(const std::string& url) {
  std::string scheme;
  const auto colon = url.find("://");
  if (colon == std::string::npos) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  }
  if (scheme != "http" && scheme != "https") return false;
  const std::size_t host = colon + 3;
  if (host >= url.size() || url[host] == '/' || url[host] == '?' || url[host] == '#' ||
      url[host] == ':') {
    return false;
  }
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // As a signed char, a UTF-8 byte from 0x80 up would be negative and fall under 0x20.
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

void ORVNotificationAlertView::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                             int buttonIndex) {
  (void)alert;
  const auto notification = notification_;
  if (!notification) return;
  std::string action;
  if (buttonIndex == openButtonIndex()) {
    action = kOpenAction;
    const std::optional<std::string> url = notification->btnOKURL();
    // Only a web address leaves the program; the system's opener takes it.
    if (url && isOpenableURL(*url) && ui::Application::sharedApplication().openURL(*url)) {
      notification->logTappedButton2();
    } else {
      base::logWarning(kAlertViewLog)
          << "promotion " << notification->hubID().value_or(0) << ": its address "
          << (url ? "is not a web address or could not be opened" : "is missing")
          << "; nothing opened";
    }
  } else {
    action = kCancelAction;
    notification->logTappedButton1();
  }
  if (const auto hubId = notification->hubID()) {
    // Captures the id alone, so the block does not depend on the alert still being there.
    base::dispatchGlobal(base::QueuePriority::Default, [id = *hubId] {
      ORVHubObjectController::markSingleNotificationsAsRed(id);
    });
  }
  if (const auto analytics = ORVNotificationAnalytics::installed()) {
    const auto localId = notification->id();
    analytics->trackWebEventActionLabelValue(
        kAlertCategory, action,
        localId ? std::optional<std::string>(std::to_string(*localId)) : std::nullopt, -1);
  }
}
