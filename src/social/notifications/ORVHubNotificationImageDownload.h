#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Types.h"
#include "shell/ui/ORVPictureDownload.h"
#include "shell/ui/ORVTableLazyLoadService.h"

class ORVHubNotification;

namespace net {
class HttpClient;
}

// The download of a promotion's picture for its row in the notification
// list: the bytes of pictureURL go into the record's picture (in memory; the
// row is not written for it), then the delegate hears imageDidLoad with the
// row. Only a 2xx answer whose bytes decode as a picture is taken; an error
// page, damaged bytes or a transport failure leave the picture unset and
// tell no one, so a later display of the row starts a new download.
//
// Started and answered on the main thread (the request itself runs in the
// background).
class ORVHubNotificationImageDownload final : public ORVPictureDownload {
 public:
  // A download of `notification`'s picture for the row `indexPath`, not yet
  // started. `client` null: the process's HTTP client.
  ORVHubNotificationImageDownload(std::shared_ptr<ORVHubNotification> notification,
                                  ui::IndexPath indexPath,
                                  std::weak_ptr<ORVLazyImageDownloadDelegate> delegate,
                                  std::shared_ptr<net::HttpClient> client = nullptr);

  // What the program installs as the lists' notification-picture downloads
  // (ORVLazyImageDownloadFactory::makeNotificationImageDownload): a download
  // for a Hub notification with a picture address, null otherwise.
  static std::shared_ptr<ORVLazyImageDownload> makeNotificationImageDownload(
      std::shared_ptr<ORVLazyLoadNotification> notification, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate);

  // Starts loading pictureURL into a new empty buffer (a running load is
  // dropped first); nothing starts without an address.
  void startNotificationDownload();
  void start() override { startNotificationDownload(); }

  const std::shared_ptr<ORVHubNotification>& notification() const { return notification_; }
  void setNotification(std::shared_ptr<ORVHubNotification> notification) {
    notification_ = std::move(notification);
  }
  std::weak_ptr<ORVLazyImageDownloadDelegate> delegate() const { return delegate_; }

 private:
  void pictureDidArrive(std::string bytes) override;

  std::shared_ptr<ORVHubNotification> notification_;
  std::weak_ptr<ORVLazyImageDownloadDelegate> delegate_;
};
