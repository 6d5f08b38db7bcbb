#pragma once

#include <memory>

#include "app/ORVMissingFeatureLog.h"
#include "shell/ui/ORVTableLazyLoadService.h"

// The row pictures' downloads in the program: a Hub user's picture is
// fetched from the Hub's address for it. Notifications' pictures come with
// the notifications: until then no download is made (the row keeps its
// default picture), logged once. Main thread.
class ORVProgramPictureDownloads : public ORVLazyImageDownloadFactory {
 public:
  std::shared_ptr<ORVLazyImageDownload> makeUserImageDownload(
      std::shared_ptr<ORVLazyLoadUser> user, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize) override;
  std::shared_ptr<ORVLazyImageDownload> makeNotificationImageDownload(
      std::shared_ptr<ORVLazyLoadNotification> notification, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) override;

 private:
  ORVMissingFeatureLog missing_{"ORVTableLazyLoadService"};
};
