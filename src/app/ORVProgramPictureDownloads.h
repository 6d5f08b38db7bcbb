#pragma once

#include <memory>

#include "shell/ui/ORVTableLazyLoadService.h"

// The row pictures' downloads in the program: a Hub user's picture is
// fetched from the Hub's address for it, a promotion's from its picture
// address. Main thread.
class ORVProgramPictureDownloads : public ORVLazyImageDownloadFactory {
 public:
  std::shared_ptr<ORVLazyImageDownload> makeUserImageDownload(
      std::shared_ptr<ORVLazyLoadUser> user, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize) override;
  std::shared_ptr<ORVLazyImageDownload> makeNotificationImageDownload(
      std::shared_ptr<ORVLazyLoadNotification> notification, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) override;
};
