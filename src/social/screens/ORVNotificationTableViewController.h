#pragma once

#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVLazyUserImageLoadViewController.h"

class ORVMapViewPresentationDelegate;

// "Notifications": the Hub notifications stored on the device, newest
// first, unread rows tinted; a tap opens what a row is about, rows about
// another user carry a follow button, and leaving the screen marks all
// read. Portrait only. Main thread.
class ORVNotificationTableViewController : public ORVLazyUserImageLoadViewController {
 public:
  static constexpr const char* kNibName = "ORVNotificationTableViewController";

  ORVNotificationTableViewController();
  ~ORVNotificationTableViewController() override;

  // Set before the view loads.
  void setShowActivityIndicatorView(bool show) { showActivityIndicatorView_ = show; }
  bool showActivityIndicatorView() const { return showActivityIndicatorView_; }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }

  std::optional<std::string> orv_nameForScreenTracking() const override;

 private:
  bool showActivityIndicatorView_ = false;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
};
