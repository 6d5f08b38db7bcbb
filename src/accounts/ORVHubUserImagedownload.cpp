// The download of a user's picture.
#include "accounts/ORVHubUserImagedownload.h"

#include <optional>
#include <utility>

#include "hub/ORVHubUser.h"
#include "platform/net/HttpClient.h"

namespace {

constexpr const char* kPictureDownloadLog = "accounts.picture";

std::optional<std::string> addressForSize(const ORVHubUser& user, int size) {
  switch (size) {
    case ORVLazyImageDownloadFactory::kSmallPicture:
      return user.imageURLString();
    case ORVLazyImageDownloadFactory::kLargePicture:
      return user.imageLargeURLString();
    case ORVLazyImageDownloadFactory::kOriginalPicture:
      return user.imageOriginalURLString();
    default:
      return std::nullopt;
  }
}

}  // namespace

ORVHubUserImagedownload::ORVHubUserImagedownload(
    std::shared_ptr<ORVHubUser> user, ui::IndexPath indexPath,
    std::weak_ptr<ORVHubUserImagedownloadDelegate> delegate, int pictureSize,
    std::shared_ptr<net::HttpClient> client)
    : ORVPictureDownload(indexPath, std::move(client), kPictureDownloadLog, "user picture",
                         ORVHubUser::kMaxPicturePixels),
      pictureSize_(pictureSize),
      user_(std::move(user)),
      delegate_(std::move(delegate)) {}

std::shared_ptr<ORVLazyImageDownload> ORVHubUserImagedownload::makeUserImageDownload(
    std::shared_ptr<ORVLazyLoadUser> user, const ui::IndexPath& indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize) {
  auto hubUser = std::dynamic_pointer_cast<ORVHubUser>(std::move(user));
  if (!hubUser) return nullptr;
  return std::make_shared<ORVHubUserImagedownload>(std::move(hubUser), indexPath,
                                                   std::move(delegate), pictureSize);
}

void ORVHubUserImagedownload::startDownload(int pictureSize) {
  dropConnection();
  pictureSize_ = pictureSize;
  if (!user_) return;
  const std::optional<std::string> address = addressForSize(*user_, pictureSize);
  if (!address || address->empty()) return;
  startFetch(*address);
}

void ORVHubUserImagedownload::pictureDidArrive(std::string bytes) {
  if (!user_) return;
  // Fetched data: the record marks nothing changed and is not written for it.
  user_->setPersisted(true);
  // The fetched picture is current even when its bytes equal the held ones
  // (which the setter keeps as they are): the changed mark goes either way,
  // or the row would fetch it again each time it shows.
  switch (pictureSize_) {
    case ORVLazyImageDownloadFactory::kSmallPicture:
      user_->setPicture(std::move(bytes));
      user_->setChangedUserPicture(false);
      break;
    case ORVLazyImageDownloadFactory::kLargePicture:
      user_->setPictureLarge(std::move(bytes));
      user_->setChangedUserLargePicture(false);
      break;
    case ORVLazyImageDownloadFactory::kOriginalPicture:
      user_->setPictureOriginal(std::move(bytes));
      user_->setChangedUserOriginalPicture(false);
      break;
    default:
      break;
  }
  user_->setPersisted(false);
  if (const auto delegate = delegate_.lock()) {
    delegate->userImageDidLoad(indexPathInTableView_);
    delegate->userImageLoaded(user_);
  }
}
