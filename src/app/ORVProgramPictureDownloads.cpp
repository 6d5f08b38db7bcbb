#include "app/ORVProgramPictureDownloads.h"

std::shared_ptr<ORVLazyImageDownload> ORVProgramPictureDownloads::makeUserImageDownload(
    std::shared_ptr<ORVLazyLoadUser>, const ui::IndexPath&,
    std::weak_ptr<ORVLazyImageDownloadDelegate>, int) {
  missing_.note("the download of users' pictures");
  return nullptr;
}

std::shared_ptr<ORVLazyImageDownload> ORVProgramPictureDownloads::makeNotificationImageDownload(
    std::shared_ptr<ORVLazyLoadNotification>, const ui::IndexPath&,
    std::weak_ptr<ORVLazyImageDownloadDelegate>) {
  missing_.note("the download of notifications' pictures");
  return nullptr;
}
