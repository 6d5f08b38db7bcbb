#pragma once

#include <memory>
#include <string>

#include "platform/ui/AlertView.h"

class ORVHubNotification;

// The alert of a promotion: no title, the message, the cancel button
// (btnCancelText, left out when the promotion has none) and the open button
// (btnOKText). It holds its notification and is its own delegate.
//
// The open button opens btnOKURL outside the program when it is a web
// address (http or https with a host; nothing else leaves the program) and
// then records step 9; the cancel button records step 8. Either way the
// notification is marked read for the Hub on a background queue and the
// analytics event "notification" / "button_1_tapped_open" or
// "button_2_tapped_cancel" goes out with the local id as its label.
// Main thread.
class ORVNotificationAlertView final : public ui::AlertView, public ui::AlertViewDelegate {
 public:
  static constexpr const char* kOpenAction = "button_1_tapped_open";
  static constexpr const char* kCancelAction = "button_2_tapped_cancel";

  // The alert of `notification`, not shown yet. A promotion with neither
  // button text gets an "OK" open button, so that its alert can be closed.
  static std::shared_ptr<ORVNotificationAlertView> alertForNotification(
      std::shared_ptr<ORVHubNotification> notification);
  explicit ORVNotificationAlertView(std::shared_ptr<ORVHubNotification> notification);
  ~ORVNotificationAlertView() override;

  const std::shared_ptr<ORVHubNotification>& notification() const { return notification_; }
  void setNotification(std::shared_ptr<ORVHubNotification> notification) {
    notification_ = std::move(notification);
  }
  // The index of the open button: 1 with a cancel button, else 0.
  int openButtonIndex() const;

  // Whether btnOKURL may be opened outside the program: an http or https
  // address with a host and without blanks or control characters.
  static bool isOpenableURL(const std::string& url);

  // ui::AlertViewDelegate: a tap on a button.
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

 private:
  std::shared_ptr<ORVHubNotification> notification_;
};
