#pragma once

#include <memory>

#include "platform/ui/AlertView.h"

namespace ui {
class ViewController;
}

// The prompts the map screen shows: at most one after a finished Hub sync
// (the opt-in page, the usage-tracking question or the rating dialog with
// its feedback mail), and the push pre-ask with its A/B schedule. Every
// schedule lives in the standard user defaults. Main thread, but for the
// registration result, which is sent later on a global queue.
class ORVPushNotification : public ui::AlertViewDelegate {
 public:
  static std::shared_ptr<ORVPushNotification> sharedInstance();

  ORVPushNotification();
  ~ORVPushNotification() override;

  // The screen that presents the feedback mail (not kept).
  void setMapViewControllerDelegate(std::weak_ptr<ui::ViewController> delegate) {
    mapViewControllerDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ui::ViewController> mapViewControllerDelegate() const {
    return mapViewControllerDelegate_.lock();
  }

  // Shows at most one due prompt; without one, the next in-app message
  // waits 12 hours.
  void trigger();
  // The push pre-ask (or the last-resort request) when it is due.
  void showPushNotificationPreAskIfNecessary();

 private:
  std::weak_ptr<ui::ViewController> mapViewControllerDelegate_;
};
