#include "app/ORVProgramPictureDownloads.h"

#include <utility>

#include "accounts/ORVHubUserImagedownload.h"
#include "app/ORVProgramPlacePhotos.h"

std::shared_ptr<ORVLazyImageDownload> ORVProgramPictureDownloads::makeUserImageDownload(
    std::shared_ptr<ORVLazyLoadUser> user, const ui::IndexPath& indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize) {
  if (auto download = ORVProgramPlacePhotos::makeAuthorPictureDownload(user, indexPath, delegate,
                                                                       pictureSize)) {
    return download;
  }
  return ORVHubUserImagedownload::makeUserImageDownload(std::move(user), indexPath,
                                                        std::move(delegate), pictureSize);
}

std::shared_ptr<ORVLazyImageDownload> ORVProgramPictureDownloads::makeNotificationImageDownload(
    std::shared_ptr<ORVLazyLoadNotification>, const ui::IndexPath&,
    std::weak_ptr<ORVLazyImageDownloadDelegate>) {
  missing_.note("the download of notifications' pictures");
  return nullptr;
}
