/*
 * Chooses the download object for a row's picture. A user is first offered to
 * ORVProgramPlacePhotos, which recognises its own photo authors, and goes to the Hub's user
 * download otherwise; notifications have a single route.
 */
#include "app/ORVProgramPictureDownloads.h"

#include <utility>

#include "accounts/ORVHubUserImagedownload.h"
#include "app/ORVProgramPlacePhotos.h"
#include "social/notifications/ORVHubNotificationImageDownload.h"

std::shared_ptr<ORVLazyImageDownload> ORVProgramPictureDownloads::makeUserImageDownload(
    std::shared_ptr<ORVLazyLoadUser> user, const ui::IndexPath& indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize) {
  // User and delegate are passed without being moved, because the fallback below still needs both
  // when this returns null. Asking here first matters: a photo author wraps a Hub user and needs
  // answers that name the wrapper.
  if (auto download = ORVProgramPlacePhotos::makeAuthorPictureDownload(user, indexPath, delegate,
                                                                       pictureSize)) {
    return download;
  }
  return ORVHubUserImagedownload::makeUserImageDownload(std::move(user), indexPath,
                                                        std::move(delegate), pictureSize);
}

std::shared_ptr<ORVLazyImageDownload> ORVProgramPictureDownloads::makeNotificationImageDownload(
    std::shared_ptr<ORVLazyLoadNotification> notification, const ui::IndexPath& indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) {
  return ORVHubNotificationImageDownload::makeNotificationImageDownload(
      std::move(notification), indexPath, std::move(delegate));
}
