#pragma once

#include <memory>

#include "shell/ui/ORVTableLazyLoadService.h"

// The download of a promotion's picture for its row in the notification
// list. Main thread.
class ORVHubNotificationImageDownload {
 public:
  // What the program installs as the lists' notification-picture downloads
  // (ORVLazyImageDownloadFactory::makeNotificationImageDownload): a download
  // for a Hub notification with a picture address, null otherwise.
  static std::shared_ptr<ORVLazyImageDownload> makeNotificationImageDownload(
      std::shared_ptr<ORVLazyLoadNotification> notification, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate);
};
