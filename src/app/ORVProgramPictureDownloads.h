#pragma once

#include <memory>

#include "app/ORVMissingFeatureLog.h"
#include "shell/ui/ORVTableLazyLoadService.h"

// The row pictures' downloads in the program. Users' pictures come with the
// ratings and follows, notifications' pictures with the notifications: until
// then no download is made (the row keeps its default picture), logged once
// each. Main thread.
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
